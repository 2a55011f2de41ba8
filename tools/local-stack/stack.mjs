// The launcher's whole outside world on this machine: build storage, status document and update host
// (nginx), the game server's query port (A2S_INFO responder), a running Steam client with a logged-in
// account, the game in a second Steam library, and a copy of the launcher with its server.json.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { startA2sResponder } from './a2s_responder.mjs';
import { generateBuild } from './build_storage.mjs';
import { endChild } from './end_child.mjs';
import { registerInstallerHandler } from './installer_handler.mjs';
import { startNginx } from './nginx.mjs';
import { offerRelease, publishRelease, withdrawRelease } from './release.mjs';
import { ALLOWED_STEAM_ID, REFUSED_STEAM_ID, makeSteamHome, setActiveUser } from './steam_home.mjs';

// What the game server reports over A2S_INFO (and the status document repeats).
export const GAME_SERVER = { name: 'KOVALT ORSKA | локальный стенд', map: 'chernarusplus', players: 42, max: 60, time: '13:37' };
export const GAME_PORT = 2302;
export const QUERY_DELAY_MS = 30;

const PROXY_VARIABLES = ['http_proxy', 'https_proxy', 'all_proxy', 'HTTP_PROXY', 'HTTPS_PROXY', 'ALL_PROXY'];

// Everything the launcher reads from its environment points into the stack's home.
function launcherEnvironment(home) {
  const env = { ...process.env };
  for (const name of PROXY_VARIABLES) delete env[name];
  // The display's cookie normally lives in the real home, which the launcher no longer sees.
  const cookie = path.join(process.env.HOME || '/root', '.Xauthority');
  if (!env.XAUTHORITY && fs.existsSync(cookie)) env.XAUTHORITY = cookie;
  return {
    ...env,
    HOME: home,
    XDG_DATA_HOME: path.join(home, '.local/share'),
    XDG_CONFIG_HOME: path.join(home, '.config'),
    XDG_CACHE_HOME: path.join(home, '.cache'),
    NO_PROXY: '127.0.0.1,localhost',
    no_proxy: '127.0.0.1,localhost',
  };
}

// Builds the stack afresh in `dir` and starts its services. `launcher` is the built executable, copied
// beside the stack's server.json.
export async function startStack({ dir, launcher, steamId = ALLOWED_STEAM_ID }) {
  fs.rmSync(dir, { recursive: true, force: true });
  const www = path.join(dir, 'www');
  const home = path.join(dir, 'home');
  const records = path.join(dir, 'records');
  fs.mkdirSync(records, { recursive: true });
  const paths = {
    dir, home, records,
    gameRecord: path.join(records, 'game-args'),
    installerRecord: path.join(records, 'installer.deb'),
    dataDir: path.join(home, '.local/share/com.kovaltorska.launcher'),
    launcherDir: path.join(dir, 'launcher'),
    releaseDir: path.join(www, 'launcher'),
    launcherLog: path.join(dir, 'launcher.log'),
    ...makeSteamHome(home, { steamId, gameRecord: path.join(records, 'game-args') }),
  };
  const files = generateBuild({ storageDir: path.join(www, 'build'), gameDir: paths.gameDir, workshopDir: paths.workshopDir });
  fs.writeFileSync(path.join(www, 'status.json'), JSON.stringify({ ok: true, players: GAME_SERVER.players, max: GAME_SERVER.max, time: GAME_SERVER.time }));
  withdrawRelease(paths.releaseDir);
  registerInstallerHandler({
    dataHome: path.join(home, '.local/share'), configHome: path.join(home, '.config'),
    binDir: path.join(dir, 'bin'), record: paths.installerRecord,
  });

  const services = [];
  const stop = async () => { for (const service of services.reverse()) await service.stop(); services.length = 0; };
  try {
    const nginx = await startNginx({ root: www, workDir: path.join(dir, 'nginx'), refusedSteamId: REFUSED_STEAM_ID });
    services.push(nginx);
    const a2s = await startA2sResponder({ ...GAME_SERVER, gamePort: GAME_PORT }, { delayMs: QUERY_DELAY_MS });
    services.push({ stop: a2s.close });
    const steam = spawn(path.join(paths.steamDir, 'steam.exe'), ['infinity'], { stdio: 'ignore' });
    services.push({ stop: () => endChild(steam, 'SIGKILL') });

    fs.mkdirSync(paths.launcherDir, { recursive: true });
    const launcherCopy = path.join(paths.launcherDir, path.basename(launcher));
    fs.copyFileSync(launcher, launcherCopy);
    fs.chmodSync(launcherCopy, 0o755);
    const serverJson = {
      host: '127.0.0.1', port: GAME_PORT, query: a2s.port,
      manifest: nginx.url('/build/manifest.json'), status: nginx.url('/status'),
      update: [nginx.url('/launcher/latest.json')],
      news: 'Локальный стенд: хранилище сборки, статус и обновления на 127.0.0.1.',
    };
    fs.writeFileSync(path.join(paths.launcherDir, 'server.json'), JSON.stringify(serverJson, null, 2));
    const env = launcherEnvironment(home);

    return {
      paths, files, nginx, a2s, serverJson, env,
      setSteamUser: (id) => setActiveUser(home, id),
      publishRelease: ({ version, secretKey }) => publishRelease({ launcherDir: paths.releaseDir, baseUrl: nginx.url(), version, secretKey }),
      offerRelease: (releaseDir) => offerRelease({ launcherDir: paths.releaseDir, baseUrl: nginx.url(), releaseDir }),
      withdrawRelease: () => withdrawRelease(paths.releaseDir),
      // Starts the launcher copy; its output is appended to launcher.log.
      startLauncher: (extraEnv = {}) => {
        const log = fs.openSync(paths.launcherLog, 'a');
        const child = spawn(launcherCopy, [], { env: { ...env, ...extraEnv }, stdio: ['ignore', log, log] });
        fs.closeSync(log);
        return child;
      },
      stop,
    };
  } catch (error) {
    await stop();
    throw error;
  }
}
