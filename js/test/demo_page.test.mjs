// The demo page in headless Chromium: a GeoTIFF dropped on it shows the
// definition, the exact PROJ.4 string and the corners the native orvoinfo
// gives for the same file.  The screenshot is written next to the test
// log (ORVO_JS_ARTIFACTS, else a temporary directory) and named in the
// output.  Chromium is the one on PATH, or CHROMIUM.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, statSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { extname, join, relative, resolve, sep } from 'node:path';
import { after, before, test } from 'node:test';

import { chromium } from 'playwright-core';

import { jsDir, orvoinfoJson, rootDir } from '../test_support/native.mjs';

const kTypes = { '.html': 'text/html', '.mjs': 'text/javascript', '.js': 'text/javascript' };

// Files of js/ only, over loopback.
function serve() {
  const server = createServer((req, res) => {
    const path = resolve(jsDir, '.' + decodeURIComponent(new URL(req.url, 'http://x').pathname));
    const inside = !relative(jsDir, path).startsWith('..') && !path.includes(`${sep}node_modules${sep}`);
    try {
      if (!inside || !statSync(path).isFile()) throw new Error('not served');
      res.writeHead(200, { 'Content-Type': kTypes[extname(path)] ?? 'application/octet-stream' });
      res.end(readFileSync(path));
    } catch {
      res.writeHead(404).end();
    }
  });
  return new Promise((done) => server.listen(0, '127.0.0.1', () => done(server)));
}

function chromiumPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  return execFileSync('sh', ['-c', 'command -v chromium || command -v chromium-browser'], {
    encoding: 'utf8',
  }).trim();
}

let server;
let browser;

before(async () => {
  server = await serve();
  browser = await chromium.launch({
    executablePath: chromiumPath(),
    args: ['--disable-gpu', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', '--disable-quic'],
  });
});

after(async () => {
  await browser?.close();
  server?.close();
});

test('a dropped GeoTIFF shows its definition, string and corners', async (t) => {
  const file = join(rootDir, 'examples', 'utm33n_sample.tif');
  const native = orvoinfoJson([file])[0].directories[0];
  const page = await browser.newPage({ viewport: { width: 1000, height: 1100 } });
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(`http://127.0.0.1:${server.address().port}/demo/index.html`);
  await page.waitForSelector('body[data-ready="true"]', { timeout: 30000 });

  const bytes = [...readFileSync(file)];
  const transfer = await page.evaluateHandle((data) => {
    const dt = new DataTransfer();
    dt.items.add(new File([new Uint8Array(data)], 'utm33n_sample.tif', { type: 'image/tiff' }));
    return dt;
  }, bytes);
  await page.dispatchEvent('#drop', 'drop', { dataTransfer: transfer });
  await page.waitForSelector('#result[data-state="done"]', { timeout: 30000 });

  assert.equal(await page.textContent('#proj4'), native.proj4);
  const definition = await page.textContent('#definition');
  assert.match(definition, new RegExp(native.definition.pcs.name));
  assert.match(definition, new RegExp(native.definition.datum.name));
  const corners = await page.textContent('#corners');
  for (const key of ['upper_left', 'lower_right', 'center']) {
    const c = native.corners[key];
    assert.ok(corners.includes(c.x.toFixed(3)) && corners.includes(c.y.toFixed(3)), key);
  }
  assert.deepEqual(errors, []);

  const dir = process.env.ORVO_JS_ARTIFACTS ?? mkdtempSync(join(tmpdir(), 'orvo-js-demo-'));
  mkdirSync(dir, { recursive: true });
  const shot = join(dir, 'demo-page.png');
  await page.screenshot({ path: shot, fullPage: true });
  t.diagnostic(`screenshot of the demo page: ${shot}`);
});
