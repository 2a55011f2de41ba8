// The Windows launcher as a player gets it, under wine: the executable's resources, its start without a
// WebView2 runtime, the NSIS installer and uninstaller, and the self-update that hands a signed release
// from the local update host to the real installer.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { makeSigningKey } from '../../tools/local-stack/release.mjs';
import { startNginx } from '../../tools/local-stack/nginx.mjs';
import { signPackage, writeReleaseDocument } from '../../tools/release/release_files.mjs';

const root = path.resolve(import.meta.dirname, '../..');
const build = process.env.KOVALT_WINDOWS_BUILD_DIR;      // KovaltOrska.exe, WebView2Loader.dll, generated icons
const driver = process.env.KOVALT_UPDATE_DRIVER;         // update_driver.exe of the same build
const releaseKey = process.env.KOVALT_RELEASE_KEY;       // the secret key whose public key the build trusts
const version = process.env.KOVALT_VERSION;
const UNINSTALL_KEY = 'HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\com.kovaltorska.launcher';
const RUNTIME_MISSING = 'Для работы лаунчера нужна среда Microsoft Edge WebView2, а на этом компьютере её нет.';

let work;
let prefix;

function wine(args, options = {}) {
  const env = { ...process.env, WINEPREFIX: prefix, WINEDEBUG: '-all' };
  delete env.DISPLAY;  // nothing here opens a window
  return spawnSync('wine', args, { encoding: 'utf8', timeout: 300_000, env, ...options });
}
// The Linux path of a folder on wine's drive C:.
const driveC = (windowsPath) => path.join(prefix, 'drive_c', ...windowsPath.replace(/^C:\\/, '').split('\\'));

// The launcher's Start-menu entry in the prefix's user profile.
const startMenuEntry = () => path.join(prefix, 'drive_c/users', os.userInfo().username,
  'AppData/Roaming/Microsoft/Windows/Start Menu/Programs/KOVALT ORSKA.lnk');

function installedVersion() {
  const result = wine(['reg', 'query', UNINSTALL_KEY, '/v', 'DisplayVersion']);
  return result.stdout.match(/DisplayVersion\s+REG_SZ\s+(\S+)/)?.[1];
}

async function waitFor(condition, what, seconds = 120) {
  for (let i = 0; i < seconds * 4; i++) {
    if (condition()) return;
    await new Promise((r) => setTimeout(r, 250));
  }
  assert.fail(`timed out waiting for ${what}`);
}

// An installer of `release` over the launcher of this build; `marker` bytes appended to the executable
// (after its image, where Windows does not look) tell installed copies apart.
function makeInstaller(release, marker = '') {
  const payload = path.join(work, `payload-${release}`);
  fs.mkdirSync(path.join(payload, 'generated'), { recursive: true });
  fs.writeFileSync(path.join(payload, 'KovaltOrska.exe'),
    Buffer.concat([fs.readFileSync(path.join(build, 'KovaltOrska.exe')), Buffer.from(marker)]));
  fs.copyFileSync(path.join(build, 'WebView2Loader.dll'), path.join(payload, 'WebView2Loader.dll'));
  fs.cpSync(path.join(build, 'generated/icons'), path.join(payload, 'generated/icons'), { recursive: true });
  const installer = path.join(work, `kovalt-launcher_${release}_x64.exe`);
  execFileSync('bash', [path.join(root, 'scripts/make-installer.sh'), payload, release, installer]);
  return installer;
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

test('without a WebView2 runtime the launcher tells the player so and ends with 101', () => {
  const lonely = path.join(work, 'lonely');  // also without the loader DLL beside it
  fs.mkdirSync(lonely);
  fs.copyFileSync(path.join(build, 'KovaltOrska.exe'), path.join(lonely, 'KovaltOrska.exe'));
  for (const folder of [build, lonely]) {
    const result = wine([path.join(folder, 'KovaltOrska.exe')]);
    assert.equal(result.status, 101, `${folder}: ${result.stderr}`);
    assert.ok(result.stderr.includes(RUNTIME_MISSING), result.stderr);
  }
});

test('the installer installs silently into the given folder and the uninstaller removes it', async () => {
  const installer = makeInstaller(version);
  const folder = 'C:\\Kovalt Plain\\Лаунчер';
  // The folder goes last and unquoted, as the updater hands it over (through cmd, which keeps it whole).
  const result = wine(['cmd', '/c', `${installer.replace(/\//g, '\\').replace(/^/, 'Z:')} /S /D=${folder}`]);
  assert.equal(result.status, 0, result.stderr);
  const installed = driveC(folder);
  assert.deepEqual(fs.readdirSync(installed).sort(), ['KovaltOrska.exe', 'WebView2Loader.dll', 'uninstall.exe']);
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

test('the updater installs a signed release in its own folder and refuses one signed with another key', async (t) => {
  const [major, minor, patch] = version.split('.').map(Number);
  const next = `${major}.${minor}.${patch + 1}`;
  const folder = 'C:\\KovaltUpdate';
  const installed = driveC(folder);
  assert.equal(wine(['cmd', '/c', `Z:${makeInstaller(version, 'old build').replace(/\//g, '\\')} /S /D=${folder}`]).status, 0);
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

  offer(next, makeInstaller(next), releaseKey);
  // The player removed the Start-menu entry: an update (the installer's /UPDATE switch) leaves it removed.
  fs.rmSync(startMenuEntry());
  const updated = wine([`${folder}\\update_driver.exe`]);
  assert.equal(updated.status, 0, updated.stdout + updated.stderr);
  assert.match(updated.stdout, new RegExp(`upd_check: reply "${next.replace(/\./g, '\\.')}"`));
  await waitFor(() => installedVersion() === next, `version ${next} to be installed`);
  await waitFor(() => fs.readFileSync(path.join(installed, 'KovaltOrska.exe')).equals(fs.readFileSync(path.join(build, 'KovaltOrska.exe'))),
    'the new executable');
  assert.ok(!fs.existsSync(startMenuEntry()), 'the installer ran as an update');
  assert.ok(nginx.requests().some((line) => line.startsWith(`GET /launcher/kovalt-launcher_${next}_x64.exe 200`)));

  // A release signed with a key the launcher does not trust is downloaded, refused and never run.
  const stranger = makeSigningKey(path.join(work, 'stranger'));
  const after = `${major}.${minor}.${patch + 2}`;
  offer(after, makeInstaller(after), stranger.secretKey);
  const refused = wine([`${folder}\\update_driver.exe`]);
  assert.equal(refused.status, 4, refused.stdout + refused.stderr);
  assert.match(refused.stdout, /upd_install: error Не вышло обновить лаунчер/);
  await new Promise((r) => setTimeout(r, 3000));
  assert.equal(installedVersion(), next);
  const log = fs.readFileSync(path.join(prefix, 'drive_c/users', os.userInfo().username,
    'AppData/Roaming/com.kovaltorska.launcher/error.log'), 'utf8');
  assert.match(log, /update install: The signature was created with a different key than the one provided/);
});
