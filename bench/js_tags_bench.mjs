// The JavaScript package's benchmark, run by bench/run after the native
// programs: per file of the tifffile corpus (ORVO_TAGS_CORPUS), orvo's
// fromTags (keys, definition and exact PROJ.4 string) and fromTags with
// npm's proj4 reading the string, against the native ORVONew +
// ORVOGetDefn + ORVOGetExactProj4Defn of tag_values_bench (its medians in
// ORVO_BENCH_MEDIANS); and the package's size, wasm and tables, raw and
// compressed.  Prints "figure: ..." lines.
//   node bench/js_tags_bench.mjs [REPETITIONS]
import { readdirSync, readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join } from 'node:path';
import { brotliCompressSync, gzipSync, constants } from 'node:zlib';

const js = new URL('../js/', import.meta.url).pathname;
const orvo = await import(join(js, 'orvo.mjs'));
const { readGeoTags } = await import(join(js, 'demo', 'tiff_tags.mjs'));
const proj4 = createRequire(join(js, 'package.json'))('proj4');

const reps = Number(process.argv[2] ?? 5);
const dir = process.env.ORVO_TAGS_CORPUS;
const files = readdirSync(dir).filter((f) => f.endsWith('.tif')).sort();
const corpus = files.map((f) => readGeoTags(readFileSync(join(dir, f))));
await orvo.init();

const median = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];

// Microseconds per file, median of `reps` passes over the corpus (after
// one warm-up pass, which also fills the table pool).
function perFile(run) {
  for (const tags of corpus) run(tags);
  const times = [];
  for (let r = 0; r < reps; ++r) {
    const start = process.hrtime.bigint();
    for (let k = 0; k < 5; ++k) for (const tags of corpus) run(tags);
    times.push(Number(process.hrtime.bigint() - start) / 1e3 / (5 * corpus.length));
  }
  return median(times);
}

let sink = 0;
const fromTags = perFile((tags) => {
  sink += orvo.fromTags(tags).proj4.length;
});
const withProj4 = perFile((tags) => {
  const s = orvo.fromTags(tags).proj4;
  try {
    sink += proj4(s).oProj ? 1 : 0;
  } catch {
    sink += 1; // strings proj4 cannot read
  }
});

function nativeMicroseconds(name) {
  const path = process.env.ORVO_BENCH_MEDIANS;
  if (!path) return null;
  for (const line of readFileSync(path, 'utf8').split('\n')) {
    const [prog, bench, real] = line.split('\t');
    if (prog === 'tag_values_bench' && bench === name) return Number(real) / 1e3 / corpus.length;
  }
  return null;
}

const native = nativeMicroseconds('BM_NativeNewDefnExactPerCorpus');
const nativeValues = nativeMicroseconds('BM_NativeTagValuesDefnExactPerCorpus');
const nativeOneCall = nativeMicroseconds('BM_NativeTagValuesDefnAndExactPerCorpus');
const fmt = (v) => (v === null ? 'missing' : v.toFixed(2));
const ratio = (a, b) => (b === null ? 'missing' : (a / b).toFixed(2));
console.log(`figure: ${corpus.length} files, us per file: node fromTags ${fmt(fromTags)}, ` +
  `node fromTags + proj4(string) ${fmt(withProj4)}, native ORVONew+ORVOGetDefn+ORVOGetExactProj4Defn ` +
  `${fmt(native)}, native from tag values ${fmt(nativeValues)}, native from tag values with ` +
  `ORVOGetDefnAndExactProj4 (one normalization, as the module makes them) ${fmt(nativeOneCall)}`);
// The native side makes the exact string and parses nothing: fromTags,
// whose result carries that string as proj4, is its counterpart.  The
// figure with npm's proj4 parsing the string is for reference.
console.log(`figure: node fromTags (with its exact string, proj4) vs native ` +
  `${ratio(fromTags, native)}x (target <= 3); ` +
  `with npm's proj4 also parsing the string ${ratio(withProj4, native)}x (for reference); ` +
  `node fromTags vs native with one normalization ${ratio(fromTags, nativeOneCall)}x`);

// The package's size: the module (wasm as base64 inside, with the tables
// embedded in the wasm's data), the wasm alone and the tables alone.
const module = readFileSync(join(js, 'dist', 'orvo_wasm.mjs'));
const base64 = /data:application\/octet-stream;base64,([A-Za-z0-9+/=]+)/.exec(module.toString('latin1'));
const wasm = base64 ? Buffer.from(base64[1], 'base64') : Buffer.alloc(0);
const tablesDir = join(js, '..', 'data', 'epsg_csv');
const tables = Buffer.concat(
  readdirSync(tablesDir).filter((f) => f.endsWith('.csv')).map((f) => readFileSync(join(tablesDir, f))),
);
const kb = (n) => `${(n / 1024).toFixed(0)} KiB`;
const sizes = (b) =>
  `${kb(b.length)} raw, ${kb(gzipSync(b, { level: 9 }).length)} gzip, ` +
  `${kb(brotliCompressSync(b, { params: { [constants.BROTLI_PARAM_QUALITY]: 11 } }).length)} brotli`;
console.log(`figure: package module dist/orvo_wasm.mjs: ${sizes(module)} (target < 1.5 MB compressed)`);
console.log(`figure: wasm with the tables inside: ${sizes(wasm)}; the tables alone: ${sizes(tables)}`);
if (sink === 0) console.log('(nothing computed)');
