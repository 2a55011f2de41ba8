// A release's Linux half as scripts/make-release.sh makes it: the .deb of the built launcher, its minisign
// signature naming the version, and the release document, which the local stack then offers.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { makeSigningKey, offerRelease } from '../../tools/local-stack/release.mjs';

const root = path.resolve(import.meta.dirname, '../..');
const build = process.env.KOVALT_BUILD_DIR;

function run(program, args, options = {}) {
  return execFileSync(program, args, { encoding: 'utf8', ...options });
}

test('the .deb holds the launcher, its desktop entry and icons, and is signed for its version', (t) => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'kovalt-release-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  const key = makeSigningKey(path.join(dir, 'key'));
  const releaseDir = path.join(dir, 'release');
  const name = 'kovalt-launcher_0.3.0_amd64.deb';
  run('bash', [path.join(root, 'scripts/make-deb.sh'), build, '0.3.0', path.join(releaseDir, name)]);
  run('node', [path.join(root, 'tools/release/sign_release.mjs'), '--version', '0.3.0', '--secret-key', key.secretKey,
    '--dir', releaseDir, '--base-url', 'http://updates.example/launcher/', '--platform', `linux-x86_64-deb=${name}`]);
  const deb = path.join(releaseDir, name);

  assert.equal(run('dpkg-deb', ['-f', deb, 'Package', 'Version', 'Architecture']),
    'Package: kovalt-launcher\nVersion: 0.3.0\nArchitecture: amd64\n');
  assert.match(run('dpkg-deb', ['-f', deb, 'Depends']), /libwebkit2gtk-4\.1-0/);
  const listing = run('dpkg-deb', ['-c', deb]);
  for (const file of ['./opt/kovalt-launcher/KovaltOrska', './usr/share/applications/com.kovaltorska.launcher.desktop',
    './usr/share/icons/hicolor/32x32/apps/com.kovaltorska.launcher.png',
    './usr/share/icons/hicolor/128x128/apps/com.kovaltorska.launcher.png',
    './usr/share/icons/hicolor/256x256/apps/com.kovaltorska.launcher.png']) {
    assert.ok(listing.includes(file), `${file} in\n${listing}`);
  }
  assert.match(listing, /^-rwxr-xr-x root\/root .* \.\/opt\/kovalt-launcher\/KovaltOrska$/m);
  const unpacked = path.join(dir, 'unpacked');
  run('dpkg-deb', ['-x', deb, unpacked]);
  assert.deepEqual(fs.readFileSync(path.join(unpacked, 'opt/kovalt-launcher/KovaltOrska')),
    fs.readFileSync(path.join(build, 'KovaltOrska')));
  run('desktop-file-validate', [path.join(unpacked, 'usr/share/applications/com.kovaltorska.launcher.desktop')]);

  // The document points the Linux key at the package; its signature verifies with the key and its
  // signed trusted comment names the version between underscores.
  const release = JSON.parse(fs.readFileSync(path.join(releaseDir, 'latest.json'), 'utf8'));
  assert.equal(release.version, '0.3.0');
  assert.deepEqual(Object.keys(release.platforms), ['linux-x86_64-deb']);
  assert.equal(release.platforms['linux-x86_64-deb'].url, `http://updates.example/launcher/${name}`);
  const signature = Buffer.from(release.platforms['linux-x86_64-deb'].signature, 'base64').toString('utf8');
  assert.equal(signature, fs.readFileSync(`${deb}.minisig`, 'utf8'));
  const verified = run('minisign', ['-V', '-p', key.publicKey, '-m', deb, '-x', `${deb}.minisig`]);
  assert.match(verified, /Trusted comment: .*_0\.3\.0_/);

  // The local stack offers the same files under its own address.
  const served = path.join(dir, 'www/launcher');
  const offered = offerRelease({ launcherDir: served, baseUrl: 'http://127.0.0.1:8123', releaseDir });
  assert.equal(offered.platforms['linux-x86_64-deb'].url, `http://127.0.0.1:8123/launcher/${name}`);
  assert.equal(offered.platforms['linux-x86_64-deb'].signature, release.platforms['linux-x86_64-deb'].signature);
  assert.deepEqual(fs.readFileSync(path.join(served, name)), fs.readFileSync(deb));
});

test('a release needs a version of three numbers', () => {
  for (const version of ['0.3', 'v0.3.0', '0.3.0-rc1', '']) {
    assert.throws(() => run('bash', [path.join(root, 'scripts/make-release.sh'), version, '/nonexistent.key'],
      { stdio: 'pipe' }), (e) => e.status === 2, version);
  }
});

test('a code-signing certificate that cannot be read stops the release before anything is built', () => {
  const result = spawnSync('bash', [path.join(root, 'scripts/make-release.sh'), '0.3.0', '/nonexistent.key'],
    { encoding: 'utf8', env: { ...process.env, KOVALT_SIGN_PKCS12: '/nonexistent/publisher.p12' } });
  assert.equal(result.status, 2, result.stderr);
  assert.match(result.stderr, /The code-signing certificate \/nonexistent\/publisher\.p12 cannot be read/);
});
