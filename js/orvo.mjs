// GeoTIFF GeoKeys to a coordinate system, in Node and in the browser: the
// orvo library compiled to WebAssembly, with the EPSG tables inside.
//
//   import * as orvo from 'orvo';
//   await orvo.init();
//   const crs = orvo.fromTags({ geoKeyDirectory, geoDoubleParams, geoAsciiParams });
//
// Every block of wasm memory a call takes is given back before it returns;
// callers never free anything.
import createOrvoModule from './dist/orvo_wasm.mjs';

let wasm = null;
let starting = null;

/** Loads the module; later calls return the same promise. */
export function init() {
  if (starting === null) {
    starting = createOrvoModule().then((module) => {
      module._ojs_init();
      wasm = module;
    });
  }
  return starting;
}

function ready() {
  if (wasm === null) throw new Error('orvo: call and await init() first');
  return wasm;
}

// A block of wasm memory for the length of one call.
class Scratch {
  constructor() {
    this.blocks = [];
  }
  alloc(bytes) {
    // malloc takes 32 bits: larger sizes would wrap.
    if (bytes > 0x7fffffff) throw new Error('orvo: the tag values are too large');
    const block = wasm._malloc(Math.max(bytes, 8));
    if (block === 0) throw new Error('orvo: out of memory');
    this.blocks.push(block);
    return block;
  }
  release() {
    for (const block of this.blocks) wasm._free(block);
    this.blocks = [];
  }
}

function takeText(pointer, release) {
  if (pointer === 0) return null;
  const text = wasm.UTF8ToString(pointer);
  release(pointer);
  return text;
}

// The values of a tag as a typed array, or null when absent; plain arrays
// and typed arrays are both accepted, values out of the type's range are
// refused rather than wrapped.
function arrayLike(name, values) {
  if (typeof values !== 'object' || typeof values.length !== 'number') {
    throw new TypeError(`orvo: ${name} must be an array or a typed array`);
  }
}

function shortsOf(name, values) {
  if (values === undefined || values === null) return null;
  arrayLike(name, values);
  if (values instanceof Uint16Array) return values;
  const out = new Uint16Array(values.length);
  for (let i = 0; i < values.length; ++i) {
    const v = Number(values[i]);
    if (!Number.isInteger(v) || v < 0 || v > 65535) {
      throw new TypeError(`orvo: ${name}[${i}] is ${values[i]}, not a SHORT (0 to 65535)`);
    }
    out[i] = v;
  }
  return out;
}

function doublesOf(name, values) {
  if (values === undefined || values === null) return null;
  arrayLike(name, values);
  if (values instanceof Float64Array) return values;
  const out = new Float64Array(values.length);
  for (let i = 0; i < values.length; ++i) {
    const v = values[i];
    if (typeof v !== 'number' && typeof v !== 'bigint') {
      throw new TypeError(`orvo: ${name}[${i}] is not a number`);
    }
    out[i] = Number(v);
  }
  return out;
}

const encoder = new TextEncoder();

// GeoAsciiParams as bytes: a string (UTF-8) or bytes as a reader gave them.
function textOf(values) {
  if (values === undefined || values === null) return null;
  if (values instanceof Uint8Array) return values;
  if (typeof values === 'string') return encoder.encode(values);
  arrayLike('geoAsciiParams', values);
  if (Array.isArray(values) && values.every((v) => typeof v === 'string')) {
    return encoder.encode(values.join(''));
  }
  const out = new Uint8Array(values.length);
  for (let i = 0; i < values.length; ++i) {
    const v = Number(values[i]);
    if (!Number.isInteger(v) || v < 0 || v > 255) {
      throw new TypeError(`orvo: geoAsciiParams[${i}] is not a byte`);
    }
    out[i] = v;
  }
  return out;
}

const KvUserDefined = 32767;
const TYPE_SHORT = 2;
const TYPE_ASCII = 5;
const TYPE_DOUBLE = 7;

// The tags' values as typed arrays, null for an absent tag; in the order
// ojs_new takes them.
function tagArrays(tags) {
  return [
    shortsOf('geoKeyDirectory', tags.geoKeyDirectory),
    doublesOf('geoDoubleParams', tags.geoDoubleParams),
    textOf(tags.geoAsciiParams),
    doublesOf('modelPixelScale', tags.modelPixelScale),
    doublesOf('modelTiepoint', tags.modelTiepoint),
    doublesOf('modelTransformation', tags.modelTransformation),
  ];
}

// The block of wasm memory the tag values are copied into for ojs_new:
// kept from call to call (the handle copies the values), unless a call
// needed a large one.  malloc gives blocks at multiples of 8 bytes.
const KeptInputBytes = 65536;
let input = 0;
let inputRoom = 0;

function inputBlock(bytes) {
  // malloc takes 32 bits: larger sizes would wrap.
  if (bytes > 0x7fffffff) throw new Error('orvo: the tag values are too large');
  if (bytes > inputRoom) {
    if (input !== 0) wasm._free(input);
    inputRoom = 0;
    input = wasm._malloc(Math.max(bytes, 8));
    if (input === 0) throw new Error('orvo: out of memory');
    inputRoom = Math.max(bytes, 8);
  }
  return input;
}

function releaseInput() {
  if (inputRoom > KeptInputBytes) {
    wasm._free(input);
    input = 0;
    inputRoom = 0;
  }
}

// Copies one tag's typed array into wasm memory at a multiple of 8.
function put(m, a, at) {
  if (a instanceof Float64Array) m.HEAPF64.set(a, at / 8);
  else if (a instanceof Uint16Array) m.HEAPU16.set(a, at / 2);
  else m.HEAPU8.set(a, at);
}

// A handle from the tag arrays, passed to use(handle, scratch) and freed
// after.
function withHandle(arrays, use) {
  const m = ready();
  const scratch = new Scratch();
  let gt = 0;
  try {
    // Each array at a multiple of 8 bytes (no bit operations: they would
    // wrap sizes of 2 GiB and more).
    const padded = (a) => (a === null ? 0 : Math.ceil(a.byteLength / 8) * 8);
    let bytes = 0;
    for (const a of arrays) bytes += padded(a);
    let at = inputBlock(bytes);
    const args = [0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0];
    for (let i = 0; i < 6; ++i) {
      const a = arrays[i];
      if (a === null) continue;
      put(m, a, at);
      args[2 * i] = at;
      args[2 * i + 1] = a.length;
      at += padded(a);
    }
    gt = m._ojs_new(...args);
    if (gt === 0) {
      const why = m.UTF8ToString(m._orvoCPLGetLastErrorMsg());
      throw new Error(
        'orvo: the GeoKey directory cannot be read' +
          (why ? `: ${why}` : ' (a version above 1, an unknown value location, a text key ' +
            'outside GeoAsciiParams, or values too many to hold)'),
      );
    }
    return use(gt, scratch);
  } finally {
    if (gt !== 0) m._ORVOFree(gt);
    scratch.release();
    releaseInput();
  }
}

// Texts of the library's name tables and the EPSG tables, which never
// change: each looked up once, in a map of its kind by its code (small
// whole numbers, which maps find fastest).
function cachedName(table, code, lookup) {
  let name = table.get(code);
  if (name === undefined) {
    name = lookup();
    table.set(code, name);
  }
  return name;
}

function nameOf(pointer) {
  return pointer === 0 ? null : wasm.UTF8ToString(pointer);
}

const keyNames = new Map();
const keyName = (key) => cachedName(keyNames, key, () => nameOf(wasm._ORVOKeyName(key)));

// key -> (code -> name)
const valueNames = new Map();

// A value's name from the library's name tables, or null for a code they
// lack.
function valueName(key, code) {
  let table = valueNames.get(key);
  if (table === undefined) {
    table = new Map();
    valueNames.set(key, table);
  }
  return cachedName(table, code, () => {
    const name = nameOf(wasm._ORVOValueName(key, code));
    if (name === null || name.startsWith('Unknown-') || name === String(code)) return null;
    return name;
  });
}

const Kind = {
  pcs: 0,
  projection: 1,
  gcs: 2,
  datum: 3,
  ellipsoid: 4,
  primeMeridian: 5,
  linearUnit: 6,
  angularUnit: 7,
};

const epsgNames = Object.values(Kind).map(() => new Map());

function epsgName(kind, code) {
  if (code === KvUserDefined) return null;
  return cachedName(epsgNames[kind], code, () =>
    takeText(wasm._ojs_epsg_name(kind, code), wasm._ORVOFreeMemory),
  );
}

const codeOrNull = (code) => (code === KvUserDefined ? null : code);
const codedValue = (key, code) =>
  code === KvUserDefined ? { code: null, name: null } : { code, name: valueName(key, code) };

const MapSystems = new Map([
  [-9001, 'MapSysUTMNorth'],
  [-9002, 'MapSysUTMSouth'],
  [-9003, 'MapSysStatePlane27'],
  [-9004, 'MapSysStatePlane83'],
]);

// The definition as orvoinfo --json gives it, from the record of doubles
// ojs_describe lays out.
function definitionOf(f) {
  const parameters = [];
  const slots = Math.min(Math.max(f[16], 0), 10);
  for (let slot = 0; slot < slots; ++slot) {
    const key = f[29 + slot];
    if (key !== 0) parameters.push({ slot, key_id: key, key: keyName(key), value: f[19 + slot] });
  }
  const mapName = MapSystems.get(f[17]) ?? null;
  const code = (i) => codeOrNull(f[i]);
  const named = (kind, i) => epsgName(kind, f[i]);
  return {
    model_type: codedValue(1024, f[0]),
    pcs: { code: code(1), name: named(Kind.pcs, 1) },
    projection: { code: code(13), name: named(Kind.projection, 13), method_code: code(14) },
    coord_trans: codedValue(3075, f[15]),
    parameters,
    gcs: { code: code(2), name: named(Kind.gcs, 2) },
    datum: { code: code(7), name: named(Kind.datum, 7) },
    ellipsoid: { code: code(10), name: named(Kind.ellipsoid, 10), semi_major: f[11], semi_minor: f[12] },
    prime_meridian: { code: code(8), name: named(Kind.primeMeridian, 8), longitude: f[9] },
    linear_unit: { code: code(3), name: named(Kind.linearUnit, 3), to_meters: f[4] },
    angular_unit: { code: code(5), name: named(Kind.angularUnit, 5), to_degrees: f[6] },
    map_system: {
      code: mapName === null ? null : f[17],
      name: mapName,
      zone: mapName === null ? null : f[18],
    },
  };
}

const utf8 = new TextDecoder('utf-8', { fatal: true });
const lenient = new TextDecoder('utf-8');

// The layout of the block ojs_describe fills (js/src/binding.cpp).
const DefinitionDoubles = 39;
const CountsAt = DefinitionDoubles * 8;
const KeysAt = CountsAt + 16;
const KeyInts = 5;

// count values of a view of wasm memory from index from, as a plain
// array: copying them one by one is many times faster than slice() or
// Array.from() on a view of so large a buffer.
function valuesAt(view, from, count) {
  const out = new Array(count);
  for (let i = 0; i < count; ++i) out[i] = view[from + i];
  return out;
}

// Every key: name -> a number (one value), an array (several) or a text,
// from the records of the block.  Views are taken anew after each name
// lookup, which may grow the wasm memory and detach them.
function keysOf(block, count) {
  const keys = {};
  for (let k = 0; k < count; ++k) {
    const head = (block + KeysAt) / 4 + k * KeyInts;
    const key = wasm.HEAP32[head];
    const name = keyName(key);
    const heap = wasm.HEAP32;
    const type = heap[head + 1];
    const size = heap[head + 2];
    const got = heap[head + 3];
    const at = block + heap[head + 4];
    if (type === TYPE_ASCII && size === 1) {
      // The last copied byte is the text's terminator.
      const bytes = wasm.HEAPU8.subarray(at, at + Math.max(got - 1, 0));
      try {
        keys[name] = utf8.decode(bytes);
      } catch {
        keys[name] = lenient.decode(bytes);
      }
    } else if (type === TYPE_SHORT && size === 2) {
      keys[name] = got === 1 ? wasm.HEAPU16[at / 2] : valuesAt(wasm.HEAPU16, at / 2, got);
    } else if (type === TYPE_DOUBLE && size === 8) {
      keys[name] = got === 1 ? wasm.HEAPF64[at / 8] : valuesAt(wasm.HEAPF64, at / 8, got);
    }
  }
  return keys;
}

// The definition (a record of doubles), the exact PROJ.4 string and, when
// asked, the keys of a handle, from one call into the module.
function describe(gt, withKeys) {
  const block = wasm._ojs_describe(gt);
  if (block === 0) throw new Error('orvo: out of memory');
  try {
    const record = valuesAt(wasm.HEAPF64, block / 8, DefinitionDoubles);
    const counts = (block + CountsAt) / 4;
    const proj4At = block + wasm.HEAP32[counts];
    const proj4 = lenient.decode(wasm.HEAPU8.subarray(proj4At, proj4At + wasm.HEAP32[counts + 1]));
    const keys = withKeys ? keysOf(block, wasm.HEAP32[counts + 2]) : null;
    return { record, keys, proj4 };
  } finally {
    wasm._free(block);
  }
}

// The EPSG code the definition names, or null.
function namedCode(definition) {
  const model = definition.model_type.code;
  if (model === 3) return null; // geocentric
  const code = model === 2 ? definition.gcs.code : definition.pcs.code;
  return code !== null && code > 0 ? code : null;
}

// Runs ORVOImageToPCS or ORVOPCSToImage on points [[a, b], ...], through
// one handle of the model tags alone.
function convert(modelArrays, forward, points) {
  for (const [a, b] of points) {
    if (typeof a !== 'number' || typeof b !== 'number') {
      throw new TypeError('orvo: coordinates must be numbers');
    }
  }
  return withHandle(modelArrays, (gt, scratch) => {
    const xy = scratch.alloc(16);
    const run = forward ? wasm._ORVOImageToPCS : wasm._ORVOPCSToImage;
    return points.map(([a, b]) => {
      wasm.HEAPF64[xy / 8] = a;
      wasm.HEAPF64[xy / 8 + 1] = b;
      if (!run(gt, xy, xy + 8)) {
        throw new Error(
          forward
            ? 'orvo: no model transformation (a tie point with a pixel scale, or a matrix)'
            : 'orvo: the model transformation cannot be inverted',
        );
      }
      return [wasm.HEAPF64[xy / 8], wasm.HEAPF64[xy / 8 + 1]];
    });
  });
}

const CornerPoints = [
  ['upper_left', 0, 0],
  ['lower_left', 0, 1],
  ['upper_right', 1, 0],
  ['lower_right', 1, 1],
  ['center', 0.5, 0.5],
];

function sizeOf(name, value) {
  if (!Number.isInteger(value) || value < 0) {
    throw new TypeError(`orvo: ${name} must be a whole number of pixels`);
  }
  return value;
}

// What fromTags returns: the results, and the model tags for the
// conversions, which make a handle of their own for each call.
class CoordinateSystem {
  #model;
  #width;
  #height;

  constructor(result, modelArrays, width, height) {
    this.keys = result.keys;
    this.definition = result.definition;
    this.proj4 = result.proj4;
    this.epsg = namedCode(result.definition);
    this.#model = modelArrays;
    this.#width = width;
    this.#height = height;
  }

  pixelToModel(col, row) {
    return convert(this.#model, true, [[col, row]])[0];
  }

  modelToPixel(x, y) {
    return convert(this.#model, false, [[x, y]])[0];
  }

  corners(w = this.#width, h = this.#height) {
    sizeOf('width', w);
    sizeOf('height', h);
    const [scale, tiepoint, matrix] = this.#model.slice(3);
    if (matrix === null && (tiepoint === null || scale === null)) return null;
    let model;
    try {
      model = convert(this.#model, true, CornerPoints.map(([, fx, fy]) => [fx * w, fy * h]));
    } catch {
      return null;
    }
    const out = {};
    CornerPoints.forEach(([key, fx, fy], i) => {
      out[key] = { pixel: fx * w, line: fy * h, x: model[i][0], y: model[i][1] };
    });
    return out;
  }
}

/**
 * The coordinate system of an image from its GeoTIFF tags' values (plain or
 * typed arrays; geoAsciiParams may be a string).  width and height, when
 * given, are the image's size for corners().
 */
export function fromTags(tags) {
  if (tags === null || typeof tags !== 'object') {
    throw new TypeError('orvo: fromTags takes an object of tag values');
  }
  const width = tags.width === undefined ? undefined : sizeOf('width', tags.width);
  const height = tags.height === undefined ? undefined : sizeOf('height', tags.height);
  const arrays = tagArrays(tags);
  const result = withHandle(arrays, (gt) => {
    const { record, keys, proj4 } = describe(gt, true);
    return { keys, definition: definitionOf(record), proj4 };
  });
  // Copies of the model tags: a caller's typed arrays may change later.
  const model = arrays.slice(3).map((a) => (a === null ? null : a.slice()));
  return new CoordinateSystem(result, [null, null, null, ...model], width, height);
}

/** The definition and exact PROJ.4 string of an EPSG code, as orvoinfo EPSG:CODE. */
export function fromEPSG(code) {
  const m = ready();
  if (!Number.isInteger(code) || code < 1 || code > 32766) {
    throw new RangeError(`orvo: EPSG:${code}: GeoTIFF keys hold codes from 1 to 32766`);
  }
  const model = m._ojs_code_model(code);
  if (model === 0) {
    throw new Error(`orvo: EPSG:${code}: not a projected or geographic system in the EPSG tables`);
  }
  const key = model === 1 ? 3072 : 2048;
  const directory = [1, 1, 0, 2, 1024, 0, 1, model, key, 0, 1, code];
  return withHandle(tagArrays({ geoKeyDirectory: directory }), (gt) => {
    const { record, proj4 } = describe(gt, false);
    return { code: `EPSG:${code}`, definition: definitionOf(record), proj4, epsg: code };
  });
}
