// The Windows release of a build, as the Windows tests make it: the NSIS installer over the launcher of the
// build, and its offer on an update host (signed installer and release document).
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { signPackage, writeReleaseDocument } from '../../../tools/release/release_files.mjs';

const root = path.resolve(import.meta.dirname, '../../..');

// An installer of `release` in `work` over the launcher of `build`; `marker` bytes appended to the
// executable (after its image, where Windows does not look) tell installed copies apart.
export function makeInstaller({ build, work, release, marker = '' }) {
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

// Puts `installer` of `release` under `releases` (served at `url(path)`), signed with `secretKey`, and
// makes it the release that latest.json offers.
export function offerInstaller({ releases, url, release, installer, secretKey }) {
  const name = path.basename(installer);
  fs.mkdirSync(releases, { recursive: true });
  fs.copyFileSync(installer, path.join(releases, name));
  const signature = signPackage({ file: path.join(releases, name), secretKey, version: release, system: 'windows' });
  writeReleaseDocument({ dir: releases, version: release,
    platforms: { 'windows-x86_64-nsis': { url: url(`/launcher/${name}`), signature } } });
}
