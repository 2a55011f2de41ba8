// Frames per second of the page renderer at 1280 x 720 in headless Chromium (WebGL2 on SwiftShader), drawing
// the engine tests' scene with every pass. Each frame is waited for with a one-pixel read-back.
// Run: node bench/renderer_fps.mjs [seconds]
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchBrowser, serveDirs } from '../tests/page/support/browser.mjs';

const ROOT = path.join(path.dirname(fileURLToPath(import.meta.url)), '..');
const SECONDS = Number(process.argv[2] || 5);

const server = await serveDirs([path.join(ROOT, 'tests/page/fixtures/engine'), path.join(ROOT, 'ui')]);
const browser = await launchBrowser();
try {
  const page = await browser.newPage({ viewport: { width: 1280, height: 720 } });
  await page.goto(server.url);
  await page.waitForFunction(() => window.ready, null, { timeout: 60000 });
  const result = await page.evaluate(async (seconds) => {
    const e = fx.engine(1280, 720);
    await e.load();
    const px = new Uint8Array(4);
    const frame = (i) => {
      e.draw(fx.sceneFrame(e, { time: i / 60, way: i * 0.05 }));
      e.gl.readPixels(0, 0, 1, 1, e.gl.RGBA, e.gl.UNSIGNED_BYTE, px);
    };
    for (let i = 0; i < 3; i++) frame(i);
    let n = 0;
    const start = performance.now();
    while (performance.now() - start < seconds * 1000) frame(n++);
    return { frames: n, ms: performance.now() - start, renderer: e.gl.getParameter(e.gl.RENDERER) };
  }, SECONDS);
  const fps = result.frames / (result.ms / 1000);
  console.log(`renderer 1280x720 (${result.renderer}): ${fps.toFixed(2)} fps, ${(result.ms / result.frames).toFixed(1)} ms/frame over ${result.frames} frames`);
} finally {
  await browser.close();
  await server.close();
}
