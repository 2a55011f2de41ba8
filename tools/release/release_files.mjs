// Launcher release files: a package signed with minisign, whose trusted comment names the release's
// version between underscores as the launcher's update check requires, and the release document
// latest.json that points each platform key at its package and carries the signature.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

// Signs `file` with the secret key beside it as file.minisig; returns the signature file's Base64 text.
// A key with a password asks for it on the terminal.
export function signPackage({ file, secretKey, version, system }) {
  const name = path.basename(file);
  execFileSync('minisign', ['-S', '-s', secretKey, '-m', file, '-x', `${file}.minisig`,
    '-t', `file:${name}\trelease:kovalt-launcher_${version}_${system}`], { stdio: ['inherit', 'ignore', 'inherit'] });
  return fs.readFileSync(`${file}.minisig`).toString('base64');
}

// Writes `dir`/latest.json. platforms: { key: { url, signature } }.
export function writeReleaseDocument({ dir, version, platforms, notes = '' }) {
  const release = { version, notes, pub_date: new Date().toISOString().replace(/\.\d+Z$/, 'Z'), platforms };
  fs.writeFileSync(path.join(dir, 'latest.json'), JSON.stringify(release, null, 2));
  return release;
}

// The system a platform key names ("windows-x86_64-nsis" → "windows").
export const systemOf = (platformKey) => platformKey.split('-')[0];
