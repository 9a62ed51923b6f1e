// TypeScript declarations of the orvo package (orvo.mjs).

/** Values as a JavaScript TIFF reader hands them out. */
export type Numbers = ArrayLike<number>;

/** The values of an image's GeoTIFF tags; an absent member is an absent tag. */
export interface GeoTiffTags {
  /** GeoKeyDirectoryTag (34735): SHORT values, 0 to 65535. */
  geoKeyDirectory?: Numbers | null;
  /** GeoDoubleParamsTag (34736). */
  geoDoubleParams?: Numbers | null;
  /** GeoAsciiParamsTag (34737): a text (encoded as UTF-8), or its bytes. */
  geoAsciiParams?: string | string[] | Numbers | null;
  /** ModelPixelScaleTag (33550). */
  modelPixelScale?: Numbers | null;
  /** ModelTiepointTag (33922). */
  modelTiepoint?: Numbers | null;
  /** ModelTransformationTag (34264). */
  modelTransformation?: Numbers | null;
  /** The image's width and height in pixels, for corners(). */
  width?: number;
  height?: number;
}

/** An EPSG component: its code (null when user-defined) and name (null when unknown). */
export interface Coded {
  code: number | null;
  name: string | null;
}

export interface Parameter {
  slot: number;
  key_id: number;
  key: string;
  value: number;
}

/** The normalized definition: the members of orvoinfo --json's "definition". */
export interface Definition {
  model_type: Coded;
  pcs: Coded;
  projection: Coded & { method_code: number | null };
  coord_trans: Coded;
  parameters: Parameter[];
  gcs: Coded;
  datum: Coded;
  ellipsoid: Coded & { semi_major: number; semi_minor: number };
  prime_meridian: Coded & { longitude: number };
  linear_unit: Coded & { to_meters: number };
  angular_unit: Coded & { to_degrees: number };
  map_system: { code: number | null; name: string | null; zone: number | null };
}

export interface Corner {
  pixel: number;
  line: number;
  x: number;
  y: number;
}

export interface Corners {
  upper_left: Corner;
  lower_left: Corner;
  upper_right: Corner;
  lower_right: Corner;
  center: Corner;
}

export interface CoordinateSystem {
  /** Every GeoKey by name: a number (one value), an array (several) or a text. */
  keys: Record<string, number | number[] | string>;
  definition: Definition;
  /** The exact PROJ.4 string. */
  proj4: string;
  /** The EPSG code the keys name, or null (user-defined, geocentric). */
  epsg: number | null;
  /** Pixel/line to model coordinates; throws without a model transformation. */
  pixelToModel(col: number, row: number): [number, number];
  /** Model coordinates to pixel/line. */
  modelToPixel(x: number, y: number): [number, number];
  /** The image corners and centre in model coordinates, null without a model transformation. */
  corners(width?: number, height?: number): Corners | null;
}

export interface CodeDefinition {
  /** "EPSG:CODE". */
  code: string;
  definition: Definition;
  proj4: string;
  epsg: number;
}

/** Loads the WebAssembly module (no network); call and await once before the others. */
export function init(): Promise<void>;

/** The coordinate system of an image from its GeoTIFF tags; throws an Error with the reason. */
export function fromTags(tags: GeoTiffTags): CoordinateSystem;

/** The definition and exact PROJ.4 string of an EPSG code, as orvoinfo EPSG:CODE gives them. */
export function fromEPSG(code: number): CodeDefinition;
