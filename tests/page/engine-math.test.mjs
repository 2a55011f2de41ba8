// The renderer's pure functions, run in node: the page script is evaluated with a bare global as its window.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import vm from 'node:vm';

const SOURCE = fs.readFileSync(new URL('../../ui/engine.js', import.meta.url), 'utf8');
const ctx = { atob };
ctx.window = ctx;
vm.runInNewContext(SOURCE, ctx);
const { V3, viewProj, frame, mulM, rotAbout, ident, bytes, Engine } = ctx.KLE;
const { packLights, bloomSizes, packVertices, quadPoints } = Engine.pure;

function apply(m, p) {
  const o = [0, 1, 2, 3].map((r) => m[r] * p[0] + m[4 + r] * p[1] + m[8 + r] * p[2] + m[12 + r]);
  return o;
}
// Values made inside the evaluated script belong to its realm; compare them as plain data.
const plain = (v) => JSON.parse(JSON.stringify(v, (k, x) => (ArrayBuffer.isView(x) ? Array.from(x) : x)));
const ndc = (m, p) => { const c = apply(m, p); return [c[0] / c[3], c[1] / c[3], c[2] / c[3]]; };

function close(actual, expected, eps, what) {
  assert.equal(actual.length, expected.length, what);
  for (let i = 0; i < expected.length; i++) {
    assert.ok(Math.abs(actual[i] - expected[i]) <= eps, `${what}[${i}]: ${actual[i]} vs ${expected[i]}`);
  }
}

test('viewProj puts the view edges, near and far where the camera says', () => {
  const cases = [
    { eye: [0, 0, 0], fwd: [0, 0, 1], up: [0, 1, 0], tan: 0.5, asp: 16 / 9, N: 0.1, F: 60 },
    { eye: [2, 1, -3], fwd: [1, -0.3, 0.5], up: [0, 1, 0], tan: 0.7, asp: 1.3, N: 0.2, F: 16 },
    { eye: [-1, 4, 2], fwd: [0.1, -1, 0.05], up: [0, 0, 1], tan: 0.6, asp: 1, N: 0.2, F: 16 },
  ];
  for (const c of cases) {
    const cam = viewProj(c.eye, c.fwd, c.up, c.tan, c.asp, c.N, c.F);
    const { r, u, f } = cam;
    close([V3.len(r), V3.len(u), V3.len(f), V3.dot(r, u), V3.dot(r, f), V3.dot(u, f)], [1, 1, 1, 0, 0, 0], 1e-9, 'basis');
    assert.ok(V3.dot(u, c.up) > 0, 'up stays up');
    const at = (d, x, y) => V3.add(V3.add(V3.add(c.eye, V3.mul(f, d)), V3.mul(r, x * d * c.tan * c.asp)), V3.mul(u, y * d * c.tan));
    close(ndc(cam.m, at(c.N, 0, 0)), [0, 0, -1], 1e-4, 'near');
    close(ndc(cam.m, at(c.F, 0, 0)), [0, 0, 1], 1e-4, 'far');
    close(ndc(cam.m, at(5, 1, -1)).slice(0, 2), [1, -1], 1e-5, 'right-bottom edge');
    close(ndc(cam.m, at(3, -0.5, 0.25)).slice(0, 2), [-0.5, 0.25], 1e-5, 'inside');
    assert.ok(apply(cam.m, V3.sub(c.eye, f))[3] < 0, 'behind the camera w < 0');
  }
  const std = viewProj([0, 0, 0], [0, 0, 1], [0, 1, 0], 1, 1, 1, 10);
  close(std.r, [1, 0, 0], 1e-12, 'screen right is +x');
});

test('rotAbout turns about the axis through its point', () => {
  const p = [1, 2, 3];
  const quarter = rotAbout(p, [0, 0, 5], Math.PI / 2);
  close(apply(quarter, [2, 2, 3]).slice(0, 3), [1, 3, 3], 1e-6, 'x turns into y');
  close(apply(quarter, [1, 2, 7]).slice(0, 3), [1, 2, 7], 1e-6, 'the axis stays');
  const axis = [1, 1, 0.5], v = [0.3, -2, 4];
  const twice = mulM(rotAbout(p, axis, 0.4), rotAbout(p, axis, 0.7));
  close(apply(twice, v), apply(rotAbout(p, axis, 1.1), v), 1e-5, 'angles add');
  // Distance to the axis point is kept.
  const w = apply(rotAbout(p, axis, 2.3), v).slice(0, 3);
  assert.ok(Math.abs(V3.len(V3.sub(w, p)) - V3.len(V3.sub(v, p))) < 1e-5);
});

test('frame and mulM: columns are axes and point; the right matrix applies first', () => {
  const f = frame([0, 1, 0], [-1, 0, 0], [0, 0, 2], [5, 6, 7]);
  close(apply(f, [1, 2, 3]).slice(0, 3), [5 - 2, 6 + 1, 7 + 6], 1e-9, 'frame maps v');
  const move = frame([1, 0, 0], [0, 1, 0], [0, 0, 1], [10, 0, 0]);
  const turn = rotAbout([0, 0, 0], [0, 1, 0], Math.PI / 2);
  close(apply(mulM(move, turn), [1, 0, 0]).slice(0, 3), [10, 0, -1], 1e-6, 'turn, then move');
  close(Array.from(mulM(ident(), f)), Array.from(f), 0, 'identity');
});

test('V3.norm leaves a zero vector zero', () => {
  assert.deepEqual(plain(V3.norm([0, 0, 0])), [0, 0, 0]);
  close(V3.norm([3, 0, 4]), [0.6, 0, 0.8], 1e-12, 'unit');
});

test('bytes decodes standard Base64', () => {
  const raw = Buffer.from(Array.from({ length: 1000 }, (_, i) => (i * 73 + 11) & 255));
  for (const n of [0, 1, 2, 3, 1000]) {
    assert.deepEqual(Array.from(bytes(raw.subarray(0, n).toString('base64'))), Array.from(raw.subarray(0, n)));
  }
});

test('packLights fills slots, defaults and the shadow slot', () => {
  const spot = { p: [1, 2, 3], r: 4, c: [1, 0.5, 0.25], b: 2, s: 0.3, d: [0, -2, 0], a: Math.PI / 2, shadow: true };
  const point = { p: [-1, 0, 5], r: 10, c: [0.2, 0.4, 0.6], b: 0.5 };
  const soft0 = { ...point, s: 0 };
  const cases = [
    { list: [spot, point], n: 4, count: 2, shadow: 0 },
    { list: [point, spot, soft0, spot], n: 3, count: 3, shadow: 1 },
    { list: [point, point, spot], n: 2, count: 2, shadow: -1 },
    { list: [], n: 8, count: 0, shadow: -1 },
  ];
  const slot = (l) => [
    [...l.p, l.r],
    [l.c[0] * l.b, l.c[1] * l.b, l.c[2] * l.b, l.s || 0.01],
    l.d ? [...V3.norm(l.d), Math.cos(l.a / 2)] : [0, 0, 0, -2],
  ];
  for (const c of cases) {
    const out = packLights(c.list, c.n);
    assert.equal(out.count, c.count);
    assert.equal(out.shadow, c.shadow);
    for (const arr of [out.p, out.c, out.d]) assert.equal(arr.length, c.n * 4);
    for (let i = 0; i < c.n; i++) {
      const want = i < c.count ? slot(c.list[i]) : [[0, 0, 0, 0], [0, 0, 0, 0], [0, 0, 0, 0]];
      close(Array.from(out.p.subarray(i * 4, i * 4 + 4)), want[0], 1e-6, `p${i}`);
      close(Array.from(out.c.subarray(i * 4, i * 4 + 4)), want[1], 1e-6, `c${i}`);
      close(Array.from(out.d.subarray(i * 4, i * 4 + 4)), want[2], 1e-6, `d${i}`);
    }
  }
  // Softening 0 still softens by 0.01; the spot's edge is cos of half its angle.
  assert.ok(Math.abs(packLights([soft0], 1).c[3] - 0.01) < 1e-9);
  close(Array.from(packLights([spot], 1).d), [0, -1, 0, Math.SQRT1_2], 1e-6, 'spot');
});

test('bloom levels halve each side down to 2', () => {
  const cases = [
    [64, 64, [[32, 32], [16, 16], [8, 8], [4, 4], [2, 2], [2, 2]]],
    [1280, 720, [[640, 360], [320, 180], [160, 90], [80, 45], [40, 22], [20, 11]]],
    [5, 300, [[2, 150], [2, 75], [2, 37], [2, 18], [2, 9], [2, 4]]],
  ];
  for (const [w, h, want] of cases) assert.deepEqual(plain(bloomSizes(w, h)), want);
});

test('mesh vertices pack into 24 bytes with rounded normals and open occlusion', () => {
  const points = [1.5, -2, 3.25, 0.5, -1, 0.004, 0.25, -7, 0, 0, 0, -0.5, 0.3, 1, 8, 9];
  const b = packVertices(points);
  assert.equal(b.length, 48);
  const dv = new DataView(b.buffer);
  close([dv.getFloat32(0, true), dv.getFloat32(4, true), dv.getFloat32(8, true)], [1.5, -2, 3.25], 0, 'position');
  assert.deepEqual([dv.getInt8(12), dv.getInt8(13), dv.getInt8(14), dv.getInt8(15)], [64, -127, 1, 127]);
  close([dv.getFloat32(16, true), dv.getFloat32(20, true)], [0.25, -7], 0, 'uv');
  assert.deepEqual([dv.getInt8(36), dv.getInt8(37), dv.getInt8(38), dv.getInt8(39)], [-63, 38, 127, 127]);
  close([dv.getFloat32(40, true), dv.getFloat32(44, true)], [8, 9], 0, 'uv 2');
});

test('quad: texture row 0 lies on the y axis side', () => {
  const pts = quadPoints([1, 1, 1], [1, 0, 0], [0, 1, 0], [0, 0, -1], 2, 4);
  const corner = (k) => plain(pts.slice(k * 8, k * 8 + 8));
  assert.deepEqual(corner(0), [0, 3, 1, 0, 0, -1, 0, 0]);
  assert.deepEqual(corner(1), [2, 3, 1, 0, 0, -1, 1, 0]);
  assert.deepEqual(corner(2), [0, -1, 1, 0, 0, -1, 0, 1]);
  assert.deepEqual(corner(3), [2, -1, 1, 0, 0, -1, 1, 1]);
});
