// The page's sound graph and its scheduling, against an audio context that records every node and change.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';

const { makeSound, OPT_DEFAULTS } = createRequire(import.meta.url)('../../ui/app.js');

class Param {
  constructor(value) { this.value = value; this.events = []; }
  setTargetAtTime(v, t, c) { this.events.push(['target', v, t, c]); }
  setValueAtTime(v, t) { this.events.push(['set', v, t]); }
  linearRampToValueAtTime(v, t) { this.events.push(['ramp', v, t]); }
}

class RecordingContext {
  static made = [];
  static failNext = false;

  constructor() {
    if (RecordingContext.failNext) { RecordingContext.failNext = false; throw new Error('no audio device'); }
    this.nodes = [];
    this.decoded = [];
    this.resumes = 0;
    this.currentTime = 1.5;
    this.state = 'running';
    this.sample = 128;
    this.destination = this.node('destination');
    RecordingContext.made.push(this);
  }

  node(kind, extra = {}) {
    const n = { kind, out: [], connect(to) { this.out.push(to); return to; }, ...extra };
    this.nodes.push(n);
    return n;
  }

  createGain() { return this.node('gain', { gain: new Param(1) }); }
  createStereoPanner() { return this.node('panner', { pan: new Param(0) }); }
  createAnalyser() {
    return this.node('analyser', { fftSize: 2048, getByteTimeDomainData: (a) => a.fill(this.sample) });
  }
  createBufferSource() {
    return this.node('source', { playbackRate: new Param(1), loop: false, start() { this.started = true; } });
  }
  decodeAudioData(data) {
    const name = Buffer.from(data).toString();
    this.decoded.push(name);
    return name === 'corrupt' ? Promise.reject(new Error('decode failed')) : Promise.resolve({ clip: name });
  }
  resume() { this.resumes++; this.state = 'running'; return Promise.resolve(); }
}

const CLIPS = ['menu_main_loop', 'regina_engine_run', 'menu_carnoise1', 'menu_railnoise2', 'menu_weelnoise_3d_left',
  'menu_weelnoise_3d_right', 'ui_click1', 'ui_click2', 'ui_click3', 'ui_click4', 'switch2_light1', 'noise_of_tonnel'];

function setup({ corrupt } = {}) {
  const opt = { ...OPT_DEFAULTS };
  const clips = Object.fromEntries(CLIPS.map((n) => [n, Buffer.from(n === corrupt ? 'corrupt' : n).toString('base64')]));
  const warnings = [];
  const warn = console.warn;
  console.warn = (...a) => warnings.push(a);
  const snd = makeSound({ Ctx: RecordingContext, clips, bytes: (t) => new Uint8Array(Buffer.from(t, 'base64')), opt: () => opt });
  return { snd, opt, warnings, restore: () => { console.warn = warn; } };
}

// The named parts of the graph, found by their connections.
function graph(ac) {
  const an = ac.nodes.find((n) => n.kind === 'analyser');
  const master = ac.nodes.find((n) => n.out.includes(an));
  const buses = ac.nodes.filter((n) => n.kind === 'gain' && n.out.includes(master));
  const sources = ac.nodes.filter((n) => n.kind === 'source');
  return { an, master, buses, sources };
}
const lastTarget = (param) => param.events.filter((e) => e[0] === 'target').at(-1);

test('sound start builds the graph, decodes every clip and fades in the six loops on their buses', async () => {
  const { snd, opt, restore } = setup();
  try {
    const started = snd.start();
    const ac = RecordingContext.made.at(-1);
    const { an, master } = graph(ac);
    assert.equal(master.gain.value, 0, 'master starts silent');
    assert.equal(an.fftSize, 512);
    assert.deepEqual(an.out, [ac.destination]);
    assert.equal(snd.on, false);
    snd.play('ui_click1', 0.7);
    await started;
    assert.equal(graph(ac).sources.length, 6, 'a one-shot asked for while decoding is dropped');
    assert.deepEqual(ac.decoded.sort(), [...CLIPS].sort(), 'every clip is decoded, also those nothing plays');
    assert.equal(snd.on, true);

    assert.deepEqual(lastTarget(master.gain), ['target', 0.7, 1.5, 0.08]);
    const { sources, buses } = graph(ac);
    assert.equal(buses.length, 2);
    const want = [['menu_main_loop', 0.42], ['regina_engine_run', 0.2], ['menu_carnoise1', 0.16], ['menu_railnoise2', 0.13],
      ['menu_weelnoise_3d_left', 0.1, -0.7], ['menu_weelnoise_3d_right', 0.1, 0.7]];
    const music = snd.loops.menu_main_loop.gain.out[0];
    const sfx = buses.find((b) => b !== music);
    want.forEach(([name, volume, pan], i) => {
      const src = sources[i];
      assert.equal(src.buffer.clip, name, 'loops start in order');
      assert.ok(src.loop && src.started);
      const g = src.out[0];
      assert.deepEqual(g.gain.events, [['set', 0, 1.5], ['ramp', volume, 4]], `${name} fades in over 2.5 s`);
      const next = g.out[0];
      if (pan === undefined) {
        assert.equal(next, name === 'menu_main_loop' ? music : sfx);
      } else {
        assert.equal(next.pan.value, pan);
        assert.deepEqual(next.out, [sfx]);
      }
    });

    snd.play('ui_click3', 0.7, 0);
    snd.play('no_such_clip');
    const shot = graph(ac).sources.at(-1);
    assert.equal(graph(ac).sources.length, 7, 'an unknown name plays nothing');
    assert.equal(shot.buffer.clip, 'ui_click3');
    assert.equal(shot.playbackRate.value, 1, 'rate 0 means 1');
    assert.equal(shot.out[0].gain.value, 0.7);
    assert.deepEqual(shot.out[0].out, [sfx], 'one-shots go to the effects bus');

    Object.assign(opt, { mute: true, vol: 0.4, music: 0.5, sfx: 0.25 });
    ac.currentTime = 9;
    snd.setGains();
    assert.deepEqual(lastTarget(master.gain), ['target', 0, 9, 0.08], 'mute moves only the master');
    assert.deepEqual(lastTarget(music.gain), ['target', 0.5, 9, 0.08]);
    assert.deepEqual(lastTarget(sfx.gain), ['target', 0.25, 9, 0.08]);
    assert.equal(snd.rms(), null, 'no level while muted');
    opt.mute = false;
    ac.sample = 192;
    assert.equal(snd.rms(), 0.5);

    snd.engine(1, 1);
    assert.ok(Math.abs(snd.loops.regina_engine_run.src.playbackRate.value - 1) < 1e-12);
    snd.engine(5, 1);
    assert.ok(Math.abs(snd.loops.regina_engine_run.src.playbackRate.value - 1.162) < 1e-12, 'speed counts up to 1.9');
    snd.engine(2, 0);
    assert.equal(snd.loops.regina_engine_run.src.playbackRate.value, 0.82);

    ac.state = 'suspended';
    await snd.start();
    assert.equal(ac.resumes, 1, 'later starts only resume a suspended context');
    await snd.start();
    assert.equal(ac.resumes, 1);
    assert.equal(RecordingContext.made.at(-1), ac);
  } finally {
    restore();
  }
});

test('one clip that does not decode leaves the page silent for good', async () => {
  const { snd, warnings, restore } = setup({ corrupt: 'ui_click2' });
  try {
    await snd.start();
    const ac = RecordingContext.made.at(-1);
    assert.equal(snd.on, false);
    assert.equal(graph(ac).sources.length, 0, 'no loop starts');
    assert.ok(warnings.some((w) => w[0] === 'звук'));
    snd.play('ui_click1');
    snd.engine(1, 1);
    snd.knock();
    assert.equal(graph(ac).sources.length, 0);
    const decodes = ac.decoded.length;
    ac.state = 'suspended';
    await snd.start();
    assert.equal(ac.decoded.length, decodes, 'never decoded again');
    assert.equal(ac.resumes, 1);
    assert.deepEqual(snd.gains(), [0, 1, 1], 'the graph exists, so its gains can be read');
  } finally {
    restore();
  }
});

test('a context that cannot be created is tried again by the next start', async () => {
  const { snd, restore } = setup();
  try {
    const before = RecordingContext.made.length;
    RecordingContext.failNext = true;
    await snd.start();
    assert.equal(RecordingContext.made.length, before);
    assert.equal(snd.gains(), null);
    snd.setGains();
    await snd.start();
    assert.equal(RecordingContext.made.length, before + 1);
    assert.equal(snd.on, true);
  } finally {
    restore();
  }
});
