// Page controller: state and host flows, sound, views and picking, and the per-frame step of the console scene.
// The first part holds logic without page globals (node tests load it as a module); the page itself starts
// at the bottom, reading KL, KLE and KLP, which the scripts before this one define.
(function (root) {
  'use strict';

  const HOUR_MS = 3600000;
  const DAY_S = 86400;

  const clamp = (x, a, b) => (x < a ? a : x > b ? b : x);
  const mix = (a, b, k) => (Array.isArray(a) ? a.map((v, i) => v + (b[i] - v) * k) : a + (b - a) * k);
  const smooth = (x) => { x = clamp(x, 0, 1); return x * x * (3 - 2 * x); };
  const ease = (dt, r) => 1 - Math.exp(-dt * r);
  const isObj = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
  const noop = () => {};
  // A host error arrives as its text; anything else is shown in its text form.
  const errText = (e) => (typeof e === 'string' ? e : String(e));

  // ---- options, online log, restarts ----

  const OPT_DEFAULTS = { dir: '', name: '', check: true, close: true, gfx: 'high', vol: 0.7, mute: false, music: 1, sfx: 1 };

  // What each option's value must be. Options come back from storage that any version, or a hand, wrote.
  const isText = (v) => typeof v === 'string';
  const isFlag = (v) => typeof v === 'boolean';
  const isShare = (v) => typeof v === 'number' && v >= 0 && v <= 1;
  const OPT_FITS = {
    dir: isText, name: isText, check: isFlag, close: isFlag, gfx: (v) => v === 'high' || v === 'low',
    vol: isShare, mute: isFlag, music: isShare, sfx: isShare,
  };

  // Later sources replace the keys they have; anything that is not an object counts as no source, and a
  // value that does not fit its option counts as absent, so that option keeps what it had.
  function mergeOptions(...sources) {
    const opt = { ...OPT_DEFAULTS };
    for (const source of sources.filter(isObj)) {
      for (const [key, value] of Object.entries(source)) {
        if (!Object.hasOwn(OPT_FITS, key) || OPT_FITS[key](value)) opt[key] = value;
      }
    }
    return opt;
  }

  // The stored online record: hour indices (decimal text) to player counts; entries of another form are
  // dropped, anything that is not an object gives an empty record.
  function readDayLog(stored) {
    const log = {};
    if (!isObj(stored)) return log;
    for (const [key, value] of Object.entries(stored)) {
      if (/^\d+$/.test(key) && typeof value === 'number' && Number.isFinite(value) && value >= 0) log[key] = value;
    }
    return log;
  }

  const hourIndex = (ms) => Math.floor(ms / HOUR_MS);

  // Records a successful answer for hour H and drops hours the log no longer keeps (it holds H - 24 to H).
  function logOnline(log, H, players) {
    log[H] = Math.max(Number(log[H]) || 0, players);
    for (const k of Object.keys(log)) if (Number(k) < H - 24) delete log[k];
    return log;
  }

  // The chart's 24 hours, oldest first; -1 where nothing was recorded.
  function dayView(log, H) {
    const out = [];
    for (let h = H - 23; h <= H; h++) out.push(typeof log[h] === 'number' ? log[h] : -1);
    return out;
  }

  // Seconds to the nearest restart at the server's clock (UTC shifted by tz hours); a restart due this very
  // second, or an entry that is not "hh:mm", is a whole day away.
  function restartIn(restarts, tz, nowMs) {
    if (!Array.isArray(restarts) || !restarts.length) return null;
    const d = new Date(nowMs + (tz || 0) * HOUR_MS);
    const now = d.getUTCHours() * 3600 + d.getUTCMinutes() * 60 + d.getUTCSeconds();
    let best = DAY_S;
    for (const entry of restarts) {
      const [h, m] = String(entry).split(':').map(Number);
      let dist = (((h * 3600 + m * 60 - now) % DAY_S) + DAY_S) % DAY_S;
      if (!dist || Number.isNaN(dist)) dist = DAY_S;
      best = Math.min(best, dist);
    }
    return best;
  }

  const modView = (m) => ({ n: String(m.dir).replace(/^@/, ''), s: m.s, p: m.p });

  // The demo build check at time t: mods are checked one after another, the fifth is "downloaded" during a
  // full check. Changes the mods in place and returns what the page shows.
  function demoStep(mods, t, quick) {
    const n = mods.length;
    const tc = quick ? 1.6 : 3.2;
    const td = quick ? 0 : 6.5;
    const c = Math.min(n, Math.floor((t / tc) * n));
    const fetching = !quick && t < tc + td;
    for (let i = 0; i < c; i++) mods[i].s = i === 4 && fetching ? 'wait' : 'ok';
    if (c < n) mods[c].s = 'check';
    let text = 'Проверяю файлы';
    let speed = 0;
    if (!quick && t > tc && n > 4) {
      const p = clamp((t - tc) / td, 0, 1);
      mods[4].p = p;
      mods[4].s = p < 1 ? 'load' : 'ok';
      text = 'Качаю ' + mods[4].n;
      speed = 34 + 5 * Math.sin(3.1 * t) + 3 * Math.sin(7.7 * t);
    }
    return { text, speed, progress: clamp(t / (tc + td), 0, 1), end: t >= tc + td + 0.25 };
  }

  // ---- sound ----

  const LOOPS = [
    ['menu_main_loop', 0.42], ['regina_engine_run', 0.20], ['menu_carnoise1', 0.16], ['menu_railnoise2', 0.13],
    ['menu_weelnoise_3d_left', 0.10, -0.7], ['menu_weelnoise_3d_right', 0.10, 0.7],
  ];
  const KNOCKS = ['menu_wheel_knock_noise1', 'menu_wheel_knock_noise3', 'menu_wheel_knock_noise5',
    'menu_wheel_knock_noise7', 'menu_wheel_knock_noise9', 'menu_wheel_knock_noise11'];
  const pick = (prefix, n) => prefix + (1 + Math.floor(Math.random() * n));

  // The audio graph: master -> analyser -> output, a music and an effects bus, six loops and one-shots.
  // env: Ctx (audio context constructor), clips (name -> Base64), bytes (Base64 decoder), opt() (the options).
  function makeSound(env) {
    let ac = null, master = null, gMus = null, gSfx = null, an = null, anD = null;
    let on = false;
    const buf = {};
    const loops = {};

    function setGains() {
      if (!master) return;
      const o = env.opt();
      const now = ac.currentTime;
      master.gain.setTargetAtTime(o.mute ? 0 : o.vol, now, 0.08);
      gMus.gain.setTargetAtTime(o.music, now, 0.08);
      gSfx.gain.setTargetAtTime(o.sfx, now, 0.08);
    }

    function loop(name, volume, pan) {
      const src = ac.createBufferSource();
      src.buffer = buf[name];
      src.loop = true;
      const g = ac.createGain();
      g.gain.value = 0;
      src.connect(g);
      const bus = name === 'menu_main_loop' ? gMus : gSfx;
      if (pan !== undefined) {
        const p = ac.createStereoPanner();
        p.pan.value = pan;
        g.connect(p);
        p.connect(bus);
      } else {
        g.connect(bus);
      }
      src.start();
      loops[name] = { src, gain: g, volume };
      g.gain.setValueAtTime(0, ac.currentTime);
      g.gain.linearRampToValueAtTime(volume, ac.currentTime + 2.5);
    }

    async function start() {
      if (ac) {
        if (ac.state === 'suspended') ac.resume().catch(noop);
        return;
      }
      try {
        ac = new env.Ctx();
      } catch (e) {
        ac = null;
        console.warn('звук', e);
        return;
      }
      try {
        master = ac.createGain();
        master.gain.value = 0;
        gMus = ac.createGain();
        gSfx = ac.createGain();
        gMus.connect(master);
        gSfx.connect(master);
        an = ac.createAnalyser();
        an.fftSize = 512;
        anD = new Uint8Array(512);
        master.connect(an);
        an.connect(ac.destination);
        const names = Object.keys(env.clips);
        const decoded = await Promise.all(names.map((n) => {
          const b = env.bytes(env.clips[n]);
          return ac.decodeAudioData(b.buffer.slice(b.byteOffset, b.byteOffset + b.byteLength));
        }));
        names.forEach((n, i) => { buf[n] = decoded[i]; });
        on = true;
        setGains();
        for (const [name, volume, pan] of LOOPS) loop(name, volume, pan);
      } catch (e) {
        console.warn('звук', e);
      }
    }

    function play(name, volume, rate) {
      if (!on || !buf[name]) return;
      const src = ac.createBufferSource();
      src.buffer = buf[name];
      src.playbackRate.value = rate || 1;
      const g = ac.createGain();
      g.gain.value = volume === undefined ? 0.6 : volume;
      src.connect(g);
      g.connect(gSfx);
      src.start();
    }

    return {
      start, play, setGains, loops,
      click: () => play(pick('ui_click', 4), 0.7),
      tick: () => play(pick('ui_tick', 4), 0.4),
      get on() { return on; },
      // The engine loop's pitch follows the travel speed and the start-up ramp.
      engine(spd, run) {
        const l = loops.regina_engine_run;
        if (l) l.src.playbackRate.value = 0.82 + 0.18 * Math.min(spd, 1.9) * run;
      },
      knock: () => play(KNOCKS[Math.floor(Math.random() * KNOCKS.length)], 0.5),
      // Root mean square of the output, or null without an analyser or while muted.
      rms() {
        if (!an || env.opt().mute) return null;
        an.getByteTimeDomainData(anD);
        let s = 0;
        for (let i = 0; i < 512; i++) { const x = (anD[i] - 128) / 128; s += x * x; }
        return Math.sqrt(s / 512);
      },
      gains() {
        if (!master) return null;
        return [master, gMus, gSfx].map((g) => Math.round(g.gain.value * 100) / 100);
      },
    };
  }

  // ---- the console's fixed places (scene units; console frame: x right, y up, z away from the player) ----
  // The scene's art is laid out around the same places; a test holds these against the shared places file
  // of the scene tools (tools/scene/console_places.json).

  // Notebook sheet: top edge centre, width, up and normal axes, width and height.
  const PG = { top: [0.58385, 1.1018, 0.04075], ax: [0.38737355, 0, -0.92192285], ay: [0, 1, 0], az: [0.92192285, 0, 0.38737355], w: 0.229, h: 0.297 };
  // Monitor screen: corners, normal, centre, and the picture area (offset and size) in its texture.
  const SCR = {
    tl: [-0.5789, 1.1859, 0.0249], tr: [-0.4227, 1.1934, 0.2228], bl: [-0.5849, 0.9961, 0.0368], n: [0.7844, -0.0632, -0.617],
    c: [-0.50375, 1.09475, 0.13005], picture: [0.0024, 0.001, 0.9976, 0.6582],
  };
  // Pivots of the monitor knobs and of the gauge needle; the gauge and speaker face.
  const MK = { l: [-0.5525, 0.9770, 0.0925], r: [-0.4745, 0.9810, 0.1920] };
  const NDL = [0.4688, 1.0845, 0.2183];
  const SPK = { o: [0.4355, 1.142, 0.2548], u: [0.0618, 0, -0.0739], n: [-0.7673, 0, -0.6413] };
  // Console buttons by index: pick box on the panel plane (centre and half sizes), lamp, label plate, label.
  const HIT = [[-0.313, 0.925, 0.098, 0.072], [-0.102, 0.933, 0.094, 0.066], [0.108, 0.925, 0.098, 0.090], [0.3125, 0.932, 0.098, 0.068]];
  const LED = [[-0.3545, 0.949, 0.306], [-0.0515, 0.9635, 0.300], [0.0448, 0.9322, 0.298], [0.2916, 0.946, 0.262]];
  const PLATE = [
    { c: [-0.313, 0.9005, 0.3095], deg: -1.2, w: 0.150 }, { c: [-0.103, 0.9115, 0.3030], deg: 1.0, w: 0.140 },
    { c: [0.108, 0.8835, 0.3010], deg: 0, w: 0.150 }, { c: [0.3125, 0.8985, 0.3015], deg: 0.4, w: 0.150 },
  ];
  const ACT = ['НОВОСТИ', 'СБОРКА', 'ИГРАТЬ', 'НАСТРОЙКИ'];
  // The knobs that each button moves (the settings button moves two parts).
  const KN = [['k_btn_new_k_tuner', 0], ['k_btn_chapters_k_trigger', 1], ['k_btn_continue_k_trigger', 2],
    ['k_btn_options_k_btn1', 3], ['k_btn_options_k_btn2', 3]];
  // The sign above the buttons: its quad, and its pick area on the panel plane (half width, centre, half height).
  const SIGN = { c: [0, 1.096, 0.3015], w: 0.692, h: 0.1065, pick: { x: 0.345, y: 1.096, h: 0.055 } };
  const LAUNCH_WORD = 'В ПУТЬ';
  // Pixel sizes of the monitor canvas and of a notebook page canvas.
  const MON_W = 1280, MON_H = 952, PAGE_W = 1024, PAGE_H = 1328;

  // ---- scene geometry: the notebook sheet, knobs, tunnel placement and picking ----

  const ROWS = 40, COLS = 8, LAND = 0.62, FALL = 0.66, BEND = 0.115;
  const DEG = Math.PI / 180;

  // Triangle list of the sheet's grid: 41 rows of 9 points.
  const pageIx = (() => {
    const ix = [];
    for (let i = 0; i < ROWS; i++) {
      for (let j = 0; j < COLS; j++) {
        const a = (COLS + 1) * i + j;
        ix.push(a, a + 1, a + COLS + 1, a + 1, a + COLS + 2, a + COLS + 1);
      }
    }
    return ix;
  })();

  // Where the tunnel segment at bones position b stands along z, the ring wrapping as the handcar travels.
  function segmentZ(b, way, scene) {
    let w = b - way - scene.tmin;
    w = w - Math.floor(w / scene.loop) * scene.loop + scene.tmin;
    return scene.startx + w - scene.conx;
  }

  function geometry(V) {
    // The sheet at time t of its fall: 8 numbers per vertex (position, normal, u, v).
    function pose(t, gap) {
      const dl = PG.h / ROWS;
      const pts = [];
      for (let j = 0; j <= COLS; j++) {
        const u = j / COLS - 0.5;
        const tt = t - 0.022 * (u + 0.5);
        const k = clamp(tt / (LAND - 0.022), 0, 1);
        const s = -0.75 * BEND + (PG.h + 0.75 * BEND) * Math.pow(k, 1.75);
        const top = (206 - 46 * smooth(tt / 0.13)) * DEG;
        const landing = tt > LAND - 0.022;
        const w = clamp((tt - (LAND - 0.022)) / (FALL - LAND), 0, 1);
        let y = 0, d = 0;
        const col = [[y, d]];
        for (let i = 0; i < ROWS; i++) {
          const m = (i + 0.5) * dl;
          const phi = landing
            ? 14 * DEG * Math.sin(Math.PI * w) * smooth((m - 0.45 * PG.h) / (0.55 * PG.h))
            : top * smooth((m - s) / BEND);
          y -= Math.cos(phi) * dl;
          d += Math.sin(phi) * dl;
          col.push([y, d]);
        }
        pts.push(col.map(([cy, cd]) => V.add(V.add(V.add(PG.top, V.mul(PG.ax, u * PG.w)), V.mul(PG.ay, cy)),
          V.mul(PG.az, -(gap + Math.max(cd, -0.02))))));
      }
      const at = (i, j) => pts[clamp(j, 0, COLS)][clamp(i, 0, ROWS)];
      const out = [];
      for (let i = 0; i <= ROWS; i++) {
        for (let j = 0; j <= COLS; j++) {
          const p = at(i, j);
          const n = V.norm(V.cross(V.sub(at(i, j + 1), at(i, j - 1)), V.sub(at(i + 1, j), at(i - 1, j))));
          out.push(p[0], p[1], p[2], n[0], n[1], n[2], j / COLS, i / ROWS);
        }
      }
      return out;
    }

    // A knob between its key poses: k is its animation position 0..1, press its button's press pulse.
    function knobPose(anim, k, press) {
      const x = smooth(k) * 6;
      const a = Math.min(5, Math.floor(x));
      const u = x - a;
      const A = anim.frames[a], B = anim.frames[a + 1];
      const ax = [1, 2, 3].map((i) => V.norm(V.mix(A[i], B[i], u)));
      const pc = V.mix(A[0], B[0], u);
      if (press > 0.6) pc[2] += (press - 0.6) * 0.010;
      const r = anim.rest;
      const o = V.sub(pc, V.add(V.add(V.mul(ax[0], r[0]), V.mul(ax[1], r[1])), V.mul(ax[2], r[2])));
      return { x: ax[0], y: ax[1], z: ax[2], o };
    }

    // Where the ray from o along d meets the plane through p with normal n; none behind the eye.
    function plane(o, d, p, n) {
      const k = V.dot(d, n);
      if (Math.abs(k) < 1e-6) return null;
      const t = V.dot(V.sub(p, o), n) / k;
      return t > 0 ? V.add(o, V.mul(d, t)) : null;
    }

    // The first shape that the ray hits, tested in a fixed order (no depth comparison).
    function pickRay(e, d, view) {
      for (const s of ['l', 'r']) {
        const m = V.sub(MK[s], e);
        const b = V.dot(m, d);
        if (b > 0 && V.dot(m, m) - b * b < 0.0004) return { t: 'mk', s };
      }
      if (view !== 'news') {
        const P = plane(e, d, SCR.tl, SCR.n);
        if (P) {
          const q = V.sub(P, SCR.tl), ex = V.sub(SCR.tr, SCR.tl), ey = V.sub(SCR.bl, SCR.tl);
          const u = V.dot(q, ex) / V.dot(ex, ex), v = V.dot(q, ey) / V.dot(ey, ey);
          if (u > -0.02 && u < 1.02 && v > -0.02 && v < 1.02) return { t: 'mon', p: [MON_W * u, MON_H * v] };
        }
      }
      if (view !== 'mon') {
        const P = plane(e, d, PG.top, PG.az);
        if (P) {
          const q = V.sub(P, PG.top);
          const u = V.dot(q, PG.ax) / PG.w + 0.5, v = -q[1] / PG.h;
          if (u > -0.03 && u < 1.03 && v > -0.12 && v < 1.02) return { t: 'news', p: [PAGE_W * u, PAGE_H * v] };
        }
      }
      const P = plane(e, d, SPK.o, SPK.n);
      if (P) {
        const u = V.dot(V.sub(P, SPK.o), V.norm(SPK.u));
        if (u > -0.005 && u < 0.11 && P[1] > 0.885 && P[1] < 1.155) return { t: 'spk' };
      }
      if (view === 'main') {
        const Q = plane(e, d, [0, 0, 0.30], [0, 0, -1]);
        if (Q) {
          for (let b = 0; b < HIT.length; b++) {
            const [cx, cy, hx, hy] = HIT[b];
            if (Math.abs(Q[0] - cx) < hx && Math.abs(Q[1] - cy) < hy) return { t: 'btn', b };
          }
          if (Math.abs(Q[0]) < SIGN.pick.x && Math.abs(Q[1] - SIGN.pick.y) < SIGN.pick.h) return { t: 'vfd' };
        }
      }
      return null;
    }

    const monAt = (x, y) => V.add(V.add(SCR.tl, V.mul(V.sub(SCR.tr, SCR.tl), x / MON_W)), V.mul(V.sub(SCR.bl, SCR.tl), y / MON_H));
    const pageAt = (x, y) => V.add(V.add(PG.top, V.mul(PG.ax, (x / PAGE_W - 0.5) * PG.w)), [0, (-y / PAGE_H) * PG.h, 0]);

    return { pose, knobPose, pickRay, monAt, pageAt };
  }

  const places = {
    screen: SCR, monitorKnobs: MK, speaker: SPK, needlePivot: NDL, page: PG, sign: SIGN,
    buttons: { pick: HIT, lamps: LED, plates: PLATE, knobs: Object.fromEntries(KN), labels: ACT },
    panels: { monitor: [MON_W, MON_H], page: [PAGE_W, PAGE_H] },
    launchWord: LAUNCH_WORD, loops: LOOPS.map(([name]) => name), knocks: KNOCKS,
  };

  const parts = {
    OPT_DEFAULTS, mergeOptions, readDayLog, hourIndex, logOnline, dayView, restartIn, modView, demoStep, makeSound, pageIx,
    segmentZ, geometry, places,
  };
  if (typeof module === 'object' && module.exports) {
    module.exports = parts;
    return;
  }
  page(root, parts);

  // ---- the page ----

  function page(root, P) {
    const KL = root.KL, KLE = root.KLE, KLP = root.KLP;
    const V = KLE.V3;
    const G = P.geometry(V);
    const doc = root.document;
    const $ = (id) => doc.getElementById(id);
    const body = doc.body;
    const HOST = root.__KOVALT__ || null;
    const Q = new URLSearchParams(root.location.search);
    const SCALE = Number(Q.get('scale')) || 1;
    const HOST_JOB = 'host';

    const MODS = ['CF', 'Community-Online-Tools', 'DabsFramework', 'VPPAdminTools', 'Orska_Tunnels', 'BuilderItems',
      'BaseBuildingPlus', 'Trader', 'CodeLock', 'MuchCarKey', 'Expansion-Core', 'SchanaModParty', 'Breachingcharge', 'KovaltOrska'];
    const DEMO_DAY = [31, 24, 18, 12, 9, 8, 11, 16, 21, 25, 30, 34, 38, 41, 45, 52, 60, 66, 72, 76, 71, 68, 63, 57];
    const TAB_NEXT = { server: 'build', build: 'set', set: 'server' };
    const T_DENY = 'Вас нет в списке игроков. В разделе Сборка скопируйте Steam ID и отправьте администратору в Discord';

    const store = (key) => {
      try { return JSON.parse(root.localStorage.getItem('kovalt_' + key)); } catch (e) { return null; }
    };

    const hour = new Date().getHours();
    const st = {
      page: 'idle', online: 0, slots: 0, up: null, restart: null, ping: 0, clock: '--:--', hour,
      busy: false, progress: 0, busyText: '', built: 'Смотрю сборку', edit: false, blink: false,
      day: new Array(24).fill(-1), mods: [],
      opt: P.mergeOptions(HOST ? {} : { dir: 'E:\\Steam\\DayZ' }, store('opt')),
    };
    if (!HOST) {
      Object.assign(st, { online: 57, slots: 80, restart: 5995, ping: 18, clock: '03:20', built: 'Все 14 модов на месте',
        day: DEMO_DAY.slice(), mods: MODS.map((n) => ({ n, s: 'ok', p: 1 })) });
      delete st.up;
    }

    // The renderer, and the averaged frame rate of the frame loop.
    let eng = null;
    let fps = 60;

    // ---- host flows ----

    // The configuration summary, the online record, what drives the busy state, the gauge's download speed
    // and the toast's time left.
    const flow = { cfg: null, dayLog: {}, settingsLoaded: false, job: null, speed: 0, toastT: 0 };

    const call = (cmd, args) => HOST.invoke(cmd, args || {});

    function toast(text) {
      const el = $('toast');
      el.textContent = String(text);
      el.classList.add('on');
      flow.toastT = 2.4;
    }

    // The host copy waits for load_settings: saving before it would replace the stored online record
    // with an empty one.
    function save() {
      try { root.localStorage.setItem('kovalt_opt', JSON.stringify(st.opt)); } catch (e) { /* storage is optional */ }
      if (HOST && flow.settingsLoaded) call('save_settings', { v: { opt: st.opt, day: flow.dayLog } }).catch(noop);
    }

    const nextRestart = () => (flow.cfg ? P.restartIn(flow.cfg.restarts, flow.cfg.tz, Date.now()) : null);

    async function host() {
      try {
        const saved = await call('load_settings');
        flow.settingsLoaded = true;
        if (isObj(saved) && isObj(saved.opt)) {
          Object.assign(st.opt, P.mergeOptions(st.opt, saved.opt));
          mkAng.r = mkAng.rt = 4 * st.opt.vol;
          setVol();
          fit();
        }
        if (isObj(saved)) flow.dayLog = P.readDayLog(saved.day);
        flow.cfg = await call('get_config');
        st.mods = flow.cfg.mods.map((n) => ({ n: String(n).replace(/^@/, ''), s: 'wait', p: 0 }));
        for (const key of ['discord', 'site']) {
          doc.querySelector('#top [data-act=' + key + ']').style.display = flow.cfg[key] === false ? 'none' : '';
        }
        if (!st.opt.dir || !(await call('game_ok', { dir: st.opt.dir }))) {
          st.opt.dir = (await call('find_dayz')) || '';
          save();
        }
        Promise.resolve(HOST.listen('sync', (e) => onSync(e.payload))).catch(noop);
        st.restart = nextRestart();
        poll();
        root.setInterval(poll, 15000);
        if (await updateFirst()) return;
        if (st.opt.dir) {
          check(null, true);
        } else {
          st.built = 'Укажите папку DayZ в настройках';
          anim.monDirty = 0;
        }
      } catch (e) {
        toast(errText(e));
      }
    }

    function onSync(p) {
      if (!isObj(p)) return;
      if (Array.isArray(p.mods)) st.mods = p.mods.map(P.modView);
      if (p.progress !== undefined && p.progress !== null) st.progress = p.progress;
      if (p.text) st.busyText = p.text;
      flow.speed = Math.min(48, p.speed || 0);
      anim.monDirty = Math.min(anim.monDirty, 0.1);
    }

    async function poll() {
      let r;
      try { r = await call('query_server'); } catch (e) { return; }
      if (!isObj(r)) return;
      const H = P.hourIndex(Date.now());
      st.up = r.ok;
      st.online = r.players;
      if (r.max) st.slots = r.max;
      st.ping = r.ping;
      st.clock = r.time || '--:--';
      st.restart = nextRestart();
      st.hour = new Date().getHours();
      if (r.ok === true) {
        P.logOnline(flow.dayLog, H, r.players);
        save();
      }
      st.day = P.dayView(flow.dayLog, H);
      anim.monDirty = 0;
    }

    function endBusy() {
      st.busy = false;
      flow.job = null;
      flow.speed = 0;
      anim.monDirty = 0;
    }

    function checkReal(done, quick) {
      if (st.busy) {
        call('sync_stop').catch(noop);
        return;
      }
      st.busy = true;
      st.progress = 0;
      st.busyText = 'Смотрю сборку';
      flow.job = HOST_JOB;
      anim.monDirty = 0;
      call('sync', { dir: st.opt.dir, quick: !!quick }).then((r) => {
        endBusy();
        st.built = r.text;
        st.deny = r.deny || null;
        if (Array.isArray(r.mods)) st.mods = r.mods.map(P.modView);
        if (r.ok) {
          play('switch2_light1', 0.8);
          if (done) done();
        } else {
          toast(r.deny ? T_DENY : r.text);
        }
      }, (e) => {
        endBusy();
        st.built = errText(e);
        toast(errText(e));
      });
    }

    function allOk() { for (const m of st.mods) { m.s = 'ok'; m.p = 1; } }

    function checkDemo(done, quick) {
      if (st.busy) {
        endBusy();
        st.built = 'Проверка остановлена';
        allOk();
        return;
      }
      st.busy = true;
      st.progress = 0;
      for (const m of st.mods) { m.s = 'wait'; m.p = 0; }
      flow.job = { t: 0, done, quick: !!quick };
      anim.monDirty = 0;
    }

    const check = HOST ? checkReal : checkDemo;

    function stepJob(dt) {
      if (!flow.job || flow.job === HOST_JOB) return;
      flow.job.t += dt;
      const r = P.demoStep(st.mods, flow.job.t, flow.job.quick);
      st.busyText = r.text;
      flow.speed = r.speed;
      st.progress = r.progress;
      anim.monDirty = Math.min(anim.monDirty, 0.1);
      if (r.end) {
        const done = flow.job.done;
        endBusy();
        st.built = 'Все 14 модов на месте';
        allOk();
        play('switch2_light1', 0.8);
        if (done) done();
      }
    }

    async function updateFirst() {
      let offer = null;
      try {
        offer = await call('upd_check');
      } catch (e) {
        // The launcher says that its last update did not go in; there is nothing to offer now.
        toast(errText(e));
        return false;
      }
      if (!offer) return false;
      st.busy = st.upd = true;
      st.progress = 0;
      st.busyText = 'Обновляю лаунчер';
      flow.job = HOST_JOB;
      flow.speed = 30;
      anim.monDirty = 0;
      const reset = () => { st.upd = false; st.progress = 0; endBusy(); };
      let off;
      try {
        off = await HOST.listen('upd', (e) => { st.progress = e.payload; anim.monDirty = Math.min(anim.monDirty, 0.1); });
      } catch (e) {
        reset();
        throw e;
      }
      try {
        await call('upd_install');
        return true;
      } catch (e) {
        try { off(); } catch (e2) { /* already gone */ }
        reset();
        toast(errText(e));
        return false;
      }
    }

    function startLaunch() {
      anim.launch = { t: 0, end: false, bye: false };
      input.hover = -1;
      input.hit = null;
      body.dataset.view = 'play';
      play('regina_engine_idle_to_run', 0.7);
    }

    function startGame() {
      if (anim.launch) return;
      if (st.busy) {
        toast(st.upd ? 'Дождитесь, лаунчер обновляется' : 'Дождитесь, сборка обновляется');
        return;
      }
      go('main');
      const step = HOST
        ? () => call('launch', { dir: st.opt.dir, name: st.opt.name }).then(startLaunch, (e) => toast(errText(e)))
        : startLaunch;
      if (st.opt.check) check(step, true);
      else step();
    }

    const link = (what) => call('open_link', { what }).catch((e) => toast(errText(e)));

    function hostAct(action) {
      if (action === 'discord' || action === 'site') link(action);
      else if (action === 'min') call('win_min').catch(noop);
      else if (action === 'close') call('win_close').catch(noop);
    }

    // ---- sound ----

    const snd = P.makeSound({ Ctx: root.AudioContext || root.webkitAudioContext, clips: KL.snd, bytes: KLE.bytes, opt: () => st.opt });
    // Sound starts only once the page is up: a page that failed to start stays silent.
    let live = false;
    const soundStart = () => { if (live) snd.start(); };
    const play = snd.play;
    const click = snd.click;
    const tick = snd.tick;

    function sndUI() {
      const mute = !!st.opt.mute;
      const label = mute ? 'Включить звук' : 'Выключить звук';
      $('snd').classList.toggle('mute', mute);
      $('sndb').title = label;
      $('sndoff').textContent = label;
      for (const key of ['music', 'sfx']) {
        const v = Math.round(st.opt[key] * 100);
        const slider = $('snd_' + key);
        if (doc.activeElement !== slider) slider.value = v;
        slider.style.setProperty('--v', v + '%');
        $('sndv_' + key).textContent = String(v);
      }
    }

    function setVol() {
      sndUI();
      snd.setGains();
    }

    function volume(v) {
      st.opt.vol = clamp(v, 0, 1);
      st.opt.mute = false;
      mkAng.rt = 4 * st.opt.vol;
      setVol();
      save();
      anim.monDirty = 0;
    }

    function toggleMute() {
      st.opt.mute = !st.opt.mute;
      setVol();
      save();
      anim.monDirty = 0;
    }

    function bindSnd() {
      const box = $('snd');
      let closing = 0;
      box.addEventListener('mouseenter', () => { root.clearTimeout(closing); box.classList.add('on'); });
      box.addEventListener('mouseleave', () => {
        root.clearTimeout(closing);
        closing = root.setTimeout(() => box.classList.remove('on'), 350);
      });
      for (const el of [$('sndb'), $('sndoff')]) {
        el.addEventListener('click', () => {
          soundStart();
          toggleMute();
          if (!st.opt.mute) click();
        });
        el.addEventListener('mouseenter', tick);
      }
      for (const key of ['music', 'sfx']) {
        const slider = $('snd_' + key);
        const set = (v) => {
          soundStart();
          st.opt[key] = clamp(v, 0, 1);
          st.opt.mute = false;
          setVol();
          save();
          anim.monDirty = 0;
        };
        slider.addEventListener('input', () => set(Number(slider.value) / 100));
        slider.addEventListener('change', () => {
          if (key === 'sfx') tick();
          slider.blur();
        });
        slider.addEventListener('wheel', (e) => {
          e.preventDefault();
          set(st.opt[key] - 0.05 * Math.sign(e.deltaY));
          slider.value = Math.round(st.opt[key] * 100);
        }, { passive: false });
      }
      sndUI();
    }

    // ---- views, input and picking ----

    // Views, pointer and picking: the controller's view, the last pick, the hovered console button and zone,
    // whether the pointer is on the canvas, the volume-bar drag, and the notebook page's zones.
    const input = { view: 'main', hit: null, hover: -1, hoverHot: null, inside: false, drag: false, pageHot: [] };
    const mouse = { x: 0.5, y: 0.5 };
    const ui = { monHot: [], hot: null };
    const gl = $('gl');

    function go(v, pageName) {
      if (anim.launch) return;
      if (v === input.view && (pageName === undefined || pageName === st.page)) return;
      const from = input.view;
      input.view = v;
      st.edit = false;
      anim.monDirty = 0;
      anim.pageDirty = true;
      if (v === 'mon') {
        st.page = pageName || 'server';
        if (from === 'mon') {
          anim.noise = 0.8;
          mkAng.lt += 0.9;
        } else {
          anim.tvT = 0;
          play('tv_start', 0.7);
        }
      }
      if (v === 'news') play('ui_book_open', 0.7);
      if (from === 'mon' && v !== 'mon') {
        st.page = 'idle';
        anim.noise = 0.5;
        play('ui_tube1', 0.5);
      }
      if (from === 'news' && v !== 'news') {
        play('ui_book_close', 0.6);
        if (anim.pageWhat !== 'list') flipTo('list');
      }
      body.dataset.view = v;
    }

    function act(b) {
      press[b] = 1;
      play(pick('switch3_turn', 3), 0.9);
      click();
      if (b === 0) go(input.view === 'news' ? 'main' : 'news');
      else if (b === 1) go('mon', 'build');
      else if (b === 3) go('mon', 'set');
      else startGame();
    }

    function ray() {
      const x = 2 * mouse.x - 1, y = 1 - 2 * mouse.y;
      return V.norm(V.add(V.add(anim.C.f, V.mul(anim.C.r, x * anim.C.tan * anim.C.asp)), V.mul(anim.C.u, y * anim.C.tan)));
    }

    const pickAt = () => (!input.inside || anim.launch || !anim.C ? null : G.pickRay(anim.C.eye, ray(), input.view));

    function zoneAt(h) {
      let zones = null;
      if (h && h.t === 'mon' && input.view === 'mon') zones = ui.monHot;
      else if (h && h.t === 'news' && input.view === 'news') zones = input.pageHot;
      if (!zones) return null;
      const [x, y] = h.p;
      return zones.find((z) => !z[5] && z[1] <= x && x <= z[1] + z[3] && z[2] <= y && y <= z[2] + z[4]) || null;
    }

    function onMove() {
      input.hit = pickAt();
      let b = input.hit && input.hit.t === 'btn' ? input.hit.b : input.hit && input.hit.t === 'vfd' ? 2 : -1;
      if (st.busy && b === 2) b = -1;
      if (b !== input.hover) {
        input.hover = b;
        if (b >= 0) play(pick('switch3_turn', 3), 0.35, 1.1);
      }
      const zone = zoneAt(input.hit);
      const id = zone ? zone[0] : null;
      if (id !== input.hoverHot) {
        input.hoverHot = id;
        if (id !== null) tick();
        anim.monDirty = 0;
        anim.pageDirty = true;
      }
      ui.hot = zone;
      const onPanel = input.hit && ((input.hit.t === 'mon' && input.view === 'mon') || (input.hit.t === 'news' && input.view === 'news'));
      gl.style.cursor = input.hit && !(onPanel && !zone) ? 'pointer' : 'default';
    }

    function hotClick(id, p, zone) {
      const at = id.indexOf(':');
      const key = at < 0 ? id : id.slice(0, at);
      const val = at < 0 ? '' : id.slice(at + 1);
      switch (key) {
        case 'tab':
          if (val !== st.page) {
            st.page = val;
            anim.noise = 0.8;
            mkAng.lt += 0.9;
            play(pick('ui_tube', 3), 0.6);
            click();
          }
          break;
        case 'check': click(); check(null, false); break;
        case 'copyid':
          click();
          if (HOST && st.deny) {
            call('copy_text', { t: st.deny }).then(
              () => toast('Steam ID скопирован, отправьте его администратору в Discord'), (e) => toast(errText(e)));
          }
          break;
        case 'chk': st.opt.check = val === 'true'; click(); break;
        case 'cls': st.opt.close = val === 'true'; click(); break;
        case 'gfx': st.opt.gfx = val; click(); fit(); break;
        case 'vol': volume((p[0] - zone[1]) / zone[3]); break;
        case 'name': st.edit = true; click(); break;
        case 'dir': click(); chooseDir(); break;
        case 'news': flipTo(Number(val)); click(); break;
        case 'list': flipTo('list'); click(); break;
        case 'all':
          click();
          if (HOST) link('discord');
          else toast('Откроется Discord сервера');
          break;
        default: break;
      }
      if (key !== 'name') st.edit = false;
      save();
      anim.monDirty = 0;
    }

    function chooseDir() {
      if (!HOST) {
        toast('Здесь откроется окно выбора папки');
        return;
      }
      call('pick_dir').then(async (dir) => {
        if (!dir) return;
        if (!(await call('game_ok', { dir }))) {
          toast('В этой папке нет DayZ_x64.exe');
          return;
        }
        st.opt.dir = dir;
        save();
        anim.monDirty = 0;
        check(null, true);
      }).catch(noop);
    }

    function fit() {
      const box = $('win').getBoundingClientRect();
      const r = Math.min(root.devicePixelRatio || 1, 2);
      const k = (st.opt.gfx === 'low' ? 0.66 : 1) * SCALE * Math.min(1, 1920 / (box.width * r));
      eng.resize(Math.max(64, Math.round(box.width * r * k)), Math.max(64, Math.round(box.height * r * k)));
    }

    function pointer(e) {
      const r = gl.getBoundingClientRect();
      mouse.x = (e.clientX - r.left) / r.width;
      mouse.y = (e.clientY - r.top) / r.height;
      input.inside = e.target === gl;
    }

    function press3D(e) {
      soundStart();
      pointer(e);
      onMove();
      if (anim.launch) return;
      if (e.button === 2) {
        go('main');
        return;
      }
      input.drag = true;
      const h = input.hit;
      if (!h) {
        if (input.view !== 'main') go('main');
      } else if (h.t === 'btn') {
        act(h.b);
      } else if (h.t === 'vfd') {
        act(2);
      } else if (h.t === 'mk') {
        click();
        play(pick('switch3_turn', 3), 0.7);
        if (h.s === 'r') {
          // Compared with a margin: 0.8 + 0.15 lands a hair above 0.95 and must still step up to 1.0.
          volume(st.opt.vol > 0.95 + 1e-9 ? 0.1 : st.opt.vol + 0.15);
          toast('Звук ' + Math.round(st.opt.vol * 100) + '%');
        } else if (input.view !== 'mon') {
          go('mon', 'server');
        } else {
          hotClick('tab:' + (TAB_NEXT[st.page] || 'server'));
        }
      } else if (h.t === 'spk') {
        toggleMute();
        click();
        toast(st.opt.mute ? 'Звук выключен' : 'Звук включён');
      } else if (h.t === 'mon') {
        if (input.view !== 'mon') {
          click();
          go('mon', 'server');
        } else if (ui.hot) {
          hotClick(ui.hot[0], h.p, ui.hot);
        }
      } else if (h.t === 'news') {
        if (input.view !== 'news') go('news');
        else if (ui.hot) hotClick(ui.hot[0], h.p, ui.hot);
      }
    }

    function bindUI() {
      const win = $('win');
      win.addEventListener('mousemove', (e) => {
        pointer(e);
        if (input.drag && ui.hot && ui.hot[0] === 'vol' && input.hit && input.hit.p) {
          const h = pickAt();
          if (h && h.p) hotClick('vol', h.p, ui.hot);
        } else {
          onMove();
        }
      });
      win.addEventListener('mouseleave', () => {
        input.inside = false;
        mouse.x = mouse.y = 0.5;
        input.hit = null;
        input.hover = -1;
      });
      gl.addEventListener('mousedown', press3D);
      root.addEventListener('mouseup', () => { input.drag = false; });
      win.addEventListener('contextmenu', (e) => e.preventDefault());
      gl.addEventListener('wheel', (e) => {
        e.preventDefault();
        const dir = Math.sign(e.deltaY);
        if (input.hit && input.hit.t === 'mk' && input.hit.s === 'r') {
          volume(st.opt.vol - 0.05 * dir);
          tick();
        } else if (input.view === 'news' && anim.fallT < 0) {
          const i = anim.pageWhat === 'list' ? -1 : anim.pageWhat;
          const n = clamp(i + dir, -1, KLP.NEWS.length - 1);
          if (n !== i) flipTo(n < 0 ? 'list' : n);
        }
      }, { passive: false });
      root.addEventListener('keydown', (e) => {
        soundStart();
        if (st.edit) {
          if (e.key === 'Enter' || e.key === 'Escape') st.edit = false;
          else if (e.key === 'Backspace') st.opt.name = st.opt.name.slice(0, -1);
          else if (e.key.length === 1 && st.opt.name.length < 16) st.opt.name += e.key;
          save();
          anim.monDirty = 0;
          e.preventDefault();
          return;
        }
        if (e.key === 'Escape') go('main');
        else if (e.key === 'Enter' && input.view === 'main') act(2);
      });
      $('back').addEventListener('click', () => { click(); go('main'); });
      bindSnd();
    }

    // The title bar's buttons, and the rule that keys act only through the page's own bindings, hold from
    // the moment the script runs: the frameless window must stay closable while the scene loads or fails.
    function bindTitleBar() {
      root.addEventListener('keydown', (e) => {
        // A clicked button keeps the focus; Enter or Space must not press it again.
        if (e.key === 'Enter' || e.key === ' ') e.preventDefault();
      });
      for (const el of doc.querySelectorAll('[data-toast]')) {
        el.addEventListener('click', () => {
          soundStart();
          click();
          if (HOST && el.dataset.act) hostAct(el.dataset.act);
          else toast(el.dataset.toast);
        });
        el.addEventListener('mouseenter', tick);
      }
    }

    // ---- frame animation ----

    const CAM = {
      main: { e: [0.030, 1.232, -0.90], f: [0.012, 0.002, 1], t: 0.512 },
      mon: { e: [-0.3010, 1.1035, -0.0330], f: [-0.7844, -0.035, 0.617], t: 0.52 },
      news: { e: [0.2760, 0.972, -0.0880], f: [0.92192, -0.06, 0.38737], t: 0.50 },
      play: { e: [0, 1.30, -0.62], f: [0, -0.03, 1], t: 0.54 },
    };
    const UP = [0, 1, 0];
    const move = (v) => KLE.frame([1, 0, 0], [0, 1, 0], [0, 0, 1], v);

    const flick = (t, s) => (Math.sin(13.1 * t + s) * Math.sin(7.3 * t + 3 * s) * Math.sin(31.7 * t + s) > 0.55 ? 0.35 : 1);
    const strike = (t, a) => {
      if (t < a) return 0;
      if (t >= a + 0.5) return 1;
      return Math.sin(70 * (t - a)) > -0.1 + (0.5 - (t - a)) ? 1 : 0.08;
    };

    // Animation: clocks, travel, fades, needle, monitor tube, the launch, the pointer parallax, the frame's
    // camera record, and when the monitor, the notebook page and the sign are painted again.
    const anim = {
      T: 0, boot: Q.get('boot') === '0' ? 9 : 0, way: 0, spd: 1, run: 0, beatN: -1, jT: 9,
      needle: 0, level: 0, black: 1, white: 0, newsK: 0, tvT: 9, noise: 0, launch: null, par: [0, 0], C: null,
      monDirty: 0, pageDirty: true, fallT: -1, vfdWord: '',
      pageWhat: Q.has('news') ? clamp(Math.floor(Number(Q.get('news')) || 0), 0, KLP.NEWS.length - 1) : 'list',
    };
    const ledK = [0, 0, 0, 0], press = [0, 0, 0, 0];
    const knobK = KN.map(() => 0);
    const mkAng = { l: 0, r: 0, lt: 0, rt: 0 };
    const cam = { e: CAM.main.e.slice(), f: V.norm(CAM.main.f), t: CAM.main.t, par: 1 };
    let tex = null;

    // The scene's own objects besides its nodes: sheets, sign, plates and the panel textures.
    function makeObjects() {
      const pageA = KLP.mk(KLP.PW, KLP.PH), pageB = KLP.mk(KLP.PW, KLP.PH);
      tex = {
        pageA, pageB,
        a: eng.upload(pageA, { clamp: true }),
        b: eng.upload(pageB, { clamp: true }),
        mon: eng.upload(KLP.mon, { clamp: true, pre: true }),
        vfd: eng.upload(KLP.drawVfd('ИГРАТЬ'), { lin: true, clamp: true, nomip: true }),
        rest: eng.mesh(G.pose(0.66, 0.0012), pageIx, false),
        fall: eng.mesh(G.pose(0, 0.0028), pageIx, true),
        sign: eng.quad(SIGN.c, [1, 0, 0], [0, 1, 0], [0, 0, -1], SIGN.w, SIGN.h),
        paper: eng.upload(KLP.pics.page, { clamp: true }),
        red: eng.upload(KLP.pics.red, { clamp: true }),
        sota: eng.upload(KLP.pics.sota, { lin: true }),
        plates: PLATE.map(({ c, deg, w }, i) => {
          const a = deg * DEG;
          return {
            tex: eng.upload(KLP.plate(ACT[i]), { clamp: true }),
            mesh: eng.quad(c, [Math.cos(a), Math.sin(a), 0], [-Math.sin(a), Math.cos(a), 0], [0, 0, -1], w, (w * 140) / 640),
          };
        }),
      };
      anim.vfdWord = 'ИГРАТЬ';
    }

    function setVfd(word) {
      if (word === anim.vfdWord) return;
      anim.vfdWord = word;
      eng.upload(KLP.drawVfd(word), { t: tex.vfd, lin: true, clamp: true, nomip: true });
    }

    function flipTo(what) {
      if (what === anim.pageWhat && anim.fallT < 0) return;
      KLP.drawPage(tex.pageA, anim.pageWhat, null);
      eng.upload(tex.pageA, { t: tex.a, clamp: true });
      anim.pageWhat = what;
      input.pageHot = KLP.drawPage(tex.pageB, what, null);
      eng.upload(tex.pageB, { t: tex.b, clamp: true });
      anim.fallT = 0;
      play('page_fall', 0.8);
    }

    const lit = (i) => input.hover === i || (i === 2 && !!anim.launch) || (i === 0 && input.view === 'news') ||
      (input.view === 'mon' && ((i === 1 && st.page === 'build') || (i === 3 && st.page === 'set')));

    function endLaunch() {
      $('start').classList.remove('on');
      anim.launch = null;
      body.dataset.view = 'main';
      anim.boot = 0;
      anim.white = 0;
      anim.spd = 0;
      cam.e = CAM.main.e.slice();
    }

    // One display frame, in its fixed order of steps. dt is the eased motion's step, clamped by the frame
    // loop; elapsed is the real time since the last frame, which the launch follows so that it ends on time
    // however slowly the page draws.
    function frame(dt, elapsed = dt) {
      stepClocks(dt);
      stepTravel(dt);
      stepCamera(dt);
      stepNeedle(dt);
      stepLampsAndKnobs(dt);
      stepLaunchOrStartUp(elapsed);
      stepSignAndTube(dt);
      stepMonitor(dt);
      stepNotebook(dt);
      eng.draw(frameSpec());
    }

    // 1-2. Clocks, the restart countdown, the toast's time, the demo build job.
    function stepClocks(dt) {
      anim.T += dt;
      anim.boot += dt;
      if (st.restart !== null && st.restart !== undefined) st.restart = Math.max(0, st.restart - dt);
      if (flow.toastT > 0) {
        flow.toastT -= dt;
        if (flow.toastT <= 0) $('toast').classList.remove('on');
      }
      stepJob(dt);
    }

    // 3. Travel through the tunnel, the engine's pitch, a wheel knock every 33 units.
    function stepTravel(dt) {
      anim.run = smooth((anim.boot - 0.6) / 3);
      const target = anim.launch ? 2.6 : st.busy ? 0.85 : 0.62;
      anim.spd += (target - anim.spd) * Math.min(1, dt * (anim.launch ? 0.9 : 0.6));
      anim.way += dt * 9.44 * anim.spd * anim.run;
      snd.engine(anim.spd, anim.run);
      const beat = Math.floor(anim.way / 33);
      if (beat !== anim.beatN) {
        anim.beatN = beat;
        anim.jT = 0;
        snd.knock();
      }
      anim.jT += dt;
    }

    // 4. The eased camera with pointer parallax, knock jolt, hum and launch shake; hover follows it.
    function stepCamera(dt) {
      const g = CAM[anim.launch ? 'play' : input.view];
      const k = ease(dt, anim.launch ? 1.6 : 4.2);
      cam.e = mix(cam.e, g.e, k);
      cam.f = mix(cam.f, V.norm(g.f), k);
      cam.t = mix(cam.t, g.t, k);
      cam.par = mix(cam.par, input.view === 'main' ? 1 : 0.35, k);
      anim.newsK = mix(anim.newsK, input.view === 'news' ? 1 : 0, k);
      anim.par = mix(anim.par, [2 * mouse.x - 1, 2 * mouse.y - 1], ease(dt, 5));
      const jl = anim.jT < 0.53 ? Math.sin((anim.jT / 0.53) * 3 * Math.PI) * (1 - anim.jT / 0.53) * 0.010 : 0;
      const hum = (Math.sin(37 * anim.T) * 0.0008 + Math.sin(23 * anim.T) * 0.0006) * anim.run;
      const sh = anim.launch ? Math.min(anim.launch.t, 3) * 0.0016 : 0;
      const f0 = V.norm(cam.f);
      const r = V.norm(V.cross(UP, f0));
      const f = V.norm(V.add(V.add(f0, V.mul(r, anim.par[0] * 0.085 * cam.par)), [0, -anim.par[1] * 0.05 * cam.par, 0]));
      const e = V.add(V.add(cam.e, V.mul(r, anim.par[0] * 0.028 * cam.par)),
        [(Math.random() - 0.5) * sh, (jl + hum - anim.par[1] * 0.012) * cam.par + (Math.random() - 0.5) * sh, 0]);
      const up = V.norm(V.add(UP, V.mul(r, (jl * 0.6 + Math.sin(1.3 * anim.T) * 0.0016) * cam.par)));
      const [bw, bh] = eng.size();
      anim.C = KLE.viewProj(e, f, up, cam.t, bw / (bh || 1), 0.05, 120);
      if (input.inside) onMove();
    }

    // 5. The gauge needle: the download speed, or the sound level with a wobble.
    function stepNeedle(dt) {
      const rms = snd.rms();
      anim.level = rms === null ? mix(anim.level, 0, 0.1) : mix(anim.level, Math.min(1, 5 * rms), 0.25);
      const kick = anim.jT < 0.5 ? Math.sin(25 * anim.jT) * 0.10 * (1 - 2 * anim.jT) : 0;
      const aim = flow.speed ? flow.speed / 50
        : 0.20 + 0.55 * anim.level + (0.05 * Math.sin(1.7 * anim.T) + 0.03 * Math.sin(4.3 * anim.T + 1) + 0.012 * Math.sin(11 * anim.T) + kick) * anim.run;
      anim.needle = mix(anim.needle, aim, ease(dt, 7));
    }

    // 6. Button lamps, press pulses, knob motions and the monitor knobs' angles.
    function stepLampsAndKnobs(dt) {
      for (let i = 0; i < 4; i++) {
        ledK[i] = mix(ledK[i], lit(i) ? 1 : 0, ease(dt, 12));
        press[i] = Math.max(0, press[i] - 3 * dt);
      }
      KN.forEach(([, b], i) => {
        knobK[i] = clamp(knobK[i] + (ledK[b] > 0.5 || input.hover === b ? dt : -dt) / 0.22, 0, 1);
      });
      mkAng.l = mix(mkAng.l, mkAng.lt, ease(dt, 10));
      mkAng.r = mix(mkAng.r, mkAng.rt, ease(dt, 10));
    }

    // 7. The launch timeline (in real time), or the start-up fade from black.
    function stepLaunchOrStartUp(elapsed) {
      if (!anim.launch) {
        anim.black = 1 - smooth((anim.boot - 0.15) / 0.7);
        anim.white = 0;
        return;
      }
      anim.launch.t += elapsed;
      const t = anim.launch.t;
      anim.white = smooth((t - 2.1) / 1.5);
      anim.black = smooth((t - 3.6) / 0.8);
      if (t > 4.4 && !anim.launch.end) {
        anim.launch.end = true;
        $('start').classList.add('on');
      }
      if (t > 6.2 && !anim.launch.bye && HOST && st.opt.close) {
        anim.launch.bye = true;
        call('win_close').catch(noop);
      }
      if (t > 8) endLaunch();
    }

    // 8-9. The sign's word, the name caret, the monitor tube's switch-on and interference.
    function stepSignAndTube(dt) {
      setVfd(anim.launch ? LAUNCH_WORD : st.busy ? Math.floor(st.progress * 100) + '%' : input.hover >= 0 ? ACT[input.hover] : 'ИГРАТЬ');
      st.blink = Math.floor(2 * anim.T) % 2 === 0;
      anim.tvT += dt;
      anim.noise = Math.max(0, anim.noise - 2.4 * dt);
    }

    // 10. The monitor is repainted when asked, else every 0.25 s in the monitor view and every second elsewhere.
    function stepMonitor(dt) {
      anim.monDirty -= dt;
      if (anim.monDirty > 0) return;
      anim.monDirty = input.view === 'mon' ? 0.25 : 1;
      ui.monHot = KLP.drawMonitor(st, input.hit && input.hit.t === 'mon' && input.view === 'mon' ? input.hit.p : null);
      eng.upload(KLP.mon, { t: tex.mon, clamp: true, pre: true });
    }

    // 11. The resting notebook page is repainted on change, never during a fall; the falling sheet moves.
    function stepNotebook(dt) {
      if (anim.pageDirty && anim.fallT < 0) {
        anim.pageDirty = false;
        input.pageHot = KLP.drawPage(tex.pageA, anim.pageWhat, input.hit && input.hit.t === 'news' && input.view === 'news' ? input.hit.p : null);
        eng.upload(tex.pageA, { t: tex.a, clamp: true });
      }
      if (anim.fallT < 0) return;
      anim.fallT += dt;
      if (anim.fallT >= 0.66) {
        anim.fallT = -1;
        anim.pageDirty = true;
      } else {
        tex.fall.set(G.pose(anim.fallT, 0.0028));
      }
    }

    // The fixed lights of the scene as named records (LightSpec); the frame scales the brightness of those that
    // flicker, strike or fade, and places the tunnel's end light where the launch moves it.
    const LIGHTS = {
      // console set
      key: { p: [-0.35, 2.05, -0.75], r: 5, c: [1, 0.80, 0.56], b: 2.6, s: 0.05, d: [0.22, -0.82, 0.55], a: 1.9, shadow: true, st: 1.1 },
      fillAhead: { p: [0, 2.09, 1.35], r: 5, c: [0.30, 0.62, 1], b: 2.4, s: 0.05 },
      sign: { p: [0, 1.09, 0.18], r: 1.0, c: [1, 0.34, 0.05], b: 0.16, s: 0.02 },
      monitor: { p: V.add(SCR.c, V.mul(SCR.n, 0.10)), r: 0.9, c: [1, 0.70, 0.30], b: 0.085, s: 0.012 },
      lampClose: { p: [0.540, 1.115, 0.02], r: 1.0, c: [1, 0.84, 0.60], b: 0.050, s: 0.004 },
      lampRoom: { p: [0.55, 1.30, -0.40], r: 1.6, c: [1, 0.85, 0.65], b: 0.13, s: 0.02 },
      buttonLamp: { r: 0.4, c: [1, 0.30, 0.06], b: 0.016, s: 0.002 },
      playLamp: { r: 0.4, c: [1, 0.42, 0.08], b: 0.016, s: 0.002 },
      launch: { p: [0.1, 2.0, 2.2], r: 6, c: [0.6, 0.8, 1], b: 3, s: 0.2 },
      // tunnel set
      tunnelEnd: { r: 30, c: [0.50, 0.70, 1], b: 50, s: 1.2 },
      headlamp: { p: [0, 1.55, 2.6], r: 24, c: [1, 0.86, 0.66], b: 46, s: 5, d: [0, -0.05, 1], a: 1.25 },
      shaft: { r: 13, c: [0.62, 0.80, 1], b: 55, s: 0.2, d: [0, -1, 0], a: 2.3 },
      // light in the air
      airTunnelEnd: { r: 9, c: [0.40, 0.62, 1], b: 1.5, s: 0.05 },
      airMonitor: { p: V.add(SCR.c, V.mul(SCR.n, 0.03)), r: 0.45, c: [1, 0.66, 0.25], b: 0.006, s: 0.02 },
      airSign: { p: [0, 1.095, 0.24], r: 0.5, c: [1, 0.30, 0.03], b: 0.012, s: 0.02 },
      airLamp: { p: [0.584, 1.12, 0.04], r: 0.5, c: [1, 0.80, 0.5], b: 0.0022, s: 0.003 },
    };

    // The tunnel's own lights at the segments' places, with a shaft of light from above over every other
    // segment, nearest to z 4 first.
    function tunnelLights(segZ) {
      const tl = [];
      for (const L of KL.lights) {
        if (L.mode !== 1) continue;
        const p = [L.pos[0], L.pos[1], L.pos[2] + segZ[L.seg]];
        if (p[2] > -9 && p[2] < 46) tl.push({ p, r: L.range * 1.25, c: L.color, b: Math.max(0.5, L.bright) * 3.2, s: 0.3 });
      }
      for (const i of [1, 3, 5]) {
        const z = segZ[i];
        if (z > -10 && z < 48) {
          tl.push({ ...LIGHTS.shaft, p: [0.3, 5.9, z], b: LIGHTS.shaft.b * (i === 3 ? flick(anim.T, 9) : 1), shaft: true });
        }
      }
      return tl.sort((a, b) => Math.abs(a.p[2] - 4) - Math.abs(b.p[2] - 4));
    }

    function frameSpec() {
      const tube = strike(anim.boot, 1.0) * (0.85 + 0.15 * flick(anim.T, 1));
      const soft = mix(1, 0.30, anim.newsK);
      const vg = strike(anim.boot, 1.5) * (0.94 + 0.06 * flick(anim.T, 4));
      const mg = strike(anim.boot, 0.7);
      const tv = input.view === 'mon' ? clamp(anim.tvT / 0.55, 0, 1) : 1;
      const segZ = KL.bones.map((b) => P.segmentZ(b, anim.way, KL));
      const lt = anim.launch ? anim.launch.t : 0;
      const ll = anim.launch ? 1 + 4 * smooth((lt - 0.4) / 2.4) : 1;
      const TP = [0.25, 1.9, anim.launch ? mix(24, 5, smooth(lt / 3.2)) : 24];

      const items = [{ node: 'console', set: 'con', cast: true }];
      KN.forEach(([name, b], i) => {
        const kp = G.knobPose(KL.knobs[name], knobK[i], press[b]);
        items.push({ node: name, m: KLE.frame(kp.x, kp.y, kp.z, kp.o), set: 'con', cast: true });
      });
      items.push({ node: 'mon_l', m: KLE.rotAbout(MK.l, SCR.n, mkAng.l), set: 'con', cast: true });
      items.push({ node: 'mon_r', m: KLE.rotAbout(MK.r, SCR.n, mkAng.r), set: 'con', cast: true });
      items.push({
        node: 'needle', set: 'con', tint: [0.12, 0.08, 0.06],
        m: KLE.mulM(move(V.mul(SPK.n, 0.0052)), KLE.rotAbout(NDL, SPK.n, mix(-0.95, 0.95, clamp(anim.needle, 0, 1)))),
      });
      items.push({ node: 'lamp_tube', set: 'con', emis: V.mul([3.4, 2.6, 1.6], tube * soft) });
      segZ.forEach((z, i) => {
        if (z < -14 || z > 75) return;
        items.push({ node: 'seg_common', m: move([0, 0, z]), set: 'tun' });
        if (z < 58) items.push({ node: 'seg_' + (i + 1), m: move([0, 0, z]), set: 'tun' });
      });
      items.push({ mesh: tex.rest, tex: tex.a, ntex: tex.paper, mode: 'page', set: 'con' });
      if (anim.fallT >= 0) items.push({ mesh: tex.fall, tex: tex.b, ntex: tex.paper, mode: 'page', set: 'con' });
      tex.plates.forEach((pl, i) => items.push({
        mesh: pl.mesh, tex: pl.tex, mode: 'blend', tint: [0.02, 0.016, 0.012], emis: [5 * ledK[i], 0.5 * ledK[i], 0],
        alpha: 0.93, set: 'con',
      }));
      const uOn = tv * smooth((anim.boot - 0.7) / 0.6);
      const uGain = mix(1.05, 0.78, clamp(1.5 - 1.5 * cam.par, 0, 1));
      const uNear = input.view === 'news' ? 0 : clamp((1 - cam.par) / 0.65, 0, 1);
      const uNoise = Math.max(0.5 * anim.noise, input.view === 'mon' && anim.tvT < 1 ? (1 - anim.tvT) * 0.35 : 0);
      const time = anim.T % 1000;
      items.push({
        node: 'screen', shader: 'screen', set: 'con',
        uniforms(c, u, bind) {
          bind(0, eng.tex.ui__ui_menu_monik, u.uTubePicture);
          bind(1, tex.mon, u.uPanel);
          c.uniform4f(u.uPictureArea, ...SCR.picture);
          c.uniform1f(u.uTime, time);
          c.uniform1f(u.uSwitchOn, uOn);
          c.uniform1f(u.uBrightness, uGain);
          c.uniform1f(u.uCloseUp, uNear);
          c.uniform1f(u.uInterference, uNoise);
        },
      });
      const signGain = vg * mix(0.72, 0.90, Math.max(ledK[2], anim.launch ? 1 : 0));
      const fill = st.busy ? st.progress : -1;
      items.push({
        mesh: tex.sign, shader: 'vfd', set: 'con',
        uniforms(c, u, bind) {
          bind(0, tex.red, u.uGlass);
          bind(1, tex.vfd, u.uWord);
          bind(2, tex.sota, u.uCells);
          c.uniform1f(u.uGlassGlow, signGain);
          c.uniform1f(u.uTubeGlow, vg);
          c.uniform1f(u.uProgressFill, fill);
        },
      });

      const tl = tunnelLights(segZ);
      const L = LIGHTS;
      const con = [
        L.key,
        L.fillAhead,
        { ...L.sign, b: L.sign.b * vg * mix(0.8, 1.3, ledK[2]) },
        { ...L.monitor, b: L.monitor.b * mg },
        { ...L.lampClose, b: L.lampClose.b * tube * soft },
        { ...L.lampRoom, b: L.lampRoom.b * tube * mix(1, 1.5, anim.newsK) },
      ];
      const glows = [];
      LED.forEach((p, i) => {
        if (ledK[i] <= 0.02) return;
        const lamp = i === 2 ? L.playLamp : L.buttonLamp;
        con.push({ ...lamp, p: V.add(p, [0, 0, -0.05]), b: lamp.b * ledK[i] });
        glows.push({ p: V.add(p, [0, 0, -0.006]), w: 0.030, c: [2.2 * ledK[i], (i === 2 ? 0.75 : 0.30) * ledK[i], 0.04], k: 2.6 });
      });
      glows.push({ p: [0.4642, 1.0590, 0.2100], w: 0.012, c: V.mul([1.5, 0.08, 0.03], 0.55 + 0.45 * Math.sin(3.1 * anim.T)), k: 2.4 });
      const near = tl.find((l) => l.p[2] > -5.5 && l.p[2] < 6.5);
      if (near) con.push({ p: near.p, r: near.r, c: near.c, b: near.b * 0.55 * smooth(1 - Math.abs(near.p[2] - 0.5) / 6), s: 0.4 });
      if (anim.launch) con.push({ ...L.launch, b: L.launch.b * smooth((lt - 0.8) / 2) });

      const tun = [{ ...L.tunnelEnd, p: TP, b: L.tunnelEnd.b * ll }, L.headlamp, ...tl.slice(0, 9)];
      const vol = [
        { ...L.airTunnelEnd, p: TP, b: L.airTunnelEnd.b * ll },
        { ...L.airMonitor, b: L.airMonitor.b * mg },
        { ...L.airSign, b: L.airSign.b * vg },
        { ...L.airLamp, b: L.airLamp.b * tube * soft },
        ...tl.slice(0, 4).map((l) => ({ p: l.p, r: l.shaft ? 5 : 4, c: l.c, b: l.shaft ? 0.9 : 0.45, s: 0.08 })),
      ];

      return {
        cam: anim.C, items, lights: { con, tun }, shadowAt: [0, 1.0, 0.25],
        amb: { con: [[0.010, 0.011, 0.014], [0.022, 0.026, 0.034]], tun: [[0.004, 0.005, 0.007], [0.008, 0.010, 0.014]] },
        fog: [0.0035, 0.0062, 0.0105, 0.045], vol, dens: 0.0155, glows, way: anim.way, time: anim.T % 4000, ex: 1.22, bloom: 0.62,
        black: anim.black, white: anim.white,
        flare: { p: TP, k: (input.view === 'main' ? 1 : 0.5) * Math.min(ll, 2.2) * smooth((anim.boot - 0.3) / 2), c: [0.42, 0.64, 1] },
      };
    }

    // ---- page start ----

    function project(p) {
      const m = anim.C.m;
      const [x, y, z] = p;
      const w = m[3] * x + m[7] * y + m[11] * z + m[15];
      return [((m[0] * x + m[4] * y + m[8] * z + m[12]) / w) * 0.5 + 0.5, 0.5 - ((m[1] * x + m[5] * y + m[9] * z + m[13]) / w) * 0.5];
    }

    function publish() {
      root.KLA = {
        st, go, act, check, flipTo, cam, CAM, V, project, monAt: G.monAt, pageAt: G.pageAt,
        step(n, dt) { for (let i = 0; i < n; i++) frame(dt); },
        hov(i) { input.hover = i; input.inside = false; },
        get view() { return input.view; },
        get hit() { return input.hit; },
        get hover() { return input.hover; },
        get launch() { return anim.launch; },
        get page() { return anim.pageWhat; },
        get fps() { return Math.round(fps); },
        get sound() { return snd.on; },
        get gain() { return snd.gains(); },
      };
    }

    async function main() {
      bindTitleBar();
      try {
        eng = KLE.Engine(gl, { keep: Q.has('keep') });
        fit();
        root.addEventListener('resize', fit);
        const bar = doc.querySelector('#load i');
        await Promise.all([eng.load((p) => { bar.style.width = Math.round(p * 100) + '%'; }), KLP.load()]);
        $('logo').style.backgroundImage = 'url(data:image/png;base64,' + KL.pics.logo + ')';
        doc.querySelector('#by i').style.backgroundImage = 'url(data:image/png;base64,' + KL.pics.ravo + ')';
        makeObjects();
        mkAng.r = mkAng.rt = 4 * st.opt.vol;
        bindUI();
        live = true;
        body.dataset.view = 'main';
        $('load').classList.add('off');
        if (HOST) host();
        const qv = Q.get('view');
        if (Object.hasOwn(CAM, qv)) {
          input.view = qv;
          body.dataset.view = qv;
          if (qv === 'mon') st.page = ['server', 'build', 'set'].includes(Q.get('page')) ? Q.get('page') : 'server';
          const g = CAM[qv];
          cam.e = g.e.slice();
          cam.f = V.norm(g.f);
          cam.t = g.t;
          cam.par = qv === 'main' ? 1 : 0.35;
        }
        publish();
        if (Q.has('t')) {
          const n = Math.round(Number(Q.get('t')) * 30) || 0;
          for (let i = 0; i < n; i++) frame(1 / 30);
          doc.title = 'ready';
          return;
        }
        soundStart();
        let last = root.performance.now();
        const loop = (now) => {
          const elapsed = Math.max(0, (now - last) / 1000);
          const dt = clamp(elapsed, 0.001, 0.05);
          last = now;
          fps += (1 / dt - fps) * 0.05;
          // A fault in one frame must not stop the ones after it.
          try { frame(dt, elapsed); } catch (e) { console.error(e); }
          root.requestAnimationFrame(loop);
        };
        root.requestAnimationFrame(loop);
      } catch (e) {
        console.error(e);
        $('load').textContent = 'Не получилось запустить картинку. ' + (e && e.message !== undefined ? e.message : String(e));
      }
    }

    main();
  }
})(this);
