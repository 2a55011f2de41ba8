// The real Windows launcher under wine, its web view played by the tests' WebView2 stand-in
// (tests/windows/webview2_stand_in), against the local server stack: a player's session from the first page
// request to the game's start, the self-update through the real installer, and each way the web view can
// fail. The stand-in records what the launcher did and every breach of WebView2's rules; the runs share one
// stack and each starts the launcher afresh.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import vm from 'node:vm';
import { BUILD_MODS, STRAY_FILE } from '../../tools/local-stack/build_storage.mjs';
import { GAME_PORT, GAME_SERVER } from '../../tools/local-stack/stack.mjs';
import { ALLOWED_STEAM_ID } from '../../tools/local-stack/steam_home.mjs';
import { makeInstaller, offerInstaller } from './support/windows_installer.mjs';
import { GAME_DIR, startWindowsStack, windowsPath } from './support/windows_stack.mjs';

const root = path.resolve(import.meta.dirname, '../..');
const build = process.env.KOVALT_WINDOWS_BUILD_DIR;
const standIn = process.env.KOVALT_WEBVIEW2_STAND_IN;
const SKIP = !build || !standIn ? 'KOVALT_WINDOWS_BUILD_DIR and KOVALT_WEBVIEW2_STAND_IN are not set'
  : !process.env.DISPLAY ? 'no X display (run under xvfb-run)' : false;

const ORIGIN = 'http://kovalt.localhost/';
const WINDOW_FAILED = 'Не удалось открыть окно лаунчера: ';
const BROWSER_ENDED = 'Среда Microsoft Edge WebView2 неожиданно завершилась, и окно лаунчера закрылось. Запустите лаунчер снова.';
// The round trip of a game server elsewhere, which the reply's ping shows.
const QUERY_DELAY_MS = 300;
// The session's second server query, made by the page before its reload: its answer waits for the reloaded
// page's own query, so that its reply comes after the reloaded page made its calls.
const STALE_QUERY = 2;
const sha256 = (file) => crypto.createHash('sha256').update(fs.readFileSync(file)).digest('hex');


let work;
let stack;

// The page files with the answers the launcher owes for them; one path that differs in letter case only.
function pageFiles() {
  const file = (name, type, from = path.join(root, 'ui', name)) =>
    ({ uri: ORIGIN + name, status: 200, content_type: type, file: windowsPath(from) });
  return [
    file('index.html', 'text/html'),
    file('scene.js', 'text/javascript', path.join(process.env.KOVALT_GENERATED_DIR, 'scene.js')),
    file('engine.js', 'text/javascript'),
    file('panels.js', 'text/javascript'),
    file('app.js', 'text/javascript'),
    { uri: ORIGIN + 'App.js', status: 404 },
  ];
}

// A step of the page: a call of the bridge, waiting for its reply.
const call = (name, id, cmd, args = {}, timeoutMs = 15000) => ({
  name, post: { token: '@TOKEN@', kind: 'invoke', id, cmd, args }, await_script: `\\.settle\\(${id},`, timeout_ms: timeoutMs,
});
// A message the launcher must drop: given time to answer, it must not.
const dropped = (name, id, extra, message = {}) => ({
  name, post: { token: '@TOKEN@', kind: 'invoke', id, cmd: 'get_config', args: {}, ...message }, pause_ms: 400, ...extra,
});

// Runs the launcher copy with `args` and the stand-in playing `steps`; resolves when the process has ended
// (or was ended after `timeoutMs`) with its exit code, output and the stand-in's record.
async function runLauncher(name, { args = [], steps = [], fail = '', boxAnswer = '', timeoutMs = 60000 } = {}) {
  const dir = path.join(work, 'runs', name);
  fs.mkdirSync(dir, { recursive: true });
  const record = path.join(dir, 'record.jsonl');
  const scenario = path.join(dir, 'scenario.json');
  fs.writeFileSync(scenario, JSON.stringify({
    record: windowsPath(record), fail, box_answer: boxAnswer, no_error_stream: true, pages: pageFiles(),
    token_pattern: 'const token = ("[^"]*");', steps,
  }));
  const { launcherDir } = stack.paths;
  fs.copyFileSync(path.join(build, 'KovaltOrska.exe'), path.join(launcherDir, 'KovaltOrska.exe'));
  fs.copyFileSync(standIn, path.join(launcherDir, 'WebView2Loader.dll'));
  const child = spawn('wine', [path.join(launcherDir, 'KovaltOrska.exe'), ...args], {
    env: { ...stack.wineEnv, KOVALT_WEBVIEW2_SCENARIO: windowsPath(scenario) }, stdio: ['ignore', 'pipe', 'pipe'],
  });
  let output = '';
  child.stdout.on('data', (chunk) => { output += chunk; });
  child.stderr.on('data', (chunk) => { output += chunk; });
  let timedOut = false;
  const end = () => { timedOut = true; child.kill('SIGKILL'); };
  const timer = setTimeout(end, timeoutMs);
  // A window thread held for good (in a handler or not): nothing more will happen.
  const watch = setInterval(() => {
    if (fs.existsSync(record) && /"(handler|window_thread)_blocked"/.test(fs.readFileSync(record, 'utf8'))) end();
  }, 1000);
  const code = await new Promise((resolve) => child.on('exit', (status) => resolve(status)));
  clearTimeout(timer);
  clearInterval(watch);
  const records = fs.existsSync(record)
    ? fs.readFileSync(record, 'utf8').split('\n').filter(Boolean).map((line) => JSON.parse(line)) : [];
  return { code, timedOut, output, records };
}

// What a script that the launcher ran in the page did there: replies (settle) and events (emit).
function pageEffects(script) {
  const effects = [];
  const host = {
    settle: (id, ok, value) => effects.push({ settle: id, ok, value }),
    emit: (event, payload) => effects.push({ emit: event, payload }),
  };
  vm.runInNewContext(script, { window: { __KOVALT_HOST__: host } });
  return effects;
}

const scripts = (run) => run.records.filter((r) => 'script' in r)
  .flatMap((r) => pageEffects(r.script).map((effect) => ({ ...effect, load: r.load, step: r.step })));
const replies = (run, id) => scripts(run).filter((e) => e.settle === id);
const stepEnd = (run, name) => run.records.find((r) => r.step === name && r.end);
const breaches = (run) => run.records.filter((r) => r.breach);
const processEnd = (run) => run.records.find((r) => r.process_end)?.process_end;
const describe = (run) => `exit ${run.code}${run.timedOut ? ' (ended by the test)' : ''}\n${run.output}\n` +
  run.records.filter((r) => !('script' in r)).map((r) => JSON.stringify(r)).join('\n');

function assertNoBreach(run) {
  assert.deepEqual(breaches(run), [], describe(run));
}

// Everything handed out was let go before the process ended.
function assertReleased(run) {
  const end = processEnd(run);
  assert.ok(end, `the process end was recorded\n${describe(run)}`);
  assert.deepEqual(end.objects_alive, {}, 'objects still held');
  assert.deepEqual(end.handlers_held, {}, 'handlers still held');
}

// A failure the launcher cannot recover from: the player is told in a box, and the process ends with 101.
function assertFailureShown(run, message) {
  assert.equal(run.code, 101, describe(run));
  const boxes = run.records.filter((r) => 'message_box' in r);
  assert.equal(boxes.length, 1, describe(run));
  assert.ok(boxes[0].message_box.startsWith(message), boxes[0].message_box);
  assert.equal(boxes[0].inside_handler, '', 'the box waits until the handler has returned');
}

before(async () => {
  if (SKIP) return;
  work = fs.mkdtempSync(path.join(os.tmpdir(), 'kovalt-windows-e2e-'));
  stack = await startWindowsStack({
    dir: path.join(work, 'stack'), queryDelayMs: QUERY_DELAY_MS, heldQuery: STALE_QUERY,
    programs: { tasklist: process.env.KOVALT_TASKLIST, sleeper: process.env.KOVALT_SLEEPER, standIn: process.env.KOVALT_STAND_IN },
  });
});

after(async () => {
  if (stack) await stack.stop();
  if (work) fs.rmSync(work, { recursive: true, force: true });
});

// The player's session, played once; the tests below read its record.
let session;
const SESSION_STEPS = [
  call('get_config', 1, 'get_config'),
  call('query_server', 2, 'query_server'),
  call('sync', 3, 'sync', { dir: GAME_DIR, quick: false }, 90000),
  call('open_link', 4, 'open_link', { what: 'ws:123' }, 5000),
  call('copy_text', 5, 'copy_text', { t: ALLOWED_STEAM_ID }),
  dropped('foreign origin', 6, { source: 'https://example.invalid/index.html' }),
  dropped('frame', 7, { frame: true }),
  dropped('wrong token', 8, {}, { token: 'not-the-token' }),
  dropped('token not a string', 9, {}, { token: 12345 }),
  dropped('not a string', 10, { as_json: true }),
  call('still answering', 11, 'get_config'),
  { name: 'drag', post: { token: '@TOKEN@', kind: 'drag' }, pause_ms: 300 },
  { name: 'drop', do: 'release_mouse', pause_ms: 300 },
  { name: 'move', do: 'move', pause_ms: 300 },
  call('win_min', 12, 'win_min'),
  { name: 'minimised', do: 'look', pause_ms: 300 },
  { name: 'restore', do: 'restore', pause_ms: 300 },
  // A reply of the page before a reload must not settle the reloaded page's call of the same id.
  { name: 'old query', post: { token: '@TOKEN@', kind: 'invoke', id: 13, cmd: 'query_server', args: {} } },
  { name: 'reload', do: 'reload', await_load: true },
  call('new get_config', 13, 'get_config'),
  call('new query', 14, 'query_server'),
  // A renderer that died is replaced by reloading the page.
  { name: 'renderer exit', do: 'renderer_exit', await_load: true, timeout_ms: 10000 },
  call('after renderer exit', 1, 'get_config'),
  call('launch', 2, 'launch', { dir: GAME_DIR, name: '' }),
  { name: 'win_close', post: { token: '@TOKEN@', kind: 'invoke', id: 3, cmd: 'win_close', args: {} } },
];
const sessionRun = () => (session ??= runLauncher('session', { steps: SESSION_STEPS, timeoutMs: 180000 }));

test('the session ends by itself after the game started, within WebView2\'s rules, all released', { skip: SKIP, timeout: 240000 }, async () => {
  const run = await sessionRun();
  assert.equal(run.code, 0, describe(run));
  assertNoBreach(run);
  assertReleased(run);
  assert.ok(run.records.some((r) => r.scenario === 'played'), 'every step was played');
});

test('the web view starts with the data folder, arguments and settings of the players\' build', { skip: SKIP, timeout: 240000 }, async () => {
  const run = await sessionRun();
  const environment = run.records.find((r) => r.call === 'CreateCoreWebView2EnvironmentWithOptions');
  assert.match(environment.user_data_folder, /\\AppData\\Roaming\\com\.kovaltorska\.launcher\\webview$/);
  assert.doesNotMatch(environment.browser_arguments, /remote-debugging-port/);
  const navigate = run.records.find((r) => r.call === 'Navigate');
  assert.equal(navigate.uri, `${ORIGIN}index.html`);
  assert.equal(navigate.scripts_added, 1, 'the bridge script is added before the page is navigated to');
  assert.equal(navigate.settings.AreDevToolsEnabled, false, 'no developer tools without a debugging port');
  assert.equal(navigate.settings.IsZoomControlEnabled, false);
});

test('every page file is served from the asset table with its type; an unknown path is not found', { skip: SKIP, timeout: 240000 }, async () => {
  const run = await sessionRun();
  const fetched = run.records.filter((r) => r.fetch && r.load === 1);
  assert.deepEqual(fetched.map((r) => r.fetch), pageFiles().map((p) => p.uri));
  for (const line of fetched) assert.ok(line.ok, JSON.stringify(line));
  assert.ok(run.records.find((r) => r.document_created && r.load === 1).token_found);
});

test('get_config, query_server and sync answer the page, with progress, and the build is on disk', { skip: SKIP, timeout: 240000 }, async () => {
  const run = await sessionRun();
  const [config] = replies(run, 1).filter((r) => r.load === 1);
  assert.equal(config.ok, true);
  assert.equal(config.value.host, '127.0.0.1');
  assert.equal(config.value.port, GAME_PORT);
  const [status] = replies(run, 2);
  assert.deepEqual([status.value.ok, status.value.players, status.value.max], [true, GAME_SERVER.players, GAME_SERVER.max]);
  assert.ok(status.value.ping >= QUERY_DELAY_MS, `ping ${status.value.ping}`);

  const [synced] = replies(run, 3);
  assert.equal(synced.ok, true, JSON.stringify(synced));
  const progress = scripts(run).filter((e) => e.emit && e.step === 'sync');
  assert.ok(progress.length > 0, 'progress events reached the page during the check');
  const buildDir = path.join(stack.paths.gameDir, '!KovaltOrska');
  for (const file of stack.files) assert.equal(sha256(path.join(buildDir, file.path)), file.sha256, file.path);
  assert.ok(!fs.existsSync(path.join(buildDir, STRAY_FILE)), 'the stray file is removed');
});

test('open_link answers at once and hands the link to the shell from the window\'s loop; copy_text answers', { skip: SKIP, timeout: 240000 }, async () => {
  const run = await sessionRun();
  const end = stepEnd(run, 'open_link');
  assert.equal(end?.end, 'done', describe(run));
  // The answer follows the hand-over within the call: no later step of the page came between them.
  const handedOver = run.records.findIndex((r) => r.shell_execute === 'steam://url/CommunityFilePage/123');
  const answered = run.records.findIndex((r) => 'script' in r && pageEffects(r.script).some((e) => e.settle === 4));
  assert.ok(handedOver >= 0 && handedOver < answered && answered < run.records.indexOf(end), describe(run));
  assert.deepEqual(replies(run, 4).map((r) => [r.ok, r.value]), [[true, null]]);
  const opened = run.records.filter((r) => 'shell_execute' in r && !r.started);
  assert.deepEqual(opened.map((r) => [r.shell_execute, r.on_browser_thread, r.inside_handler]),
    [['steam://url/CommunityFilePage/123', true, '']]);
  assert.deepEqual(replies(run, 5).map((r) => [r.ok, r.value]), [[true, null]]);
  assert.equal(fs.readFileSync(stack.paths.clipRecord + '.input', 'utf8'), ALLOWED_STEAM_ID);
});

test('messages from another origin, a frame, with a wrong or non-string token or not a string are dropped', { skip: SKIP, timeout: 240000 }, async () => {
  const run = await sessionRun();
  for (const id of [6, 7, 8, 9, 10]) assert.deepEqual(replies(run, id), [], `message ${id} was answered`);
  assert.equal(replies(run, 11)[0]?.ok, true, 'the bridge still answers its own page');
});

test('the view gets the keyboard, hides while minimised, follows the window and is reloaded after its renderer died', { skip: SKIP, timeout: 240000 }, async () => {
  const run = await sessionRun();
  const controller = (name) => run.records.filter((r) => r.controller === name);
  const firstStep = run.records.findIndex((r) => r.step && 'begin' in r);
  assert.ok(run.records.findIndex((r) => r.controller === 'MoveFocus') < firstStep, 'focus moved to the page at start');
  assert.ok(controller('MoveFocus').some((r) => r.step === 'restore'), 'focus moved to the page on activation');

  const minimised = run.records.find((r) => r.window && r.step === 'minimised');
  assert.equal(minimised.window.iconic, true, 'win_min minimised the window');
  const visibility = controller('put_IsVisible');
  assert.ok(visibility.some((r) => !r.value && r.iconic), 'hidden when minimised');
  assert.ok(visibility.every((r) => r.value !== r.iconic), 'hidden only while minimised');
  assert.ok(visibility.some((r) => r.value && r.step === 'restore'), 'shown again on restore');
  assert.ok(controller('NotifyParentWindowPositionChanged').some((r) => r.step === 'move'), 'told that the window moved');

  const exited = run.records.findIndex((r) => r.renderer === 'exited');
  assert.ok(run.records.slice(exited).some((r) => r.call === 'Reload'), 'the page is reloaded');
  assert.equal(replies(run, 1).filter((r) => r.step === 'after renderer exit').length, 1);
});

test('a reply of the page before a reload never settles a call of the reloaded page', { skip: SKIP, timeout: 240000 }, async () => {
  const run = await sessionRun();
  const reload = run.records.find((r) => r.cause === 'page');
  assert.ok(reload, describe(run));
  // The race took place: the old query's reply did not reach the page that asked before it was reloaded.
  assert.deepEqual(replies(run, 13).filter((r) => r.load < reload.load), [], 'the old query was answered before the reload');
  const settled = replies(run, 13).filter((r) => r.load >= reload.load);
  assert.equal(settled.length, 1, JSON.stringify(settled));
  assert.equal(settled[0].value.host, '127.0.0.1', 'the reloaded page got its own get_config');
  assert.deepEqual(replies(run, 14).filter((r) => r.load === reload.load).map((r) => [r.ok, r.value.ok]), [[true, true]],
    'the reloaded page\'s query, which let the old one be answered, got its own reply');
});

test('launch starts the game with the build mods, connected to the server, and the launcher ends with 0', { skip: SKIP, timeout: 240000 }, async () => {
  const run = await sessionRun();
  const mods = BUILD_MODS.map((dir) => `${GAME_DIR}\\!KovaltOrska\\${dir}`).join(';');
  const args = [`-mod=${mods}`, `-connect=127.0.0.1:${GAME_PORT}:${stack.a2s.port}`];
  const program = `${GAME_DIR}\\DayZ_x64.exe`;
  assert.deepEqual(replies(run, 2).filter((r) => r.step === 'launch').map((r) => [r.ok, r.value]),
    [[true, [program, ...args].join(' ')]]);
  // The game records its start once it runs, which may be after the launcher has ended.
  for (let i = 0; i < 300 && !fs.existsSync(stack.paths.gameRecord); i++) await new Promise((r) => setTimeout(r, 100));
  const recorded = fs.readFileSync(stack.paths.gameRecord, 'utf8').split('\0');
  assert.deepEqual(recorded.slice(1), [...args, '']);
  assert.equal(run.code, 0);
  assert.equal(processEnd(run).browser_ended, true, 'the browser wrote its storage and ended before the launcher');
});

test('an offered update is installed by the real installer, silently, in the launcher\'s folder', { skip: SKIP, timeout: 300000 }, async () => {
  const [major, minor, patch] = process.env.KOVALT_VERSION.split('.').map(Number);
  const next = `${major}.${minor}.${patch + 1}`;
  const installer = makeInstaller({ build, work, release: next });
  offerInstaller({ releases: stack.paths.releaseDir, url: (p) => stack.nginx.url(p), release: next, installer,
    secretKey: process.env.KOVALT_RELEASE_KEY });
  const folder = windowsPath(stack.paths.launcherDir);
  // The launcher copy stands for one that an earlier installer put there: its uninstall entry names the folder,
  // over which alone the installer installs.
  stack.wine(['reg', 'add', 'HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\com.kovaltorska.launcher',
    '/v', 'InstallLocation', '/d', folder, '/f']);
  const run = await runLauncher('update', {
    steps: [call('upd_check', 1, 'upd_check'), call('upd_install', 2, 'upd_install', {}, 60000)], timeoutMs: 120000,
  });
  assert.equal(run.code, 0, describe(run));
  assert.deepEqual(replies(run, 1).map((r) => r.value), [next]);
  const started = run.records.filter((r) => 'shell_execute' in r);
  assert.equal(started.length, 1, describe(run));
  assert.ok(started[0].started, 'the installer was started');
  assert.equal(started[0].parameters, `/S /UPDATE /R /ARGS /D=${folder}`);
  assertNoBreach(run);
  const installedVersion = () => stack.wine(['reg', 'query',
    'HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\com.kovaltorska.launcher', '/v', 'DisplayVersion'])
    .stdout.match(/DisplayVersion\s+REG_SZ\s+(\S+)/)?.[1];
  for (let i = 0; i < 240 && installedVersion() !== next; i++) await new Promise((r) => setTimeout(r, 500));
  assert.equal(installedVersion(), next);
  assert.ok(fs.readFileSync(path.join(stack.paths.launcherDir, 'KovaltOrska.exe')).equals(fs.readFileSync(path.join(build, 'KovaltOrska.exe'))));
  // The installer starts the installed launcher again (the first one has ended). With the installed
  // WebView2 loader, which finds no runtime here, it waits on its message box; the test ends it.
  const launcherRuns = () => stack.wine(['tasklist', '/FI', 'IMAGENAME eq KovaltOrska.exe', '/NH', '/FO', 'CSV'])
    .stdout.includes('"KovaltOrska.exe"');
  let relaunched = false;
  for (let i = 0; i < 120 && !(relaunched = launcherRuns()); i++) await new Promise((r) => setTimeout(r, 500));
  stack.wine(['taskkill', '/F', '/IM', 'KovaltOrska.exe']);
  assert.ok(relaunched, 'the installer started the installed launcher again');
});

test('started again by an installer that could not put its update in, the launcher tells the page once and does not offer that update again', { skip: SKIP, timeout: 300000 }, async () => {
  const [major, minor, patch] = process.env.KOVALT_VERSION.split('.').map(Number);
  const next = `${major}.${minor}.${patch + 1}`;
  offerInstaller({ releases: stack.paths.releaseDir, url: (p) => stack.nginx.url(p), release: next,
    installer: makeInstaller({ build, work, release: next }), secretKey: process.env.KOVALT_RELEASE_KEY });
  const run = await runLauncher('failed update', {
    args: [`--update-failed=${next}`, '--update-failed-because=launcher-running', '--profile', 'Два слова'],
    steps: [
      call('upd_check', 1, 'upd_check'),
      // The page reloaded: the same update would fail the same way.
      call('upd_check again', 2, 'upd_check'),
      call('upd_install', 3, 'upd_install'),
      { name: 'win_close', post: { token: '@TOKEN@', kind: 'invoke', id: 4, cmd: 'win_close', args: {} } },
    ],
  });
  assert.equal(run.code, 0, describe(run));
  assert.deepEqual(replies(run, 1).map((r) => [r.ok, r.value]), [[false, 'Не вышло обновить лаунчер']]);
  assert.deepEqual(replies(run, 2).map((r) => [r.ok, r.value]), [[true, null]]);
  assert.deepEqual(replies(run, 3).map((r) => [r.ok, r.value]), [[false, 'Обновления нет']]);
  assert.deepEqual(run.records.filter((r) => 'shell_execute' in r), [], 'no installer was started');
  assertNoBreach(run);
  assert.match(fs.readFileSync(path.join(stack.paths.dataDir, 'error.log'), 'utf8'),
    new RegExp(`update install: the installer of ${next.replace(/\./g, '\\.')} found the launcher still running`));
});

// Each way the web view fails: the player is told, in a box opened outside WebView2's handlers, and the
// launcher ends with 101 having let go of everything.
for (const [name, fail, steps, message] of [
  ['the environment cannot be created', 'environment', [], WINDOW_FAILED],
  ['the controller cannot be created', 'controller', [], WINDOW_FAILED],
  ['the page cannot be navigated to', 'navigate', [], WINDOW_FAILED],
  ['the browser process dies', '', [{ name: 'browser exit', do: 'browser_exit', pause_ms: 5000 }], BROWSER_ENDED],
]) {
  test(`${name}: a message box and exit code 101`, { skip: SKIP, timeout: 120000 }, async () => {
    const run = await runLauncher(fail || 'browser', { fail, steps, timeoutMs: 60000 });
    assertFailureShown(run, message);
    assertNoBreach(run);
    assertReleased(run);
  });
}

// A page that cannot be shown, or keeps failing, would leave a window without its own close button: the
// player is told and the launcher ends with 101. A renderer that ended is replaced a few times at most, and
// one that stays unresponsive gets one new load.
const PAGE_CRASHES = 'Страница лаунчера раз за разом аварийно завершается, и окно лаунчера закрылось.';
const PAGE_HANGS = 'Страница лаунчера перестала отвечать, и окно лаунчера закрылось.';
const reloads = (run) => run.records.filter((r) => r.call === 'Reload').length;
for (const [name, fail, steps, message, check] of [
  ['the page\'s load fails', 'load', [], WINDOW_FAILED, (run) => {
    const failed = run.records.find((r) => 'navigation_failed' in r);
    assert.equal(failed?.error_page_shown, false, 'the view\'s own error page is off');
  }],
  ['the page ends its renderer at every start', 'renderer', [], PAGE_CRASHES, (run) => {
    assert.equal(run.records.filter((r) => r.renderer === 'exited').length, 3, describe(run));
    assert.equal(reloads(run), 2);
  }],
  ['the page stops answering, also after a new load', '', [{ name: 'hang', do: 'hang', pause_ms: 120000 }], PAGE_HANGS,
    (run) => assert.equal(reloads(run), 1, describe(run))],
]) {
  test(`${name}: a message box and exit code 101`, { skip: SKIP, timeout: 150000 }, async () => {
    const run = await runLauncher(`page ${fail || 'hang'}`, { fail, steps, timeoutMs: 120000 });
    assertFailureShown(run, message);
    check(run);
    assertNoBreach(run);
    assertReleased(run);
  });
}

test('the window closes from its system menu (Alt+F4, the taskbar) while the page does not answer', { skip: SKIP, timeout: 120000 }, async () => {
  const run = await runLauncher('close while hung', {
    steps: [{ name: 'hang', do: 'hang', pause_ms: 1000 }, { name: 'close', do: 'system_close', pause_ms: 60000 }],
  });
  assert.equal(run.code, 0, describe(run));
  assert.deepEqual(run.records.filter((r) => 'message_box' in r), []);
  assertNoBreach(run);
  assertReleased(run);
});

// Without the runtime the box offers Microsoft's download page, which opens in the browser when the player
// agrees, before the launcher ends.
const RUNTIME_MISSING = 'Для работы лаунчера нужна среда Microsoft Edge WebView2, а на этом компьютере её нет.';
const RUNTIME_PAGE = 'https://developer.microsoft.com/microsoft-edge/webview2/';
for (const [answer, opened] of [['yes', [RUNTIME_PAGE]], ['no', []]]) {
  test(`without the runtime the box offers its download page; answered ${answer}`, { skip: SKIP, timeout: 120000 }, async () => {
    const run = await runLauncher(`runtime ${answer}`, { fail: 'runtime', boxAnswer: answer });
    assertFailureShown(run, RUNTIME_MISSING);
    const [box] = run.records.filter((r) => 'message_box' in r);
    assert.match(box.message_box, /Открыть страницу загрузки WebView2 Runtime на сайте Microsoft\?$/);
    assert.equal(box.type & 0xf, 4, 'the box asks yes or no');
    const shell = run.records.filter((r) => 'shell_execute' in r);
    assert.deepEqual(shell.map((r) => r.shell_execute), opened);
    for (const r of shell) assert.equal(r.waits_for_hand_over, true, 'the page is handed over before the process ends');
  });
}
