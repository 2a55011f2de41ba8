// Launcher releases on the update host: a Debian package of the new version, its minisign signature whose
// trusted comment names the version, and the release document that points at both.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { signPackage, writeReleaseDocument } from '../release/release_files.mjs';

// A password-less minisign key pair in `dir`: { secretKey, publicKey } paths.
export function makeSigningKey(dir) {
  fs.mkdirSync(dir, { recursive: true });
  const secretKey = path.join(dir, 'minisign.key');
  const publicKey = path.join(dir, 'minisign.pub');
  execFileSync('minisign', ['-G', '-W', '-f', '-p', publicKey, '-s', secretKey], { stdio: 'ignore' });
  return { secretKey, publicKey };
}

// The public key as the launcher's build setting holds it: Base64 of the key file.
export const publicKeySetting = (publicKey) => fs.readFileSync(publicKey).toString('base64');

function buildPackage(workDir, version, file) {
  const tree = path.join(workDir, `kovalt-launcher_${version}`);
  fs.rmSync(tree, { recursive: true, force: true });
  fs.mkdirSync(path.join(tree, 'DEBIAN'), { recursive: true });
  fs.mkdirSync(path.join(tree, 'opt/kovalt-launcher'), { recursive: true });
  fs.writeFileSync(path.join(tree, 'DEBIAN/control'),
    `Package: kovalt-launcher\nVersion: ${version}\nArchitecture: amd64\nMaintainer: KOVALT ORSKA <admin@kovaltorska.example>\n` +
    'Description: KOVALT ORSKA launcher\n');
  fs.writeFileSync(path.join(tree, 'opt/kovalt-launcher/VERSION'), version + '\n');
  execFileSync('dpkg-deb', ['--root-owner-group', '-Zxz', '--build', tree, file], { stdio: 'ignore' });
}

// Publishes `version` under `launcherDir` (served as /launcher at `baseUrl`), signed with `secretKey`.
// Returns the package's path.
export function publishRelease({ launcherDir, baseUrl, version, secretKey }) {
  fs.mkdirSync(launcherDir, { recursive: true });
  const name = `kovalt-launcher_${version}_amd64.deb`;
  const file = path.join(launcherDir, name);
  buildPackage(path.join(launcherDir, '.work'), version, file);
  const signature = signPackage({ file, secretKey, version, system: 'linux' });
  writeReleaseDocument({
    dir: launcherDir, version, notes: 'Local test release',
    platforms: { 'linux-x86_64-deb': { url: `${baseUrl}/launcher/${name}`, signature } },
  });
  return file;
}

// Offers a release that scripts/make-release.sh made in `releaseDir`: its packages and signatures are
// copied under `launcherDir`, and its document's addresses are moved to this host.
export function offerRelease({ launcherDir, baseUrl, releaseDir }) {
  fs.mkdirSync(launcherDir, { recursive: true });
  const release = JSON.parse(fs.readFileSync(path.join(releaseDir, 'latest.json'), 'utf8'));
  for (const entry of Object.values(release.platforms)) {
    const name = path.basename(new URL(entry.url).pathname);
    fs.copyFileSync(path.join(releaseDir, name), path.join(launcherDir, name));
    entry.url = `${baseUrl}/launcher/${name}`;
  }
  fs.writeFileSync(path.join(launcherDir, 'latest.json'), JSON.stringify(release, null, 2));
  return release;
}

// No newer release: the document names a version older than any launcher's.
export function withdrawRelease(launcherDir) {
  fs.mkdirSync(launcherDir, { recursive: true });
  fs.writeFileSync(path.join(launcherDir, 'latest.json'), JSON.stringify({ version: '0.0.0', platforms: {} }, null, 2));
}
