// Start-up of the real launcher window (WebKitGTK) against the local stack, beside the same page in
// headless Chromium (the engine of the Windows web view) in the same run:
//   - process start to the first frame of the scene drawn (the frame after the one in which the page's
//     frame loop began);
//   - loading and decoding the scene, from the page's navigation start: its scripts in (the scene data is
//     the bulk of them) and the cover lifted (textures decoded and uploaded, fonts and pictures loaded);
//   - peak memory (VmHWM) of every process of each, after the scene has drawn for a while.
// Run under a display: xvfb-run -a -s '-screen 0 1920x1080x24' node bench/launcher_startup.mjs \
//   [launcher executable] [generated scene.js] [runs]
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { startStack } from '../tools/local-stack/stack.mjs';
import { openLauncher } from '../tests/e2e/support/launcher_session.mjs';
import { launchBrowser, serveDirs } from '../tests/page/support/browser.mjs';

const ROOT = path.join(path.dirname(fileURLToPath(import.meta.url)), '..');
const LAUNCHER = process.argv[2] || path.join(ROOT, 'build/KovaltOrska');
const SCENE_JS = process.argv[3] || process.env.KOVALT_SCENE_JS || path.join(ROOT, 'build/generated/scene.js');
const RUNS = Number(process.argv[4] || 3);
const SETTLE_MS = 8000;  // how long the scene draws before memory is read

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Installed before the page's scripts run where the engine allows it (Chromium), else as early as the
// inspector connects (WebKit; the scene takes seconds to load, so nothing is missed).
const PROBE = `(() => {
  if (window.__startup) return true;
  const r = window.__startup = { firstFrame: 0, coverOff: 0 };
  let looping = false;
  const step = (t) => {
    if (looping && !r.firstFrame) r.firstFrame = performance.timeOrigin + t;
    if (window.KLA) looping = true;
    const cover = document.getElementById('load');
    if (!r.coverOff && cover && cover.classList.contains('off')) r.coverOff = performance.timeOrigin + performance.now();
    if (!r.firstFrame) requestAnimationFrame(step);
  };
  requestAnimationFrame(step);
  return true;
})()`;

const READ = `(() => {
  const nav = performance.timing;
  return window.__startup && window.__startup.firstFrame && {
    navigationStart: performance.timeOrigin, scriptsIn: nav.domContentLoadedEventEnd,
    coverOff: window.__startup.coverOff, firstFrame: window.__startup.firstFrame };
})()`;

// Every process below `pid` (and itself), from /proc.
function processTree(pid) {
  const children = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (!children.has(ppid)) children.set(ppid, []);
      children.get(ppid).push(Number(entry));
    } catch { /* ended meanwhile */ }
  }
  const tree = [];
  for (const queue = [pid]; queue.length;) {
    const next = queue.shift();
    tree.push(next);
    queue.push(...(children.get(next) || []));
  }
  return tree;
}

// Peak resident memory in MiB of the processes of the tree (without its root when `withRoot` is false),
// summed by process name.
function peakMemory(pid, withRoot = true) {
  const peaks = {};
  for (const p of processTree(pid).slice(withRoot ? 0 : 1)) {
    try {
      const status = fs.readFileSync(`/proc/${p}/status`, 'utf8');
      const name = /^Name:\s+(.*)$/m.exec(status)[1];
      const kib = Number((/^VmHWM:\s+(\d+) kB$/m.exec(status) || [0, 0])[1]);
      if (kib) peaks[name] = (peaks[name] || 0) + kib / 1024;
    } catch { /* ended meanwhile */ }
  }
  return peaks;
}

async function waitValue(read, timeoutMs) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await read();
    if (value) return value;
    if (Date.now() > deadline) throw new Error('the page drew no frame in time');
    await sleep(50);
  }
}

async function measureLauncher(workDir) {
  const stack = await startStack({ dir: workDir, launcher: LAUNCHER });
  try {
    const session = await openLauncher(stack);
    try {
      await session.inspector.evaluate(PROBE);
      const times = await waitValue(() => session.inspector.evaluate(READ), 300000);
      await sleep(SETTLE_MS);
      return { processStart: session.startedAt, ...times, memory: peakMemory(session.pid) };
    } finally {
      await session.close();
    }
  } finally {
    await stack.stop();
  }
}

async function measureChromium(pageUrl) {
  const processStart = Date.now();
  const browser = await launchBrowser();
  try {
    const page = await browser.newPage({ viewport: { width: 1280, height: 720 } });
    await page.addInitScript(PROBE);
    await page.goto(pageUrl);
    const times = await waitValue(() => page.evaluate(READ), 300000);
    await sleep(SETTLE_MS);
    return { processStart, ...times, memory: peakMemory(process.pid, false) };
  } finally {
    await browser.close();
  }
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

function figures(runs) {
  const pick = (f) => median(runs.map(f));
  const memory = {};
  for (const run of runs) for (const [name, mib] of Object.entries(run.memory)) (memory[name] ||= []).push(mib);
  return {
    firstFrame: pick((r) => r.firstFrame - r.processStart),
    scriptsIn: pick((r) => r.scriptsIn - r.navigationStart),
    coverOff: pick((r) => r.coverOff - r.navigationStart),
    memory: Object.fromEntries(Object.entries(memory).map(([name, list]) => [name, median(list)])),
  };
}

const workDir = fs.mkdtempSync(path.join(os.tmpdir(), 'kovalt-bench-'));
const server = await serveDirs([path.dirname(SCENE_JS), path.join(ROOT, 'ui')]);
const launcherRuns = [];
const chromiumRuns = [];
try {
  for (let i = 0; i < RUNS; i++) {
    launcherRuns.push(await measureLauncher(path.join(workDir, `stack-${i}`)));
    chromiumRuns.push(await measureChromium(server.url));
  }
} finally {
  await server.close();
  fs.rmSync(workDir, { recursive: true, force: true });
}

const launcher = figures(launcherRuns);
const chromium = figures(chromiumRuns);
const seconds = (ms) => (ms / 1000).toFixed(2) + ' s';
const ratio = (a, b) => (a / b).toFixed(2);
const total = (memory) => Object.values(memory).reduce((a, b) => a + b, 0);
console.log(`median of ${RUNS} runs each; launcher = WebKitGTK window on this display, reference = headless Chromium (SwiftShader), same page`);
console.log(`process start to first frame drawn: launcher ${seconds(launcher.firstFrame)}, Chromium ${seconds(chromium.firstFrame)}, ratio ${ratio(launcher.firstFrame, chromium.firstFrame)}`);
console.log(`scene scripts in (from navigation):  launcher ${seconds(launcher.scriptsIn)}, Chromium ${seconds(chromium.scriptsIn)}, ratio ${ratio(launcher.scriptsIn, chromium.scriptsIn)}`);
console.log(`scene decoded, cover lifted:         launcher ${seconds(launcher.coverOff)}, Chromium ${seconds(chromium.coverOff)}, ratio ${ratio(launcher.coverOff, chromium.coverOff)}`);
const list = (memory) => Object.entries(memory).map(([name, mib]) => `${name} ${mib.toFixed(0)}`).join(', ');
console.log(`peak memory, MiB: launcher ${total(launcher.memory).toFixed(0)} (${list(launcher.memory)})`);
console.log(`                  Chromium ${total(chromium.memory).toFixed(0)} (${list(chromium.memory)}), ratio ${ratio(total(launcher.memory), total(chromium.memory))}`);
