// The page's 3D renderer, straight on WebGL2: scene geometry and textures, free meshes, render targets and
// the fixed chain of passes that turns one frame description into a picture. Publishes the global KLE.
(function () {
'use strict';

const KL = window.KL;

/**
 * The frame description that the page hands to `draw` once per display frame.
 * @typedef {object} FrameSpec
 * @property {CameraSpec} cam the view
 * @property {DrawItem[]} items what to draw; list order is drawing order within a pass
 * @property {{con: LightSpec[], tun: LightSpec[]}} lights the console's and the tunnel's light sets (first 12 of each)
 * @property {number[]} [shadowAt] where the key light's shadow view looks (needed when a console light casts)
 * @property {{con: number[][], tun: number[][]}} amb per set: ambient colour for normals pointing down, then up
 * @property {number[]} fog fog colour (r, g, b), also the clear colour, and fog density per scene unit
 * @property {LightSpec[]} vol lights in the air: they tint the dust and scatter into the fog (first 8)
 * @property {number} dens strength of the light scattered in the air
 * @property {GlowSpec[]} glows camera-facing glow spots
 * @property {number} way distance travelled (the dust drifts with it)
 * @property {number} time seconds: dust motion, flare rays, film grain
 * @property {number} ex exposure before tone mapping
 * @property {number} bloom strength of the bloom added
 * @property {number} black fade to black, 0 to 1
 * @property {number} white fade to white, 0 to 1
 * @property {FlareSpec} [flare] the lens flare's source; none without it
 */

/**
 * One thing to draw: a scene node (its draw ranges give textures and modes) or a free mesh.
 * @typedef {object} DrawItem
 * @property {string} [node] scene node name
 * @property {FreeMesh} [mesh] a mesh made by `mesh` or `quad`
 * @property {Float32Array} [m] model matrix (identity)
 * @property {'con'|'tun'} [set] light set ('con')
 * @property {boolean} [cast] the node's "opaque" ranges go into the shadow map
 * @property {number[]} [tint] multiplies the colour texture ((1, 1, 1))
 * @property {number[]} [emis] emission, multiplied by the albedo (zero; glow mode (3, 2.4, 1.5))
 * @property {number} [alpha] multiplies the output alpha (1; 0 is honoured)
 * @property {string} [mode] material mode of a mesh, a key of MODE ('opaque')
 * @property {WebGLTexture} [tex] colour texture of a mesh
 * @property {WebGLTexture} [ntex] normal and specular map, or in mode page the sheet's back (the flat texture)
 * @property {string} [shader] program of a special surface ('screen' or 'vfd'), drawn once after the opaque parts
 * @property {function(WebGL2RenderingContext, Object<string, WebGLUniformLocation>, Function): void} [uniforms]
 *   sets the special program's own uniforms and textures; its third argument binds (unit, texture, location)
 */

/**
 * A point or spot light.
 * @typedef {object} LightSpec
 * @property {number[]} p position
 * @property {number} r range: the light fades to zero there
 * @property {number[]} c colour
 * @property {number} b brightness, multiplied into the colour
 * @property {number} [s] softening added to the squared distance (0.01, also for 0)
 * @property {number[]} [d] spot direction (a point light without it)
 * @property {number} [a] the spot cone's full angle in radians
 * @property {boolean} [shadow] the key light: the shadow map is made from it
 * @property {number} [st] tangent of half the shadow view's angle (0.6)
 */

/**
 * @typedef {object} GlowSpec
 * @property {number[]} p centre
 * @property {number} w half-width along the camera's right
 * @property {number} [h] half-height along the camera's up (w)
 * @property {number[]} c colour
 * @property {number} [k] falloff power (2.5)
 */

/**
 * @typedef {object} FlareSpec
 * @property {number[]} p the source's position
 * @property {number} k strength; 0 shows nothing
 * @property {number[]} c colour
 */

/**
 * What `viewProj` returns.
 * @typedef {object} CameraSpec
 * @property {Float32Array} m view-projection matrix, column-major
 * @property {number[]} r unit right
 * @property {number[]} u unit up
 * @property {number[]} f unit forward
 * @property {number[]} eye
 * @property {number} tan tangent of half the vertical field of view
 * @property {number} asp width / height
 * @property {number} N near distance
 * @property {number} F far distance
 */

/**
 * @typedef {object} FreeMesh
 * @property {WebGLVertexArrayObject} vao
 * @property {WebGLBuffer} vb
 * @property {number} n index count
 * @property {function(number[]): void} set replaces the vertices (same count)
 */

const NL = 12;            // lights per set in the scene shading
const NV = 8;             // lights in the air
const SM = 1024;          // shadow map edge
const ND = 420;           // dust points
const BLOOM_LEVELS = 6;
const BLOOM_THRESHOLD = 0.55;
const BLOOM_UP = 0.92;
const GRAIN = 0.035;
const ANISOTROPY = 8;
const GLOW_EMISSION = [3, 2.4, 1.5];
const MODE = { opaque: 0, at: 1, blend: 2, glow: 3, glow_at: 3, page: 4 };

// ---- vectors and matrices (3-element arrays; 4 x 4 matrices column-major) ----

const V3 = {
  add: (a, b) => [a[0] + b[0], a[1] + b[1], a[2] + b[2]],
  sub: (a, b) => [a[0] - b[0], a[1] - b[1], a[2] - b[2]],
  mul: (a, k) => [a[0] * k, a[1] * k, a[2] * k],
  dot: (a, b) => a[0] * b[0] + a[1] * b[1] + a[2] * b[2],
  cross: (a, b) => [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]],
  len: (a) => Math.hypot(a[0], a[1], a[2]),
  norm: (a) => { const l = V3.len(a); return l > 0 ? V3.mul(a, 1 / l) : [0, 0, 0]; },
  mix: (a, b, k) => [a[0] + (b[0] - a[0]) * k, a[1] + (b[1] - a[1]) * k, a[2] + (b[2] - a[2]) * k],
};

function ident() {
  return new Float32Array([1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1]);
}

// Columns x, y, z (w 0) and p (w 1): v maps to x v.x + y v.y + z v.z + p.
function frame(x, y, z, p) {
  return new Float32Array([x[0], x[1], x[2], 0, y[0], y[1], y[2], 0, z[0], z[1], z[2], 0, p[0], p[1], p[2], 1]);
}

function mulM(a, b) {
  const o = new Float32Array(16);
  for (let c = 0; c < 4; c++) {
    for (let r = 0; r < 4; r++) {
      let s = 0;
      for (let k = 0; k < 4; k++) s += a[k * 4 + r] * b[c * 4 + k];
      o[c * 4 + r] = s;
    }
  }
  return o;
}

// Rotation by angle about the axis through p (Rodrigues), as a matrix: v -> p + R(v - p).
function rotAbout(p, axis, angle) {
  const n = V3.norm(axis);
  const cos = Math.cos(angle), sin = Math.sin(angle);
  const R = (v) => V3.add(V3.add(V3.mul(v, cos), V3.mul(V3.cross(n, v), sin)), V3.mul(n, V3.dot(n, v) * (1 - cos)));
  const x = R([1, 0, 0]), y = R([0, 1, 0]), z = R([0, 0, 1]);
  return frame(x, y, z, V3.sub(p, R(p)));
}

// Camera looking along +f from eye; depth maps N to -1 and F to +1.
function viewProj(eye, forward, up, tan, asp, N, F) {
  const f = V3.norm(forward);
  const r = V3.norm(V3.cross(up, f));
  const u = V3.cross(f, r);
  const A = (F + N) / (F - N), B = -2 * F * N / (F - N);
  const sx = 1 / (tan * asp), sy = 1 / tan;
  const m = new Float32Array([
    r[0] * sx, u[0] * sy, A * f[0], f[0],
    r[1] * sx, u[1] * sy, A * f[1], f[1],
    r[2] * sx, u[2] * sy, A * f[2], f[2],
    -V3.dot(r, eye) * sx, -V3.dot(u, eye) * sy, -A * V3.dot(f, eye) + B, -V3.dot(f, eye),
  ]);
  return { m, r, u, f, eye, tan, asp, N, F };
}

function bytes(text) {
  const s = atob(text);
  const out = new Uint8Array(s.length);
  for (let i = 0; i < s.length; i++) out[i] = s.charCodeAt(i);
  return out;
}

// ---- pure packing helpers ----

// Slot i: (position, range), (colour x brightness, softening), (spot direction, cone edge) or (0, 0, 0, -2).
function packLights(list, n) {
  const p = new Float32Array(n * 4), c = new Float32Array(n * 4), d = new Float32Array(n * 4);
  const count = Math.min(n, list.length);
  let shadow = -1;
  for (let i = 0; i < count; i++) {
    const l = list[i];
    p.set([l.p[0], l.p[1], l.p[2], l.r], i * 4);
    c.set([l.c[0] * l.b, l.c[1] * l.b, l.c[2] * l.b, l.s || 0.01], i * 4);
    d.set(l.d ? [...V3.norm(l.d), Math.cos(l.a / 2)] : [0, 0, 0, -2], i * 4);
    if (l.shadow) shadow = i;
  }
  return { p, c, d, count, shadow };
}

// Six levels, each side the whole half of the one before, never below 2.
function bloomSizes(W, H) {
  const out = [];
  for (let k = 0; k < BLOOM_LEVELS; k++) {
    W = Math.max(2, Math.floor(W / 2));
    H = Math.max(2, Math.floor(H / 2));
    out.push([W, H]);
  }
  return out;
}

// 8 numbers a point (x, y, z, nx, ny, nz, u, v) to 24-byte vertices; occlusion fully open.
function packVertices(points) {
  const count = points.length / 8;
  const buf = new ArrayBuffer(count * 24);
  const dv = new DataView(buf);
  for (let i = 0; i < count; i++) {
    const s = i * 8, o = i * 24;
    dv.setFloat32(o, points[s], true);
    dv.setFloat32(o + 4, points[s + 1], true);
    dv.setFloat32(o + 8, points[s + 2], true);
    dv.setInt8(o + 12, Math.round(points[s + 3] * 127));
    dv.setInt8(o + 13, Math.round(points[s + 4] * 127));
    dv.setInt8(o + 14, Math.round(points[s + 5] * 127));
    dv.setInt8(o + 15, 127);
    dv.setFloat32(o + 16, points[s + 6], true);
    dv.setFloat32(o + 20, points[s + 7], true);
  }
  return new Uint8Array(buf);
}

// One rectangle; texture row 0 lies on the y axis's side, as canvases are painted.
function quadPoints(centre, xAxis, yAxis, normal, width, height) {
  const points = [];
  for (const [s, t] of [[0, 0], [1, 0], [0, 1], [1, 1]]) {
    const p = V3.add(V3.add(centre, V3.mul(xAxis, (s - 0.5) * width)), V3.mul(yAxis, (0.5 - t) * height));
    points.push(...p, ...normal, s, t);
  }
  return points;
}

// Park-Miller minimal standard generator, seed 7: four numbers a dust point.
function dustSeeds() {
  const out = new Float32Array(ND * 4);
  let seed = 7;
  for (let i = 0; i < out.length; i++) {
    seed = (seed * 16807) % 2147483647;
    out[i] = seed / 2147483647;
  }
  return out;
}

// ---- shader programs ----

const HEAD = '#version 300 es\nprecision highp float;\nprecision highp int;\n';

// A step with equal bounds is undefined in GLSL; here it is 0 so no NaN reaches the bloom chain.
// Reversed bounds (a > b) give the falling step.
const STEP = `
float ss(float a, float b, float x) {
  if (a == b) return 0.0;
  float t = clamp((x - a) / (b - a), 0.0, 1.0);
  return t * t * (3.0 - 2.0 * t);
}
`;

const VS = HEAD + `
layout(location = 0) in vec3 aP;
layout(location = 1) in vec4 aN;
layout(location = 2) in vec2 aT;
uniform mat4 uViewProj, uModel;
out vec3 vP;
out vec3 vN;
out float vA;
out vec2 vT;
void main() {
  vec4 w = uModel * vec4(aP, 1.0);
  vP = w.xyz;
  vN = mat3(uModel) * aN.xyz;
  vA = aN.w;
  vT = aT;
  gl_Position = uViewProj * w;
}
`;

const FS = HEAD + 'precision highp sampler2DShadow;\n' + STEP + `
in vec3 vP;
in vec3 vN;
in float vA;
in vec2 vT;
uniform sampler2D uAlbedoMap, uNormalSpecMap;
uniform highp sampler2DShadow uShadowMap;
uniform mat4 uShadowViewProj;
uniform vec3 uEye, uAmbientBelow, uAmbientAbove, uEmission, uTint;
uniform float uAlpha;
uniform int uMaterial, uLightCount, uShadowedLight;
uniform vec4 uLightPosRange[${NL}], uLightColourSoft[${NL}], uLightSpot[${NL}];
out vec4 o;

float shadow(vec3 P, vec3 g) {
  vec4 c = uShadowViewProj * vec4(P + 0.006 * g, 1.0);
  if (c.w <= 0.0) return 1.0;
  vec3 q = c.xyz / c.w;
  if (abs(q.x) > 1.0 || abs(q.y) > 1.0) return 1.0;
  q = 0.5 * q + 0.5;
  q.z -= 0.0007;
  float s = 0.0;
  for (int i = -1; i <= 1; i++)
    for (int j = -1; j <= 1; j++)
      s += textureLod(uShadowMap, vec3(q.xy + vec2(i, j) * 1.2 / ${SM}.0, q.z), 0.0);
  return s / 9.0;
}

// Tangent frame from screen-space derivatives: the vertex data has no tangents.
vec3 perturb(vec3 N, vec3 a1, vec3 a2, vec2 xy) {
  vec2 d1 = dFdx(vT), d2 = dFdy(vT);
  float sg = sign(dot(N, cross(a1, a2)));
  vec3 p = cross(a2, N), q = cross(N, a1);
  vec3 Tn = sg * (p * d1.x + q * d2.x);
  vec3 Bn = sg * (p * d1.y + q * d2.y);
  float m = max(dot(Tn, Tn), dot(Bn, Bn));
  if (m < 1e-14) return N;
  m = inversesqrt(m);
  float z = sqrt(max(0.0, 1.0 - dot(xy, xy)));
  return normalize(Tn * m * xy.x + Bn * m * xy.y + N * z);
}

// One light's share of a surface point. No loop of these shaders leaves an iteration early (break or
// continue): Mesa's software rasteriser, which draws the page where there is no GPU, was seen spinning for
// minutes in this loop when it did.
vec3 lit(int i, vec3 N, vec3 V, vec3 g, vec3 alb, float F0, float al, float a2r, float ndv) {
  vec3 L = uLightPosRange[i].xyz - vP;
  float d2 = dot(L, L), r = uLightPosRange[i].w;
  if (r <= 0.0 || d2 > r * r) return vec3(0.0);
  L *= inversesqrt(d2);
  float w = 1.0 - d2 * d2 / (r * r * r * r);
  float att = w * w / (d2 + uLightColourSoft[i].w);
  vec4 sd = uLightSpot[i];
  if (sd.w > -1.5) att *= ss(sd.w, mix(sd.w, 1.0, 0.6), dot(-L, sd.xyz));
  float nl = dot(N, L);
  if (uMaterial == 4) nl = 0.8 * abs(nl) + 0.2;
  if (nl <= 0.0 || att <= 0.0005) return vec3(0.0);
  if (i == uShadowedLight) att *= mix(0.12, 1.0, shadow(vP, g));
  vec3 H = normalize(L + V);
  float nh = max(dot(N, H), 0.0), vh = max(dot(V, H), 0.0);
  float dd = nh * nh * (a2r - 1.0) + 1.0;
  float D = a2r / (3.1416 * dd * dd);
  float k = al / 2.0;
  float G = 1.0 / (4.0 * (ndv * (1.0 - k) + k) * (nl * (1.0 - k) + k));
  float F = F0 + (1.0 - F0) * pow(1.0 - vh, 5.0);
  return uLightColourSoft[i].rgb * att * nl * mix(0.3, 1.0, vA)
    * (alb * 0.318 * (1.0 - F0) + min(D * G * F, 6.0) * mix(vec3(1.0), 2.0 * alb, 0.35));
}

void main() {
  vec4 c = texture(uAlbedoMap, vT);
  if (uMaterial == 1 && c.a < 0.45) discard;
  vec3 alb = c.rgb * uTint;
  if (uMaterial == 3) { o = vec4(alb * uEmission, 1.0); return; }
  vec4 s = texture(uNormalSpecMap, vT);
  vec3 a1 = dFdx(vP), a2 = dFdy(vP);
  vec3 g = normalize(cross(a1, a2));
  vec3 V = normalize(uEye - vP);
  if (dot(g, V) < 0.0) g = -g;
  vec3 N = normalize(vN);
  if (uMaterial == 4 && dot(N, V) < 0.0) alb = mix(s.rgb, alb, 0.14);
  if (uMaterial != 0 && dot(N, g) < 0.0) N = -N;
  if (uMaterial != 4) N = perturb(N, a1, a2, (2.0 * s.rg - 1.0) * 0.9);
  float spec = uMaterial == 4 ? 0.02 : s.b;
  float rough = uMaterial == 4 ? 0.9 : clamp(0.62 - 0.75 * spec, 0.2, 0.7);
  float F0 = 0.03 + 0.45 * spec;
  float al = rough * rough, a2r = al * al;
  float ao = mix(0.25, 1.0, vA);
  float ndv = max(dot(N, V), 0.04);
  vec3 col = alb * mix(uAmbientBelow, uAmbientAbove, 0.5 * N.y + 0.5) * ao * ao + uEmission * alb;
  for (int i = 0; i < ${NL}; i++)
    if (i < uLightCount) col += lit(i, N, V, g, alb, F0, al, a2r, ndv);
  o = vec4(col, (uMaterial == 2 ? c.a : 1.0) * uAlpha);
}
`;

const FS_DEPTH = '#version 300 es\nprecision mediump float;\nout vec4 o;\nvoid main() { o = vec4(1.0); }\n';

const HASH = `
float hs(float x, float y) { return fract(sin(12.98 * x + 78.23 * y) * 43758.5); }
`;

const FS_SCREEN = HEAD + STEP + HASH + `
in vec2 vT;
uniform sampler2D uTubePicture, uPanel;
uniform vec4 uPictureArea;
uniform float uTime, uSwitchOn, uBrightness, uInterference, uCloseUp;
out vec4 o;
void main() {
  vec2 p = (vT - uPictureArea.xy) / uPictureArea.zw;
  vec2 c = p - 0.5;
  float cc = dot(c, c);
  vec2 b = p - 0.035 * cc * c;
  float on = clamp(uSwitchOn, 0.0, 1.0);
  float h = mix(0.004, 0.52, ss(0.25, 0.75, on));
  float w = 0.52 * ss(0.0, 0.28, on);
  float m = ss(h, 0.9 * h, abs(c.y)) * ss(w, 0.97 * w, abs(c.x));
  b.x += (hs(floor(240.0 * p.y), floor(24.0 * uTime)) - 0.5) * (0.0012 + 0.03 * uInterference);
  vec3 g = texture(uTubePicture, uPictureArea.xy + b * uPictureArea.zw).rgb;
  g = mix(g, vec3(0.62, 0.40, 0.13), 0.35);
  g = min(g, vec3(0.78, 0.66, 0.42));
  g = mix(g, vec3(0.60, 0.43, 0.17) + 0.38 * (g - vec3(0.60, 0.45, 0.20)), uCloseUp);
  vec4 u = texture(uPanel, b);
  vec3 col = g * (1.0 - u.a) + u.rgb;
  float sl = 0.90 + 0.10 * sin(1440.0 * p.y);
  float roll = 1.0 + 0.05 * ss(0.9, 1.0, sin(3.0 * p.y - 1.1 * uTime));
  float n = hs(floor(420.0 * p.x) + floor(30.0 * uTime), floor(320.0 * p.y) + floor(30.0 * uTime));
  col = mix(col, n * vec3(0.9, 0.75, 0.5), uInterference);
  col += 3.0 * vec3(1.0, 0.85, 0.55) * exp(-60.0 * on * abs(c.y)) * (1.0 - ss(0.5, 0.95, on));
  col = col * sl * roll * (1.0 - 0.7 * cc) * uBrightness * m + vec3(0.018, 0.014, 0.008);
  o = vec4(col, 1.0);
}
`;

const FS_VFD = HEAD + STEP + `
in vec2 vT;
uniform sampler2D uGlass, uWord, uCells;
uniform float uGlassGlow, uTubeGlow, uProgressFill;
out vec4 o;
void main() {
  vec3 glass = texture(uGlass, vT).rgb;
  float cell = texture(uCells, vec2((vT.x - 0.5) * 5.6, 0.86 * vT.y)).r;
  vec4 t = texture(uWord, vT);
  vec2 e = vec2(6.5 * min(vT.x, 1.0 - vT.x), min(vT.y, 1.0 - vT.y));
  float edge = ss(0.0, 0.34, min(e.x, e.y + 0.1));
  float ey = (vT.y - 0.52) / 0.40, ex = (vT.x - 0.5) / 0.36;
  float core = exp(-ey * ey) * (0.62 + 0.38 * exp(-ex * ex)) * edge;
  float fill = uProgressFill < 0.0 ? 1.0 : mix(0.16, 1.0, ss(uProgressFill + 0.012, uProgressFill - 0.012, vT.x + 0.02 * cell));
  vec3 base = vec3(1.0, 0.22, 0.015) * core * 0.95 * fill + glass * vec3(0.16, 0.04, 0.02);
  base *= mix(0.82, 1.0, ss(0.0, 0.25, glass.r + glass.g + glass.b));
  base += vec3(1.0, 0.42, 0.06) * cell * core * 0.55 * fill
    + vec3(1.0, 0.5, 0.2) * ss(0.32, 0.75, 2.2 * glass.g) * 0.35 * core;
  vec3 col = base * uGlassGlow + vec3(1.0, 0.36, 0.03) * t.g * 1.25 * uTubeGlow;
  col = mix(col, vec3(2.1, 1.28, 0.20) * (0.85 + 0.15 * cell), t.r * uTubeGlow);
  o = vec4(1.05 * col, 1.0);
}
`;

const VS_DUST = HEAD + STEP + `
layout(location = 0) in vec4 aS;
uniform mat4 uViewProj;
uniform float uTravelled, uTime, uPixelScale;
uniform vec4 uAirLightPosRange[${NV}], uAirLightColourSoft[${NV}];
out vec3 vC;
void main() {
  vec3 P = vec3(
    7.0 * (aS.x - 0.5) + 0.12 * sin(0.3 * uTime + 40.0 * aS.w),
    5.0 * aS.y - 0.6 + 0.1 * sin(0.23 * uTime + 70.0 * aS.w),
    mod(18.0 * aS.z - 0.9 * uTravelled - 0.05 * uTime, 18.0) - 0.45);
  vec3 sum = vec3(0.0);
  for (int i = 0; i < ${NV}; i++) {
    if (uAirLightPosRange[i].w > 0.0) {
      vec3 d = uAirLightPosRange[i].xyz - P;
      sum += uAirLightColourSoft[i].rgb / (dot(d, d) + 0.25);
    }
  }
  vec3 tint = min(0.012 * sum, vec3(0.35));
  gl_Position = uViewProj * vec4(P, 1.0);
  float px = uPixelScale * (0.004 + 0.006 * aS.w) / max(gl_Position.w, 0.15);
  gl_PointSize = clamp(px, 1.0, 9.0);
  vC = tint * min(1.0, px) * ss(0.0, 0.5, gl_Position.w);
}
`;

const FS_DUST = HEAD + `
in vec3 vC;
out vec4 o;
void main() {
  float d = 2.0 * length(gl_PointCoord - 0.5);
  o = vec4(vC * pow(max(0.0, 1.0 - d), 1.6), 0.0);
}
`;

const VS_BB = HEAD + `
uniform mat4 uViewProj;
uniform vec3 uCamRight, uCamUp, uCentre;
uniform vec2 uHalfSize;
out vec2 vK;
void main() {
  vec2 c = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1)) * 2.0 - 1.0;
  vK = c;
  gl_Position = uViewProj * vec4(uCentre + uCamRight * c.x * uHalfSize.x + uCamUp * c.y * uHalfSize.y, 1.0);
}
`;

const FS_BB = HEAD + `
in vec2 vK;
uniform vec3 uColour;
uniform float uFalloff;
out vec4 o;
void main() {
  float k = max(0.0, 1.0 - length(vK));
  o = vec4(uColour * pow(k, uFalloff), 0.0);
}
`;

// One triangle over the screen, built from the vertex number.
const VSQ = HEAD + `
out vec2 vQ;
void main() {
  vec2 q = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
  vQ = q;
  gl_Position = vec4(2.0 * q - 1.0, 0.0, 1.0);
}
`;

const FS_POST = HEAD + STEP + `
in vec2 vQ;
uniform sampler2D uScene, uDepth;
uniform vec3 uEye, uCamRight, uCamUp, uCamForward;
uniform vec4 uLens, uFog;
uniform vec4 uAirLightPosRange[${NV}], uAirLightColourSoft[${NV}], uAirLightSpot[${NV}];
uniform float uScatter;
out vec4 o;
void main() {
  vec3 col = min(texture(uScene, vQ).rgb, vec3(24.0));
  float z = texture(uDepth, vQ).r;
  vec2 n = 2.0 * vQ - 1.0;
  float tan = uLens.x, asp = uLens.y, near = uLens.z, far = uLens.w;
  vec3 dir = uCamForward + uCamRight * n.x * tan * asp + uCamUp * n.y * tan;
  float l = length(dir);
  dir /= l;
  float lin = 2.0 * near * far / (far + near - (2.0 * z - 1.0) * (far - near));
  float D = lin * l;
  float tr = exp(-D * uFog.w);
  col = col * tr + uFog.rgb * (1.0 - tr);
  vec3 sum = vec3(0.0);
  for (int i = 0; i < ${NV}; i++) {
    vec4 lp = uAirLightPosRange[i];
    // A slot without reach (empty slots included) adds nothing; its h could be 0 and give NaN.
    if (lp.w > 0.0) {
      vec3 m = lp.xyz - uEye;
      float b = dot(m, dir);
      float h = sqrt(max(dot(m, m) - b * b, 0.0) + uAirLightColourSoft[i].w);
      float I = (atan((D - b) / h) + atan(b / h)) / h;
      float w = max(0.0, 1.0 - h / lp.w);
      float k = w * w * I;
      vec4 sd = uAirLightSpot[i];
      if (sd.w > -1.5) {
        vec3 a = normalize(uEye + dir * clamp(b, 0.0, D) - lp.xyz);
        k *= ss(sd.w, mix(sd.w, 1.0, 0.7), dot(a, sd.xyz));
      }
      sum += uAirLightColourSoft[i].rgb * k;
    }
  }
  o = vec4(col + uScatter * sum, 1.0);
}
`;

const FS_DOWN = HEAD + `
in vec2 vQ;
uniform sampler2D uSource;
uniform vec2 uTexelOffset;
uniform float uThreshold;
out vec4 o;
void main() {
  vec3 c = 0.25 * (texture(uSource, vQ + vec2(-1.0, -1.0) * uTexelOffset).rgb + texture(uSource, vQ + vec2(1.0, -1.0) * uTexelOffset).rgb
    + texture(uSource, vQ + vec2(-1.0, 1.0) * uTexelOffset).rgb + texture(uSource, vQ + vec2(1.0, 1.0) * uTexelOffset).rgb);
  if (uThreshold > 0.0) {
    float l = max(c.r, max(c.g, c.b));
    c = min(c * max(0.0, l - uThreshold) / max(l, 0.0001), vec3(12.0));
  }
  o = vec4(c, 1.0);
}
`;

const FS_UP = HEAD + `
in vec2 vQ;
uniform sampler2D uLevel, uSmaller;
uniform vec2 uTexelOffset;
uniform float uWeight;
out vec4 o;
vec3 B(float x, float y) { return texture(uSmaller, vQ + vec2(x, y) * uTexelOffset).rgb; }
void main() {
  vec3 s = 4.0 * B(0.0, 0.0) + B(-1.0, -1.0) + B(1.0, -1.0) + B(-1.0, 1.0) + B(1.0, 1.0)
    + 0.5 * (B(-2.0, 0.0) + B(2.0, 0.0) + B(0.0, -2.0) + B(0.0, 2.0));
  o = vec4(texture(uLevel, vQ).rgb + 0.1 * uWeight * s, 1.0);
}
`;

const FS_FIN = HEAD + `
in vec2 vQ;
uniform sampler2D uScene, uBloom, uDepth;
uniform float uExposure, uBloomStrength, uTime, uFadeBlack, uFadeWhite, uAspect, uGrain;
uniform vec4 uFlare;
uniform vec3 uFlareColour;
out vec4 o;
float hg(vec2 p) {
  p = fract(p * vec2(443.897, 441.423));
  p += dot(p, vec2(p.y + 19.19, p.x + 19.19));
  return fract((p.x + p.y) * p.x);
}
void main() {
  vec3 col = texture(uScene, vQ).rgb + texture(uBloom, vQ).rgb * uBloomStrength;
  if (uFlare.z > 0.0) {
    vec2 f = uFlare.xy;
    vec2 d = (vQ - f) * vec2(uAspect, 1.0);
    float seen = 0.0;
    for (int i = 0; i < 9; i++) {
      vec2 at = f + vec2(float(i % 3) - 1.0, float(i / 3) - 1.0) * 0.006;
      if (texture(uDepth, at).r >= uFlare.w) seen += 1.0;
    }
    float r = length(d), a = atan(d.y, d.x);
    float rays = 0.35 * pow(0.5 + 0.5 * sin(7.0 * a + 2.0 * sin(3.0 * a + 0.2 * uTime)), 3.0)
      + 0.25 * pow(0.5 + 0.5 * sin(17.0 * a - 0.13 * uTime), 5.0);
    float k = 0.55 * 0.0016 / (r * r + 0.0009) + 0.22 * exp(-7.0 * r) + 0.55 * rays * exp(-16.0 * r)
      + 0.16 * exp(-110.0 * abs(d.y)) * exp(-5.5 * abs(d.x));
    col += uFlareColour * k * (seen / 9.0) * uFlare.z;
  }
  vec3 x = col * uExposure;
  col = clamp(x * (2.51 * x + 0.03) / (x * (2.43 * x + 0.59) + 0.14), 0.0, 1.0);
  col = pow(col, vec3(1.0 / 2.2));
  col += (hg(vQ * vec2(1920.0, 1080.0) + 61.0 * fract(uTime)) - 0.5) * uGrain;
  col = mix(col, vec3(0.93, 0.96, 1.0), uFadeWhite);
  col *= 1.0 - uFadeBlack;
  o = vec4(col, 1.0);
}
`;

const PROGRAMS = {
  main: [VS, FS], screen: [VS, FS_SCREEN], vfd: [VS, FS_VFD], dust: [VS_DUST, FS_DUST], bb: [VS_BB, FS_BB],
  post: [VSQ, FS_POST], down: [VSQ, FS_DOWN], up: [VSQ, FS_UP], fin: [VSQ, FS_FIN], depth: [VS, FS_DEPTH],
};

// ---- the engine ----

function Engine(canvas, options) {
  const gl = canvas.getContext('webgl2', {
    antialias: false, alpha: false, powerPreference: 'high-performance', preserveDrawingBuffer: !!options.keep,
  });
  if (!gl) throw new Error('нет WebGL2');
  if (!gl.getExtension('EXT_color_buffer_float')) gl.getExtension('EXT_color_buffer_half_float');
  gl.getExtension('OES_texture_float_linear');
  const aniso = gl.getExtension('EXT_texture_filter_anisotropic');

  const P = {};
  for (const [name, [vs, fs]] of Object.entries(PROGRAMS)) P[name] = link(gl, vs, fs);
  const samplers = { main: { uAlbedoMap: 0, uNormalSpecMap: 1, uShadowMap: 2 }, post: { uScene: 0, uDepth: 1 },
    down: { uSource: 0 }, up: { uLevel: 0, uSmaller: 1 }, fin: { uScene: 0, uBloom: 1, uDepth: 2 } };
  for (const [name, units] of Object.entries(samplers)) {
    gl.useProgram(P[name].p);
    for (const [u, unit] of Object.entries(units)) gl.uniform1i(P[name].u[u], unit);
  }
  let current = null;
  const use = (pr) => { if (current !== pr) { gl.useProgram(pr.p); current = pr; } return pr.u; };

  const sceneVB = staticBuffer(gl.ARRAY_BUFFER, bytes(KL.vb));
  const sceneIB = staticBuffer(gl.ELEMENT_ARRAY_BUFFER, bytes(KL.ib));
  const nodes = {};
  for (const [name, n] of Object.entries(KL.nodes)) {
    nodes[name] = { vao: vertexArray(sceneVB, n.v * 24, sceneIB), i: n.i, draws: n.draws, lo: n.lo, hi: n.hi };
  }

  const tex = {};
  const flat = gl.createTexture();
  gl.bindTexture(gl.TEXTURE_2D, flat);
  gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA8, 1, 1, 0, gl.RGBA, gl.UNSIGNED_BYTE, new Uint8Array([128, 128, 10, 255]));
  gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.LINEAR);

  const shadowMap = gl.createTexture();
  gl.bindTexture(gl.TEXTURE_2D, shadowMap);
  gl.texStorage2D(gl.TEXTURE_2D, 1, gl.DEPTH_COMPONENT24, SM, SM);
  gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_COMPARE_MODE, gl.COMPARE_REF_TO_TEXTURE);
  gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_COMPARE_FUNC, gl.LEQUAL);
  targetParams(gl.LINEAR);
  const shadowFB = gl.createFramebuffer();
  gl.bindFramebuffer(gl.FRAMEBUFFER, shadowFB);
  gl.framebufferTexture2D(gl.FRAMEBUFFER, gl.DEPTH_ATTACHMENT, gl.TEXTURE_2D, shadowMap, 0);
  gl.drawBuffers([gl.NONE]);
  gl.readBuffer(gl.NONE);
  gl.bindFramebuffer(gl.FRAMEBUFFER, null);

  const dustBuffer = staticBuffer(gl.ARRAY_BUFFER, dustSeeds());
  const dustVAO = gl.createVertexArray();
  gl.bindVertexArray(dustVAO);
  gl.bindBuffer(gl.ARRAY_BUFFER, dustBuffer);
  gl.enableVertexAttribArray(0);
  gl.vertexAttribPointer(0, 4, gl.FLOAT, false, 0, 0);
  const emptyVAO = gl.createVertexArray();
  gl.bindVertexArray(null);

  let W = 0, H = 0, RT = null;
  const IDENTITY = ident();

  // No vertex array may be bound here: an index buffer binding would land in it.
  function staticBuffer(target, data) {
    gl.bindVertexArray(null);
    const b = gl.createBuffer();
    gl.bindBuffer(target, b);
    gl.bufferData(target, data, gl.STATIC_DRAW);
    return b;
  }

  // The three vertex attributes over vb from byte `base`; the index buffer becomes part of the array's state.
  function vertexArray(vb, base, ib) {
    const vao = gl.createVertexArray();
    gl.bindVertexArray(vao);
    gl.bindBuffer(gl.ARRAY_BUFFER, vb);
    gl.enableVertexAttribArray(0);
    gl.vertexAttribPointer(0, 3, gl.FLOAT, false, 24, base);
    gl.enableVertexAttribArray(1);
    gl.vertexAttribPointer(1, 4, gl.BYTE, true, 24, base + 12);
    gl.enableVertexAttribArray(2);
    gl.vertexAttribPointer(2, 2, gl.FLOAT, false, 24, base + 16);
    gl.bindBuffer(gl.ELEMENT_ARRAY_BUFFER, ib);
    gl.bindVertexArray(null);
    return vao;
  }
  function targetParams(filter) {
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, filter);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, filter);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE);
  }

  function upload(source, o = {}) {
    const t = o.t || gl.createTexture();
    gl.bindTexture(gl.TEXTURE_2D, t);
    gl.pixelStorei(gl.UNPACK_PREMULTIPLY_ALPHA_WEBGL, !!o.pre);
    gl.texImage2D(gl.TEXTURE_2D, 0, o.lin ? gl.RGBA8 : gl.SRGB8_ALPHA8, gl.RGBA, gl.UNSIGNED_BYTE, source);
    gl.pixelStorei(gl.UNPACK_PREMULTIPLY_ALPHA_WEBGL, false);
    const wrap = o.clamp ? gl.CLAMP_TO_EDGE : gl.REPEAT;
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.LINEAR);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, wrap);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, wrap);
    if (o.nomip) {
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.LINEAR);
    } else {
      gl.generateMipmap(gl.TEXTURE_2D);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.LINEAR_MIPMAP_LINEAR);
      if (aniso) gl.texParameterf(gl.TEXTURE_2D, aniso.TEXTURE_MAX_ANISOTROPY_EXT, ANISOTROPY);
    }
    return t;
  }

  async function load(progress) {
    const names = Object.keys(KL.tex);
    let done = 0;
    await Promise.all(names.map(async (name) => {
      const blob = new Blob([bytes(KL.tex[name])], { type: 'image/webp' });
      const img = await createImageBitmap(blob, { premultiplyAlpha: 'none', colorSpaceConversion: 'none' });
      tex[name] = upload(img, { lin: name.endsWith('_n') });
      img.close();
      done++;
      if (progress) progress(done / names.length);
    }));
  }

  function mesh(points, indices, dynamic) {
    const vb = gl.createBuffer();
    const ib = staticBuffer(gl.ELEMENT_ARRAY_BUFFER, new Uint16Array(indices));
    const m = {
      vao: vertexArray(vb, 0, ib),
      vb,
      n: indices.length,
      set(pts) {
        gl.bindBuffer(gl.ARRAY_BUFFER, vb);
        gl.bufferData(gl.ARRAY_BUFFER, packVertices(pts), dynamic ? gl.DYNAMIC_DRAW : gl.STATIC_DRAW);
      },
    };
    m.set(points);
    return m;
  }

  function quad(centre, xAxis, yAxis, normal, width, height) {
    return mesh(quadPoints(centre, xAxis, yAxis, normal, width, height), [0, 1, 2, 1, 3, 2], false);
  }

  function resize(w, h) {
    if (w === W && h === H) return;
    W = w;
    H = h;
    canvas.width = w;
    canvas.height = h;
    if (RT) RT.kill();
    RT = targets(w, h);
  }

  function targets(w, h) {
    const made = { tex: [], fb: [], rb: [] };
    const texture = (format, tw, th, filter) => {
      const t = gl.createTexture();
      gl.bindTexture(gl.TEXTURE_2D, t);
      gl.texStorage2D(gl.TEXTURE_2D, 1, format, tw, th);
      targetParams(filter);
      made.tex.push(t);
      return t;
    };
    const framebuffer = (colour, depth) => {
      const fb = gl.createFramebuffer();
      gl.bindFramebuffer(gl.FRAMEBUFFER, fb);
      gl.framebufferTexture2D(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.TEXTURE_2D, colour, 0);
      if (depth) gl.framebufferTexture2D(gl.FRAMEBUFFER, gl.DEPTH_ATTACHMENT, gl.TEXTURE_2D, depth, 0);
      made.fb.push(fb);
      return fb;
    };
    const renderbuffer = (format, samples) => {
      const rb = gl.createRenderbuffer();
      gl.bindRenderbuffer(gl.RENDERBUFFER, rb);
      gl.renderbufferStorageMultisample(gl.RENDERBUFFER, samples, format, w, h);
      made.rb.push(rb);
      return rb;
    };

    const samples = Math.min(4, gl.getParameter(gl.MAX_SAMPLES));
    const ms = gl.createFramebuffer();
    made.fb.push(ms);
    const msColour = renderbuffer(gl.RGBA16F, samples), msDepth = renderbuffer(gl.DEPTH_COMPONENT24, samples);
    gl.bindFramebuffer(gl.FRAMEBUFFER, ms);
    gl.framebufferRenderbuffer(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.RENDERBUFFER, msColour);
    gl.framebufferRenderbuffer(gl.FRAMEBUFFER, gl.DEPTH_ATTACHMENT, gl.RENDERBUFFER, msDepth);

    const c = texture(gl.RGBA16F, w, h, gl.LINEAR), z = texture(gl.DEPTH_COMPONENT24, w, h, gl.NEAREST);
    const rs = framebuffer(c, z);
    const p = texture(gl.RGBA16F, w, h, gl.LINEAR);
    const pf = framebuffer(p);
    const bl = bloomSizes(w, h).map(([lw, lh]) => {
      const a = texture(gl.RGBA16F, lw, lh, gl.LINEAR), b = texture(gl.RGBA16F, lw, lh, gl.LINEAR);
      return { a, b, fa: framebuffer(a), fb: framebuffer(b), w: lw, h: lh };
    });
    gl.bindFramebuffer(gl.FRAMEBUFFER, null);
    const kill = () => {
      made.tex.forEach((t) => gl.deleteTexture(t));
      made.fb.forEach((f) => gl.deleteFramebuffer(f));
      made.rb.forEach((r) => gl.deleteRenderbuffer(r));
    };
    return { ms, c, z, rs, p, pf, bl, kill };
  }

  function target(fb, w, h) {
    gl.bindFramebuffer(gl.FRAMEBUFFER, fb);
    gl.viewport(0, 0, w, h);
  }

  // Every pass sets the whole fixed-function state it draws with, so that none inherits another's.
  // blend: null (off), 'alpha' (source over, alpha added) or 'add'; offset: the shadow pass's depth offset.
  function passState({ depthTest = false, depthWrite = false, blend = null, offset = false } = {}) {
    gl.disable(gl.CULL_FACE);
    if (depthTest) gl.enable(gl.DEPTH_TEST); else gl.disable(gl.DEPTH_TEST);
    gl.depthMask(depthWrite);
    if (blend) {
      gl.enable(gl.BLEND);
      if (blend === 'alpha') gl.blendFuncSeparate(gl.SRC_ALPHA, gl.ONE_MINUS_SRC_ALPHA, gl.ONE, gl.ONE);
      else gl.blendFunc(gl.ONE, gl.ONE);
    } else {
      gl.disable(gl.BLEND);
    }
    if (offset) {
      gl.enable(gl.POLYGON_OFFSET_FILL);
      gl.polygonOffset(1.5, 3);
    } else {
      gl.disable(gl.POLYGON_OFFSET_FILL);
    }
  }

  function bind(unit, t, location) {
    gl.activeTexture(gl.TEXTURE0 + unit);
    gl.bindTexture(gl.TEXTURE_2D, t);
    if (location !== undefined) gl.uniform1i(location, unit);
  }

  function fullScreen() {
    gl.bindVertexArray(emptyVAO);
    gl.drawArrays(gl.TRIANGLES, 0, 3);
  }

  // Draws `count` indices of a scene node from its index range start `first`.
  function drawRange(node, first, count) {
    gl.drawElements(gl.TRIANGLES, count, gl.UNSIGNED_SHORT, (node.i + first) * 2);
  }

  /**
   * Renders one frame description onto the canvas.
   * @param {FrameSpec} fr
   */
  function draw(fr) {
    const shadow = shadowPass(fr);
    const lit = litScene(fr, shadow);
    opaquePass(fr, lit);
    specialPass(fr);
    blendPass(fr, lit);
    const air = packLights(fr.vol, NV);
    airPass(fr, air);
    resolvePass();
    fogPass(fr, air);
    const bloom = bloomPass();
    finalPass(fr, bloom);
  }

  // The key light's depth map from the first console light that casts: the "opaque" ranges of the casting
  // items. Returns its view-projection, identity when no light casts (nothing is shadowed then).
  function shadowPass(fr) {
    const key = fr.lights.con.find((l) => l.shadow);
    if (!key) return { m: IDENTITY, on: false };
    const look = V3.norm(V3.sub(fr.shadowAt, key.p));
    const up = Math.abs(look[1]) > 0.95 ? [0, 0, 1] : [0, 1, 0];
    const m = viewProj(key.p, look, up, key.st || 0.6, 1, 0.2, 16).m;
    target(shadowFB, SM, SM);
    passState({ depthTest: true, depthWrite: true, offset: true });
    gl.clear(gl.DEPTH_BUFFER_BIT);
    const u = use(P.depth);
    gl.uniformMatrix4fv(u.uViewProj, false, m);
    for (const it of fr.items) {
      if (!it.cast || !it.node) continue;
      const nd = nodes[it.node];
      gl.uniformMatrix4fv(u.uModel, false, it.m || IDENTITY);
      gl.bindVertexArray(nd.vao);
      for (const [, , mode, first, count] of nd.draws) if (mode === 'opaque') drawRange(nd, first, count);
    }
    return { m, on: true };
  }

  // What the two lit passes share within a frame: both light sets packed once, the set whose uniforms the
  // program holds, and the textures last bound to units 0 and 1.
  function litScene(fr, shadow) {
    return { fr, shadow, sets: { con: packLights(fr.lights.con, NL), tun: packLights(fr.lights.tun, NL) }, current: null, bound: [] };
  }

  function useLit(lit) {
    const u = use(P.main);
    gl.uniformMatrix4fv(u.uViewProj, false, lit.fr.cam.m);
    gl.uniform3fv(u.uEye, lit.fr.cam.eye);
    gl.uniformMatrix4fv(u.uShadowViewProj, false, lit.shadow.m);
    bind(2, shadowMap);
    return u;
  }

  function useLightSet(lit, u, name) {
    if (name === lit.current) return;
    lit.current = name;
    const L = lit.sets[name];
    gl.uniform4fv(u.uLightPosRange, L.p);
    gl.uniform4fv(u.uLightColourSoft, L.c);
    gl.uniform4fv(u.uLightSpot, L.d);
    gl.uniform1i(u.uLightCount, L.count);
    // Without a key light there is no shadow map this frame, so nothing is shadowed.
    gl.uniform1i(u.uShadowedLight, lit.shadow.on ? L.shadow : -1);
    gl.uniform3fv(u.uAmbientBelow, lit.fr.amb[name][0]);
    gl.uniform3fv(u.uAmbientAbove, lit.fr.amb[name][1]);
  }

  function surface(lit, u, it, mode, albedo, normalSpec) {
    const n = MODE[mode] || 0;
    gl.uniform1i(u.uMaterial, n);
    gl.uniform3fv(u.uEmission, it.emis || (n === MODE.glow ? GLOW_EMISSION : [0, 0, 0]));
    gl.uniform3fv(u.uTint, it.tint || [1, 1, 1]);
    gl.uniform1f(u.uAlpha, it.alpha ?? 1);
    for (const [unit, t] of [[0, albedo], [1, normalSpec]]) {
      if (lit.bound[unit] !== t) {
        bind(unit, t);
        lit.bound[unit] = t;
      }
    }
  }

  // The ranges of each plain item whose blending matches; an item with nothing to draw here sets nothing.
  function litItems(lit, u, blended) {
    for (const it of lit.fr.items) {
      if (it.shader) continue;
      let started = false;
      const start = (vao) => {
        if (started) return;
        started = true;
        useLightSet(lit, u, it.set || 'con');
        gl.uniformMatrix4fv(u.uModel, false, it.m || IDENTITY);
        gl.bindVertexArray(vao);
      };
      if (it.node) {
        const nd = nodes[it.node];
        for (const [colour, normal, mode, first, count] of nd.draws) {
          if ((mode === 'blend') !== blended) continue;
          start(nd.vao);
          surface(lit, u, it, mode, tex[colour], tex[normal] || flat);
          drawRange(nd, first, count);
        }
      } else {
        const mode = it.mode || 'opaque';
        if ((mode === 'blend') !== blended) continue;
        start(it.mesh.vao);
        surface(lit, u, it, mode, it.tex, it.ntex || flat);
        gl.drawElements(gl.TRIANGLES, it.mesh.n, gl.UNSIGNED_SHORT, 0);
      }
    }
  }

  // The lit scene into the multisampled target, cleared to the fog colour: everything not blended.
  function opaquePass(fr, lit) {
    target(RT.ms, W, H);
    passState({ depthTest: true, depthWrite: true });
    gl.clearColor(fr.fog[0], fr.fog[1], fr.fog[2], 1);
    gl.clear(gl.COLOR_BUFFER_BIT | gl.DEPTH_BUFFER_BIT);
    lit.bound.length = 0;
    litItems(lit, useLit(lit), false);
  }

  // Special surfaces (the monitor tube, the sign) with their own programs and textures (units 0 to 2).
  function specialPass(fr) {
    target(RT.ms, W, H);
    passState({ depthTest: true, depthWrite: true });
    for (const it of fr.items) {
      if (!it.shader) continue;
      const pr = P[it.shader];
      use(pr);
      gl.uniformMatrix4fv(pr.u.uViewProj, false, fr.cam.m);
      gl.uniformMatrix4fv(pr.u.uModel, false, it.m || IDENTITY);
      it.uniforms(gl, pr.u, bind);
      if (it.node) {
        const nd = nodes[it.node];
        gl.bindVertexArray(nd.vao);
        for (const [, , , first, count] of nd.draws) drawRange(nd, first, count);
      } else {
        gl.bindVertexArray(it.mesh.vao);
        gl.drawElements(gl.TRIANGLES, it.mesh.n, gl.UNSIGNED_SHORT, 0);
      }
    }
  }

  // Blended parts over the lit scene, depth-tested but not writing depth. The special surfaces may have
  // used units 0 to 2, so the main program's textures are bound afresh.
  function blendPass(fr, lit) {
    target(RT.ms, W, H);
    passState({ depthTest: true, blend: 'alpha' });
    lit.bound.length = 0;
    litItems(lit, useLit(lit), true);
  }

  // Light in the air, added: dust points tinted by the air lights, then the camera-facing glow spots.
  function airPass(fr, air) {
    const cam = fr.cam;
    target(RT.ms, W, H);
    passState({ depthTest: true, blend: 'add' });
    let u = use(P.dust);
    gl.uniformMatrix4fv(u.uViewProj, false, cam.m);
    gl.uniform1f(u.uTravelled, fr.way);
    gl.uniform1f(u.uTime, fr.time);
    gl.uniform1f(u.uPixelScale, H / cam.tan);
    gl.uniform4fv(u.uAirLightPosRange, air.p);
    gl.uniform4fv(u.uAirLightColourSoft, air.c);
    gl.bindVertexArray(dustVAO);
    gl.drawArrays(gl.POINTS, 0, ND);
    u = use(P.bb);
    gl.uniformMatrix4fv(u.uViewProj, false, cam.m);
    gl.uniform3fv(u.uCamRight, cam.r);
    gl.uniform3fv(u.uCamUp, cam.u);
    gl.bindVertexArray(emptyVAO);
    for (const g of fr.glows) {
      gl.uniform3fv(u.uCentre, g.p);
      gl.uniform2f(u.uHalfSize, g.w, g.h ?? g.w);
      gl.uniform3fv(u.uColour, g.c);
      gl.uniform1f(u.uFalloff, g.k ?? 2.5);
      gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
    }
  }

  // The multisampled colour and depth into plain textures.
  function resolvePass() {
    passState({ depthWrite: true });
    gl.bindFramebuffer(gl.READ_FRAMEBUFFER, RT.ms);
    gl.bindFramebuffer(gl.DRAW_FRAMEBUFFER, RT.rs);
    gl.blitFramebuffer(0, 0, W, H, 0, 0, W, H, gl.COLOR_BUFFER_BIT | gl.DEPTH_BUFFER_BIT, gl.NEAREST);
  }

  // Fog by depth, and light scattered in the air from the air lights.
  function fogPass(fr, air) {
    const cam = fr.cam;
    target(RT.pf, W, H);
    passState();
    const u = use(P.post);
    bind(0, RT.c);
    bind(1, RT.z);
    gl.uniform3fv(u.uEye, cam.eye);
    gl.uniform3fv(u.uCamRight, cam.r);
    gl.uniform3fv(u.uCamUp, cam.u);
    gl.uniform3fv(u.uCamForward, cam.f);
    gl.uniform4f(u.uLens, cam.tan, cam.asp, cam.N, cam.F);
    gl.uniform4fv(u.uAirLightPosRange, air.p);
    gl.uniform4fv(u.uAirLightColourSoft, air.c);
    gl.uniform4fv(u.uAirLightSpot, air.d);
    gl.uniform4fv(u.uFog, fr.fog);
    gl.uniform1f(u.uScatter, fr.dens);
    fullScreen();
  }

  // Six levels down from the fogged picture (the first one keeps only what is above the threshold), then
  // back up, each level adding the smaller one. Returns level 0 of the up chain.
  function bloomPass() {
    passState();
    let u = use(P.down);
    let src = RT.p, sw = W, sh = H;
    RT.bl.forEach((L, k) => {
      target(L.fa, L.w, L.h);
      bind(0, src);
      gl.uniform2f(u.uTexelOffset, 0.5 / sw, 0.5 / sh);
      gl.uniform1f(u.uThreshold, k === 0 ? BLOOM_THRESHOLD : 0);
      fullScreen();
      src = L.a; sw = L.w; sh = L.h;
    });
    u = use(P.up);
    for (let k = BLOOM_LEVELS - 2; k >= 0; k--) {
      const L = RT.bl[k];
      target(L.fb, L.w, L.h);
      bind(0, L.a);
      bind(1, src);
      gl.uniform2f(u.uTexelOffset, 1 / sw, 1 / sh);
      gl.uniform1f(u.uWeight, BLOOM_UP);
      fullScreen();
      src = L.b; sw = L.w; sh = L.h;
    }
    return src;
  }

  // Onto the canvas: bloom, lens flare, tone mapping, gamma, grain and the fades.
  function finalPass(fr, bloom) {
    target(null, W, H);
    passState();
    const u = use(P.fin);
    bind(0, RT.p);
    bind(1, bloom);
    bind(2, RT.z);
    gl.uniform1f(u.uExposure, fr.ex);
    gl.uniform1f(u.uBloomStrength, fr.bloom);
    gl.uniform1f(u.uTime, fr.time);
    gl.uniform1f(u.uFadeBlack, fr.black);
    gl.uniform1f(u.uFadeWhite, fr.white);
    gl.uniform1f(u.uAspect, W / H);
    gl.uniform1f(u.uGrain, GRAIN);
    const [flare, colour] = flareInput(fr.cam, fr.flare);
    gl.uniform4fv(u.uFlare, flare);
    gl.uniform3fv(u.uFlareColour, colour);
    fullScreen();
  }

  // The flare source on screen (0 to 1), its strength and depth (0 to 1), and its colour; nothing shows for a
  // source behind the camera or without a FlareSpec.
  function flareInput(cam, flare) {
    if (!flare) return [[0, 0, 0, 1], [0, 0, 0]];
    const m = cam.m, q = flare.p;
    const clip = [0, 1, 2, 3].map((r) => m[r] * q[0] + m[4 + r] * q[1] + m[8 + r] * q[2] + m[12 + r]);
    if (clip[3] <= 0) return [[0, 0, 0, 1], [0, 0, 0]];
    return [[clip[0] / clip[3] * 0.5 + 0.5, clip[1] / clip[3] * 0.5 + 0.5, flare.k, clip[2] / clip[3] * 0.5 + 0.5], flare.c];
  }

  return { gl, draw, load, resize, mesh, quad, upload, tex, nodes, flat, size: () => [W, H] };
}

function link(gl, vsText, fsText) {
  const stage = (type, text) => {
    const s = gl.createShader(type);
    gl.shaderSource(s, text);
    gl.compileShader(s);
    if (!gl.getShaderParameter(s, gl.COMPILE_STATUS)) throw new Error(gl.getShaderInfoLog(s));
    return s;
  };
  const p = gl.createProgram();
  gl.attachShader(p, stage(gl.VERTEX_SHADER, vsText));
  gl.attachShader(p, stage(gl.FRAGMENT_SHADER, fsText));
  gl.linkProgram(p);
  if (!gl.getProgramParameter(p, gl.LINK_STATUS)) throw new Error(gl.getProgramInfoLog(p));
  const u = {};
  const n = gl.getProgramParameter(p, gl.ACTIVE_UNIFORMS);
  for (let i = 0; i < n; i++) {
    const name = gl.getActiveUniform(p, i).name;
    u[name.replace(/\[0\]$/, '')] = gl.getUniformLocation(p, name);
  }
  return { p, u };
}

// Reachable for the unit tests of the packing rules; the page itself uses only KLE's named members.
Engine.pure = { packLights, bloomSizes, packVertices, quadPoints };

window.KLE = { Engine, V3, viewProj, frame, mulM, rotAbout, ident, bytes };
})();
