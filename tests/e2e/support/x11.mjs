// The real window on the X display (Xvfb in the tests): found by its process, given keys and clicks with
// xdotool, photographed with ImageMagick.
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';

const run = promisify(execFile);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function xdotool(...args) {
  const { stdout } = await run('xdotool', args.map(String));
  return stdout.trim();
}

// The id of the visible window that process `pid` opened, once it is mapped.
export async function windowOf(pid, timeoutMs = 30000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const ids = await xdotool('search', '--onlyvisible', '--pid', pid).catch(() => '');
    if (ids) return ids.split('\n').pop();
    if (Date.now() > deadline) throw new Error(`process ${pid} shows no window`);
    await sleep(100);
  }
}

// Gives the window the keyboard and presses `key` (an X key name such as Return).
export async function pressKey(windowId, key) {
  await xdotool('windowfocus', '--sync', windowId);
  await xdotool('key', '--clearmodifiers', key);
}

// Saves a PNG of the window (of the whole screen without `windowId`).
export async function screenshot(file, windowId = 'root') {
  await run('import', ['-window', String(windowId), file]);
}
