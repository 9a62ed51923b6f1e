// A small TIFF tag reader for the demo page, the tests and the benchmark: the first
// image's size and GeoTIFF tags, as a JavaScript TIFF reader hands them
// to orvo.fromTags.  Classic TIFF in either byte order; BigTIFF is not
// read.
const TYPE_SIZES = { 1: 1, 2: 1, 3: 2, 4: 4, 5: 8, 6: 1, 7: 1, 8: 2, 9: 4, 10: 8, 11: 4, 12: 8 };

const NAMES = {
  256: 'width',
  257: 'height',
  33550: 'modelPixelScale',
  33922: 'modelTiepoint',
  34264: 'modelTransformation',
  34735: 'geoKeyDirectory',
  34736: 'geoDoubleParams',
  34737: 'geoAsciiParams',
};

/** The tags of the first directory of a TIFF file's bytes. */
export function readGeoTags(bytes) {
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const order = view.getUint16(0);
  if (order !== 0x4949 && order !== 0x4d4d) throw new Error('not a TIFF file');
  const little = order === 0x4949;
  if (view.getUint16(2, little) !== 42) throw new Error('not a classic TIFF file');
  const ifd = view.getUint32(4, little);
  const count = view.getUint16(ifd, little);
  const tags = {};
  for (let i = 0; i < count; ++i) {
    const entry = ifd + 2 + 12 * i;
    const tag = view.getUint16(entry, little);
    const name = NAMES[tag];
    if (name === undefined) continue;
    const type = view.getUint16(entry + 2, little);
    const n = view.getUint32(entry + 4, little);
    const size = TYPE_SIZES[type] ?? 1;
    const at = n * size <= 4 ? entry + 8 : view.getUint32(entry + 8, little);
    const values = [];
    for (let k = 0; k < n; ++k) {
      const p = at + k * size;
      if (type === 3) values.push(view.getUint16(p, little));
      else if (type === 4) values.push(view.getUint32(p, little));
      else if (type === 12) values.push(view.getFloat64(p, little));
      else values.push(view.getUint8(p));
    }
    if (name === 'width' || name === 'height') tags[name] = values[0];
    else if (type === 2) tags[name] = new Uint8Array(values);
    else if (type === 3) tags[name] = new Uint16Array(values);
    else tags[name] = values;
  }
  return tags;
}
