// A generated mod build: the storage's files and manifest, and a player's half-finished copy of it, so that
// one check exercises every way a file gets into place (already there, copied from the Workshop seed,
// repaired, downloaded) and the removal of a stray file.
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';

const MiB = 1 << 20;

// `start`: what the player's machine holds before the first check.
//   present: the right file in the game folder; corrupt: a file of the right size with other bytes;
//   seed: only in the Workshop copy of the mod's seed item; missing: nowhere.
export const BUILD_FILES = [
  { path: '@CF/addons/cf.pbo', size: 3 * MiB, start: 'seed' },
  { path: '@CF/addons/cf.pbo.bisign', size: 569, start: 'seed' },
  { path: '@CF/keys/cf.bikey', size: 160, start: 'present' },
  { path: '@VPPAdminTools/addons/vpp.pbo', size: 2 * MiB, start: 'corrupt' },
  { path: '@VPPAdminTools/addons/vpp.pbo.bisign', size: 569, start: 'present' },
  { path: '@KovaltOrska/addons/kovalt_core.pbo', size: 4 * MiB + 123, start: 'missing' },
  { path: '@KovaltOrska/addons/kovalt_core.pbo.bisign', size: 569, start: 'missing' },
  { path: '@KovaltOrska/addons/kovalt_ui.pbo', size: 1.5 * MiB, start: 'missing' },
  // Listed only by the manifest (not configured), and written with Windows separators.
  { path: '@KovaltMaps/addons/maps.pbo', manifestPath: '@KovaltMaps\\addons\\maps.pbo', size: 2.5 * MiB, start: 'missing' },
];

// The seed item of @CF in the built-in configuration.
export const CF_SEED = '1559212036';
// A file of an older build that the check must delete.
export const STRAY_FILE = '@KovaltOrska/addons/kovalt_old.pbo';
// The effective mod list: the three configured mods, then the one the manifest adds.
export const BUILD_MODS = ['@CF', '@VPPAdminTools', '@KovaltOrska', '@KovaltMaps'];

// Deterministic bytes, so that every run builds the same storage.
function contentOf(file) {
  const key = crypto.createHash('sha256').update(file.path).digest().subarray(0, 16);
  const cipher = crypto.createCipheriv('aes-128-ctr', key, Buffer.alloc(16));
  return Buffer.concat([cipher.update(Buffer.alloc(file.size)), cipher.final()]);
}

const sha256 = (bytes) => crypto.createHash('sha256').update(bytes).digest('hex');

function writeFile(file, bytes) {
  fs.mkdirSync(path.dirname(file), { recursive: true });
  fs.writeFileSync(file, bytes);
}

// Writes the storage below `storageDir` (served as /build), the player's files into `gameDir` and the
// seed item into `workshopDir`; returns the files with their digests.
export function generateBuild({ storageDir, gameDir, workshopDir }) {
  const buildDir = path.join(gameDir, '!KovaltOrska');
  const files = BUILD_FILES.map((file) => {
    const bytes = contentOf(file);
    const digest = sha256(bytes);
    writeFile(path.join(storageDir, digest), bytes);
    const placed = path.join(buildDir, file.path);
    if (file.start === 'present') writeFile(placed, bytes);
    if (file.start === 'corrupt') writeFile(placed, Buffer.alloc(file.size, 0x5a));
    if (file.start === 'seed') writeFile(path.join(workshopDir, CF_SEED, file.path.replace(/^[^/]+\//, '')), bytes);
    return { ...file, sha256: digest };
  });
  writeFile(path.join(buildDir, STRAY_FILE), Buffer.from('an older build\n'));
  const manifest = {
    build: 'local-stack',
    files: files.map((f) => ({ path: f.manifestPath || f.path, asset: f.sha256, size: f.size, sha256: f.sha256.toUpperCase() })),
  };
  writeFile(path.join(storageDir, 'manifest.json'), JSON.stringify(manifest, null, 2));
  return files;
}
