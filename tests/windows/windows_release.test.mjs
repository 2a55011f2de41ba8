// The Windows launcher as a player gets it, under wine: the executable's resources, its start without a
// WebView2 runtime, the NSIS installer and uninstaller (also while the launcher still runs, and when the
// disk is full), the self-update that hands a signed release from the local update host to the real
// installer, which starts the new launcher, and a release signed with Authenticode.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFile, execFileSync, spawn, spawnSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';
import { makeSigningKey } from '../../tools/local-stack/release.mjs';
import { startNginx } from '../../tools/local-stack/nginx.mjs';
import { signPackage, writeReleaseDocument } from '../../tools/release/release_files.mjs';

const root = path.resolve(import.meta.dirname, '../..');
const build = process.env.KOVALT_WINDOWS_BUILD_DIR;      // KovaltOrska.exe, WebView2Loader.dll, generated icons
const driver = process.env.KOVALT_UPDATE_DRIVER;         // update_driver.exe of the same build
const releaseKey = process.env.KOVALT_RELEASE_KEY;       // the secret key whose public key the build trusts
const version = process.env.KOVALT_VERSION;
const standIn = process.env.KOVALT_STAND_IN;             // a Windows program that records how it was started
const UNINSTALL_KEY = 'HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\com.kovaltorska.launcher';
const RUNTIME_MISSING = 'Для работы лаунчера нужна среда Microsoft Edge WebView2, а на этом компьютере её нет.';
const LOADER_MISSING = 'Файл WebView2Loader.dll лаунчера не найден или повреждён. Переустановите лаунчер.';
// Where an install records what it put in its folder.
const RECORD = 'KovaltOrska-installed.ini';
const foreignFiles = (folder) => `В папке «${folder}» уже есть другие файлы. Лаунчер ставится только в пустую папку ` +
  'или туда, где он уже установлен, чтобы не заменить и не удалить чужие файлы. Выберите другую папку, например ' +
  'новую папку внутри этой.';

let work;
let prefix;

function wineEnv(extra = {}) {
  const env = { ...process.env, WINEPREFIX: prefix, WINEDEBUG: '-all', ...extra };
  delete env.DISPLAY;  // nothing here opens a window
  return env;
}
function wine(args, extraEnv = {}) {
  return spawnSync('wine', args, { encoding: 'utf8', timeout: 300_000, env: wineEnv(extraEnv) });
}
// The Linux path of a folder on wine's drive C:.
const driveC = (windowsPath) => path.join(prefix, 'drive_c', ...windowsPath.replace(/^C:\\/, '').split('\\'));
// A file of this machine as the Windows programs under wine name it.
const onDriveZ = (file) => `Z:${file.replace(/\//g, '\\')}`;
// The stand-in's record: how it was started, its own path first.
const recorded = (record) => fs.readFileSync(record, 'utf8').split('\0').slice(0, -1);

// Each file below a folder, by its path there, with a digest of its bytes.
function folderContent(folder) {
  return Object.fromEntries(fs.readdirSync(folder, { recursive: true }).sort()
    .filter((name) => fs.statSync(path.join(folder, name)).isFile())
    .map((name) => [name, crypto.createHash('sha256').update(fs.readFileSync(path.join(folder, name))).digest('hex')]));
}
// Writes each file of `files` (relative path: text) below the folder.
function writeFiles(folder, files) {
  for (const [name, text] of Object.entries(files)) {
    fs.mkdirSync(path.dirname(path.join(folder, name)), { recursive: true });
    fs.writeFileSync(path.join(folder, name), text);
  }
}

// The launcher's Start-menu entry in the prefix's user profile.
const startMenuEntry = () => path.join(prefix, 'drive_c/users', os.userInfo().username,
  'AppData/Roaming/Microsoft/Windows/Start Menu/Programs/KOVALT ORSKA.lnk');

// A value of the launcher's uninstall entry.
function uninstallEntry(name) {
  const result = wine(['reg', 'query', UNINSTALL_KEY, '/v', name]);
  return result.stdout.match(new RegExp(`${name}\\s+REG_SZ\\s+(.+?)\\s*$`, 'm'))?.[1];
}
const installedVersion = () => uninstallEntry('DisplayVersion');

async function waitFor(condition, what, seconds = 120) {
  for (let i = 0; i < seconds * 4; i++) {
    if (condition()) return;
    await new Promise((r) => setTimeout(r, 250));
  }
  assert.fail(`timed out waiting for ${what}`);
}

// The build folder of an installer of `release`: the launcher of this build, or `program` in its place;
// `marker` bytes appended to the executable (after its image, where Windows does not look) tell installed
// copies apart.
function payloadOf(release, { marker = '', program = path.join(build, 'KovaltOrska.exe') } = {}) {
  const payload = fs.mkdtempSync(path.join(work, `payload-${release}-`));
  fs.mkdirSync(path.join(payload, 'generated'));
  fs.writeFileSync(path.join(payload, 'KovaltOrska.exe'), Buffer.concat([fs.readFileSync(program), Buffer.from(marker)]));
  fs.copyFileSync(path.join(build, 'WebView2Loader.dll'), path.join(payload, 'WebView2Loader.dll'));
  fs.cpSync(path.join(build, 'generated/icons'), path.join(payload, 'generated/icons'), { recursive: true });
  return payload;
}
const installerName = (release) => `kovalt-launcher_${release}_x64.exe`;

// Packing takes makensis a while, so tests that need the same unsigned installer share it.
const installers = new Map();
function makeInstaller(release, options = {}) {
  const key = JSON.stringify([release, options]);
  if (!installers.has(key)) {
    const installer = path.join(fs.mkdtempSync(path.join(work, 'installer-')), installerName(release));
    execFileSync('bash', [path.join(root, 'scripts/make-installer.sh'), payloadOf(release, options), release, installer]);
    installers.set(key, installer);
  }
  return installers.get(key);
}

before(() => {
  work = fs.mkdtempSync(path.join(os.tmpdir(), 'kovalt-windows-release-'));
  prefix = path.join(work, 'wine');
  wine(['wineboot', '--init']);
});
after(() => {
  wine(['wineserver', '-k']);
  fs.rmSync(work, { recursive: true, force: true });
});

test('the executable carries its version, nine icon sizes and the Common Controls 6 manifest', () => {
  const exe = path.join(build, 'KovaltOrska.exe');
  const extract = (type, name) => execFileSync('wrestool', ['-x', '--raw', `--type=${type}`, `--name=${name}`, exe]);
  const icons = path.join(work, 'icons.ico');
  fs.writeFileSync(icons, execFileSync('wrestool', ['-x', '--type=14', '--name=32512', exe]));
  const sizes = [...execFileSync('icotool', ['-l', icons], { encoding: 'utf8' }).matchAll(/--width=(\d+) --height=(\d+) --bit-depth=32/g)]
    .map(([, w, h]) => (assert.equal(w, h), Number(w)));
  assert.deepEqual(sizes.sort((a, b) => a - b), [16, 20, 24, 32, 40, 48, 64, 128, 256]);

  const manifest = extract(24, 1).toString('utf8');
  assert.match(manifest, /name="Microsoft\.Windows\.Common-Controls" version="6\.0\.0\.0"/);

  // The version resource's strings are UTF-16: name, padding, value.
  const info = extract(16, 1).toString('utf16le');
  const value = (key) => info.match(new RegExp(`${key}\\0+([^\\0]*)\\0`))?.[1];
  for (const key of ['ProductName', 'CompanyName', 'FileDescription']) assert.equal(value(key), 'KOVALT ORSKA', key);
  assert.equal(value('FileVersion'), version);
  assert.equal(value('ProductVersion'), version);
  assert.ok(info.includes('000004b0'), 'language neutral, code page 1200');
});

// Set by the manifest, before any window exists, rather than by a call at start-up.
test('the manifest declares Windows 10 and 11 and per-monitor DPI awareness', () => {
  const manifest = execFileSync('wrestool', ['-x', '--raw', '--type=24', '--name=1', path.join(build, 'KovaltOrska.exe')]).toString('utf8');
  assert.match(manifest, /<supportedOS Id="\{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a\}"\/>/);
  assert.match(manifest, /<dpiAwareness [^>]*>PerMonitorV2, PerMonitor<\/dpiAwareness>/);
  assert.match(manifest, /<dpiAware [^>]*>true\/pm<\/dpiAware>/);
});

test('without a WebView2 runtime, or without its loader, the launcher tells the player which and ends with 101', () => {
  const lonely = path.join(work, 'lonely');  // without the loader DLL beside it
  fs.mkdirSync(lonely);
  fs.copyFileSync(path.join(build, 'KovaltOrska.exe'), path.join(lonely, 'KovaltOrska.exe'));
  // Installing the runtime does not help a launcher whose own loader is missing: it has to be reinstalled.
  for (const [folder, message] of [[build, RUNTIME_MISSING], [lonely, LOADER_MISSING]]) {
    const result = wine([path.join(folder, 'KovaltOrska.exe')]);
    assert.equal(result.status, 101, `${folder}: ${result.stderr}`);
    assert.ok(result.stderr.includes(message), `${folder}: ${result.stderr}`);
  }
});

// A WebView2Loader.dll in the current folder or along the search path is not the launcher's own.
test('the launcher loads WebView2Loader.dll only from its own folder', () => {
  const alone = path.join(work, 'alone');
  const elsewhere = path.join(work, 'elsewhere');
  fs.mkdirSync(alone);
  fs.mkdirSync(elsewhere);
  fs.copyFileSync(path.join(build, 'KovaltOrska.exe'), path.join(alone, 'KovaltOrska.exe'));
  fs.copyFileSync(path.join(build, 'WebView2Loader.dll'), path.join(elsewhere, 'WebView2Loader.dll'));
  const result = spawnSync('wine', [path.join(alone, 'KovaltOrska.exe')], {
    encoding: 'utf8', timeout: 300_000, cwd: elsewhere, env: wineEnv({ WINEPATH: onDriveZ(elsewhere) }),
  });
  assert.equal(result.status, 101, result.stderr);
  assert.ok(result.stderr.includes(LOADER_MISSING), result.stderr);
});

test('the installer installs silently into the given folder and the uninstaller removes it', async () => {
  const installer = makeInstaller(version);
  const folder = 'C:\\Kovalt Plain\\Лаунчер';
  // The folder goes last and unquoted, as the updater hands it over (through cmd, which keeps it whole).
  const result = wine(['cmd', '/c', `${installer.replace(/\//g, '\\').replace(/^/, 'Z:')} /S /D=${folder}`]);
  assert.equal(result.status, 0, result.stderr);
  const installed = driveC(folder);
  assert.deepEqual(fs.readdirSync(installed).sort(), [RECORD, 'KovaltOrska.exe', 'WebView2Loader.dll', 'uninstall.exe']);
  assert.deepEqual(fs.readFileSync(path.join(installed, 'KovaltOrska.exe')), fs.readFileSync(path.join(build, 'KovaltOrska.exe')));
  assert.equal(installedVersion(), version);
  const shortcut = startMenuEntry();
  assert.ok(fs.existsSync(shortcut), 'Start-menu entry');

  // The uninstaller runs from a copy of itself, so it is waited for by its effects.
  assert.equal(wine([`${folder}\\uninstall.exe`, '/S']).status, 0);
  await waitFor(() => !fs.existsSync(installed) && !fs.existsSync(shortcut) && installedVersion() === undefined,
    'the uninstaller to remove the launcher');
  assert.ok(fs.existsSync(path.dirname(installed)), 'only the launcher\'s own folder goes');
});

test('the updater installs a signed release in its own folder, the installer starts the new launcher, and one signed with another key is refused', async (t) => {
  const [major, minor, patch] = version.split('.').map(Number);
  const next = `${major}.${minor}.${patch + 1}`;
  const folder = 'C:\\KovaltUpdate';
  const installed = driveC(folder);
  assert.equal(wine([makeInstaller(version), '/S', `/D=${folder}`]).status, 0);
  assert.equal(installedVersion(), version);

  const www = path.join(work, 'www');
  const releases = path.join(www, 'launcher');
  fs.mkdirSync(releases, { recursive: true });
  const nginx = await startNginx({ root: www, workDir: path.join(work, 'nginx'), refusedSteamId: '0' });
  t.after(() => nginx.stop());
  const offer = (release, installer, secretKey) => {
    const name = path.basename(installer);
    fs.copyFileSync(installer, path.join(releases, name));
    const signature = signPackage({ file: path.join(releases, name), secretKey, version: release, system: 'windows' });
    writeReleaseDocument({ dir: releases, version: release,
      platforms: { 'windows-x86_64-nsis': { url: nginx.url(`/launcher/${name}`), signature } } });
  };
  // The driver runs from the installed folder, which the updater hands to the installer.
  fs.copyFileSync(driver, path.join(installed, 'update_driver.exe'));
  fs.writeFileSync(path.join(installed, 'server.json'), JSON.stringify({ update: [nginx.url('/launcher/latest.json')] }));

  // The new release's launcher is the stand-in, which records its start: a launcher under wine without a
  // WebView2 runtime would end at once and leave nothing to look at.
  const newLauncher = payloadOf(next, { program: standIn, marker: 'new build' });
  const newInstaller = path.join(work, installerName(next));
  execFileSync('bash', [path.join(root, 'scripts/make-installer.sh'), newLauncher, next, newInstaller]);
  offer(next, newInstaller, releaseKey);
  // The player removed the Start-menu entry: an update (the installer's /UPDATE switch) leaves it removed.
  fs.rmSync(startMenuEntry());
  const relaunched = path.join(work, 'relaunched');
  // The running program's arguments go to the one the installer starts.
  const updated = wine([`${folder}\\update_driver.exe`, '--profile', 'Два слова'],
    { KOVALT_STAND_IN_RECORD: onDriveZ(relaunched) });
  assert.equal(updated.status, 0, updated.stdout + updated.stderr);
  assert.match(updated.stdout, new RegExp(`upd_check: reply "${next.replace(/\./g, '\\.')}"`));
  await waitFor(() => fs.existsSync(relaunched), 'the installer to start the new launcher');
  assert.deepEqual(recorded(relaunched), [`${folder}\\KovaltOrska.exe`, '--profile', 'Два слова']);
  assert.equal(fs.readFileSync(`${relaunched}.cwd`, 'utf8'), `${folder}\n`);
  // Started once the install was complete.
  assert.equal(installedVersion(), next);
  assert.deepEqual(fs.readFileSync(path.join(installed, 'KovaltOrska.exe')), fs.readFileSync(path.join(newLauncher, 'KovaltOrska.exe')));
  assert.ok(!fs.existsSync(startMenuEntry()), 'the installer ran as an update');
  assert.ok(nginx.requests().some((line) => line.startsWith(`GET /launcher/kovalt-launcher_${next}_x64.exe 200`)));

  // A release signed with a key the launcher does not trust is downloaded, refused and never run.
  const stranger = makeSigningKey(path.join(work, 'stranger'));
  const after = `${major}.${minor}.${patch + 2}`;
  offer(after, makeInstaller(after), stranger.secretKey);
  fs.rmSync(relaunched);
  const refused = wine([`${folder}\\update_driver.exe`], { KOVALT_STAND_IN_RECORD: onDriveZ(relaunched) });
  assert.equal(refused.status, 4, refused.stdout + refused.stderr);
  assert.match(refused.stdout, /upd_install: error Не вышло обновить лаунчер/);
  await new Promise((r) => setTimeout(r, 3000));
  assert.equal(installedVersion(), next);
  assert.ok(!fs.existsSync(relaunched), 'no installer ran');
  const log = fs.readFileSync(path.join(prefix, 'drive_c/users', os.userInfo().username,
    'AppData/Roaming/com.kovaltorska.launcher/error.log'), 'utf8');
  assert.match(log, /update install: The signature was created with a different key than the one provided/);
});

test('while the launcher still runs, an installer or the uninstaller changes nothing and fails, and an update starts the launcher again; once it ends, the update goes in', async (t) => {
  const [major, minor, patch] = version.split('.').map(Number);
  const next = `${major}.${minor}.${patch + 1}`;
  const folder = 'C:\\KovaltRunning';
  const installed = driveC(folder);
  assert.equal(wine([makeInstaller(version), '/S', `/D=${folder}`]).status, 0);
  const newer = makeInstaller(next);
  // The installed launcher runs (the stand-in in its place), holding its executable as Windows does.
  fs.copyFileSync(standIn, path.join(installed, 'KovaltOrska.exe'));
  const hold = path.join(work, 'running-hold');
  const started = path.join(work, 'running-started');
  fs.writeFileSync(hold, '');
  const running = spawn('wine', [`${folder}\\KovaltOrska.exe`], { stdio: 'ignore',
    env: wineEnv({ KOVALT_STAND_IN_HOLD: onDriveZ(hold), KOVALT_STAND_IN_RECORD: onDriveZ(started) }) });
  const ended = new Promise((resolve) => running.on('exit', resolve));
  t.after(() => fs.rmSync(hold, { force: true }));
  await waitFor(() => fs.existsSync(started), 'the installed launcher to run');
  const before = folderContent(installed);

  // The updater's hand-over waits for the launcher to end, then gives up; a plain install asks the player
  // to close it, which a silent one cannot. An update that was to start the new launcher starts the one
  // still installed, which then tells the player that the update did not go in.
  const relaunched = path.join(work, 'running-relaunched');
  for (const switches of [['/S', '/UPDATE'], ['/S'], ['/S', '/UPDATE', '/R', '/ARGS', '--profile', 'Два слова']]) {
    const result = wine([newer, ...switches, `/D=${folder}`], { KOVALT_STAND_IN_RECORD: onDriveZ(relaunched) });
    assert.equal(result.status, 2, `${switches}: the install failed`);
    assert.equal(installedVersion(), version, `${switches}: the old version stays recorded`);
    assert.deepEqual(folderContent(installed), before, `${switches}: every file as it was`);
  }
  await waitFor(() => fs.existsSync(relaunched), 'the installer to start the installed launcher again');
  // The version alone up to a blank, as earlier launchers read it; then the step that failed.
  assert.deepEqual(recorded(relaunched), [`${folder}\\KovaltOrska.exe`, `--update-failed=${next}`,
    '--update-failed-because=launcher-running', '--profile', 'Два слова']);
  assert.equal(fs.readFileSync(`${relaunched}.cwd`, 'utf8'), `${folder}\n`);

  // The uninstaller asks to close the launcher too; silent, it gives up and leaves everything in place.
  // Run in place (_?=), it ends when it is done, with its exit code.
  const uninstalled = wine([`${folder}\\uninstall.exe`, '/S', `_?=${folder}`]);
  assert.equal(uninstalled.status, 2, 'the uninstall failed');
  assert.deepEqual(folderContent(installed), before, 'uninstall: every file as it was');
  assert.equal(installedVersion(), version, 'uninstall: still registered');
  assert.ok(fs.existsSync(startMenuEntry()), 'uninstall: the Start-menu entry stays');
  assert.equal(running.exitCode, null, 'the launcher ran all along');

  fs.rmSync(hold);
  await ended;
  const result = wine([newer, '/S', '/UPDATE', `/D=${folder}`]);
  assert.equal(result.status, 0, result.stderr);
  assert.equal(installedVersion(), next);
  assert.deepEqual(Object.keys(folderContent(installed)), [RECORD, 'KovaltOrska.exe', 'WebView2Loader.dll', 'uninstall.exe']);
  assert.deepEqual(fs.readFileSync(path.join(installed, 'KovaltOrska.exe')), fs.readFileSync(path.join(build, 'KovaltOrska.exe')));
});

test('a failed install removes the folder only when it made it', () => {
  // The player's disk is full: a small file system of this test's own, in a mount namespace of its own,
  // where wine runs with a wine server of its own, since the server is what opens the files.
  const installer = makeInstaller(version);
  const disk = path.join(work, 'full-disk');
  fs.mkdirSync(disk);
  const chosen = path.join(disk, 'Выбранная');
  const made = path.join(disk, 'Новая');  // made by the installer
  spawnSync('wineserver', ['-k'], { env: wineEnv() });
  spawnSync('wineserver', ['-w'], { env: wineEnv() });
  const script = 'mount -t tmpfs -o size=256k tmpfs "$DISK" && mkdir "$CHOSEN" && ' +
    'wine "$INSTALLER" /S "/D=$CHOSEN_AT"; echo "chosen $?"; wine "$INSTALLER" /S "/D=$MADE_AT"; echo "made $?"; ' +
    'ls -A "$DISK"; wineserver -k';
  const result = spawnSync('unshare', ['--mount', 'sh', '-c', script], { encoding: 'utf8', timeout: 300_000,
    env: wineEnv({ DISK: disk, CHOSEN: chosen, CHOSEN_AT: onDriveZ(chosen), MADE_AT: onDriveZ(made), INSTALLER: installer }) });
  assert.equal(result.status, 0, result.stderr);
  const lines = result.stdout.trim().split('\n');
  assert.deepEqual(lines.slice(0, 2), ['chosen 2', 'made 2'], result.stdout + result.stderr);
  assert.deepEqual(lines.slice(2), ['Выбранная'], 'the chosen folder stays, empty; the one the installer made goes');
});

test('a silent install into a folder that holds other files changes nothing there and fails, and they outlive the uninstall of a launcher installed beside them', async () => {
  const installer = makeInstaller(version);
  // What the installer would replace or remove there, a file that it would merely leave, and a record of
  // another program under the launcher's record's name.
  const others = new Map([
    ['C:\\ДругаяПрограмма\\Загрузчик', { 'WebView2Loader.dll': 'another program\'s loader' }],
    ['C:\\ДругаяПрограмма\\Удаление', { 'uninstall.exe': 'another program\'s uninstaller' }],
    ['C:\\ДругаяПрограмма\\Обновление', { 'install.tmp/part.bin': 'another program\'s staged update' }],
    ['C:\\ДругаяПрограмма\\Заметки', { 'notes.txt': 'the player\'s notes' }],
    ['C:\\ДругаяПрограмма\\Записи', { [RECORD]: '[Другая]\r\nKovaltOrska.exe=file\r\n', 'KovaltOrska.exe': 'its own' }],
  ]);
  const location = uninstallEntry('InstallLocation');
  const before = new Map();
  for (const [folder, files] of others) {
    writeFiles(driveC(folder), files);
    before.set(folder, folderContent(driveC(folder)));
    assert.equal(wine([installer, '/S', `/D=${folder}`]).status, 2, folder);
    assert.deepEqual(folderContent(driveC(folder)), before.get(folder), folder);
    assert.equal(uninstallEntry('InstallLocation'), location, `${folder}: nothing registered`);
  }

  const beside = 'C:\\ДругаяПрограмма\\KovaltOrska';
  assert.equal(wine([installer, '/S', `/D=${beside}`]).status, 0);
  assert.equal(wine([`${beside}\\uninstall.exe`, '/S']).status, 0);
  await waitFor(() => !fs.existsSync(driveC(beside)), 'the uninstaller to remove the launcher');
  for (const folder of others.keys()) assert.deepEqual(folderContent(driveC(folder)), before.get(folder), folder);
});

test('an update goes over a launcher whose installer recorded nothing, in the folder that its uninstall entry names and beside the player\'s own file; a copy elsewhere is refused and started again', async () => {
  const [major, minor, patch] = version.split('.').map(Number);
  const next = `${major}.${minor}.${patch + 1}`;
  // As an earlier installer left it: the launcher's three files, and its uninstall entry naming the folder.
  // The launcher is the stand-in, which records its start.
  const folder = 'C:\\KovaltEarlier';
  const installed = driveC(folder);
  assert.equal(wine([makeInstaller(version, { program: standIn }), '/S', `/D=${folder}`]).status, 0);
  fs.rmSync(path.join(installed, RECORD));
  const copy = 'C:\\KovaltCopy';
  fs.cpSync(installed, driveC(copy), { recursive: true });
  fs.writeFileSync(path.join(installed, 'server.json'), '{}');

  // No install recorded the copy, and the uninstall entry names the other folder: the update's installer
  // leaves it as it is and starts the launcher there again, naming the step that failed.
  const copied = folderContent(driveC(copy));
  const relaunched = path.join(work, 'copy-relaunched');
  const refused = wine([makeInstaller(next), '/S', '/UPDATE', '/R', '/ARGS', '--profile', 'Два слова', `/D=${copy}`],
    { KOVALT_STAND_IN_RECORD: onDriveZ(relaunched) });
  assert.equal(refused.status, 2);
  assert.deepEqual(folderContent(driveC(copy)), copied);
  await waitFor(() => fs.existsSync(relaunched), 'the installer to start the launcher in the copy again');
  assert.deepEqual(recorded(relaunched), [`${copy}\\KovaltOrska.exe`, `--update-failed=${next}`,
    '--update-failed-because=foreign-files', '--profile', 'Два слова']);
  assert.equal(uninstallEntry('InstallLocation'), folder);

  assert.equal(wine([makeInstaller(next), '/S', '/UPDATE', `/D=${folder}`]).status, 0);
  assert.equal(installedVersion(), next);
  assert.deepEqual(fs.readFileSync(path.join(installed, 'KovaltOrska.exe')), fs.readFileSync(path.join(build, 'KovaltOrska.exe')));
  // The update recorded what it put in: its uninstaller removes that, and the player's file keeps the folder.
  assert.equal(wine([`${folder}\\uninstall.exe`, '/S']).status, 0);
  await waitFor(() => fs.readdirSync(installed).join() === 'server.json', 'the uninstaller to remove the launcher');
  assert.equal(installedVersion(), undefined);
});

test('the staging folder of an install cut short is cleared by the next one; one that no install recorded is left by an update, which fails, and by the uninstaller', async () => {
  const [major, minor, patch] = version.split('.').map(Number);
  const next = `${major}.${minor}.${patch + 1}`;
  const folder = 'C:\\KovaltStaging';
  const installed = driveC(folder);
  assert.equal(wine([makeInstaller(version), '/S', `/D=${folder}`]).status, 0);
  const record = path.join(installed, RECORD);
  assert.doesNotMatch(fs.readFileSync(record, 'latin1'), /install\.tmp/, 'the record lists the staging folder only while it is used');

  // As an install that ended half-way leaves it: the staging folder, listed in the record.
  writeFiles(installed, { 'install.tmp/new/KovaltOrska.exe': 'half a launcher' });
  fs.appendFileSync(record, 'install.tmp=folder\r\n');
  assert.equal(wine([makeInstaller(next), '/S', '/UPDATE', `/D=${folder}`]).status, 0);
  assert.equal(installedVersion(), next);
  assert.deepEqual(Object.keys(folderContent(installed)), [RECORD, 'KovaltOrska.exe', 'WebView2Loader.dll', 'uninstall.exe']);
  assert.doesNotMatch(fs.readFileSync(record, 'latin1'), /install\.tmp/);

  writeFiles(installed, { 'install.tmp/part.bin': 'another program\'s staged update' });
  const before = folderContent(installed);
  assert.equal(wine([makeInstaller(next), '/S', '/UPDATE', `/D=${folder}`]).status, 2);
  assert.deepEqual(folderContent(installed), before);
  assert.equal(wine([`${folder}\\uninstall.exe`, '/S']).status, 0);
  await waitFor(() => installedVersion() === undefined, 'the uninstaller to remove the launcher');
  assert.deepEqual(folderContent(installed), { 'install.tmp/part.bin': before['install.tmp/part.bin'] });
});

// Wine's trace of each message box's text: UTF-16 units as \XXXX, cut after some 80 characters.
const boxTexts = (trace) => [...trace.matchAll(/MSGBOX_OnInit L"((?:[^"\\]|\\.)*)"/g)]
  .map(([, text]) => text.replace(/\\([0-9a-f]{4})|\\(.)/g, (_, unit, char) => (unit ? String.fromCharCode(parseInt(unit, 16)) : char)));

test('installing by hand into a folder that holds other files, the folder page says so and stays for another choice', () => {
  const installer = makeInstaller(version);
  const folder = 'C:\\ЧужаяПапка';
  writeFiles(driveC(folder), { 'WebView2Loader.dll': 'another program\'s loader' });
  const before = folderContent(driveC(folder));
  const trace = path.join(work, 'refused-by-hand-trace');
  spawnSync('wineserver', ['-k'], { env: wineEnv() });
  spawnSync('wineserver', ['-w'], { env: wineEnv() });
  // The folder page: Install; the box: OK; the folder page again, as it was: Cancel. A window that does not
  // come ends the installer.
  const script = 'press() { w=$(timeout 120 xdotool search --sync --onlyvisible --name "$1" | head -n 1); ' +
    '[ -n "$w" ] && xdotool windowfocus --sync "$w" key "$2" || { echo "no window $1"; wineserver -k; }; }; ' +
    'wine "$INSTALLER" "/D=$FOLDER" 2>"$TRACE" & installer=$!; ' +
    'press "Папка установки$" Return; ' +
    'for i in $(seq 600); do grep -q MSGBOX_OnInit "$TRACE" && break; sleep 0.2; done; ' +
    'press "^Установка KOVALT ORSKA$" Return; ' +
    'press "Папка установки$" Escape; ' +
    'wait $installer; echo "installer $?"; wineserver -k; wineserver -w';
  const result = spawnSync('xvfb-run', ['-a', 'sh', '-c', script], { encoding: 'utf8', timeout: 300_000,
    env: wineEnv({ INSTALLER: installer, FOLDER: folder, TRACE: trace, WINEDEBUG: '-all,+msgbox' }) });
  // Cancelled by the player.
  assert.match(result.stdout, /^installer 1$/m, result.stdout + result.stderr);
  const boxes = boxTexts(fs.readFileSync(trace, 'utf8'));
  assert.equal(boxes.length, 1, boxes.join('\n'));
  assert.ok(boxes[0].length >= 60 && foreignFiles(folder).startsWith(boxes[0]), boxes[0]);
  assert.deepEqual(folderContent(driveC(folder)), before);
});

test('installing by hand, the player is offered Microsoft\'s WebView2 download page and, at the end, to start the launcher', () => {
  // The launcher installed is the stand-in, which records its start; the web browser is a script that
  // records the address it is given, as wine hands links to the desktop's browser.
  const installer = makeInstaller(version, { program: standIn });
  const browserRecord = path.join(work, 'browser-record');
  const browser = path.join(work, 'browser.sh');
  fs.writeFileSync(browser, `#!/bin/sh\nprintf '%s' "$1" > '${browserRecord}'\n`, { mode: 0o755 });
  assert.equal(wine(['reg', 'add', 'HKCU\\Software\\Wine\\WineBrowser', '/v', 'Browsers', '/d', browser, '/f']).status, 0);
  const started = path.join(work, 'gui-started');
  const folder = 'C:\\KovaltByHand';
  // Each window in turn, by its title, answered with Enter: its default button; a window that does not come
  // ends the installer. The wine server and its desktop run on the virtual display for this test alone.
  spawnSync('wineserver', ['-k'], { env: wineEnv() });
  spawnSync('wineserver', ['-w'], { env: wineEnv() });
  const script = 'press() { w=$(timeout 120 xdotool search --sync --onlyvisible --name "$1" | head -n 1); ' +
    '[ -n "$w" ] && xdotool windowfocus --sync "$w" key Return || { echo "no window $1"; wineserver -k; }; }; ' +
    'wine "$INSTALLER" "/D=$FOLDER" & installer=$!; ' +
    'press "Папка установки$"; ' +              // the folder page: Install
    'press "^Установка KOVALT ORSKA$"; ' +      // no WebView2 runtime: Yes, open the download page
    'press "Операция завершена$"; ' +           // done: Close
    'press "^Установка KOVALT ORSKA$"; ' +      // start the launcher: Yes
    'wait $installer; echo "installer $?"; ' +
    'for i in $(seq 300); do [ -e "$STARTED" ] && break; sleep 0.2; done; wineserver -k; wineserver -w';
  const result = spawnSync('xvfb-run', ['-a', 'sh', '-c', script], { encoding: 'utf8', timeout: 300_000,
    env: wineEnv({ INSTALLER: installer, FOLDER: folder, STARTED: started, KOVALT_STAND_IN_RECORD: onDriveZ(started) }) });
  assert.match(result.stdout, /^installer 0$/m, result.stdout + result.stderr);
  assert.equal(fs.readFileSync(browserRecord, 'utf8'), 'https://developer.microsoft.com/microsoft-edge/webview2/');
  assert.deepEqual(recorded(started), [`${folder}\\KovaltOrska.exe`]);
});

test('the installer is DPI-aware', () => {
  const manifest = execFileSync('wrestool', ['-x', '--raw', '--type=24', '--name=1', makeInstaller(version)]).toString('utf8');
  assert.match(manifest, /<dpiAware[^>]*>true<\/dpiAware>/);
});

// A timestamp authority of the test's own on loopback, answering RFC 3161 requests through openssl.
async function startTimestampAuthority(dir) {
  const certificate = path.join(dir, 'tsa.pem');
  execFileSync('openssl', ['req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-keyout', path.join(dir, 'tsa.key'),
    '-out', certificate, '-days', '2', '-subj', '/CN=KOVALT ORSKA test timestamps',
    '-addext', 'extendedKeyUsage=critical,timeStamping', '-addext', 'keyUsage=critical,digitalSignature'], { stdio: 'ignore' });
  fs.writeFileSync(path.join(dir, 'tsa.serial'), '01\n');
  const config = path.join(dir, 'tsa.cnf');
  fs.writeFileSync(config, `[ tsa ]\ndefault_tsa = local\n[ local ]\nserial = ${dir}/tsa.serial\n` +
    `signer_cert = ${certificate}\nsigner_key = ${dir}/tsa.key\nsigner_digest = sha256\ndefault_policy = 1.2.3.4.1\n` +
    'digests = sha256, sha384, sha512\ness_cert_id_alg = sha256\n');
  let answered = 0;
  const server = http.createServer((request, response) => {
    const chunks = [];
    request.on('data', (chunk) => chunks.push(chunk));
    request.on('end', async () => {
      const query = path.join(dir, `query-${answered}.tsq`);
      const reply = `${query}.tsr`;
      fs.writeFileSync(query, Buffer.concat(chunks));
      try {
        await promisify(execFile)('openssl', ['ts', '-reply', '-config', config, '-queryfile', query, '-out', reply]);
        answered++;
        response.writeHead(200, { 'content-type': 'application/timestamp-reply' }).end(fs.readFileSync(reply));
      } catch {
        response.writeHead(400).end();
      }
    });
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { url: `http://127.0.0.1:${server.address().port}/`, certificate, answered: () => answered,
    stop: () => new Promise((resolve) => server.close(resolve)) };
}

test('with a code-signing certificate the launcher, its uninstaller and the installer carry Authenticode signatures, and minisign covers the signed installer', async (t) => {
  const dir = fs.mkdtempSync(path.join(work, 'signing-'));
  // A throwaway code-signing certificate, its key in a PKCS#12 file with a password.
  const newCertificate = (name) => {
    const certificate = path.join(dir, `${name}.pem`);
    execFileSync('openssl', ['req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-keyout', path.join(dir, `${name}.key`),
      '-out', certificate, '-days', '2', '-subj', `/CN=${name}`, '-addext', 'extendedKeyUsage=codeSigning',
      '-addext', 'keyUsage=critical,digitalSignature'], { stdio: 'ignore' });
    return certificate;
  };
  const certificate = newCertificate('KOVALT ORSKA test publisher');
  const password = path.join(dir, 'password');
  fs.writeFileSync(password, 'пароль 1\n');
  const pkcs12 = path.join(dir, 'publisher.p12');
  execFileSync('openssl', ['pkcs12', '-export', '-inkey', path.join(dir, 'KOVALT ORSKA test publisher.key'),
    '-in', certificate, '-out', pkcs12, '-passout', `file:${password}`]);
  const timestamps = await startTimestampAuthority(dir);
  t.after(() => timestamps.stop());

  // As scripts/make-release.sh makes the Windows half: the installer, then its minisign signature. The
  // installer is made while this process answers the timestamp requests, so it must not block.
  const [major, minor, patch] = version.split('.').map(Number);
  const release = `${major}.${minor}.${patch + 5}`;
  const releaseDir = path.join(dir, 'release');
  const installer = path.join(releaseDir, installerName(release));
  await promisify(execFile)('bash', [path.join(root, 'scripts/make-installer.sh'), payloadOf(release), release, installer],
    { env: { ...process.env, KOVALT_SIGN_PKCS12: pkcs12, KOVALT_SIGN_PASSWORD_FILE: password,
      KOVALT_SIGN_TIMESTAMP_URL: timestamps.url } });
  const minisignKey = makeSigningKey(path.join(dir, 'minisign'));
  execFileSync('node', [path.join(root, 'tools/release/sign_release.mjs'), '--version', release, '--secret-key',
    minisignKey.secretKey, '--dir', releaseDir, '--base-url', 'http://updates.example/launcher/', '--platform',
    `windows-x86_64-nsis=${installerName(release)}`]);
  assert.match(execFileSync('minisign', ['-V', '-p', minisignKey.publicKey, '-m', installer, '-x', `${installer}.minisig`], { encoding: 'utf8' }),
    new RegExp(`_${release.replace(/\./g, '\\.')}_`));

  const verify = (file, trusted) => spawnSync('osslsigncode', ['verify', '-CAfile', trusted, '-TSA-CAfile', timestamps.certificate,
    '-in', file], { encoding: 'utf8' });
  const folder = 'C:\\KovaltSigned';
  assert.equal(wine([installer, '/S', `/D=${folder}`]).status, 0);
  for (const file of [installer, path.join(driveC(folder), 'KovaltOrska.exe'), path.join(driveC(folder), 'uninstall.exe')]) {
    const verified = verify(file, certificate);
    assert.equal(verified.status, 0, `${file}: ${verified.stdout}${verified.stderr}`);
    assert.match(verified.stdout, /^Signature verification: ok$/m, file);
    assert.match(verified.stdout, /^Timestamp Server Signature verification: ok$/m, file);
  }
  assert.equal(timestamps.answered(), 3);
  // The same check refuses another publisher's certificate and an installer made without one.
  assert.notEqual(verify(installer, newCertificate('someone else')).status, 0);
  assert.notEqual(verify(makeInstaller(version), certificate).status, 0);
});
