// The Windows launcher's outside world under wine: a wine prefix with Steam's registry values, a running
// steam.exe and the game in a second Steam library (its DayZ_x64.exe records how it was started), the build
// storage, status and update host (nginx) and the game server's query port, all on loopback; and a copy of
// the launcher beside its server.json and the stand-in for the WebView2 runtime.
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { startA2sResponder } from '../../../tools/local-stack/a2s_responder.mjs';
import { generateBuild } from '../../../tools/local-stack/build_storage.mjs';
import { endChild } from '../../../tools/local-stack/end_child.mjs';
import { startNginx } from '../../../tools/local-stack/nginx.mjs';
import { GAME_PORT, GAME_SERVER } from '../../../tools/local-stack/stack.mjs';
import { ALLOWED_STEAM_ID, REFUSED_STEAM_ID } from '../../../tools/local-stack/steam_home.mjs';

// Windows paths on the prefix's drive C: and the Linux paths behind them.
export const STEAM_DIR = 'C:\\Steam';
export const LIBRARY_DIR = 'C:\\SteamLibrary';
export const GAME_DIR = 'C:\\SteamLibrary\\steamapps\\common\\DayZ';
const WORKSHOP_DIR = 'C:\\SteamLibrary\\steamapps\\workshop\\content\\221100';

// A Linux path as the launcher under wine names it (drive Z: is the root).
export const windowsPath = (linuxPath) => 'Z:' + linuxPath.replace(/\//g, '\\');

export async function startWindowsStack({ dir, programs, queryDelayMs, heldQuery }) {
  fs.rmSync(dir, { recursive: true, force: true });
  const prefix = path.join(dir, 'wine');
  const www = path.join(dir, 'www');
  const records = path.join(dir, 'records');
  fs.mkdirSync(records, { recursive: true });
  const driveC = (windowsPath) => path.join(prefix, 'drive_c', ...windowsPath.replace(/^C:\\/, '').split('\\'));
  // The launcher's window lives on the X display of the test (a virtual one). The tests' own tasklist and
  // clip.exe are native programs, which wine runs in place of its built-in ones only when told.
  const wineEnv = {
    ...process.env, WINEPREFIX: prefix, WINEDEBUG: '-all',
    WINEDLLOVERRIDES: 'winemenubuilder.exe,mscoree,mshtml=;tasklist.exe,clip.exe=n',
  };
  for (const name of ['http_proxy', 'https_proxy', 'all_proxy', 'HTTP_PROXY', 'HTTPS_PROXY', 'ALL_PROXY']) delete wineEnv[name];
  const wine = (args) => spawnSync('wine', args, { encoding: 'utf8', timeout: 120_000, env: wineEnv });

  fs.mkdirSync(prefix, { recursive: true });
  // Without a display, so that no installer of wine's own asks anything.
  const { DISPLAY, ...quietEnv } = wineEnv;
  spawnSync('wineboot', ['--init'], { timeout: 120_000, env: quietEnv });
  // Wine's tasklist lists nothing, and it has no clip.exe: the tests' own programs take their places.
  const system = path.join(prefix, 'drive_c/windows/system32');
  fs.copyFileSync(programs.tasklist, path.join(system, 'tasklist.exe'));
  fs.copyFileSync(programs.standIn, path.join(system, 'clip.exe'));
  fs.writeFileSync(path.join(system, 'clip.exe.record-to'), windowsPath(path.join(records, 'clip')));
  fs.writeFileSync(path.join(system, 'clip.exe.read-input'), '');
  wine(['reg', 'add', 'HKCU\\Software\\Valve\\Steam', '/v', 'SteamPath', '/d', STEAM_DIR, '/f']);
  const setSteamUser = (id) => wine(['reg', 'add', 'HKCU\\Software\\Valve\\Steam\\ActiveProcess', '/v', 'ActiveUser',
    '/t', 'REG_DWORD', '/d', id, '/f']);
  setSteamUser(ALLOWED_STEAM_ID);

  const paths = {
    prefix, records, driveC,
    gameDir: driveC(GAME_DIR),
    gameRecord: path.join(records, 'game-args'),
    clipRecord: path.join(records, 'clip'),
    dataDir: path.join(prefix, 'drive_c/users', os.userInfo().username, 'AppData/Roaming/com.kovaltorska.launcher'),
    launcherDir: path.join(dir, 'launcher'),
    releaseDir: path.join(www, 'launcher'),
  };
  const steamDir = driveC(STEAM_DIR);
  fs.mkdirSync(path.join(steamDir, 'steamapps'), { recursive: true });
  const vdfPath = (p) => p.replace(/\\/g, '\\\\');
  fs.writeFileSync(path.join(steamDir, 'steamapps/libraryfolders.vdf'),
    `"libraryfolders"\n{\n\t"0"\n\t{\n\t\t"path"\t\t"${vdfPath(STEAM_DIR)}"\n\t}\n` +
    `\t"1"\n\t{\n\t\t"path"\t\t"${vdfPath(LIBRARY_DIR)}"\n\t\t"apps"\n\t\t{\n\t\t\t"221100"\t\t"0"\n\t\t}\n\t}\n}\n`);
  fs.copyFileSync(programs.sleeper, path.join(steamDir, 'steam.exe'));
  const files = generateBuild({ storageDir: path.join(www, 'build'), gameDir: paths.gameDir, workshopDir: driveC(WORKSHOP_DIR) });
  fs.copyFileSync(programs.standIn, path.join(paths.gameDir, 'DayZ_x64.exe'));
  fs.writeFileSync(path.join(paths.gameDir, 'DayZ_x64.exe.record-to'), windowsPath(paths.gameRecord));
  fs.writeFileSync(path.join(www, 'status.json'), JSON.stringify({ ok: true, players: GAME_SERVER.players, max: GAME_SERVER.max, time: GAME_SERVER.time }));

  const services = [];
  const stop = async () => {
    for (const service of services.reverse()) await service.stop();
    services.length = 0;
    spawnSync('wineserver', ['-k'], { timeout: 120_000, env: wineEnv });
  };
  try {
    const nginx = await startNginx({ root: www, workDir: path.join(dir, 'nginx'), refusedSteamId: REFUSED_STEAM_ID });
    services.push(nginx);
    const a2s = await startA2sResponder({ ...GAME_SERVER, gamePort: GAME_PORT }, { delayMs: queryDelayMs, heldRequest: heldQuery });
    services.push({ stop: a2s.close });
    // Steam runs for the player: the sleeper under Steam's name, for as long as the runs take.
    const steam = spawn('wine', [path.join(steamDir, 'steam.exe')], { env: wineEnv, stdio: 'ignore' });
    services.push({ stop: () => endChild(steam, 'SIGKILL') });

    fs.mkdirSync(paths.launcherDir, { recursive: true });
    const serverJson = {
      host: '127.0.0.1', port: GAME_PORT, query: a2s.port,
      manifest: nginx.url('/build/manifest.json'), status: nginx.url('/status'),
      update: [nginx.url('/launcher/latest.json')],
    };
    fs.writeFileSync(path.join(paths.launcherDir, 'server.json'), JSON.stringify(serverJson, null, 2));
    return { paths, files, nginx, a2s, wine, wineEnv, setSteamUser, stop };
  } catch (error) {
    await stop();
    throw error;
  }
}
