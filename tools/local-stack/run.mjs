// Starts the local server stack in a fresh folder, runs the launcher against it until its window closes,
// then stops the stack.
// Run: node tools/local-stack/run.mjs <launcher executable> <stack folder> [--refused] [--release <folder>]
// --release offers a release made by scripts/make-release.sh on the stack's update host.
import { startStack } from './stack.mjs';
import { ALLOWED_STEAM_ID, REFUSED_STEAM_ID } from './steam_home.mjs';

const [launcher, dir, ...options] = process.argv.slice(2);
const releaseAt = options.indexOf('--release');
const releaseDir = releaseAt >= 0 ? options.splice(releaseAt, 2)[1] : undefined;
if (!launcher || !dir || (releaseAt >= 0 && !releaseDir) || options.some((o) => o !== '--refused')) {
  console.error('usage: node tools/local-stack/run.mjs <launcher executable> <stack folder> [--refused] [--release <folder>]');
  process.exit(2);
}
if (!process.env.DISPLAY && !process.env.WAYLAND_DISPLAY) {
  console.error('The launcher opens a window: run this in a desktop session (or under xvfb-run).');
  process.exit(2);
}

const steamId = options.includes('--refused') ? REFUSED_STEAM_ID : ALLOWED_STEAM_ID;
const stack = await startStack({ dir, launcher, steamId });
const { paths } = stack;
const offered = releaseDir ? stack.offerRelease(releaseDir) : undefined;
console.log(`Local stack in ${dir}
  build storage, status, updates: ${stack.nginx.url('/')} (requests: ${dir}/nginx/access.log)
  game server query port:         127.0.0.1:${stack.a2s.port} (UDP)
  Steam account:                  ${steamId}${steamId === REFUSED_STEAM_ID ? ' (refused by the storage)' : ''}
  game folder:                    ${paths.gameDir} (its starts: ${paths.gameRecord})
  launcher:                       ${paths.launcherDir} (beside its server.json)
  launcher data:                  ${paths.dataDir}${offered ? `
  release offered:                ${offered.version} (${Object.keys(offered.platforms).join(', ')})` : ''}
Close the launcher's window to stop.`);

const child = stack.startLauncher();
const stop = () => child.kill('SIGTERM');
process.on('SIGINT', stop);
process.on('SIGTERM', stop);
const code = await new Promise((resolve) => child.once('exit', (c, signal) => resolve(c ?? (signal ? 1 : 0))));
await stack.stop();
console.log(`The launcher ended with code ${code}; output in ${paths.launcherLog}.`);
