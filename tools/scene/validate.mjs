// Checks a scene script against what the page's scripts assume of it: the file form, the node and
// buffer layout, the names, the embedded files' kinds and sizes, the sign's glyph strip, the lights,
// the knob poses, the tunnel layout, and the fixed places that the page computes without the scene.
// `validateScene(text)` returns a list of problems (empty when the scene is sound).
import fs from 'node:fs';

// The console's fixed places and names, shared with the generator and the page's tests.
export const PLACES = JSON.parse(fs.readFileSync(new URL('./console_places.json', import.meta.url), 'utf8'));

export const TOP_KEYS = ['nodes', 'nv', 'ni', 'vb', 'ib', 'tex', 'pics', 'snd', 'fonts', 'neon', 'lights', 'knobs',
  'bones', 'startx', 'loop', 'tmin', 'conx'];
export const NODE_NAMES = ['console', 'needle', 'screen', 'mon_l', 'mon_r', 'lamp_tube', 'k_btn_new_k_tuner',
  'k_btn_chapters_k_trigger', 'k_btn_continue_k_trigger', 'k_btn_options_k_btn1', 'k_btn_options_k_btn2',
  'seg_common', 'seg_1', 'seg_2', 'seg_3', 'seg_4', 'seg_5', 'seg_6'];
const KNOB_BUTTON = PLACES.buttons.knobs;
const MODES = new Set(['opaque', 'at', 'blend', 'glow']);
const SHARED_NORMAL = { ui__ui_menu_03_a: 'ui__ui_menu_03_n' };

// Where the page expects each node (its own fixed places lie inside these boxes).
const BOXES = {
  console: [[-1.607, -0.607, -3.001], [1.449, 1.347, 2.788]],
  needle: [[0.466, 1.082, 0.215], [0.471, 1.125, 0.222]],
  screen: [[-0.585, 0.996, 0.025], [-0.423, 1.193, 0.235]],
  mon_l: [[-0.568, 0.964, 0.080], [-0.540, 0.993, 0.108]],
  mon_r: [[-0.490, 0.968, 0.179], [-0.462, 0.996, 0.207]],
  lamp_tube: [[0.546, 1.117, -0.044], [0.623, 1.132, 0.121]],
  k_btn_new_k_tuner: [[-0.327, 0.917, 0.283], [-0.258, 0.985, 0.312]],
  k_btn_chapters_k_trigger: [[-0.122, 0.954, 0.268], [-0.108, 0.968, 0.303]],
  k_btn_continue_k_trigger: [[0.090, 0.917, 0.270], [0.125, 0.979, 0.287]],
  k_btn_options_k_btn1: [[0.281, 0.936, 0.267], [0.302, 0.957, 0.277]],
  k_btn_options_k_btn2: [[0.282, 0.968, 0.267], [0.303, 0.989, 0.277]],
  seg_common: [[-5.057, -1.233, -10.639], [4.416, 7.499, 10.639]],
  seg_1: [[-6.838, -1.457, -22.606], [4.143, 4.490, 10.639]],
  seg_2: [[-5.375, -1.496, -10.638], [4.143, 6.062, 18.627]],
  seg_3: [[-4.931, -1.161, -25.137], [4.486, 7.349, 10.643]],
  seg_4: [[-6.982, -2.198, -12.537], [5.717, 7.979, 10.639]],
  seg_5: [[-4.188, -1.161, -10.638], [4.143, 4.490, 10.640]],
  seg_6: [[-4.188, -1.161, -10.638], [4.143, 4.490, 10.640]],
};
const BOX_SLACK = 0.002;

const sub = (a, b) => a.map((x, i) => x - b[i]);
const add = (a, b) => a.map((x, i) => x + b[i]);
const mul = (a, k) => a.map((x) => x * k);

// Fixed places of the page (picking, screen shader, frame step).
const SCREEN = { ...PLACES.screen, box: PLACES.screen.picture };
const PIVOTS = { screen: PLACES.screen.c, mon_l: PLACES.monitorKnobs.l, mon_r: PLACES.monitorKnobs.r, needle: PLACES.needlePivot };
const SPK = { ...PLACES.speaker, u: mul(PLACES.speaker.u, 1 / Math.hypot(...PLACES.speaker.u)) };
// Flat surfaces that the page draws itself: origin (top left), width and height axes, facing the seat.
const { page: PG, sign: SIGN } = PLACES;
const SURFACES = {
  sign: { o: add(SIGN.c, [-SIGN.w / 2, SIGN.h / 2, 0]), a: [SIGN.w, 0, 0], b: [0, -SIGN.h, 0], n: [0, 0, -1] },
  notebook: { o: add(PG.top, mul(PG.ax, -PG.w / 2)), a: mul(PG.ax, PG.w), b: [0, -PG.h, 0], n: mul(PG.az, -1) },
  screen: { o: SCREEN.tl, a: sub(SCREEN.tr, SCREEN.tl), b: sub(SCREEN.bl, SCREEN.tl), n: SCREEN.n },
};
// Each knob lies inside the pick box of its button.
const HIT = Object.fromEntries(Object.entries(KNOB_BUTTON).map(([name, b]) => [name, PLACES.buttons.pick[b]]));

const PICS = { page: ['webp', ...PLACES.panels.page], sota: ['webp', 512, 512], red: ['webp', 1296, 196], logo: ['png', 1004, 138],
  ravo: ['png', 300, 186], neon: ['webp', null, null], n_tunnel: ['webp', 900, 457], n_bridge: ['webp', 900, 457],
  n_dead: ['webp', 900, 457] };
const NEWS_SIZE = [900, 457];
export const PLAYED_SOUNDS = PLACES.sounds.played;
export const FONT_KEYS = ['osw5', 'osw7', 'bnd4', 'bnd7'];
export const SIGN_WORDS = PLACES.signWords;

const dot = (a, b) => a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
const len = (a) => Math.sqrt(dot(a, a));
const near = (a, b, eps) => a.every((x, i) => Math.abs(x - b[i]) <= eps);

export function imageInfo(bytes) {
  const ascii = (o, n) => bytes.subarray(o, o + n).toString('latin1');
  if (bytes.length > 30 && ascii(0, 4) === 'RIFF' && ascii(8, 4) === 'WEBP') {
    const chunk = ascii(12, 4);
    if (chunk === 'VP8 ') {
      return { kind: 'webp', lossy: true, alpha: false, w: bytes.readUInt16LE(26) & 0x3fff, h: bytes.readUInt16LE(28) & 0x3fff };
    }
    if (chunk === 'VP8L') {
      const b = bytes.readUInt32LE(21);
      return { kind: 'webp', lossy: false, alpha: Boolean((b >>> 28) & 1), w: (b & 0x3fff) + 1, h: ((b >>> 14) & 0x3fff) + 1 };
    }
    if (chunk === 'VP8X') {
      const w = (bytes[24] | (bytes[25] << 8) | (bytes[26] << 16)) + 1;
      const h = (bytes[27] | (bytes[28] << 8) | (bytes[29] << 16)) + 1;
      return { kind: 'webp', lossy: bytes.includes(Buffer.from('VP8 ')), alpha: Boolean(bytes[20] & 0x10), w, h };
    }
  }
  if (bytes.length > 26 && bytes.subarray(0, 8).equals(Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]))) {
    return { kind: 'png', alpha: bytes[25] === 6, w: bytes.readUInt32BE(16), h: bytes.readUInt32BE(20) };
  }
  return { kind: 'unknown' };
}

// Channels and rate from the Vorbis identification header in the first Ogg page.
export function oggInfo(bytes) {
  if (bytes.length < 58 || bytes.subarray(0, 4).toString('latin1') !== 'OggS') return null;
  const segs = bytes[26];
  const p = 27 + segs;
  if (bytes[p] !== 1 || bytes.subarray(p + 1, p + 7).toString('latin1') !== 'vorbis') return null;
  return { channels: bytes[p + 11], rate: bytes.readUInt32LE(p + 12) };
}

function checkForm(text, problems) {
  if (text.charCodeAt(0) === 0xfeff) problems.push('file starts with a byte-order mark');
  if (!text.startsWith('window.KL=') || !text.endsWith(';')) problems.push('file is not "window.KL=" + object + ";"');
  if (/[\r\n]/.test(text)) problems.push('file is not one line');
  let doc;
  try {
    doc = JSON.parse(text.slice('window.KL='.length, -1));
  } catch (e) {
    problems.push(`object does not parse: ${e.message}`);
    return null;
  }
  if (/\s/.test(text.replace(/"(?:[^"\\]|\\.)*"/g, '""'))) problems.push('object is not written without blanks');
  const keys = Object.keys(doc);
  if (keys.join() !== TOP_KEYS.join()) problems.push(`top-level keys ${keys.join()} (want ${TOP_KEYS.join()})`);
  return doc;
}

// Decodes the buffers and checks layout: back to back nodes, ranges, index bounds, vertex records.
function checkGeometry(doc, problems) {
  const names = Object.keys(doc.nodes || {});
  if (names.join() !== NODE_NAMES.join()) problems.push(`nodes ${names.join()} (want ${NODE_NAMES.join()})`);
  const vb = Buffer.from(doc.vb || '', 'base64');
  const ib = Buffer.from(doc.ib || '', 'base64');
  if (vb.length !== doc.nv * 24) problems.push(`vb holds ${vb.length} bytes, nv × 24 is ${doc.nv * 24}`);
  if (ib.length !== doc.ni * 2) problems.push(`ib holds ${ib.length} bytes, ni × 2 is ${doc.ni * 2}`);
  let v0 = 0;
  let i0 = 0;
  const verts = {};
  for (const name of names) {
    const node = doc.nodes[name];
    if (Object.keys(node).join() !== 'v,n,i,draws,lo,hi') problems.push(`${name}: fields ${Object.keys(node).join()}`);
    if (node.v !== v0) problems.push(`${name}: v ${node.v}, nodes before it hold ${v0}`);
    if (node.i !== i0) problems.push(`${name}: i ${node.i}, nodes before it hold ${i0}`);
    if (node.n > 65536) problems.push(`${name}: ${node.n} vertices (at most 65536)`);
    let first = 0;
    let maxIndex = -1;
    for (const d of node.draws) {
      const [colour, normal, mode, start, count] = d;
      if (d.length !== 5) problems.push(`${name}: draw range ${JSON.stringify(d)} is not five items`);
      if (!MODES.has(mode)) problems.push(`${name}: mode ${mode}`);
      if (!(colour in doc.tex)) problems.push(`${name}: colour texture ${colour} missing`);
      if (normal !== (SHARED_NORMAL[colour] || `${colour}_n`)) problems.push(`${name}: ${colour} drawn with normal map ${normal}`);
      if (!(normal in doc.tex)) problems.push(`${name}: normal map ${normal} missing`);
      if (start !== first) problems.push(`${name}: range starts at ${start}, previous ones end at ${first}`);
      if (count % 3 !== 0 || count <= 0) problems.push(`${name}: range count ${count} is not a positive multiple of 3`);
      for (let k = 0; k < count && 2 * (i0 + start + k) + 1 < ib.length; k++) {
        maxIndex = Math.max(maxIndex, ib.readUInt16LE(2 * (i0 + start + k)));
      }
      first += count;
    }
    if (maxIndex !== node.n - 1) problems.push(`${name}: largest index ${maxIndex}, vertex count ${node.n}`);
    const pts = [];
    const lo = [Infinity, Infinity, Infinity];
    const hi = [-Infinity, -Infinity, -Infinity];
    for (let k = 0; k < node.n && (v0 + k + 1) * 24 <= vb.length; k++) {
      const o = (v0 + k) * 24;
      const p = [vb.readFloatLE(o), vb.readFloatLE(o + 4), vb.readFloatLE(o + 8)];
      const n = [vb.readInt8(o + 12), vb.readInt8(o + 13), vb.readInt8(o + 14)];
      const ao = vb.readInt8(o + 15);
      const t = [vb.readFloatLE(o + 16), vb.readFloatLE(o + 20)];
      if (![...p, ...t].every(Number.isFinite)) problems.push(`${name}: vertex ${k} is not finite`);
      const nl = len(n);
      if (nl < 126 || nl > 128) problems.push(`${name}: vertex ${k} normal length ${nl.toFixed(1)}`);
      if (ao < 0) problems.push(`${name}: vertex ${k} occlusion ${ao}`);
      p.forEach((x, c) => { lo[c] = Math.min(lo[c], x); hi[c] = Math.max(hi[c], x); });
      pts.push({ p, t });
    }
    if (pts.length && !(near(node.lo, lo, 0.0011) && near(node.hi, hi, 0.0011))) {
      problems.push(`${name}: stored box ${JSON.stringify([node.lo, node.hi])} is not the vertices' box`);
    }
    const want = BOXES[name];
    if (want && pts.length && !(lo.every((x, c) => x >= want[0][c] - BOX_SLACK) && hi.every((x, c) => x <= want[1][c] + BOX_SLACK))) {
      problems.push(`${name}: box ${JSON.stringify([lo, hi].map((a) => a.map((x) => +x.toFixed(3))))} leaves its place ${JSON.stringify(want)}`);
    }
    verts[name] = { pts, lo, hi };
    v0 += node.n;
    i0 += first;
  }
  if (doc.nv !== v0) problems.push(`nv ${doc.nv}, nodes hold ${v0}`);
  if (doc.ni !== i0) problems.push(`ni ${doc.ni}, draw ranges cover ${i0}`);
  return verts;
}

function checkPlaces(doc, verts, problems) {
  const s = verts.screen?.pts || [];
  const br = SCREEN.tr.map((x, i) => x + SCREEN.bl[i] - SCREEN.tl[i]);
  const [bu, bv, bw, bh] = SCREEN.box;
  const corners = [[SCREEN.tl, [bu, bv]], [SCREEN.tr, [bu + bw, bv]], [SCREEN.bl, [bu, bv + bh]], [br, [bu + bw, bv + bh]]];
  for (const [p, t] of corners) {
    if (!s.some((v) => near(v.p, p, 0.001) && near(v.t, t, 0.0005))) {
      problems.push(`screen: no corner at ${JSON.stringify(p)} with texture point ${JSON.stringify(t)}`);
    }
  }
  if (s.length !== 4) problems.push(`screen: ${s.length} vertices (one quad wanted)`);
  for (const [name, p] of Object.entries(PIVOTS)) {
    const v = verts[name];
    if (v && !p.every((x, c) => x >= v.lo[c] - 0.001 && x <= v.hi[c] + 0.001)) problems.push(`${name}: pivot ${p} outside the node`);
  }
  for (const v of verts.needle?.pts || []) {
    if (Math.abs(dot(sub(v.p, PIVOTS.needle), SPK.n)) > 0.002) { problems.push('needle: not in the gauge plane through its pivot'); break; }
  }
  // the speaker's pick area must show the speaker: console surface on its plane
  const onSpeaker = (verts.console?.pts || []).filter((v) => {
    const q = sub(v.p, SPK.o);
    const u = dot(q, SPK.u);
    return Math.abs(dot(q, SPK.n)) < 0.01 && u > -0.005 && u < 0.11 && v.p[1] > 0.885 && v.p[1] < 1.155;
  });
  if (onSpeaker.length < 8) problems.push('console: nothing on the speaker face');
  // nothing of the console may stand in front of the surfaces the page draws (sign, notebook sheet, screen)
  for (const [name, f] of Object.entries(SURFACES)) {
    const aa = dot(f.a, f.a);
    const bb = dot(f.b, f.b);
    const blocker = (verts.console?.pts || []).find((v) => {
      const q = sub(v.p, f.o);
      const u = dot(q, f.a) / aa;
      const w = dot(q, f.b) / bb;
      const h = dot(q, f.n);
      return u > 0.03 && u < 0.97 && w > 0.03 && w < 0.97 && h > 0.002 && h < 0.3;
    });
    if (blocker) problems.push(`console: a part stands in front of the ${name} at ${blocker.p.map((x) => x.toFixed(3))}`);
  }
  for (const [name, [cx, cy, hx, hy]] of Object.entries(HIT)) {
    const v = verts[name];
    if (v && !(v.lo[0] >= cx - hx && v.hi[0] <= cx + hx && v.lo[1] >= cy - hy && v.hi[1] <= cy + hy)) {
      problems.push(`${name}: not covered by its button's pick area`);
    }
  }
}

// The ring of segments must join: seg_common's two end sections carry the same points, with texture
// coordinates that differ by whole repeats, and its length is the segment spacing.
function checkTunnel(doc, verts, problems) {
  const b = doc.bones || [];
  if (b.length !== 6 || !b.every(Number.isFinite)) { problems.push('bones: six numbers wanted'); return; }
  const step = doc.loop / 6;
  for (let k = 1; k < 6; k++) if (Math.abs(b[k] - b[k - 1] - step) > 0.01) problems.push(`bones: spacing ${b[k] - b[k - 1]}, loop / 6 is ${step}`);
  for (const k of ['startx', 'loop', 'tmin', 'conx']) if (!Number.isFinite(doc[k])) problems.push(`${k} is not a number`);
  const c = verts.seg_common;
  if (!c) return;
  if (Math.abs(c.hi[2] - c.lo[2] - step) > 0.002) problems.push(`seg_common: length ${c.hi[2] - c.lo[2]}, spacing ${step}`);
  const key = (v) => `${v.p[0].toFixed(3)},${v.p[1].toFixed(3)}`;
  const start = new Map();
  for (const v of c.pts) if (Math.abs(v.p[2] - c.lo[2]) < 1e-4) (start.get(key(v)) || start.set(key(v), []).get(key(v))).push(v.t);
  let seams = 0;
  for (const v of c.pts) {
    if (Math.abs(v.p[2] - c.hi[2]) >= 1e-4) continue;
    const match = (start.get(key(v)) || []).some((t) => t.every((x, i) => {
      const d = Math.abs(x - v.t[i]);
      return Math.abs(d - Math.round(d)) < 0.002;
    }));
    if (!match) seams++;
  }
  if (seams) problems.push(`seg_common: ${seams} end points without a matching start point`);
}

function checkTextures(doc, problems) {
  const used = new Set();
  const cut = new Set();
  for (const node of Object.values(doc.nodes || {})) {
    for (const [colour, normal, mode] of node.draws) {
      used.add(colour); used.add(normal);
      if (mode === 'at' || mode === 'blend') cut.add(colour);
    }
  }
  if (!('ui__ui_menu_monik' in doc.tex)) problems.push('texture ui__ui_menu_monik missing');
  for (const [name, text] of Object.entries(doc.tex)) {
    if (!used.has(name)) problems.push(`texture ${name} is named by no draw range`);
    const info = imageInfo(Buffer.from(text, 'base64'));
    if (info.kind !== 'webp' || !info.lossy) { problems.push(`texture ${name} is not lossy WebP`); continue; }
    const pow2 = (x) => x >= 64 && x <= 2048 && (x & (x - 1)) === 0;
    if (info.w !== info.h || !pow2(info.w)) problems.push(`texture ${name} is ${info.w} × ${info.h}`);
    const isNormal = name.endsWith('_n');
    if (isNormal && info.alpha) problems.push(`normal map ${name} has alpha`);
    if (!isNormal && info.alpha !== cut.has(name)) {
      problems.push(`texture ${name} ${info.alpha ? 'has' : 'lacks'} alpha but is ${cut.has(name) ? '' : 'not '}cut or blended`);
    }
  }
}

function checkFiles(doc, problems) {
  for (const [key, [kind, w, h]] of Object.entries(PICS)) {
    if (!(key in doc.pics)) { problems.push(`picture ${key} missing`); continue; }
    const info = imageInfo(Buffer.from(doc.pics[key], 'base64'));
    if (info.kind !== kind) problems.push(`picture ${key} is ${info.kind}, want ${kind}`);
    if (kind === 'png' && !info.alpha) problems.push(`picture ${key} is not RGBA`);
    if (w && (info.w !== w || info.h !== h)) problems.push(`picture ${key} is ${info.w} × ${info.h}, want ${w} × ${h}`);
  }
  for (const [key, text] of Object.entries(doc.pics)) {
    if (key.startsWith('n_')) {
      const info = imageInfo(Buffer.from(text, 'base64'));
      if (info.w !== NEWS_SIZE[0] || info.h !== NEWS_SIZE[1]) problems.push(`news photo ${key} is ${info.w} × ${info.h}`);
    }
  }
  for (const key of PLAYED_SOUNDS) if (!(key in doc.snd)) problems.push(`sound ${key} missing`);
  for (const [key, text] of Object.entries(doc.snd)) {
    const info = oggInfo(Buffer.from(text, 'base64'));
    if (!info) problems.push(`sound ${key} is not OGG Vorbis`);
    else if (info.rate !== 44100) problems.push(`sound ${key} runs at ${info.rate} Hz`);
  }
  const fonts = Object.keys(doc.fonts || {});
  if (fonts.join() !== FONT_KEYS.join()) problems.push(`fonts ${fonts.join()} (want ${FONT_KEYS.join()})`);
  for (const [key, text] of Object.entries(doc.fonts || {})) {
    const magic = Buffer.from(text, 'base64').subarray(0, 4);
    if (!['00010000', '4f54544f', '74727565'].includes(magic.toString('hex'))) problems.push(`font ${key} is not TrueType or OpenType`);
  }
}

function checkNeon(doc, problems) {
  const n = doc.neon || {};
  if (Object.keys(n).join() !== 'h,pad,pos') problems.push(`neon fields ${Object.keys(n).join()}`);
  const info = doc.pics?.neon ? imageInfo(Buffer.from(doc.pics.neon, 'base64')) : {};
  if (info.h !== n.h) problems.push(`neon: h ${n.h}, picture height ${info.h}`);
  // the painter centres a word on the 256-pixel sign when pad + 60 + 84 is half the glyph height
  if (Math.abs(n.pad + 144 - n.h / 2) > 1) problems.push(`neon: pad ${n.pad} does not centre glyphs of height ${n.h}`);
  const glyphs = Object.entries(n.pos || {}).sort((a, b) => a[1][0] - b[1][0]);
  let x = 0;
  for (const [ch, [gx, w]] of glyphs) {
    if (gx !== x) problems.push(`neon: glyph ${ch} at ${gx}, previous ones end at ${x}`);
    if (!(w > 0)) problems.push(`neon: glyph ${ch} width ${w}`);
    x = gx + w;
  }
  if (x !== info.w) problems.push(`neon: glyphs end at ${x}, picture width ${info.w}`);
  for (const word of SIGN_WORDS) {
    for (const ch of word) if (ch !== ' ' && !(ch in (n.pos || {}))) problems.push(`neon: no glyph for "${ch}" of ${word}`);
  }
  if (' ' in (n.pos || {})) problems.push('neon: a blank is not a glyph');
}

function checkLights(doc, problems) {
  const lights = doc.lights || [];
  const fields = 'mode,seg,pos,color,bright,range,angle,dir,focus';
  if (!lights.length || lights[0].mode !== 1) problems.push('lights: the list does not begin with a tunnel light');
  if (!lights.some((l) => l.mode === 1)) problems.push('lights: no tunnel light (mode 1)');
  lights.forEach((l, i) => {
    if (Object.keys(l).join() !== fields) problems.push(`light ${i}: fields ${Object.keys(l).join()}`);
    if (l.mode === 1 && !(Number.isInteger(l.seg) && l.seg >= 0 && l.seg <= 5)) problems.push(`light ${i}: segment ${l.seg}`);
    if (l.mode === 0 && l.seg !== -1) problems.push(`light ${i}: surroundings light with segment ${l.seg}`);
    if (!l.color.every((c) => c >= 0 && c <= 1 && Math.abs(c * 255 - Math.round(c * 255)) < 0.02)) {
      problems.push(`light ${i}: colour ${l.color} is not 8-bit values / 255`);
    }
    if (Math.abs(len(l.dir) - 1) > 0.002) problems.push(`light ${i}: direction is not a unit vector`);
    if (!(l.range > 0 && l.bright > 0)) problems.push(`light ${i}: range ${l.range}, brightness ${l.bright}`);
  });
}

function checkKnobs(doc, problems) {
  const knobs = doc.knobs || {};
  if (Object.keys(knobs).sort().join() !== Object.keys(KNOB_BUTTON).sort().join()) problems.push(`knobs ${Object.keys(knobs).join()}`);
  for (const [name, k] of Object.entries(knobs)) {
    if (Object.keys(k).join() !== 'button,frames,rest') problems.push(`knob ${name}: fields ${Object.keys(k).join()}`);
    if (k.button !== KNOB_BUTTON[name]) problems.push(`knob ${name}: button ${k.button}`);
    if (!Array.isArray(k.rest) || k.rest.length !== 3) problems.push(`knob ${name}: rest is not a point`);
    if (!Array.isArray(k.frames) || k.frames.length !== 7) { problems.push(`knob ${name}: ${k.frames?.length} poses, want 7`); continue; }
    k.frames.forEach((f, i) => {
      const [, x, y, z] = f;
      if (![x, y, z].every((a) => Math.abs(len(a) - 1) < 0.002)) problems.push(`knob ${name}: pose ${i} axes are not unit`);
      if (Math.abs(dot(x, y)) > 0.002 || Math.abs(dot(y, z)) > 0.002 || Math.abs(dot(x, z)) > 0.002) {
        problems.push(`knob ${name}: pose ${i} axes are not at right angles`);
      }
    });
  }
}

export function validateScene(text) {
  const problems = [];
  const doc = checkForm(text, problems);
  if (!doc) return problems;
  const verts = checkGeometry(doc, problems);
  checkPlaces(doc, verts, problems);
  checkTunnel(doc, verts, problems);
  checkTextures(doc, problems);
  checkFiles(doc, problems);
  checkNeon(doc, problems);
  checkLights(doc, problems);
  checkKnobs(doc, problems);
  return problems;
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const problems = validateScene(fs.readFileSync(process.argv[2], 'utf8'));
  for (const p of problems) console.log(p);
  process.exitCode = problems.length ? 1 : 0;
}
