// What the tests compare the package with: the native orvoinfo of the
// build tree (ORVOINFO, else build/tools/orvoinfo), the corpus written by
// make_corpus.py, and Debian's Python with tifffile and pyproj
// (ORVO_PYTHON, else /usr/bin/python3).
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

export const jsDir = resolve(dirname(fileURLToPath(import.meta.url)), '..');
export const rootDir = resolve(jsDir, '..');
export const tablesDir = join(rootDir, 'data', 'epsg_csv');

export function orvoinfoPath() {
  const path = process.env.ORVOINFO ?? join(rootDir, 'build', 'tools', 'orvoinfo');
  if (!existsSync(path)) {
    throw new Error(`orvoinfo not found at ${path}: build the library first or set ORVOINFO`);
  }
  return path;
}

export function python() {
  return process.env.ORVO_PYTHON ?? (existsSync('/usr/bin/python3') ? '/usr/bin/python3' : 'python3');
}

// orvoinfo --json over arguments, one parsed object per argument.
export function orvoinfoJson(args) {
  const out = execFileSync(orvoinfoPath(), ['--json', '--csv', tablesDir, ...args], {
    maxBuffer: 1 << 30,
    encoding: 'utf8',
  });
  return out.trim().split('\n').map((line) => JSON.parse(line));
}

let corpus = null;

/** The corpus directory (written once per process) and its files, sorted. */
export function corpusFiles() {
  if (corpus === null) {
    const dir = process.env.ORVO_JS_CORPUS ?? mkdtempSync(join(tmpdir(), 'orvo-js-corpus-'));
    if (readdirSync(dir).length === 0) {
      execFileSync(python(), [join(jsDir, 'test_support', 'make_corpus.py'), dir], { stdio: 'ignore' });
    }
    corpus = readdirSync(dir)
      .filter((f) => f.endsWith('.tif'))
      .sort()
      .map((f) => join(dir, f));
  }
  return corpus;
}
