// The page's own fixed places and names agree with the places file that the scene generator, its
// validator and the test scenes read: a console moved in one of them and not in the other fails here.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { execFileSync } from 'node:child_process';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';
import { PLACES } from '../../tools/scene/validate.mjs';
import { loadPanels } from './fixtures/panels/load-panels.mjs';

const app = createRequire(import.meta.url)('../../ui/app.js');
const APP_SOURCE = fs.readFileSync(new URL('../../ui/app.js', import.meta.url), 'utf8');
const SCENE_TOOLS = fileURLToPath(new URL('../../tools/scene/', import.meta.url));
const PYTHON = fs.existsSync('/usr/bin/python3') ? '/usr/bin/python3' : 'python3';
// Values made by the page script carry their own prototypes; compare them as plain data.
const plain = (v) => JSON.parse(JSON.stringify(v));

test('the page places the console where the scene tools do', () => {
  const page = app.places;
  const cases = [
    ['screen corners, normal, centre and picture area', page.screen, PLACES.screen],
    ['monitor knob pivots', page.monitorKnobs, PLACES.monitorKnobs],
    ['gauge and speaker face', page.speaker, PLACES.speaker],
    ['needle pivot', page.needlePivot, PLACES.needlePivot],
    ['notebook sheet frame', page.page, PLACES.page],
    ['sign quad and pick area', page.sign, PLACES.sign],
    ['button pick boxes, lamps, plates, knobs and labels', page.buttons, PLACES.buttons],
  ];
  for (const [name, ours, shared] of cases) assert.deepEqual(plain(ours), shared, name);
});

test('panel canvases have the sizes the scene tools count on', async () => {
  const { KLP } = loadPanels();
  const plate = KLP.plate('ИГРАТЬ');
  assert.deepEqual({
    monitor: [KLP.MW, KLP.MH], page: [KLP.PW, KLP.PH], sign: [KLP.VW, KLP.VH], plate: [plate.width, plate.height],
  }, PLACES.panels);
  assert.deepEqual(plain(app.places.panels), { monitor: PLACES.panels.monitor, page: PLACES.panels.page }, 'the picking maps to them');
});

test('the sign shows only the words whose glyphs the scene must carry', () => {
  assert.deepEqual(PLACES.signWords, ['0123456789%', ...app.places.buttons.labels, app.places.launchWord]);
});

test('the page plays exactly the clips that the scene tools count as played', () => {
  const clips = new Set(PLACES.sounds.clips);
  const named = [...APP_SOURCE.matchAll(/'([a-z0-9_]+)'/g)].map((m) => m[1]).filter((n) => clips.has(n));
  const picked = [...APP_SOURCE.matchAll(/pick\('([a-z0-9_]+)', (\d+)\)/g)]
    .flatMap(([, prefix, n]) => Array.from({ length: Number(n) }, (_, i) => prefix + (i + 1)));
  assert.deepEqual([...new Set([...named, ...picked])].sort(), [...PLACES.sounds.played].sort());
  assert.deepEqual(plain(app.places.loops), PLACES.sounds.loops);
  assert.ok(PLACES.sounds.played.every((name) => clips.has(name)), 'every played clip is one of the scene');
});

test('the generator maps the same picture area onto the screen, written as its corners', () => {
  const script = 'import json, console; print(json.dumps(console.SCREEN_UV))';
  const corners = JSON.parse(execFileSync(PYTHON, ['-c', script], { cwd: SCENE_TOOLS, encoding: 'utf8' }));
  const [u, v, w, h] = PLACES.screen.picture;
  assert.deepEqual(corners, [u, v, +(u + w).toFixed(6), +(v + h).toFixed(6)]);
});
