// Renders the page with a generated scene in headless Chromium and saves screenshots (JPEG).
//   node tools/scene/screenshot.mjs SCENE_JS OUT_DIR [name:query ...]
// Each shot opens the page with the given address options (e.g. "console:view=main&t=4") and waits
// for the offline frames to finish (the page then sets its title to "ready"). A third field
// "ex,ey,ez,fx,fy,fz" puts the console view's camera at that eye, looking along that direction.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchBrowser, serveDirs } from '../../tests/page/support/browser.mjs';

const [scene, out, ...shots] = process.argv.slice(2);
const UI = fileURLToPath(new URL('../../ui/', import.meta.url));
const list = shots.length ? shots : ['console:view=main&t=4&boot=0', 'tunnel:view=play&t=4&boot=0'];

const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'kovalt-shot-'));
fs.copyFileSync(scene, path.join(dir, 'scene.js'));
fs.mkdirSync(out, { recursive: true });
const server = await serveDirs([dir, UI]);
const browser = await launchBrowser();
try {
  for (const shot of list) {
    const [name, query, camera] = shot.split(':');
    const page = await browser.newPage({ viewport: { width: 1280, height: 720 } });
    page.on('console', (m) => { if (m.type() === 'error' || m.type() === 'warning') console.log(`${name}: ${m.text()}`); });
    await page.goto(`${server.url}index.html?keep&${query}`);
    await page.waitForFunction(() => document.title === 'ready' || /Не получилось/.test(document.body.innerText),
      null, { timeout: 600000, polling: 500 });
    await page.waitForTimeout(1000);  // the load cover's fade
    if (camera) {
      const [ex, ey, ez, fx, fy, fz] = camera.split(',').map(Number);
      await page.evaluate(({ e, f }) => {
        KLA.CAM.main = { e, f, t: 0.55 };
        KLA.step(24, 0.05);
      }, { e: [ex, ey, ez], f: [fx, fy, fz] });
    }
    await page.screenshot({ path: path.join(out, `${name}.jpg`), quality: 90, timeout: 300000 });
    console.log(`${name}: ${path.join(out, `${name}.jpg`)}`);
    await page.close();
  }
} finally {
  await browser.close();
  await server.close();
  fs.rmSync(dir, { recursive: true, force: true });
}
