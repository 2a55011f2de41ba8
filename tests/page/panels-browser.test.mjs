// The panel painter in headless Chromium with real fonts: every monitor page, both notebook pages, the
// sign and the plates are drawn and saved as screenshots (KOVALT_SHOT_DIR, else a temporary folder), and
// the measured text boxes are checked: inside their canvas, inside their buttons, never overlapping.
// With KOVALT_SCENE_JS set, the same runs once more on the generated scene data.
import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchBrowser } from './support/browser.mjs';
import { addLatinFaces, installStandInScene } from './fixtures/panels/stand-in-scene.mjs';

const UI = (file) => fileURLToPath(new URL(`../../ui/${file}`, import.meta.url));
const SHOTS = process.env.KOVALT_SHOT_DIR || fs.mkdtempSync(path.join(os.tmpdir(), 'kovalt-panels-'));

const MODS = ['CF', 'Community-Online-Tools', 'Dabs Framework', 'DayZ-Expansion-Core', 'DayZ-Expansion-Vehicles',
  'BuilderItems', 'MuchCarKey', 'VanillaPlusPlusMap', 'Trader', 'BaseBuildingPlus', 'CodeLock', 'SchanaModParty',
  'GoreZ', 'Orska-Metro-Handcars', 'Breachingcharge'];
const DAY = [31, 24, 18, 12, 9, 8, 11, 16, 21, 25, 30, 34, 38, 41, 45, 52, 60, 66, 72, 76, 71, 68, 63, 57];

function state(patch = {}, opt = {}) {
  return {
    page: 'server', online: 57, slots: 80, restart: 5995, ping: 18, clock: '03:20', hour: 14, busy: false,
    progress: 0, busyText: '', built: 'Все 14 модов на месте', deny: null, edit: false, blink: false, day: DAY,
    mods: MODS.slice(0, 14).map((n) => ({ n, s: 'ok', p: 1 })),
    ...patch,
    opt: { dir: 'E:\\Steam\\DayZ', name: 'Тимур', check: true, close: true, gfx: 'high', vol: 0.7, mute: false, ...opt },
  };
}

const busyMods = MODS.map((n, i) => ({ n, s: ['ok', 'ok', 'check', 'load', 'wait', 'miss'][Math.min(i, 5)], p: i === 3 ? 0.45 : 0 }));
const longDir = 'C:\\Program Files (x86)\\Steam\\steamapps\\common\\DayZ Standalone\\Clients\\Latest';

const MONITOR = [
  ['idle-demo', state({ page: 'idle' })],
  ['idle-waiting', state({ page: 'idle', up: null, restart: null })],
  ['idle-down', state({ page: 'idle', up: false })],
  ['idle-busy', state({ page: 'idle', busy: true, progress: 0.634, busyText: 'Качаю DayZ-Expansion-Vehicles' })],
  ['server', state({ up: true }), [70 + 20 * 47.5 + 10, 800]],
  ['server-waiting', state({ up: null, ping: 0, clock: '--:--', restart: null, day: Array(24).fill(-1) })],
  ['build-refused', state({ page: 'build', deny: '76561198000000001', built: 'Нет доступа к сборке' }), [700, 850]],
  ['build-busy', state({ page: 'build', busy: true, progress: 0.934, busyText: 'Качаю DayZ-Expansion-Core', mods: busyMods })],
  ['set', state({ page: 'set' }, { dir: longDir }), [1100, 460]],
  ['set-editing-muted', state({ page: 'set', edit: true, blink: true }, { dir: '', name: 'Очень_длинное_имя', mute: true, gfx: 'low', check: false })],
  ['set-empty', state({ page: 'set' }, { dir: '', name: '', vol: 1, close: false })],
];

const NOTEBOOK = [['list', 'list', [500, 860]], ['news-0', 0, [300, 1230]], ['news-1', 1, null], ['news-2', 2, null]];
const SIGN = ['ИГРАТЬ', 'НАСТРОЙКИ', '42%', 'В ПУТЬ', 'НОВОСТИ', 'СБОРКА'];

// Runs in the page: measures every text as it is filled, and shows a canvas on a background for the shot.
function pageHelpers() {
  window.texts = [];
  const fillText = CanvasRenderingContext2D.prototype.fillText;
  CanvasRenderingContext2D.prototype.fillText = function (s, x, y) {
    const m = this.measureText(s);
    texts.push({ text: String(s), x, y, font: this.font, align: this.textAlign,
      left: x - m.actualBoundingBoxLeft, right: x + m.actualBoundingBoxRight,
      top: y - m.actualBoundingBoxAscent, bottom: y + m.actualBoundingBoxDescent,
      loaded: document.fonts.check(this.font, s) });
    return fillText.call(this, s, x, y);
  };
  window.show = (canvas, background) => {
    const view = document.getElementById('view');
    view.width = canvas.width;
    view.height = canvas.height;
    const g = view.getContext('2d');
    g.fillStyle = background;
    g.fillRect(0, 0, view.width, view.height);
    g.drawImage(canvas, 0, 0);
  };
}

async function openPanels(browser, sceneJs) {
  const page = await browser.newPage({ viewport: { width: 1700, height: 1400 } });
  page.on('pageerror', (e) => { throw e; });
  await page.setContent('<!doctype html><meta charset="utf-8"><body style="margin:0;background:#111"><canvas id="view"></canvas>');
  if (sceneJs) await page.addScriptTag({ path: sceneJs });
  else {
    await addLatinFaces(page);
    await installStandInScene(page);
  }
  // the page's script order: scene, renderer (its Base64 decoder), panels
  await page.addScriptTag({ path: UI('engine.js') });
  await page.addScriptTag({ path: UI('panels.js') });
  await page.evaluate(pageHelpers);
  await page.evaluate(() => KLP.load());
  return page;
}

async function shot(page, name) {
  const file = path.join(SHOTS, name + '.png');
  await page.locator('#view').screenshot({ path: file });
  return file;
}

const inside = (t, x, y, w, h) => t.left >= x && t.right <= x + w && t.top >= y && t.bottom <= y + h;
const overlap = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;

function assertLayout(name, texts, zones, width, height, margin) {
  for (const t of texts) {
    assert.ok(t.loaded, `${name}: font of "${t.text}" not loaded`);
    assert.ok(inside(t, margin, margin, width - 2 * margin, height - 2 * margin), `${name}: "${t.text}" leaves the canvas`);
  }
  texts.forEach((a, i) => texts.slice(i + 1).forEach((b) => {
    assert.ok(!overlap(a, b), `${name}: "${a.text}" overlaps "${b.text}"`);
  }));
  // A text drawn in a zone (button labels, links) must stay inside that zone.
  for (const [id, x, y, w, h, off] of zones) {
    if (off) continue;
    const own = texts.filter((t) => t.x >= x && t.x <= x + w && t.y >= y && t.y <= y + h);
    for (const t of own) assert.ok(inside(t, x, y, w, h), `${name}: "${t.text}" leaves its zone ${id}`);
  }
}

function panelSuite(label, sceneJs) {
  describe(label, () => {
    let browser, page;
    before(async () => {
      browser = await launchBrowser();
      page = await openPanels(browser, sceneJs);
    });
    after(() => browser?.close());

    test('every monitor page: texts inside the screen and their buttons, none overlapping', async (t) => {
      for (const [name, st, m = null] of MONITOR) {
        const { zones, texts } = await page.evaluate(({ st, m }) => {
          texts.length = 0;
          const zones = KLP.drawMonitor(st, m);
          show(KLP.mon, '#cfa866');
          return { zones, texts };
        }, { st, m });
        assert.ok(texts.length >= 3, name);
        assertLayout(name, texts, zones, 1280, 952, 40);
        t.diagnostic(await shot(page, `${label}-monitor-${name}`));
      }
    });

    test('notebook list and articles: texts on the page, above the links, none overlapping', async (t) => {
      for (const [name, what, m] of NOTEBOOK) {
        const { zones, texts } = await page.evaluate(({ what, m }) => {
          texts.length = 0;
          const canvas = KLP.mk(KLP.PW, KLP.PH);
          const zones = KLP.drawPage(canvas, what, m);
          show(canvas, '#000');
          return { zones, texts };
        }, { what, m });
        assertLayout(name, texts, zones, 1024, 1328, 40);
        if (what !== 'list') {
          const body = texts.filter((x) => !['К новостям', 'Дальше'].includes(x.text));
          assert.ok(body.every((x) => x.bottom < 1180 && x.right <= 954), `${name}: the article runs into its links`);
        }
        t.diagnostic(await shot(page, `${label}-notebook-${name}`));
      }
    });

    test('sign words and plates', async (t) => {
      for (const word of SIGN) {
        const lit = await page.evaluate((word) => {
          const sign = KLP.drawVfd(word);
          show(sign, '#000');
          // the word's tubes (red) stay inside the sign, with its halo (green) around them
          const px = sign.getContext('2d').getImageData(0, 0, KLP.VW, KLP.VH).data;
          let red = 0, green = 0, edgeRed = 0;
          for (let i = 0; i < px.length; i += 4) {
            const x = (i / 4) % KLP.VW;
            if (px[i] > 128) { red++; if (x < 100 || x > KLP.VW - 100) edgeRed++; }
            if (px[i + 1] > 16) green++;
          }
          return { red, green, edgeRed };
        }, word);
        assert.ok(lit.red > 1000 && lit.green > lit.red && lit.edgeRed === 0, `${word}: ${JSON.stringify(lit)}`);
        t.diagnostic(await shot(page, `${label}-sign-${word}`));
      }
      const texts = await page.evaluate(() => {
        texts.length = 0;
        const all = KLP.mk(640, 4 * 140);
        ['НОВОСТИ', 'СБОРКА', 'ИГРАТЬ', 'НАСТРОЙКИ'].forEach((s, i) => all.getContext('2d').drawImage(KLP.plate(s), 0, 140 * i));
        show(all, '#333');
        return texts;
      });
      for (const x of texts) assert.ok(inside(x, 0, 0, 640, 140), `plate "${x.text}" leaves its plate`);
      t.diagnostic(await shot(page, `${label}-plates`));
    });
  });
}

panelSuite('stand-in', null);

if (process.env.KOVALT_SCENE_JS) panelSuite('scene', process.env.KOVALT_SCENE_JS);
else test('panels on the generated scene data', (t) => t.skip('KOVALT_SCENE_JS is not set'));
