// The generated scene data (KOVALT_SCENE_JS): it meets every rule the page's scripts rely on, the
// validator catches each kind of fault, the generator reproduces the same bytes, and everything
// embedded decodes in the browser the page runs in, with the loops running on without a jump.
import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { validateScene, imageInfo, PLAYED_SOUNDS } from '../../tools/scene/validate.mjs';
import { launchBrowser, serveDirs } from './support/browser.mjs';

const SCENE = process.env.KOVALT_SCENE_JS;
const GENERATOR = fileURLToPath(new URL('../../tools/scene/generate.py', import.meta.url));
const PYTHON = fs.existsSync('/usr/bin/python3') ? '/usr/bin/python3' : 'python3';

if (!SCENE) {
  test('generated scene data', (t) => t.skip('KOVALT_SCENE_JS is not set'));
} else {
  const text = fs.readFileSync(SCENE, 'utf8');
  const parse = () => JSON.parse(text.slice('window.KL='.length, -1));
  const write = (doc) => `window.KL=${JSON.stringify(doc)};`;

  test('the generated scene meets every rule', () => {
    assert.deepEqual(validateScene(text), []);
  });

  // Byte offset of a node's vertex or index inside the decoded buffers.
  const patchBuffer = (doc, key, fn) => {
    const buf = Buffer.from(doc[key], 'base64');
    fn(buf);
    doc[key] = buf.toString('base64');
  };

  const FAULTS = [
    ['keys out of order', (d) => { const { nv, ...rest } = d; return write({ ...rest, nv }); }, /top-level keys/],
    ['a line break', () => text.replace(',"nv":', ',\n"nv":'), /not one line/],
    ['an index past the node', (d) => {
      const seg = d.nodes.seg_6;
      patchBuffer(d, 'ib', (b) => b.writeUInt16LE(seg.n, 2 * seg.i));
    }, /seg_6: largest index/],
    ['ranges with a gap', (d) => { d.nodes.console.draws[1][3] += 3; }, /console: range starts at/],
    ['a normal map with alpha', (d) => { d.tex.metal__metal_list1_n = d.tex.wm__wm_graffiti_dsc; }, /normal map metal__metal_list1_n has alpha/],
    ['alpha on an opaque texture', (d) => { d.tex.metal__metal_list1 = d.tex.wm__wm_graffiti_dsc; }, /metal__metal_list1 has alpha but is not cut/],
    ['a sign letter missing', (d) => { delete d.neon.pos['Ь']; }, /no glyph for "Ь" of ИГРАТЬ/],
    ['a stretched knob axis', (d) => { d.knobs.k_btn_new_k_tuner.frames[3][1] = d.knobs.k_btn_new_k_tuner.frames[3][1].map((x) => x * 1.1); },
      /k_btn_new_k_tuner: pose 3 axes are not unit/],
    ['a moved screen corner', (d) => {
      patchBuffer(d, 'vb', (b) => b.writeFloatLE(b.readFloatLE(d.nodes.screen.v * 24) + 0.01, d.nodes.screen.v * 24));
    }, /screen: no corner/],
    ['a seam in the tunnel', (d) => {
      const c = d.nodes.seg_common;
      patchBuffer(d, 'vb', (b) => {
        for (let k = 0; k < c.n; k++) {
          const o = (c.v + k) * 24;
          if (Math.abs(b.readFloatLE(o + 8) - c.hi[2]) < 1e-3) { b.writeFloatLE(b.readFloatLE(o + 16) + 0.5, o + 16); return; }
        }
      });
    }, /seg_common: 1 end points without a matching start point/],
    ['a surroundings light first', (d) => { d.lights.unshift(d.lights.find((l) => l.mode === 0)); }, /does not begin with a tunnel light/],
    ['uneven bones', (d) => { d.bones[3] += 1; }, /bones: spacing/],
    ['a played sound missing', (d) => { delete d.snd.ui_tick3; }, /sound ui_tick3 missing/],
    ['a part in front of the sign', (d) => {
      patchBuffer(d, 'vb', (b) => [0, 1.096, 0.25].forEach((x, i) => b.writeFloatLE(x, d.nodes.console.v * 24 + 4 * i)));
    }, /console: a part stands in front of the sign/],
    ['a knob leaving its pick area', (d) => {
      const n = d.nodes.k_btn_options_k_btn2;
      patchBuffer(d, 'vb', (b) => b.writeFloatLE(0.5, n.v * 24));
    }, /k_btn_options_k_btn2: .*leaves its place/],
  ];

  describe('the validator catches', () => {
    for (const [name, fault, expected] of FAULTS) {
      test(name, () => {
        const doc = parse();
        const changed = fault(doc);
        const problems = validateScene(typeof changed === 'string' ? changed : write(doc));
        assert.ok(problems.some((p) => expected.test(p)), `${expected} not in ${JSON.stringify(problems)}`);
      });
    }
  });

  test('the icons come in the bundle sizes and the icon file holds all nine', () => {
    const icons = path.join(path.dirname(SCENE), 'icons');
    for (const [file, size] of [['32x32.png', 32], ['128x128.png', 128], ['128x128@2x.png', 256], ['window.png', 256]]) {
      const info = imageInfo(fs.readFileSync(path.join(icons, file)));
      assert.deepEqual([info.kind, info.alpha, info.w, info.h], ['png', true, size, size], file);
    }
    const ico = fs.readFileSync(path.join(icons, 'icon.ico'));
    assert.deepEqual([ico.readUInt16LE(0), ico.readUInt16LE(2)], [0, 1]);
    const sizes = [];
    for (let k = 0; k < ico.readUInt16LE(4); k++) {
      const e = 6 + 16 * k;
      const image = imageInfo(ico.subarray(ico.readUInt32LE(e + 12), ico.readUInt32LE(e + 12) + ico.readUInt32LE(e + 8)));
      assert.equal(image.w, ico[e] || 256);
      assert.ok(image.alpha, `${image.w}: no alpha`);
      sizes.push(image.w);
    }
    assert.deepEqual(sizes.sort((a, b) => a - b), [16, 20, 24, 32, 40, 48, 64, 128, 256]);
  });

  test('a second run of the generator gives the same bytes', () => {
    const out = fs.mkdtempSync(path.join(os.tmpdir(), 'kovalt-scene-'));
    try {
      execFileSync(PYTHON, [GENERATOR, out], { stdio: 'pipe' });
      assert.ok(fs.readFileSync(path.join(out, 'scene.js')).equals(Buffer.from(text, 'utf8')), 'scene.js differs');
      const icons = path.join(path.dirname(SCENE), 'icons');
      for (const f of fs.readdirSync(path.join(out, 'icons'))) {
        assert.ok(fs.readFileSync(path.join(out, 'icons', f)).equals(fs.readFileSync(path.join(icons, f))), `${f} differs`);
      }
    } finally {
      fs.rmSync(out, { recursive: true, force: true });
    }
  });

  describe('in the browser', () => {
    let browser;
    let server;
    let page;
    before(async () => {
      const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'kovalt-scene-page-'));
      fs.writeFileSync(path.join(dir, 'index.html'), '<!doctype html><meta charset="utf-8"><script src="scene.js"></script>');
      fs.copyFileSync(SCENE, path.join(dir, 'scene.js'));
      server = await serveDirs([dir]);
      browser = await launchBrowser();
      page = await browser.newPage();
      await page.goto(server.url, { timeout: 60000 });
    });
    after(async () => {
      await browser?.close();
      await server?.close();
    });

    const bytes = `(s) => Uint8Array.from(atob(s), (c) => c.charCodeAt(0))`;

    test('every texture and picture decodes at its stored size', async () => {
      const failures = await page.evaluate(async (bytesSrc) => {
        const toBytes = eval(bytesSrc);
        const out = [];
        for (const [group, type] of [['tex', 'image/webp'], ['pics', null]]) {
          for (const [name, b64] of Object.entries(KL[group])) {
            try {
              const mime = type || (name === 'logo' || name === 'ravo' ? 'image/png' : 'image/webp');
              const bmp = await createImageBitmap(new Blob([toBytes(b64)], { type: mime }),
                { premultiplyAlpha: 'none', colorSpaceConversion: 'none' });
              if (!(bmp.width > 0 && bmp.height > 0)) out.push(`${name}: empty`);
            } catch (e) { out.push(`${name}: ${e.message}`); }
          }
        }
        return out;
      }, bytes);
      assert.deepEqual(failures, []);
    });

    test('the four fonts register with their weights and have Cyrillic and Latin', async () => {
      const result = await page.evaluate(async (bytesSrc) => {
        const toBytes = eval(bytesSrc);
        const faces = [['Osw', 'osw5', '500'], ['Osw', 'osw7', '700'], ['Bnd', 'bnd4', '400'], ['Bnd', 'bnd7', '700']];
        const out = [];
        for (const [family, key, weight] of faces) {
          const face = new FontFace(family, toBytes(KL.fonts[key]), { weight });
          await face.load();
          document.fonts.add(face);
        }
        const c = document.createElement('canvas').getContext('2d');
        for (const [family, , weight] of faces) {
          for (const s of ['СБОРКА', 'STEAM ID']) {
            c.font = `${weight} 40px ${family}, monospace`;
            const own = c.measureText(s).width;
            c.font = '40px monospace';
            if (Math.abs(own - c.measureText(s).width) < 0.5) out.push(`${family} ${weight} falls back for ${s}`);
          }
        }
        return out;
      }, bytes);
      assert.deepEqual(result, []);
    });

    test('every sound decodes at 44.1 kHz and the loops run on without a jump', async () => {
      const result = await page.evaluate(async ({ bytesSrc, loops }) => {
        const toBytes = eval(bytesSrc);
        const ctx = new OfflineAudioContext(2, 44100, 44100);
        const out = { failures: [], jumps: {} };
        for (const [name, b64] of Object.entries(KL.snd)) {
          try {
            const buf = await ctx.decodeAudioData(toBytes(b64).buffer);
            if (buf.sampleRate !== 44100) out.failures.push(`${name}: ${buf.sampleRate} Hz`);
            if (!loops.includes(name)) continue;
            // the step across the loop point against the largest step inside the clip: a clip that
            // does not wrap cleanly jumps further there than anywhere in its body
            let worst = 0;
            for (let ch = 0; ch < buf.numberOfChannels; ch++) {
              const x = buf.getChannelData(ch);
              let largest = 0;
              for (let i = 1; i < x.length; i++) largest = Math.max(largest, Math.abs(x[i] - x[i - 1]));
              worst = Math.max(worst, Math.abs(x[0] - x[x.length - 1]) / largest);
            }
            out.jumps[name] = worst;
          } catch (e) { out.failures.push(`${name}: ${e.message}`); }
        }
        return out;
      }, { bytesSrc: bytes, loops: PLAYED_SOUNDS.slice(0, 6) });
      assert.deepEqual(result.failures, []);
      assert.equal(Object.keys(result.jumps).length, 6);
      for (const [name, jump] of Object.entries(result.jumps)) assert.ok(jump < 1.25, `${name}: seam step ${jump} × the largest inside`);
    });
  });
}
