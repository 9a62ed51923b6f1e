// fromTags and fromEPSG against the native orvoinfo --json: the same keys,
// definition, exact PROJ.4 string and corners, on a corpus of files
// written by tifffile (their tags read here with a small TIFF reader) and
// on every code of pcs.csv and gcs.csv.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { before, describe, test } from 'node:test';

import * as orvo from '../orvo.mjs';
import { corpusFiles, orvoinfoJson, tablesDir } from '../test_support/native.mjs';
import { readGeoTags } from '../demo/tiff_tags.mjs';

before(() => orvo.init());

// orvoinfo's key list as fromTags gives keys: name -> value.
function keysByName(keys) {
  const out = {};
  for (const key of keys) {
    if (key.text !== undefined) out[key.name] = key.text;
    else if (key.values !== undefined) out[key.name] = key.values.length === 1 ? key.values[0] : key.values;
  }
  return out;
}

// orvoinfo's corners without the longitude/latitude PROJ adds.
function modelCorners(corners) {
  if (corners === null) return null;
  const out = {};
  for (const [key, c] of Object.entries(corners)) {
    if (typeof c === 'object' && c !== null && 'pixel' in c) {
      out[key] = { pixel: c.pixel, line: c.line, x: c.x, y: c.y };
    }
  }
  return out;
}

function codesOf(table) {
  return readFileSync(join(tablesDir, table), 'utf8')
    .split('\n')
    .slice(1)
    .map((line) => Number.parseInt(line, 10))
    .filter((code) => Number.isInteger(code) && code > 0 && code < 32767);
}

describe('fromTags equals orvoinfo --json', () => {
  test('on every file of the corpus', () => {
    const files = corpusFiles();
    assert.ok(files.length > 100, `corpus of ${files.length} files`);
    const native = orvoinfoJson(files);
    assert.equal(native.length, files.length);
    files.forEach((file, i) => {
      const expected = native[i].directories[0];
      const tags = readGeoTags(readFileSync(file));
      const got = orvo.fromTags(tags);
      const where = `${file}`;
      assert.deepEqual(got.keys, keysByName(expected.keys), where);
      assert.deepEqual(got.definition, expected.definition, where);
      assert.equal(got.proj4, expected.proj4, where);
      assert.deepEqual(got.corners(), modelCorners(expected.corners), where);
    });
  });
});

describe('fromEPSG equals orvoinfo --json EPSG:CODE', () => {
  for (const table of ['pcs.csv', 'gcs.csv']) {
    test(`for every code of ${table}`, () => {
      const codes = codesOf(table);
      const native = orvoinfoJson(codes.map((c) => `EPSG:${c}`));
      const byCode = new Map(native.map((o) => [o.code, o]));
      let compared = 0;
      for (const code of codes) {
        const expected = byCode.get(`EPSG:${code}`);
        if (expected === undefined) {
          assert.throws(() => orvo.fromEPSG(code), /not a projected or geographic system/);
          continue;
        }
        const got = orvo.fromEPSG(code);
        assert.equal(got.proj4, expected.proj4, `EPSG:${code}`);
        assert.deepEqual(got.definition, expected.definition, `EPSG:${code}`);
        ++compared;
      }
      assert.ok(compared > 0.9 * codes.length, `${compared} of ${codes.length} codes compared`);
    });
  }
});

describe('the object fromTags returns', () => {
  const utm = {
    geoKeyDirectory: [1, 1, 0, 3, 1024, 0, 1, 1, 1025, 0, 1, 1, 3072, 0, 1, 32633],
    modelTiepoint: new Float64Array([0, 0, 0, 500000, 5000000, 0]),
    modelPixelScale: [30, 30, 0],
    width: 64,
    height: 32,
  };

  test('converts pixels to model coordinates and back', () => {
    const crs = orvo.fromTags(utm);
    assert.equal(crs.epsg, 32633);
    assert.deepEqual(crs.pixelToModel(10, 20), [500300, 4999400]);
    assert.deepEqual(crs.modelToPixel(500300, 4999400), [10, 20]);
    assert.deepEqual(crs.corners().lower_right, { pixel: 64, line: 32, x: 501920, y: 4999040 });
    assert.deepEqual(crs.corners(2, 2).center, { pixel: 1, line: 1, x: 500030, y: 4999970 });
  });

  test('keeps its own copy of the model tags', () => {
    const tiepoint = new Float64Array([0, 0, 0, 100, 200, 0]);
    const crs = orvo.fromTags({ ...utm, modelTiepoint: tiepoint });
    tiepoint.fill(-1);
    assert.deepEqual(crs.pixelToModel(1, 1), [130, 170]);
  });

  test('takes typed arrays and a text as a TIFF reader hands them out', () => {
    const text = 'my system|';
    const crs = orvo.fromTags({
      geoKeyDirectory: new Uint16Array([1, 1, 0, 2, 1024, 0, 1, 2, 2049, 34737, 10, 0]),
      geoAsciiParams: text,
    });
    assert.equal(crs.keys.GeogCitationGeoKey, 'my system');
    assert.equal(crs.epsg, null);
    assert.equal(crs.corners(1, 1), null);
    assert.throws(() => crs.pixelToModel(0, 0), /no model transformation/);
  });

  test('throws Errors with the reason for what it cannot read', () => {
    const cases = [
      [{ geoKeyDirectory: [2, 1, 0, 0] }, /GeoKey directory cannot be read/],
      [{ geoKeyDirectory: [1, 1, 0, 1, 1026, 34737, 5, 0] }, /GeoKey directory cannot be read/],
      [{ geoKeyDirectory: [1, 1, 0, 1, 1024, 0, 1, 70000] }, /not a SHORT/],
      [{ geoKeyDirectory: [1, 1, 0, 1, 1024, 0, 1, -1] }, /not a SHORT/],
      [{ geoKeyDirectory: [1, 1, 0, 1, 1024, 0, 1, 1.5] }, /not a SHORT/],
      [{ geoDoubleParams: ['x'] }, /not a number/],
      [{ geoAsciiParams: [300] }, /not a byte/],
      [null, /object of tag values/],
      [{ geoKeyDirectory: 7 }, /array or a typed array/],
      [{ modelTiepoint: 'abc' }, /array or a typed array/],
    ];
    for (const [tags, message] of cases) assert.throws(() => orvo.fromTags(tags), message);
    assert.throws(() => orvo.fromEPSG(0), RangeError);
    assert.throws(() => orvo.fromEPSG(32767), RangeError);
    assert.throws(() => orvo.fromEPSG(1), /not a projected or geographic system/);
    assert.throws(() => orvo.fromTags(utm).corners(-1, 2), /whole number/);
  });

  test('gives the same results once the wasm memory has grown', () => {
    const before = orvo.fromEPSG(2056);
    // 48 MB of parameter values: the module's memory grows to take them.
    const huge = new Float64Array(6_000_000).fill(1.5);
    const crs = orvo.fromTags({ ...utm, geoDoubleParams: huge });
    assert.equal(crs.epsg, 32633);
    assert.deepEqual(orvo.fromEPSG(2056), before);
  });

  test('reads malformed directories without harm', () => {
    // Counts and offsets that point anywhere: the library cuts or refuses
    // them, and the module stays usable.
    let seed = 7;
    const next = () => (seed = (seed * 1103515245 + 12345) % 2147483648) % 65536;
    for (let i = 0; i < 2000; ++i) {
      const dir = Array.from({ length: 4 + 4 * (i % 9) }, next);
      dir[0] = 1;
      try {
        orvo.fromTags({ geoKeyDirectory: dir, geoDoubleParams: [1, 2], geoAsciiParams: 'a|b|' });
      } catch (e) {
        assert.match(e.message, /GeoKey directory cannot be read/);
      }
    }
    assert.equal(orvo.fromEPSG(32633).epsg, 32633);
  });
});
