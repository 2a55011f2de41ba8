// Signs the packages of a release folder and writes its release document.
// Run: node tools/release/sign_release.mjs --version V --secret-key KEY --dir DIR --base-url URL
//        --platform KEY=FILE [--platform KEY=FILE ...]
import path from 'node:path';
import { parseArgs } from 'node:util';
import { signPackage, systemOf, writeReleaseDocument } from './release_files.mjs';

const { values } = parseArgs({
  options: {
    version: { type: 'string' }, 'secret-key': { type: 'string' }, dir: { type: 'string' },
    'base-url': { type: 'string' }, platform: { type: 'string', multiple: true },
  },
});
const { version, dir } = values;
if (!version || !values['secret-key'] || !dir || !values['base-url'] || !values.platform?.length) {
  console.error('usage: sign_release.mjs --version V --secret-key KEY --dir DIR --base-url URL --platform KEY=FILE ...');
  process.exit(2);
}
const baseUrl = values['base-url'].replace(/\/+$/, '');
const platforms = {};
for (const entry of values.platform) {
  const [key, name] = entry.split('=');
  const signature = signPackage({ file: path.join(dir, name), secretKey: values['secret-key'], version, system: systemOf(key) });
  platforms[key] = { url: `${baseUrl}/${name}`, signature };
}
writeReleaseDocument({ dir, version, platforms, notes: `KOVALT ORSKA ${version}` });
