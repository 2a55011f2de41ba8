// The controller's page-independent logic: restarts, the hourly online record, options, mod lines, the demo
// build check, and the scene geometry it hands to the renderer and the picking.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import vm from 'node:vm';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
const A = require('../../ui/app.js');

// The renderer's vector helpers, from the renderer script itself (its top level needs no WebGL).
function rendererMath() {
  const sandbox = { window: { KL: {} } };
  vm.runInNewContext(fs.readFileSync(new URL('../../ui/engine.js', import.meta.url), 'utf8'), sandbox);
  return sandbox.window.KLE;
}

const at = (iso) => Date.parse(iso);

test('next restart is the nearest entry at the server clock, never 0 s away', () => {
  const cases = [
    // [restarts, tz, now (UTC), seconds]
    [['04:00'], 3, '2026-01-01T00:00:00Z', 3600],
    [['04:00', '16:00'], 0, '2026-01-01T05:00:00Z', 11 * 3600],
    [['04:00'], 3, '2026-01-01T01:00:00Z', 86400],
    [['04:00'], null, '2026-01-01T03:59:59Z', 1],
    [['04:00'], 0, '2026-01-01T04:00:01Z', 86399],
    [['0400', 'ab:cd'], 0, '2026-01-01T00:00:00Z', 86400],
    [['0400', '01:30'], 0, '2026-01-01T00:00:00Z', 5400],
    [['23:00'], -2, '2026-01-01T00:30:00Z', 1800],
    [['6:5'], 0, '2026-01-01T06:00:00Z', 300],
  ];
  for (const [restarts, tz, now, want] of cases) {
    assert.equal(A.restartIn(restarts, tz, at(now)), want, `${restarts} tz ${tz} at ${now}`);
  }
  assert.equal(A.restartIn([], 3, Date.now()), null);
  assert.equal(A.restartIn(undefined, 3, Date.now()), null);
});

test('the online log keeps the highest count per hour and prunes below H - 24', () => {
  const log = { 100: 5, 75: 9, 76: 3, 99: 40 };
  A.logOnline(log, 100, 3);
  assert.deepEqual(log, { 100: 5, 76: 3, 99: 40 }, 'a lower count keeps the hour; hour 75 < 100 - 24 goes');
  A.logOnline(log, 100, 8);
  assert.equal(log[100], 8);
  A.logOnline(log, 101, 0);
  assert.deepEqual(Object.keys(log).map(Number).sort((a, b) => a - b), [99, 100, 101]);

  const day = A.dayView({ 76: 3, 77: 4, 100: 8 }, 100);
  assert.equal(day.length, 24);
  assert.equal(day[0], 4, 'the chart starts at H - 23; H - 24 is kept but not shown');
  assert.equal(day[23], 8);
  assert.equal(day.filter((v) => v === -1).length, 22);
  assert.equal(A.hourIndex(Date.UTC(1970, 0, 1, 5, 59, 59)), 5);
});

test('options merge defaults, then local storage, then the host settings; junk sources count as none', () => {
  const opt = A.mergeOptions({ vol: 0.3, name: 'a', extra: 1 }, null, 'text', { name: 'b', gfx: 'low' });
  assert.deepEqual(opt, { ...A.OPT_DEFAULTS, vol: 0.3, name: 'b', gfx: 'low', extra: 1 });
  assert.deepEqual(A.mergeOptions(), { dir: '', name: '', check: true, close: true, gfx: 'high', vol: 0.7, mute: false, music: 1, sfx: 1 });
  assert.deepEqual(A.mergeOptions([1, 2]), A.OPT_DEFAULTS);
});

test('a stored option that does not fit falls back on its own; the others and unknown keys stay', () => {
  // Per option: values it takes, and stored values of another type or outside its range.
  const table = {
    dir: [['', 'E:\\Games\\DayZ'], [5, 0, {}, { path: 'x' }, ['E:\\DayZ'], null, true]],
    name: [['', 'Ivan'], [7, ['Ivan'], {}, null, false]],
    check: [[true, false], ['false', 0, 1, null, {}]],
    close: [[true, false], ['true', 1, [], null]],
    gfx: [['high', 'low'], ['medium', 'LOW', '', 0, true, null, ['low']]],
    vol: [[0, 0.25, 1], ['0.5', -0.1, 1.5, 1e308, true, null, [0.5]]],
    mute: [[true, false], ['yes', 1, null, {}]],
    music: [[0, 0.5, 1], ['1', 2, -1, false, null]],
    sfx: [[0, 1], ['0', 7, null, {}]],
  };
  const kept = { dir: 'D:\\DayZ', name: 'Old', check: false, close: false, gfx: 'low', vol: 0.5, mute: true, music: 0.4, sfx: 0.3 };
  for (const [key, [fits, misfits]] of Object.entries(table)) {
    for (const value of fits) assert.deepEqual(A.mergeOptions({ [key]: value })[key], value, `${key} ${JSON.stringify(value)}`);
    for (const value of misfits) {
      const label = `${key} ${JSON.stringify(value)}`;
      assert.deepEqual(A.mergeOptions({ [key]: value, extra: 1 }), { ...A.OPT_DEFAULTS, extra: 1 }, `${label} gives the default`);
      // A misfit in the host's copy leaves what local storage held, and every other option of the same copy applies.
      const others = Object.fromEntries(Object.entries(A.OPT_DEFAULTS).filter(([k]) => k !== key));
      assert.deepEqual(A.mergeOptions(kept, { ...others, [key]: value }), { ...others, [key]: kept[key] }, `${label} over a stored one`);
    }
  }
});

test('the stored online record keeps hour entries with counts and drops the rest', () => {
  assert.deepEqual(A.readDayLog({ 493000: 12, 493001: 0, '493002': 7.5 }), { 493000: 12, 493001: 0, 493002: 7.5 });
  assert.deepEqual(A.readDayLog({ 493000: '12', 493001: -3, 493002: null, 493003: [4], 493004: { n: 1 }, x: 5, '-7': 1, 1.5: 2, 493005: 9 }),
    { 493005: 9 });
  for (const stored of [undefined, null, 5, 'x', [1, 2], true]) assert.deepEqual(A.readDayLog(stored), {}, JSON.stringify(stored));
});

test('a mod line drops one leading @ and keeps state and fraction', () => {
  assert.deepEqual(A.modView({ dir: '@@CF', s: 'load', p: 0.25 }), { n: '@CF', s: 'load', p: 0.25 });
  assert.deepEqual(A.modView({ dir: 'Tunnels', s: 'ok', p: null }), { n: 'Tunnels', s: 'ok', p: null });
});

test('the demo check runs its timeline and never steps past the last mod', () => {
  const run = (n, quick, dt) => {
    const mods = Array.from({ length: n }, (_, i) => ({ n: 'm' + i, s: 'wait', p: 0 }));
    const seen = [];
    let t = 0, r;
    do {
      t += dt;
      r = A.demoStep(mods, t, quick);
      seen.push({ t, r, states: mods.map((m) => m.s).join(',') });
    } while (!r.end);
    return { t, seen, mods };
  };
  for (const dt of [0.05, 0.1, 1.6 / 14]) {
    const quick = run(14, true, dt);
    assert.ok(Math.abs(quick.t - 1.85) <= dt + 1e-9, `quick ends at 1.85 s (dt ${dt})`);
    const full = run(14, false, dt);
    assert.ok(Math.abs(full.t - 9.95) <= dt + 1e-9, `full ends at 9.95 s (dt ${dt})`);
  }
  const full = run(14, false, 0.05);
  const mid = full.seen.find((s) => s.t > 6);
  assert.equal(mid.r.text, 'Качаю m4');
  assert.ok(mid.r.speed > 25 && mid.r.speed < 43);
  assert.match(mid.states, /^ok,ok,ok,ok,load,ok/);
  const early = full.seen.find((s) => s.t > 1);
  assert.equal(early.r.text, 'Проверяю файлы');
  assert.ok(early.states.includes('check'));
  assert.equal(early.r.speed, 0);
  assert.ok(Math.abs(full.seen.at(-1).r.progress - 1) < 1e-9);

  // At t = tc every mod is done: there is no mod c to mark as being checked.
  const mods = Array.from({ length: 14 }, () => ({ n: 'x', s: 'wait', p: 0 }));
  assert.doesNotThrow(() => A.demoStep(mods, 1.6, true));
  assert.equal(mods.length, 14);
  assert.ok(mods.every((m) => m.s === 'ok'));
  assert.doesNotThrow(() => run(3, false, 0.05), 'fewer mods than the downloaded fifth');
  assert.doesNotThrow(() => run(0, true, 0.05));
});

test('the falling sheet: grid, flat at rest, standing up at the start, never behind the notebook by more than 2 cm', () => {
  const G = A.geometry(rendererMath().V3);
  assert.equal(A.pageIx.length, 640 * 3);
  assert.equal(Math.max(...A.pageIx), 368);
  const rest = G.pose(0.66, 0.0012);
  assert.equal(rest.length, 369 * 8);
  const top = [0.58385, 1.1018, 0.04075], az = [0.92192285, 0, 0.38737355];
  const off = (pts, i) => -((pts[i * 8] - top[0]) * az[0] + (pts[i * 8 + 2] - top[2]) * az[2]);
  for (let i = 0; i < 369; i++) assert.ok(Math.abs(off(rest, i) - 0.0012) < 1e-9, 'resting sheet lies flat');
  // Corners: (0, 0) at the top edge's left end, (40, 8) at the bottom right with texture (1, 1).
  assert.deepEqual(rest.slice(6, 8), [0, 0]);
  assert.deepEqual(rest.slice(368 * 8 + 6, 368 * 8 + 8), [1, 1]);
  assert.ok(Math.abs(rest[368 * 8 + 1] - (1.1018 - 0.297)) < 1e-6);
  const start = G.pose(0, 0.0028);
  const bottom = 40 * 9 + 4;
  assert.ok(start[bottom * 8 + 1] > 1.1018, 'at t 0 the sheet stands up above its top edge');
  assert.ok(off(start, bottom) >= 0.0028 - 0.02 - 1e-9);
  const normal = rest.slice(4 * 8 + 3, 4 * 8 + 6);
  assert.ok(Math.abs(Math.abs(normal[0] * az[0] + normal[2] * az[2]) - 1) < 1e-6, 'normals of the flat sheet are its axis');
});

test('tunnel segments wrap into one loop length and knobs blend their key poses', () => {
  const scene = { tmin: -43.0963, loop: 125.8939, startx: 22.2229, conx: -6.4869 };
  const z0 = A.segmentZ(-0.8462, 0, scene);
  assert.ok(Math.abs(z0 - (22.2229 - 0.8462 + 6.4869)) < 1e-9);
  assert.ok(Math.abs(A.segmentZ(-0.8462, 10, scene) - (z0 - 10)) < 1e-9, 'travel moves the segments towards the camera');
  const wrapped = A.segmentZ(-42.7816, 1, scene);
  assert.ok(Math.abs(wrapped - (22.2229 - 43.7816 + 125.8939 + 6.4869)) < 1e-9, 'past tmin a segment reappears a loop further');

  const G = A.geometry(rendererMath().V3);
  const frames = Array.from({ length: 7 }, (_, i) => {
    const a = (i / 6) * Math.PI / 2;
    return [[0.1 * i, 1, 0.3], [Math.cos(a), Math.sin(a), 0], [-Math.sin(a), Math.cos(a), 0], [0, 0, 1]];
  });
  const anim = { frames, rest: [0.5, 0.5, 0.5] };
  const idle = G.knobPose(anim, 0, 0);
  assert.deepEqual([...idle.x], [1, 0, 0]);
  assert.deepEqual([...idle.o], [-0.5, 0.5, -0.2]);
  const full = G.knobPose(anim, 1, 0);
  assert.ok(Math.abs(full.x[1] - 1) < 1e-9 && Math.abs(full.o[0] - (0.6 + 0.5)) < 1e-9);
  const half = G.knobPose(anim, 0.5, 0);
  assert.ok(Math.abs(Math.hypot(...half.x) - 1) < 1e-9, 'blended axes stay unit length');
  const pressed = G.knobPose(anim, 0, 1);
  assert.ok(Math.abs(pressed.o[2] - (idle.o[2] + 0.004)) < 1e-9, 'a fresh press pushes the knob in along +z');
});

test('picking: rays through the monitor, the notebook and the buttons map to their pixels', () => {
  const KLE = rendererMath();
  const G = A.geometry(KLE.V3);
  const V = KLE.V3;
  const eye = [0.03, 1.232, -0.9];
  const through = (p) => V.norm(V.sub(p, eye));
  const mon = G.pickRay(eye, through(G.monAt(640, 476)), 'main');
  assert.equal(mon.t, 'mon');
  // The screen's edges are square to within 1e-4, so the mapping is exact to a fraction of a pixel.
  assert.ok(Math.abs(mon.p[0] - 640) < 0.5 && Math.abs(mon.p[1] - 476) < 0.5);
  assert.equal(G.pickRay(eye, through(G.monAt(640, 476)), 'news'), null, 'the screen is not picked in the notebook view');
  const pg = G.pickRay(eye, through(G.pageAt(300, 900)), 'news');
  assert.equal(pg.t, 'news');
  assert.ok(Math.abs(pg.p[0] - 300) < 1e-3 && Math.abs(pg.p[1] - 900) < 1e-3);
  assert.deepEqual(G.pickRay(eye, through([0.108, 0.925, 0.30]), 'main'), { t: 'btn', b: 2 });
  assert.deepEqual(G.pickRay(eye, through([0.25, 1.096, 0.30]), 'main'), { t: 'vfd' });
  assert.equal(G.pickRay(eye, through([0.108, 0.925, 0.30]), 'mon'), null, 'buttons only in the console view');
  assert.deepEqual(G.pickRay(eye, through([-0.4745, 0.981, 0.192]), 'mon'), { t: 'mk', s: 'r' });
  assert.equal(G.pickRay(eye, V.mul(through(G.monAt(640, 476)), -1), 'main'), null, 'nothing behind the eye');
});
