// One run of the real launcher against the local stack: its process, its window, and its page through
// the remote inspector.
import { freePort } from '../../../tools/local-stack/free_port.mjs';
import { connectFollowingInspector } from './inspector.mjs';
import { windowOf } from './x11.mjs';

// A pause that does not keep the test process alive by itself.
const sleep = (ms) => new Promise((r) => setTimeout(r, ms).unref());

// Starts the launcher with the inspector on a free port; resolves once its page can be read.
// `exited` resolves to { code, signal } when the process ends.
export async function openLauncher(stack) {
  const port = await freePort();
  const startedAt = Date.now();
  const child = stack.startLauncher({ KOVALT_CDP: String(port) });
  const exited = new Promise((resolve) => child.once('exit', (code, signal) => resolve({ code, signal })));
  const ended = exited.then(({ code, signal }) => { throw new Error(`the launcher ended early (code ${code}, signal ${signal})`); });
  ended.catch(() => {});  // only the races below care
  // Waits for `step` unless the launcher ends first (the step's own later failure then goes unheard).
  const beforeEnd = (step) => { step.catch(() => {}); return Promise.race([step, ended]); };
  try {
    // A page process that stalls before its page is listed is replaced by the launcher after two minutes.
    const inspector = await beforeEnd(connectFollowingInspector(port, { timeoutMs: 180000 }));
    const windowId = await beforeEnd(windowOf(child.pid));
    return {
      pid: child.pid, startedAt, inspector, windowId, exited,
      // Ends the run: SIGTERM, then SIGKILL when it does not go within five seconds.
      async close() {
        await inspector.close().catch(() => {});
        if (child.exitCode !== null || child.signalCode !== null) return exited;
        child.kill('SIGTERM');
        const result = await Promise.race([exited, sleep(5000).then(() => null)]);
        if (result) return result;
        child.kill('SIGKILL');
        return exited;
      },
    };
  } catch (error) {
    child.kill('SIGKILL');
    await exited;
    throw error;
  }
}

// Waits for the process to end by itself within `timeoutMs`.
export async function waitForExit(session, timeoutMs) {
  const result = await Promise.race([session.exited, sleep(timeoutMs).then(() => null)]);
  if (!result) throw new Error(`the launcher did not end within ${timeoutMs} ms`);
  return result;
}
