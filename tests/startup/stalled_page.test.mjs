// A launcher whose page process stalls before the page has said anything (as a software GL driver can
// stall it for good) loads the page again in a new process. Each round starts the launcher on the same
// data folder right after the previous one was ended, stops its first page process at once, and waits
// for the page to run all the same.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { test } from 'node:test';
import { freePort } from '../../tools/local-stack/free_port.mjs';
import { connectInspector } from '../e2e/support/inspector.mjs';

const LAUNCHER = process.env.KOVALT_LAUNCHER_PATH;
const SKIP = !LAUNCHER ? 'KOVALT_LAUNCHER_PATH is not set' : !process.env.DISPLAY ? 'no X display (run under xvfb-run)' : false;
const ROUNDS = 2;
// The launcher gives a silent page process two minutes; drawn in software on a loaded machine, the page
// then takes a while more to start.
const PAGE_START_MS = 360000;

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The ids of the page processes (WebKitWebProcess) that process `parent` started.
function pageProcessesOf(parent) {
  const found = [];
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    let stat;
    try { stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8'); } catch { continue; }
    // The name is in parentheses and may hold spaces; the parent's id is the second field after it.
    const name = stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')'));
    const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
    if (ppid === parent && name.startsWith('WebKitWebProces')) found.push(Number(entry));
  }
  return found;
}

async function firstPageProcess(parent, timeoutMs = 60000) {
  for (const end = Date.now() + timeoutMs; Date.now() < end; await sleep(20)) {
    const [pid] = pageProcessesOf(parent);
    if (pid) return pid;
  }
  throw new Error(`process ${parent} started no page process`);
}

// The page's state once it runs. The page may move to a new process meanwhile, which the inspector lists
// as a new page: each try connects afresh.
async function pageStarted(port, what) {
  let last;
  for (const end = Date.now() + PAGE_START_MS; Date.now() < end; await sleep(500)) {
    let page;
    try {
      page = await connectInspector(port, { timeoutMs: 20000 });
      const state = await page.evaluate('window.KLA && KLA.st && document.readyState', { timeoutMs: 20000 });
      if (state) return state;
      last = `value ${JSON.stringify(state)}`;
    } catch (error) {
      last = `error ${error.message}`;
    } finally {
      await page?.close();
    }
  }
  throw new Error(`timed out waiting for ${what}; last ${last}`);
}

function startLauncher(home, port) {
  const env = { ...process.env, HOME: home, KOVALT_CDP: String(port) };
  for (const name of ['XDG_DATA_HOME', 'XDG_CONFIG_HOME', 'XDG_CACHE_HOME']) delete env[name];
  const child = spawn(LAUNCHER, [], { env, stdio: ['ignore', 'ignore', 'inherit'] });
  const exited = new Promise((resolve) => child.once('exit', resolve));
  return { child, exited };
}

// SIGTERM, then SIGKILL when it has not gone within eight seconds.
async function end({ child, exited }) {
  child.kill('SIGTERM');
  if (await Promise.race([exited.then(() => true), sleep(8000).then(() => false)])) return;
  child.kill('SIGKILL');
  await exited;
}

test('a page process that stalls before the page starts is replaced, round after round', { skip: SKIP, timeout: ROUNDS * (PAGE_START_MS + 60000) }, async () => {
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'kovalt-stalled-page-'));
  const stopped = [];
  try {
    for (let round = 1; round <= ROUNDS; round++) {
      const port = await freePort();
      const launcher = startLauncher(home, port);
      try {
        const first = await firstPageProcess(launcher.child.pid);
        process.kill(first, 'SIGSTOP');
        stopped.push(first);
        assert.equal(await pageStarted(port, `the page of round ${round}`), 'complete');
      } finally {
        await end(launcher);
      }
    }
  } finally {
    for (const pid of stopped) {
      try { process.kill(pid, 'SIGKILL'); } catch { /* already gone */ }
    }
    fs.rmSync(home, { recursive: true, force: true });
  }
});
