// A player's home folder as Steam for Linux leaves it: the registry file with the Steam folder and the
// logged-in account, the library list with a second library that holds the game, the game's Workshop
// content, and a game whose DayZ_x64.exe only records how it was started.
import fs from 'node:fs';
import path from 'node:path';
import { shellQuote } from './shell_quote.mjs';

export const ALLOWED_STEAM_ID = '76561190';
export const REFUSED_STEAM_ID = '66613666';

const quote = (text) => `"${text.replace(/\\/g, '\\\\').replace(/"/g, '\\"')}"`;

// Valve's KeyValues text, tab-indented as Steam writes it.
function keyValues(name, value, depth = 0) {
  const pad = '\t'.repeat(depth);
  if (typeof value === 'string') return `${pad}${quote(name)}\t\t${quote(value)}\n`;
  const body = Object.entries(value).map(([k, v]) => keyValues(k, v, depth + 1)).join('');
  return `${pad}${quote(name)}\n${pad}{\n${body}${pad}}\n`;
}

function write(file, text, mode) {
  fs.mkdirSync(path.dirname(file), { recursive: true });
  fs.writeFileSync(file, text, mode ? { mode } : undefined);
}

export function steamPaths(home) {
  const steamDir = path.join(home, '.local/share/Steam');
  const library = path.join(home, 'SteamLibrary');
  return {
    steamDir,
    library,
    registry: path.join(home, '.steam/registry.vdf'),
    gameDir: path.join(library, 'steamapps/common/DayZ'),
    workshopDir: path.join(library, 'steamapps/workshop/content/221100'),
  };
}

// Logs `steamId` in (or nobody, with null) the way Steam records the active user.
export function setActiveUser(home, steamId) {
  const { steamDir, registry } = steamPaths(home);
  const steam = { SteamPath: steamDir, ActiveProcess: { ActiveUser: steamId ?? '0', pid: '4242' } };
  write(registry, keyValues('Registry', { HKCU: { Software: { Valve: { Steam: steam } } } }));
}

// Makes the Steam folder (its steam.exe is a copy of sleep, for a client that runs), both libraries and
// the game. The game's DayZ_x64.exe writes its working folder and its arguments (NUL after each, its own
// path first) to `gameRecord`.
export function makeSteamHome(home, { steamId, gameRecord }) {
  const paths = steamPaths(home);
  setActiveUser(home, steamId);
  const libraries = {
    0: { path: paths.steamDir, label: '', apps: { 228980: '0' } },
    1: { path: paths.library, label: '', apps: { 221100: '0' } },
  };
  write(path.join(paths.steamDir, 'steamapps/libraryfolders.vdf'), keyValues('libraryfolders', libraries));
  fs.copyFileSync('/bin/sleep', path.join(paths.steamDir, 'steam.exe'));
  const record = shellQuote(gameRecord);
  write(path.join(paths.gameDir, 'DayZ_x64.exe'),
    '#!/bin/sh\n' +
    `pwd > ${record}.cwd\n` +
    `printf '%s\\0' "$0" "$@" > ${record}.part\n` +
    `mv ${record}.part ${record}\n`, 0o755);
  return paths;
}
