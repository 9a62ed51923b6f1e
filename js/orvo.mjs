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
function shortsOf(name, values) {
  if (values === undefined || values === null) return null;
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

// GeoAsciiParams as bytes: a string (UTF-8) or bytes as a reader gave them.
function textOf(values) {
  if (values === undefined || values === null) return null;
  if (typeof values === 'string') return new TextEncoder().encode(values);
  if (Array.isArray(values) && values.every((v) => typeof v === 'string')) {
    return new TextEncoder().encode(values.join(''));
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

// Copies a typed array into the scratch; [pointer, count], (0, 0) when absent.
function place(scratch, array) {
  if (array === null) return [0, 0];
  const block = scratch.alloc(array.byteLength);
  wasm.HEAPU8.set(new Uint8Array(array.buffer, array.byteOffset, array.byteLength), block);
  return [block, array.length];
}

const KvUserDefined = 32767;
const TYPE_SHORT = 2;
const TYPE_ASCII = 5;
const TYPE_DOUBLE = 7;

// A handle from the tag values, passed to use(handle) and freed after.
function withHandle(tags, use) {
  const m = ready();
  const arrays = [
    shortsOf('geoKeyDirectory', tags.geoKeyDirectory),
    doublesOf('geoDoubleParams', tags.geoDoubleParams),
    textOf(tags.geoAsciiParams),
    doublesOf('modelPixelScale', tags.modelPixelScale),
    doublesOf('modelTiepoint', tags.modelTiepoint),
    doublesOf('modelTransformation', tags.modelTransformation),
  ];
  const scratch = new Scratch();
  let gt = 0;
  try {
    const args = arrays.flatMap((a) => place(scratch, a));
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
  }
}

function nameOf(pointer) {
  return pointer === 0 ? null : wasm.UTF8ToString(pointer);
}

// A name from the library's name tables, or null for a code they lack.
function tableName(pointer, code) {
  const name = nameOf(pointer);
  if (name === null || name.startsWith('Unknown-') || name === String(code)) return null;
  return name;
}

const epsgNames = new Map();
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

function epsgName(kind, code) {
  if (code === KvUserDefined) return null;
  const key = kind * 65536 + code;
  if (!epsgNames.has(key)) {
    epsgNames.set(key, takeText(wasm._ojs_epsg_name(kind, code), wasm._ORVOFreeMemory));
  }
  return epsgNames.get(key);
}

const codeOrNull = (code) => (code === KvUserDefined ? null : code);
const component = (kind, code) => ({ code: codeOrNull(code), name: epsgName(kind, code) });
const codedValue = (key, code) =>
  code === KvUserDefined
    ? { code: null, name: null }
    : { code, name: tableName(wasm._ORVOValueName(key, code), code) };

const MapSystems = {
  '-9001': 'MapSysUTMNorth',
  '-9002': 'MapSysUTMSouth',
  '-9003': 'MapSysStatePlane27',
  '-9004': 'MapSysStatePlane83',
};

// The definition as orvoinfo --json gives it.
function definitionOf(gt) {
  const p = wasm._ojs_definition(gt) / 8;
  const f = wasm.HEAPF64.slice(p, p + 39);
  const [model, pcs, gcs, linear, toMeters, angular, toDegrees, datum, pm, pmLongitude] = f;
  const [ellipsoid, semiMajor, semiMinor, projection, method, ct, parmCount, mapSys, zone] =
    f.slice(10, 19);
  const parameters = [];
  const slots = Math.min(Math.max(parmCount, 0), 10);
  for (let slot = 0; slot < slots; ++slot) {
    const key = f[29 + slot];
    if (key === 0) continue;
    parameters.push({ slot, key_id: key, key: nameOf(wasm._ORVOKeyName(key)), value: f[19 + slot] });
  }
  const mapName = MapSystems[String(mapSys)] ?? null;
  return {
    model_type: codedValue(1024, model),
    pcs: component(Kind.pcs, pcs),
    projection: { ...component(Kind.projection, projection), method_code: codeOrNull(method) },
    coord_trans: codedValue(3075, ct),
    parameters,
    gcs: component(Kind.gcs, gcs),
    datum: component(Kind.datum, datum),
    ellipsoid: { ...component(Kind.ellipsoid, ellipsoid), semi_major: semiMajor, semi_minor: semiMinor },
    prime_meridian: { ...component(Kind.primeMeridian, pm), longitude: pmLongitude },
    linear_unit: { ...component(Kind.linearUnit, linear), to_meters: toMeters },
    angular_unit: { ...component(Kind.angularUnit, angular), to_degrees: toDegrees },
    map_system: {
      code: mapName === null ? null : mapSys,
      name: mapName,
      zone: mapName === null ? null : zone,
    },
  };
}

const utf8 = new TextDecoder('utf-8', { fatal: true });
const lenient = new TextDecoder('utf-8');

// Every key: name -> a number (one value), an array (several) or a text.
function keysOf(gt, scratch) {
  const keys = {};
  const out = scratch.alloc(8);
  const count = wasm._ojs_key_count(gt);
  for (let record = 1; record <= count; ++record) {
    const key = wasm._ojs_key_id(gt, record);
    const n = wasm._ORVOKeyInfo(gt, key, out, out + 4);
    const size = wasm.HEAP32[out / 4];
    const type = wasm.HEAP32[out / 4 + 1];
    const name = nameOf(wasm._ORVOKeyName(key));
    if (n <= 0) continue;
    const dest = scratch.alloc(n * Math.max(size, 1));
    const got = Math.max(wasm._ORVOKeyGet(gt, key, dest, 0, n), 0);
    if (type === TYPE_ASCII && size === 1) {
      // The last copied byte is the text's terminator.
      const bytes = wasm.HEAPU8.slice(dest, dest + Math.max(got - 1, 0));
      try {
        keys[name] = utf8.decode(bytes);
      } catch {
        keys[name] = lenient.decode(bytes);
      }
    } else if (type === TYPE_SHORT && size === 2) {
      const values = Array.from(wasm.HEAPU16.slice(dest / 2, dest / 2 + got));
      keys[name] = values.length === 1 ? values[0] : values;
    } else if (type === TYPE_DOUBLE && size === 8) {
      const values = Array.from(wasm.HEAPF64.slice(dest / 8, dest / 8 + got));
      keys[name] = values.length === 1 ? values[0] : values;
    }
  }
  return keys;
}

function exactString(gt) {
  return takeText(wasm._ORVOGetExactProj4Defn(gt), wasm._free).replace(/ +$/, '');
}

// The EPSG code the definition names, or null.
function namedCode(definition) {
  const model = definition.model_type.code;
  if (model === 3) return null; // geocentric
  const code = model === 2 ? definition.gcs.code : definition.pcs.code;
  return code !== null && code > 0 ? code : null;
}

// Runs ORVOImageToPCS or ORVOPCSToImage on one point, through a handle of
// the model tags alone.
function convert(modelTags, forward, a, b) {
  if (typeof a !== 'number' || typeof b !== 'number') {
    throw new TypeError('orvo: coordinates must be numbers');
  }
  return withHandle(modelTags, (gt, scratch) => {
    const xy = scratch.alloc(16);
    wasm.HEAPF64[xy / 8] = a;
    wasm.HEAPF64[xy / 8 + 1] = b;
    const ok = (forward ? wasm._ORVOImageToPCS : wasm._ORVOPCSToImage)(gt, xy, xy + 8);
    if (!ok) {
      throw new Error(
        forward
          ? 'orvo: no model transformation (a tie point with a pixel scale, or a matrix)'
          : 'orvo: the model transformation cannot be inverted',
      );
    }
    return [wasm.HEAPF64[xy / 8], wasm.HEAPF64[xy / 8 + 1]];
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

/**
 * The coordinate system of an image from its GeoTIFF tags' values (plain or
 * typed arrays; geoAsciiParams may be a string).  width and height, when
 * given, are the image's size for corners().
 */
export function fromTags(tags) {
  if (tags === null || typeof tags !== 'object') {
    throw new TypeError('orvo: fromTags takes an object of tag values');
  }
  const modelTags = {
    modelPixelScale: doublesOf('modelPixelScale', tags.modelPixelScale),
    modelTiepoint: doublesOf('modelTiepoint', tags.modelTiepoint),
    modelTransformation: doublesOf('modelTransformation', tags.modelTransformation),
  };
  const result = withHandle(tags, (gt, scratch) => {
    const definition = definitionOf(gt);
    return { keys: keysOf(gt, scratch), definition, proj4: exactString(gt) };
  });
  const width = tags.width === undefined ? undefined : sizeOf('width', tags.width);
  const height = tags.height === undefined ? undefined : sizeOf('height', tags.height);
  return {
    ...result,
    epsg: namedCode(result.definition),
    pixelToModel: (col, row) => convert(modelTags, true, col, row),
    modelToPixel: (x, y) => convert(modelTags, false, x, y),
    corners(w = width, h = height) {
      sizeOf('width', w);
      sizeOf('height', h);
      const hasModel =
        modelTags.modelTransformation !== null ||
        (modelTags.modelTiepoint !== null && modelTags.modelPixelScale !== null);
      if (!hasModel) return null;
      const out = {};
      try {
        for (const [key, fx, fy] of CornerPoints) {
          const [x, y] = convert(modelTags, true, fx * w, fy * h);
          out[key] = { pixel: fx * w, line: fy * h, x, y };
        }
      } catch {
        return null;
      }
      return out;
    },
  };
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
  return withHandle({ geoKeyDirectory: directory }, (gt) => {
    const definition = definitionOf(gt);
    return { code: `EPSG:${code}`, definition, proj4: exactString(gt), epsg: code };
  });
}
