// The real launcher window under X against the local stack, as a player meets it: first start, build
// check and download, game start from the keyboard, a refused Steam account, and the self-update.
// The steps share one stack and run in order; each starts the launcher afresh.
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { BUILD_MODS, STRAY_FILE } from '../../tools/local-stack/build_storage.mjs';
import { makeSigningKey, publicKeySetting } from '../../tools/local-stack/release.mjs';
import { GAME_PORT, GAME_SERVER, QUERY_DELAY_MS, startStack } from '../../tools/local-stack/stack.mjs';
import { ALLOWED_STEAM_ID, REFUSED_STEAM_ID } from '../../tools/local-stack/steam_home.mjs';
import { waitFor } from './support/inspector.mjs';
import { openLauncher, waitForExit } from './support/launcher_session.mjs';
import { pressKey, screenshot } from './support/x11.mjs';

const LAUNCHER = process.env.KOVALT_LAUNCHER_PATH;
const WORK = process.env.KOVALT_E2E_DIR || fs.mkdtempSync(path.join(os.tmpdir(), 'kovalt-e2e-'));
const SCREENS = path.join(WORK, 'screens');
const SKIP = !LAUNCHER ? 'KOVALT_LAUNCHER_PATH is not set'
  : !process.env.KOVALT_VERSION ? 'KOVALT_VERSION (the version of the launcher under test) is not set'
  : !process.env.DISPLAY ? 'no X display (run under xvfb-run)' : false;

const DENY_TEXT = 'Вас нет в списке игроков';
const sha256 = (file) => crypto.createHash('sha256').update(fs.readFileSync(file)).digest('hex');
const hourIndex = (ms) => Math.floor(ms / 3600000);
const readText = (file) => (fs.existsSync(file) ? fs.readFileSync(file, 'utf8') : '');

// A file that a started program writes: the launcher does not wait for the program, so it may come a moment
// after the page has moved on.
async function waitForFile(file, what, timeoutMs = 30000) {
  for (const end = Date.now() + timeoutMs; !fs.existsSync(file);) {
    if (Date.now() > end) assert.fail(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

// The release signed for this build: its secret key when the build trusts that key's public half.
function trustedReleaseKey() {
  const secretKey = process.env.KOVALT_RELEASE_KEY;
  if (!secretKey || !fs.existsSync(secretKey)) return null;
  const publicKey = secretKey.replace(/\.key$/, '.pub');
  return fs.existsSync(publicKey) && publicKeySetting(publicKey) === process.env.KOVALT_UPDATE_PUBKEY ? secretKey : null;
}

// The next patch release after the version of the launcher under test.
function nextVersion() {
  const [major, minor, patch] = process.env.KOVALT_VERSION.split('.').map(Number);
  return `${major}.${minor}.${patch + 1}`;
}

let stack;
let session;

// Requests that nginx served since `from` (an index into its log).
const requestsSince = (from) => stack.nginx.requests().slice(from);

async function screen(name) {
  fs.mkdirSync(SCREENS, { recursive: true });
  const file = path.join(SCREENS, name);
  await screenshot(file, session.windowId);
  return file;
}

async function endSession() {
  if (session) await session.close();
  session = null;
}

before(async () => {
  if (SKIP) return;
  stack = await startStack({ dir: path.join(WORK, 'stack'), launcher: LAUNCHER });
});

after(async () => {
  await endSession();
  if (stack) await stack.stop();
});

// The first start allows for one page process that stalls while the software-drawn scene starts: the
// launcher replaces it after two minutes.
test('first start: finds the game through Steam, shows the server and brings the build into line', { skip: SKIP, timeout: 360000 }, async () => {
  const { paths, files } = stack;
  session = await openLauncher(stack);
  const page = session.inspector;
  const state = await waitFor(page,
    `window.KLA && KLA.st.up !== null && !KLA.st.busy && KLA.st.built !== 'Смотрю сборку' && {
       up: KLA.st.up, online: KLA.st.online, slots: KLA.st.slots, clock: KLA.st.clock, ping: KLA.st.ping,
       built: KLA.st.built, mods: KLA.st.mods, dir: KLA.st.opt.dir, deny: KLA.st.deny,
       cover: document.getElementById('load').className }`,
    { timeoutMs: 300000, what: 'the first build check' });

  assert.match(state.cover, /\boff\b/, 'the loading cover is lifted');
  assert.equal(state.dir, paths.gameDir, 'the game folder comes from the second Steam library');
  assert.deepEqual([state.up, state.online, state.slots, state.clock], [true, GAME_SERVER.players, GAME_SERVER.max, GAME_SERVER.time]);
  assert.ok(state.ping >= QUERY_DELAY_MS, `ping ${state.ping} ms measured over UDP`);
  assert.ok(stack.a2s.requests >= 1, 'the query port was asked');
  assert.equal(state.built, 'Все 4 мода на месте');
  assert.deepEqual(state.mods, BUILD_MODS.map((dir) => ({ n: dir.slice(1), s: 'ok', p: 1 })));
  assert.equal(state.deny ?? null, null);

  // Every build file is on disk with the manifest's digest; the older build's file is gone.
  for (const file of files) assert.equal(sha256(path.join(paths.gameDir, '!KovaltOrska', file.path)), file.sha256, file.path);
  assert.ok(!fs.existsSync(path.join(paths.gameDir, '!KovaltOrska', STRAY_FILE)), 'the stray file is removed');

  // Only what was missing or broken came over HTTP; the Workshop copy and the good files did not.
  const log = stack.nginx.requests();
  assert.ok(log.includes(`GET /build/manifest.json 200 range=- steam=${ALLOWED_STEAM_ID} agent=KovaltOrskaLauncher`), log.join('\n'));
  const fetched = log.map((line) => /^GET \/build\/([0-9a-f]{64}) 200 /.exec(line)?.[1]).filter(Boolean).sort();
  const expected = files.filter((f) => f.start === 'missing' || f.start === 'corrupt').map((f) => f.sha256).sort();
  assert.deepEqual(fetched, expected);

  // settings.json keeps the found folder and the hour's online count.
  const settings = JSON.parse(fs.readFileSync(path.join(paths.dataDir, 'settings.json'), 'utf8'));
  assert.equal(settings.opt.dir, paths.gameDir);
  const hour = hourIndex(Date.now());
  const logged = settings.day[String(hour)] ?? settings.day[String(hour - 1)];
  assert.equal(logged, GAME_SERVER.players, JSON.stringify(settings.day));
});

test('Enter runs the quick check and starts the game with the build mods, connected to the server', { skip: SKIP, timeout: 120000 }, async () => {
  const { paths } = stack;
  const from = stack.nginx.requests().length;
  await pressKey(session.windowId, 'Return');
  const view = await waitFor(session.inspector, `KLA.launch && document.body.dataset.view`, { timeoutMs: 90000, what: 'the launch animation' });
  assert.equal(view, 'play');

  const program = path.join(paths.gameDir, 'DayZ_x64.exe');
  const mods = BUILD_MODS.map((dir) => path.join(paths.gameDir, '!KovaltOrska', dir)).join(';');
  const args = [`-mod=${mods}`, `-connect=127.0.0.1:${GAME_PORT}:${stack.a2s.port}`];
  await waitForFile(paths.gameRecord, "the game's record of its start");
  const recorded = readText(paths.gameRecord).split('\0');
  assert.deepEqual(recorded, [program, ...args, '']);
  assert.equal(readText(paths.gameRecord + '.cwd').trim(), paths.gameDir);
  assert.equal(readText(path.join(paths.dataDir, 'last_launch.txt')), [program, ...args].join(' '));
  // The quick check before the start asked for the manifest again and needed no file.
  const since = requestsSince(from);
  assert.ok(since.some((line) => line.startsWith('GET /build/manifest.json 200')), since.join('\n'));
  assert.ok(!since.some((line) => /^GET \/build\/[0-9a-f]{64} /.test(line)), since.join('\n'));
  // The animation would close the launcher after 6.2 s of its own time; drawn in software that takes
  // minutes (the page's clock advances at most 0.05 s per frame), so this run ends here.
  await endSession();
});

test('a refused Steam account is told so; a release signed with another key is not installed', { skip: SKIP, timeout: 300000 }, async (t) => {
  await endSession();
  const { paths } = stack;
  stack.setSteamUser(REFUSED_STEAM_ID);
  const foreignKey = makeSigningKey(path.join(WORK, 'foreign-key'));
  const pkg = stack.publishRelease({ version: nextVersion(), secretKey: foreignKey.secretKey });
  const from = stack.nginx.requests().length;
  session = await openLauncher(stack);
  const page = session.inspector;
  const state = await waitFor(page,
    `window.KLA && KLA.st.deny && !KLA.st.busy && { deny: KLA.st.deny, built: KLA.st.built, toast: document.getElementById('toast').textContent }`,
    { timeoutMs: 150000, what: 'the refusal' });
  assert.equal(state.deny, REFUSED_STEAM_ID);
  assert.equal(state.built, DENY_TEXT);
  assert.ok(state.toast.startsWith(DENY_TEXT), state.toast);

  const since = requestsSince(from);
  assert.ok(since.includes(`GET /build/manifest.json 403 range=- steam=${REFUSED_STEAM_ID} agent=KovaltOrskaLauncher`), since.join('\n'));
  assert.ok(since.some((line) => line.startsWith(`GET /launcher/${path.basename(pkg)} 200`)), 'the offered package was downloaded');
  assert.ok(!fs.existsSync(paths.installerRecord), 'nothing was handed to the installer');
  const errors = readText(path.join(paths.dataDir, 'error.log'));
  assert.match(errors, new RegExp(`^\\d+ manifest: 403 for ${REFUSED_STEAM_ID}$`, 'm'));
  assert.match(errors, /^\d+ update install: The signature was created with a different key than the one provided$/m);

  // The picture is for people to look at. It is taken from the X server, not from the page: with
  // software GL a redraw of the monitor view can hold the page's thread for a minute on a loaded machine.
  t.diagnostic(`screenshot: ${await screen('refused.png')}`);
  await endSession();
});

test('an offered signed update is downloaded, verified and handed to the package installer', { skip: SKIP, timeout: 360000 }, async (t) => {
  const secretKey = trustedReleaseKey();
  if (!secretKey) return t.skip('the build does not trust KOVALT_RELEASE_KEY (scripts/test.sh sets both up)');
  await endSession();
  const { paths } = stack;
  stack.setSteamUser(ALLOWED_STEAM_ID);
  const pkg = stack.publishRelease({ version: nextVersion(), secretKey });
  const from = stack.nginx.requests().length;
  const errorsBefore = readText(path.join(paths.dataDir, 'error.log'));
  session = await openLauncher(stack);
  const { code } = await waitForExit(session, 300000);
  session = null;
  assert.equal(code, 0, 'the launcher ends once the installer has started');

  // The desktop's package handler got the very package that was published.
  const deadline = Date.now() + 10000;
  while (!fs.existsSync(paths.installerRecord) && Date.now() < deadline) await new Promise((r) => setTimeout(r, 100));
  assert.equal(sha256(paths.installerRecord), sha256(pkg));
  assert.match(readText(paths.installerRecord + '.path'), /\.deb$/);
  const since = requestsSince(from);
  assert.ok(since.some((line) => line.startsWith('GET /launcher/latest.json 200')), since.join('\n'));
  assert.ok(since.some((line) => line.startsWith(`GET /launcher/${path.basename(pkg)} 200`)), since.join('\n'));
  assert.ok(!since.some((line) => line.startsWith('GET /build/')), 'no build check runs while the launcher updates');
  assert.equal(readText(path.join(paths.dataDir, 'error.log')), errorsBefore, 'nothing went wrong on the way');
});
