// The page as the Windows launcher shows it: the real page in headless Chromium (the engine of WebView2) at
// WebView2's origin, with the real bridge script, behind a stand-in of WebView2's channel
// (window.chrome.webview) that carries the page's messages to the real host side of the bridge
// (kovalt_test_page_bridge_host) and runs the host's scripts in the page, each later, as WebView2 does.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import readline from 'node:readline';
import { launchBrowser } from './support/browser.mjs';
import { startSite, until, CONFIG, STATUS, SYNC_OK, PAGE_WAIT_MS } from './fixtures/app/harness.mjs';

const HOST = process.env.KOVALT_PAGE_BRIDGE_HOST;
const ORIGIN = 'http://kovalt.localhost/';

// The host's side: the bridge program, answering the page's commands from `replies` and holding `sync`
// until the test answers it.
function startHost(replies) {
  const child = spawn(HOST, [], { stdio: ['pipe', 'pipe', 'inherit'] });
  const host = { calls: [], runs: [], held: null, script: null, onRun: null };
  const ready = new Promise((resolve) => {
    readline.createInterface({ input: child.stdout }).on('line', (text) => {
      const line = JSON.parse(text);
      if ('script' in line) {
        host.script = line.script;
        resolve();
      } else if ('run' in line) {
        host.runs.push(line.run);
        host.onRun?.(line.run);
      } else if ('call' in line) {
        host.calls.push(line);
        if (line.cmd === 'sync') host.held = line.call;
        else host.send({ answer: line.call, ok: line.cmd in replies ? replies[line.cmd] : null });
      }
    });
  });
  host.send = (line) => child.stdin.write(JSON.stringify(line) + '\n');
  host.stop = () => { child.stdin.end(); return new Promise((resolve) => child.on('exit', resolve)); };
  return { host, ready };
}

// WebView2's channel as the page sees it: postMessage takes any JSON value and hands it to the host after
// the call has returned; the launcher takes only strings, as TryGetWebMessageAsString gives them.
function webview2Channel() {
  window.chrome = window.chrome || {};
  window.chrome.webview = {
    postMessage(message) {
      const text = typeof message === 'string' ? message : null;
      JSON.stringify(message);  // WebView2 refuses what JSON cannot carry, at once
      setTimeout(() => window.__postedToHost(text), 0);
    },
    addEventListener() {},
    removeEventListener() {},
  };
}

let browser;
let site;
before(async () => {
  if (!HOST) return;
  browser = await launchBrowser();
  site = await startSite();
});
after(async () => {
  await site?.close();
  await browser?.close();
});

test('commands, replies and events cross WebView2\'s channel between the real page and the bridge', { skip: !HOST && 'KOVALT_PAGE_BRIDGE_HOST is not set' }, async () => {
  const { host, ready } = startHost({
    load_settings: { opt: { dir: 'C:\\Games\\DayZ', name: 'Ivan' }, day: {} },
    get_config: CONFIG, game_ok: true, query_server: STATUS, upd_check: null, save_settings: null,
  });
  await ready;
  const context = await browser.newContext({ viewport: { width: 960, height: 540 } });
  try {
    // The page's files come from the test's site, under the launcher's origin.
    await context.route(`${ORIGIN}**`, async (route) => {
      const response = await route.fetch({ url: site.url + route.request().url().slice(ORIGIN.length) });
      await route.fulfill({ response });
    });
    const page = await context.newPage();
    const errors = [];
    page.on('pageerror', (e) => errors.push(e));
    await page.exposeFunction('__postedToHost', (text) => { if (text !== null) host.send({ message: text }); });
    // ExecuteScript: the host's scripts run in the page later, in the order the host sent them.
    let running = Promise.resolve();
    host.onRun = (script) => { running = running.then(() => page.evaluate(script)).catch((e) => errors.push(e)); };
    await page.addInitScript(webview2Channel);
    await page.addInitScript(host.script);
    await page.goto(`${ORIGIN}index.html?t=0&scale=0.2`, { timeout: PAGE_WAIT_MS });

    // The start sequence reaches its quick check through the channel: every call went out as a string.
    await until(page, () => window.KLA && window.KLA.st.busy);
    await new Promise((resolve) => { const wait = () => (host.held ? resolve() : setTimeout(wait, 20)); wait(); });
    assert.deepEqual(host.calls.map((c) => c.cmd).filter((c) => c !== 'save_settings'),
      ['load_settings', 'get_config', 'game_ok', 'query_server', 'upd_check', 'sync']);
    assert.deepEqual(host.calls.at(-1).args, { dir: 'C:\\Games\\DayZ', quick: true });
    await until(page, () => window.KLA.st.online === 12);
    assert.equal(await page.evaluate(() => window.KLA.st.mods.length), CONFIG.mods.length, 'get_config\'s reply arrived');

    // An event of the running check reaches the page's subscription.
    host.send({ emit: 'sync', payload: { mods: SYNC_OK.mods, progress: 0.5, speed: 3, text: 'Качаю CF' } });
    await until(page, () => window.KLA.st.busyText === 'Качаю CF' && window.KLA.st.progress === 0.5);

    // The check's reply ends it.
    host.send({ answer: host.held, ok: SYNC_OK });
    await until(page, () => !window.KLA.st.busy);
    assert.equal(await page.evaluate(() => window.KLA.st.built), SYNC_OK.text);
    assert.ok(host.runs.some((s) => s.includes('__KOVALT_HOST__.emit(')), 'the event went as a script of the host');
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
    await host.stop();
  }
});
