// The renderer in headless Chromium (WebGL2 on SwiftShader) with a small scene made by the fixture page:
// construction and its errors, loading, targets, and read-back of the final pass against its formulas.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchBrowser, serveDirs } from './support/browser.mjs';

const HERE = path.dirname(fileURLToPath(import.meta.url));
const FIXTURE = path.join(HERE, 'fixtures/engine');
const UI = path.join(HERE, '../../ui');
const STEP = 1 / 255;
const GRAIN = 0.035;

let server, browser, page;

before(async () => {
  server = await serveDirs([FIXTURE, UI]);
  browser = await launchBrowser();
  page = await browser.newPage({ viewport: { width: 800, height: 480 } });
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(server.url, { timeout: 60000 });
  await page.waitForFunction(() => window.ready, null, { timeout: 60000 }).catch((e) => {
    throw new Error(`fixture page failed: ${errors.join('; ') || e.message}`);
  });
});

after(async () => {
  await browser?.close();
  await server?.close();
});

// The final pass's tone mapping and gamma for one linear channel value.
const aces = (x) => Math.min(1, Math.max(0, (x * (2.51 * x + 0.03)) / (x * (2.43 * x + 0.59) + 0.14)));
const graded = (v, ex) => aces(v * ex) ** (1 / 2.2);

// Renders an empty (fog-only) frame with the given fields and returns per-channel mean, min, max over the canvas.
function fogStats(frame, size = [96, 64]) {
  return page.evaluate(([frame, size]) => {
    const e = fx.engine(...size);
    if (frame.eye) frame.cam = KLE.viewProj(frame.eye, [0.3, 0, 1], [0, 1, 0], 0.6, size[0] / size[1], 0.1, 40);
    e.draw(fx.emptyFrame(e, frame));
    return { ...fx.stats(fx.read(e)), err: e.gl.getError() };
  }, [frame, size]);
}

function assertMean(st, want, what, tol = 2 * STEP) {
  for (let c = 0; c < 3; c++) {
    const mean = st.mean[c] / 255;
    assert.ok(Math.abs(mean - want[c]) <= tol, `${what} channel ${c}: mean ${mean.toFixed(4)} vs ${want[c].toFixed(4)}`);
    // Every pixel is the graded value plus at most half the grain amplitude, then 8-bit rounding.
    const spread = (GRAIN / 2 + STEP) * 255 + 0.5;
    assert.ok(st.max[c] - want[c] * 255 <= spread && want[c] * 255 - st.min[c] <= spread,
      `${what} channel ${c}: ${st.min[c]}..${st.max[c]} around ${(want[c] * 255).toFixed(1)}`);
  }
}

test('every program compiles and links; the test scene draws without a GL error', async (t) => {
  const shot = path.join(os.tmpdir(), 'kovalt-engine-scene.png');
  const r = await page.evaluate(async () => {
    const e = fx.engine(640, 360);
    await e.load();
    e.draw(fx.sceneFrame(e));
    return { err: e.gl.getError(), ...fx.stats(fx.read(e)) };
  });
  assert.equal(r.err, 0);
  // Lit surfaces, the lamp and the dark fog all show: the picture is far from uniform.
  for (let c = 0; c < 3; c++) assert.ok(r.max[c] - r.min[c] > 150, `channel ${c} range ${r.min[c]}..${r.max[c]}`);
  await page.locator('#gl').screenshot({ path: shot });
  t.diagnostic(`screenshot: ${shot}`);
});

test('construction errors: no WebGL2, and a stage that fails gives its log', async () => {
  const r = await page.evaluate(() => {
    const messages = [];
    const taken = document.createElement('canvas');
    taken.getContext('2d');
    try { KLE.Engine(taken, { keep: false }); } catch (e) { messages.push(e.message); }
    // A context whose compiler refuses the first fragment stage.
    const real = document.createElement('canvas').getContext('webgl2');
    const failing = new Proxy(real, {
      get(gl, key) {
        if (key === 'getShaderParameter') return (s, p) => (gl.getShaderParameter(s, gl.SHADER_TYPE) === gl.FRAGMENT_SHADER ? false : gl.getShaderParameter(s, p));
        if (key === 'getShaderInfoLog') return () => 'ERROR: 0:7: \'vT\' : undeclared identifier';
        const v = gl[key];
        return typeof v === 'function' ? v.bind(gl) : v;
      },
    });
    try { KLE.Engine({ getContext: () => failing }, { keep: false }); } catch (e) { messages.push(e.message); }
    return messages;
  });
  assert.deepEqual(r, ['нет WebGL2', 'ERROR: 0:7: \'vT\' : undeclared identifier']);
});

test('load uploads every scene texture with progress, and rejects on a texture that does not decode', async () => {
  const r = await page.evaluate(async () => {
    const e = fx.engine(32, 32);
    const steps = [];
    await e.load((f) => steps.push(f));
    const names = Object.keys(KL.tex);
    const loaded = names.filter((n) => e.tex[n] instanceof WebGLTexture).length;
    KL.tex.broken__broken = btoa('RIFF....WEBPVP8 garbage');
    let failure = null;
    try { await fx.engine(32, 32).load(); } catch (err) { failure = String(err); } finally { delete KL.tex.broken__broken; }
    return { steps, count: names.length, loaded, failure };
  });
  assert.equal(r.loaded, r.count);
  assert.deepEqual(r.steps, Array.from({ length: r.count }, (_, i) => (i + 1) / r.count));
  assert.ok(r.failure, 'a broken texture rejects the load');
});

test('resize makes the targets once per size', async () => {
  const r = await page.evaluate(() => {
    const e = fx.engine(64, 64);
    let made = 0;
    const create = e.gl.createFramebuffer.bind(e.gl);
    e.gl.createFramebuffer = () => { made++; return create(); };
    const counts = [];
    e.resize(64, 64); counts.push(made);
    e.resize(80, 48); counts.push(made);
    e.resize(80, 48); counts.push(made);
    return { counts, size: e.size(), canvas: [e.gl.canvas.width, e.gl.canvas.height], fresh: KLE.Engine(document.createElement('canvas'), { keep: false }).size() };
  });
  // Scene, resolve, post and two per bloom level.
  assert.deepEqual(r.counts, [0, 15, 15]);
  assert.deepEqual(r.size, [80, 48]);
  assert.deepEqual(r.canvas, [80, 48]);
  assert.deepEqual(r.fresh, [0, 0]);
});

test('fades: white 1 gives the fade colour, black 1 gives black whatever else', async () => {
  const cases = [
    { over: { white: 1 }, want: [0.93, 0.96, 1.0] },
    { over: { white: 1, fog: [3, 0.1, 5, 0.2], bloom: 2 }, want: [0.93, 0.96, 1.0] },
    { over: { black: 1 }, want: [0, 0, 0] },
    { over: { black: 1, white: 1, fog: [5, 5, 5, 0.1], bloom: 1 }, want: [0, 0, 0] },
  ];
  for (const { over, want } of cases) {
    const st = await fogStats(over);
    for (let c = 0; c < 3; c++) {
      assert.ok(st.min[c] >= Math.round(want[c] * 255) - 1 && st.max[c] <= Math.round(want[c] * 255) + 1,
        `${JSON.stringify(over)} channel ${c}: ${st.min[c]}..${st.max[c]}`);
    }
  }
});

test('a frame of fog colour only is tone-mapped and gamma-corrected by the formulas', async () => {
  const cases = [
    { fog: [0.2, 0.2, 0.2, 0.05], ex: 1 },
    { fog: [0.05, 0.3, 0.12, 0.5], ex: 2.2 },
    { fog: [0.4, 0.25, 0.1, 0], ex: 0.8 },
    // Camera at the origin: the empty light slots of the air sit at the eye and must add nothing.
    { fog: [0.3, 0.3, 0.3, 0.1], ex: 1, eye: [0, 0, 0] },
    // A light without reach adds nothing either.
    { fog: [0.3, 0.3, 0.3, 0.1], ex: 1, eye: [0, 0, 0], dens: 3, vol: [{ p: [0, 0, 0], r: 0, c: [1, 1, 1], b: 5 }] },
  ];
  for (const c of cases) {
    const st = await fogStats(c);
    assert.equal(st.err, 0);
    assertMean(st, c.fog.slice(0, 3).map((v) => graded(v, c.ex)), JSON.stringify(c));
  }
});

test('bloom of a uniform field above the threshold adds what the down and up chains give', async () => {
  // Down: level 0 keeps (l - 0.55) / l of the colour, smaller levels keep the mean; up: each level adds
  // 0.92 of the next smaller one, so level 0 holds the kept part times 1 + 0.92 + ... + 0.92^5.
  const chain = [0, 1, 2, 3, 4, 5].reduce((s, k) => s + 0.92 ** k, 0);
  const cases = [
    { fog: [1, 1, 1, 0.1], bloom: 0.3, ex: 0.5 },
    { fog: [2, 1, 0.5, 0.1], bloom: 0.15, ex: 0.4 },
    { fog: [0.5, 0.5, 0.5, 0.1], bloom: 1, ex: 1 },
    // Dim exposure keeps the sum off the flat top of the tone curve, where a change of weight shows most.
    { fog: [1.5, 1.2, 0.9, 0.1], bloom: 2, ex: 0.02 },
  ];
  for (const c of cases) {
    const l = Math.max(...c.fog.slice(0, 3));
    const kept = Math.max(0, l - 0.55) / l;
    const want = c.fog.slice(0, 3).map((v) => graded(v + c.bloom * Math.min(v * kept, 12) * chain, c.ex));
    assertMean(await fogStats(c), want, JSON.stringify(c), STEP);
  }
});

test('the monitor at switch-on 0 shows only the tube glow and spreads nothing through the bloom', async () => {
  const r = await page.evaluate(async () => {
    const e = fx.engine(257, 193);
    await e.load();
    // Close up: the screen quad (0.8 x 0.6 at z 0.49) overfills the view, so even a one-line picture shows.
    const cam = KLE.viewProj([0, 1.2, -0.4], [0, 0, 1], [0, 1, 0], 0.3, 257 / 193, 0.1, 10);
    const shot = (on) => {
      e.draw(fx.emptyFrame(e, {
        cam, items: fx.sceneFrame(e, { on }).items.filter((it) => it.shader), fog: [1.2, 1.1, 1.0, 0], bloom: 0.5,
      }));
      return fx.stats(fx.read(e));
    };
    return { off: shot(0), on: shot(1) };
  });
  assertMean(r.off, [0.018, 0.014, 0.008].map((v) => graded(v, 1)), 'switch-on 0');
  assert.ok(r.on.mean[0] > r.off.mean[0] + 60, 'the switched-on tube shows a picture');
});

test('shadows: the casting box darkens the floor behind it, alpha-tested parts cast none', async () => {
  const r = await page.evaluate(async () => {
    const e = fx.engine(320, 180);
    await e.load();
    const probe = (frame, p) => {
      e.draw(frame);
      const c = frame.cam.m, w = p[0] * c[3] + p[1] * c[7] + p[2] * c[11] + c[15];
      const x = Math.round(((p[0] * c[0] + p[1] * c[4] + p[2] * c[8] + c[12]) / w * 0.5 + 0.5) * 320);
      const y = Math.round(((p[0] * c[1] + p[1] * c[5] + p[2] * c[9] + c[13]) / w * 0.5 + 0.5) * 180);
      const px = new Uint8Array(5 * 5 * 4);
      e.gl.readPixels(x - 2, y - 2, 5, 5, e.gl.RGBA, e.gl.UNSIGNED_BYTE, px);
      return px.reduce((s, v, i) => (i % 4 === 3 ? s : s + v), 0) / 75;
    };
    // The floor point in line with the light and a point above the floor.
    const floorBehind = (light, through) => {
      const t = light[1] / (light[1] - through[1]);
      return light.map((v, i) => v + (through[i] - v) * t);
    };
    const rightKey = { ...fx.KEY, b: 40 };
    // From the left the key light shines through the alpha-cut fence onto the floor before the box.
    const leftKey = { p: [-3.5, 2.6, 0.4], r: 12, c: [1, 1, 1], b: 40, d: [2.5, -2.6, 0], a: 1.2, shadow: true };
    const frame = (key, cast, shadow = true, at = fx.SHADOW_AT) => fx.sceneFrame(e, {
      items: [{ node: 'console', cast }], lights: { con: [{ ...key, shadow }], tun: [] }, shadowAt: at,
      glows: [], vol: [], flare: undefined, bloom: 0, amb: { con: [[0, 0, 0], [0.02, 0.02, 0.02]], tun: [[0, 0, 0], [0, 0, 0]] },
    });
    const boxShade = floorBehind(rightKey.p, [-0.2, 0.6, 0.1]);
    const fenceShade = floorBehind(leftKey.p, [-1.6, 0.6, 0.4]);
    const open = [1.2, 0, -1.2];
    return {
      box: [probe(frame(rightKey, false), boxShade), probe(frame(rightKey, true), boxShade),
        probe(frame(rightKey, true, false), boxShade)],
      open: [probe(frame(rightKey, false), open), probe(frame(rightKey, true), open)],
      fence: [probe(frame(leftKey, false, true, [-1, 0, 0.4]), fenceShade), probe(frame(leftKey, true, true, [-1, 0, 0.4]), fenceShade)],
    };
  });
  const [lit, shaded, keyless] = r.box;
  assert.ok(lit > 35, `the key light reaches the floor: ${lit}`);
  assert.ok(shaded < 0.6 * lit, `shadowed ${shaded} vs lit ${lit}`);
  assert.ok(Math.abs(keyless - lit) <= 1, `no key light, no shadow: ${keyless} vs ${lit}`);
  assert.ok(Math.abs(r.open[1] - r.open[0]) <= 1, `open floor: ${r.open}`);
  assert.ok(r.fence[0] > 35, `the left key light reaches the floor: ${r.fence[0]}`);
  assert.ok(Math.abs(r.fence[1] - r.fence[0]) <= 1, `the fence casts nothing: ${r.fence}`);
});

test('mesh items: glow ignores lights and alpha, alpha 0 hides a part, sets switch per item', async () => {
  const r = await page.evaluate(() => {
    const e = fx.engine(96, 64);
    const solid = (style) => {
      const c = document.createElement('canvas');
      c.width = c.height = 4;
      const g = c.getContext('2d');
      g.fillStyle = style;
      g.fillRect(0, 0, 4, 4);
      return e.upload(c, { nomip: true, clamp: true });
    };
    const t = solid('#fff');
    const cam = KLE.viewProj([0, 0, -2], [0, 0, 1], [0, 1, 0], 0.5, 1.5, 0.1, 20);
    // Three quads side by side facing the camera, filling the view's middle band.
    const quads = [-0.9, 0, 0.9].map((x) => e.quad([x, 0, 0], [1, 0, 0], [0, 1, 0], [0, 0, -1], 0.6, 0.6));
    const light = { p: [0, 0, -1], r: 5, c: [1, 1, 1], b: 2 };
    const base = { cam, fog: [0.1, 0.1, 0.1, 0], lights: { con: [light], tun: [] },
      amb: { con: [[0.05, 0.05, 0.05], [0.05, 0.05, 0.05]], tun: [[0, 0, 0], [0, 0, 0]] } };
    const centre = (x) => {
      const px = new Uint8Array(4);
      e.gl.readPixels(Math.round((0.5 + x / (2 * 0.5 * 1.5 * 2)) * 96), 32, 1, 1, e.gl.RGBA, e.gl.UNSIGNED_BYTE, px);
      return px[0];
    };
    const render = (items) => { e.draw(fx.emptyFrame(e, { ...base, items })); return [-0.9, 0, 0.9].map(centre); };
    return {
      glow: render([{ mesh: quads[1], tex: t, mode: 'glow', emis: [0.5, 0.5, 0.5], alpha: 0 }])[1],
      hidden: render([{ mesh: quads[1], tex: t, mode: 'blend', alpha: 0 }])[1],
      // Alpha-tested: 0.3 is cut, 0.6 stays.
      cut: render([{ mesh: quads[1], tex: solid('rgba(255,255,255,0.3)'), mode: 'at' }])[1],
      kept: render([{ mesh: quads[1], tex: solid('rgba(255,255,255,0.6)'), mode: 'at' }])[1],
      sets: render(quads.map((mesh, i) => ({ mesh, tex: t, set: i === 1 ? 'tun' : 'con' }))),
      err: e.gl.getError(),
    };
  });
  const grain = (GRAIN / 2) * 255 + 1;
  assert.ok(Math.abs(r.glow - graded(0.5, 1) * 255) <= grain, `glow ${r.glow}`);
  assert.ok(Math.abs(r.hidden - graded(0.1, 1) * 255) <= grain, `alpha 0 shows the fog: ${r.hidden}`);
  assert.ok(Math.abs(r.cut - graded(0.1, 1) * 255) <= grain, `a cut texel shows the fog: ${r.cut}`);
  assert.ok(r.kept > r.cut + 40, `a kept texel is drawn: ${r.kept}`);
  const [left, mid, right] = r.sets;
  assert.ok(mid < left - 40 && mid < right - 40, `tunnel set unlit: ${r.sets}`);
  assert.equal(r.err, 0);
});

test('the flare shows only for a visible source with strength', async () => {
  const r = await page.evaluate(() => {
    const e = fx.engine(96, 64);
    const snap = (flare) => { e.draw(fx.emptyFrame(e, { fog: [0.1, 0.1, 0.1, 0], flare })); return fx.read(e); };
    const none = snap(undefined);
    const diff = (px) => px.reduce((m, v, i) => Math.max(m, Math.abs(v - none[i])), 0);
    return {
      ahead: diff(snap({ p: [0.5, 1.8, 2], k: 1, c: [1, 0.8, 0.5] })),
      weightless: diff(snap({ p: [0.5, 1.8, 2], k: 0, c: [1, 0.8, 0.5] })),
      behind: diff(snap({ p: [0, 1.6, -6], k: 1, c: [1, 0.8, 0.5] })),
    };
  });
  assert.ok(r.ahead > 50, `flare in view changes the picture by ${r.ahead}`);
  assert.equal(r.weightless, 0);
  assert.equal(r.behind, 0);
});
