// The exact PROJ.4 strings of the package, read by npm's proj4: for every
// code of pcs.csv that PROJ can compute, points over the code's area of
// use projected by proj4 from orvo's string are compared with PROJ's
// projection of the EPSG code itself (reference points made at test time
// by proj_reference.py).  A table per method says where proj4 agrees
// within 1 mm, where it cannot read the string, and where it differs;
// every code that differs is listed with its reason.  Whether PROJ reads
// each string as its code is the native PROJ check's job; here the
// strings are those of the native library, byte for byte
// (from_tags.test.mjs).
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { before, test } from 'node:test';

import proj4 from 'proj4';

import * as orvo from '../orvo.mjs';
import { jsDir, python, tablesDir } from '../test_support/native.mjs';

const kToleranceMetres = 0.001;
const kEllipsoidTokens = /^\+(a|b|rf|f|R|ellps|datum|towgs84|nadgrids)=/;

before(() => orvo.init());

function reference() {
  const out = join(mkdtempSync(join(tmpdir(), 'orvo-js-proj-')), 'reference.json');
  execFileSync(python(), [join(jsDir, 'test_support', 'proj_reference.py'), join(tablesDir, 'pcs.csv'), out]);
  return JSON.parse(readFileSync(out, 'utf8'));
}

// Geographic coordinates on the string's own ellipsoid and datum, from
// Greenwich in degrees: proj4 then changes no datum.
function geographicOf(string) {
  const tokens = string.split(/\s+/).filter((t) => kEllipsoidTokens.test(t));
  return ['+proj=longlat', ...tokens, '+no_defs'].join(' ');
}

// The largest distance in metres between proj4's and PROJ's points, or a
// reason why there is none: {unreadable} or {error, at}.
function compare(string, entry) {
  let converter;
  try {
    converter = proj4(geographicOf(string), string);
  } catch (e) {
    return { unreadable: String(e.message ?? e) };
  }
  let worst = 0;
  let at = null;
  for (const [lon, lat, x, y] of entry.points) {
    let p;
    try {
      p = converter.forward([lon, lat]);
    } catch (e) {
      return { error: Infinity, at: [lon, lat], why: `throws: ${e.message ?? e}` };
    }
    const d = Math.hypot(p[0] - x, p[1] - y) * entry.to_meter;
    if (!Number.isFinite(d)) return { error: Infinity, at: [lon, lat], why: 'no finite result' };
    if (d > worst) {
      worst = d;
      at = [lon, lat];
    }
  }
  return { error: worst, at };
}

function metres(d) {
  if (!Number.isFinite(d)) return 'no result';
  return d >= 1000 ? `${(d / 1000).toFixed(1)} km` : d >= 1 ? `${d.toFixed(2)} m` : `${(d * 1000).toFixed(1)} mm`;
}

test('npm proj4 reads the exact strings as PROJ reads the EPSG codes', (t) => {
  const entries = reference();
  const computable = entries.filter((e) => e.points !== undefined);
  assert.ok(computable.length > 5000, `${computable.length} PROJ-computable codes`);
  const methods = new Map();
  const differing = [];
  const unreadable = [];
  for (const entry of computable) {
    const string = orvo.fromEPSG(entry.code).proj4;
    const row = methods.get(entry.method) ?? { agree: 0, unreadable: 0, differs: 0 };
    methods.set(entry.method, row);
    const result = compare(string, entry);
    if (result.unreadable !== undefined) {
      ++row.unreadable;
      unreadable.push(`EPSG:${entry.code} (${entry.method}): ${result.unreadable}`);
    } else if (result.error <= kToleranceMetres) {
      ++row.agree;
    } else {
      ++row.differs;
      // The same points from PROJ's own string of the code tell whether
      // proj4 misreads the method or only a form of orvo's string.
      let own = 'PROJ has no PROJ.4 form of it';
      if (entry.proj_string) {
        const r = compare(entry.proj_string, entry);
        own = r.unreadable !== undefined ? 'proj4 cannot read PROJ\'s own string either'
          : r.error <= kToleranceMetres ? 'PROJ\'s own string agrees'
            : `PROJ's own string is off by ${metres(r.error)} too`;
      }
      const why = result.why ? `${result.why}; ` : '';
      differing.push(`EPSG:${entry.code} (${entry.method}): ${why}off by ${metres(result.error)} ` +
        `at ${result.at.map((v) => v.toFixed(3)).join(', ')}; ${own}; ${string}`);
    }
  }
  const lines = [];
  const pad = (s, n) => String(s).padEnd(n);
  lines.push(`${pad('method', 52)} ${pad('agree', 7)} ${pad('unreadable', 11)} differs`);
  const totals = { agree: 0, unreadable: 0, differs: 0 };
  for (const [method, row] of [...methods].sort((a, b) => a[0].localeCompare(b[0]))) {
    lines.push(`${pad(method, 52)} ${pad(row.agree, 7)} ${pad(row.unreadable, 11)} ${row.differs}`);
    for (const k of Object.keys(totals)) totals[k] += row[k];
  }
  lines.push(`${pad('all methods', 52)} ${pad(totals.agree, 7)} ${pad(totals.unreadable, 11)} ${totals.differs}`);
  lines.push(`(of ${computable.length} PROJ-computable codes of ${entries.length} in pcs.csv; ` +
    `tolerance ${kToleranceMetres * 1000} mm)`);
  if (unreadable.length > 0) lines.push('', 'proj4 cannot read:', ...unreadable);
  if (differing.length > 0) lines.push('', 'proj4 differs:', ...differing);
  for (const line of lines) t.diagnostic(line);
  assert.equal(totals.agree + totals.unreadable + totals.differs, computable.length);
});
