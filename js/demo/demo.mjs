// The demo page: a dropped (or chosen) GeoTIFF's definition, exact PROJ.4
// string and corners, all computed in the browser.
import * as orvo from '../orvo.mjs';
import { readGeoTags } from './tiff_tags.mjs';

const $ = (id) => document.getElementById(id);

function row(cells, numeric = []) {
  const tr = document.createElement('tr');
  cells.forEach((text, i) => {
    const td = document.createElement(i === 0 ? 'th' : 'td');
    td.textContent = text;
    if (numeric.includes(i)) td.className = 'n';
    tr.append(td);
  });
  return tr;
}

const named = (c) => (c.code === null ? 'user-defined' : `${c.name ?? '?'} (${c.code})`);

function show(fileName, crs) {
  const d = crs.definition;
  $('name').textContent = fileName + (crs.epsg !== null ? ` — EPSG:${crs.epsg}` : '');
  const table = $('definition');
  table.replaceChildren(
    row(['Model type', d.model_type.name ?? String(d.model_type.code)]),
    row(['Projected system', named(d.pcs)]),
    row(['Projection', named(d.projection)]),
    row(['Method', d.coord_trans.name ?? '—']),
    row(['Geographic system', named(d.gcs)]),
    row(['Datum', named(d.datum)]),
    row(['Ellipsoid', `${named(d.ellipsoid)}: a ${d.ellipsoid.semi_major}, b ${d.ellipsoid.semi_minor}`]),
    row(['Prime meridian', `${named(d.prime_meridian)}: ${d.prime_meridian.longitude}°`]),
    row(['Linear unit', `${named(d.linear_unit)}: ${d.linear_unit.to_meters} m`]),
    ...d.parameters.map((p) => row([p.key, String(p.value)])),
  );
  $('proj4').textContent = crs.proj4;
  const corners = crs.corners();
  const ct = $('corners');
  if (corners === null) {
    ct.replaceChildren(row(['No model transformation (tie point and pixel scale, or matrix)']));
  } else {
    ct.replaceChildren(
      row(['corner', 'pixel', 'line', 'x', 'y']),
      ...Object.entries(corners).map(([k, c]) =>
        row([k.replace('_', ' '), c.pixel, c.line, c.x.toFixed(3), c.y.toFixed(3)], [1, 2, 3, 4])),
    );
  }
  $('result').hidden = false;
  $('result').dataset.state = 'done';
}

async function open(file) {
  $('error').textContent = '';
  try {
    const tags = readGeoTags(new Uint8Array(await file.arrayBuffer()));
    if (tags.geoKeyDirectory === undefined) throw new Error(`${file.name} has no GeoKey directory`);
    const crs = orvo.fromTags(tags);
    show(file.name, crs);
  } catch (e) {
    $('result').hidden = true;
    $('error').textContent = e.message;
  }
}

const drop = $('drop');
drop.addEventListener('dragover', (e) => {
  e.preventDefault();
  drop.classList.add('over');
});
drop.addEventListener('dragleave', () => drop.classList.remove('over'));
drop.addEventListener('drop', (e) => {
  e.preventDefault();
  drop.classList.remove('over');
  if (e.dataTransfer.files.length > 0) open(e.dataTransfer.files[0]);
});
$('file').addEventListener('change', (e) => {
  if (e.target.files.length > 0) open(e.target.files[0]);
});

await orvo.init();
$('status').textContent = 'Ready: the EPSG tables are in the page.';
document.body.dataset.ready = 'true';
