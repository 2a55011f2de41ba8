// The desktop's handler for Debian packages in the player's home: the launcher hands its update to
// whatever opens such files, and here that is a script that keeps a copy of the package it was given.
import fs from 'node:fs';
import path from 'node:path';
import { shellQuote } from './shell_quote.mjs';

// Registers the handler for the home's data and config folders; the package it is handed is copied to
// `record` (written whole), and the path it was given to `record` + ".path".
export function registerInstallerHandler({ dataHome, configHome, binDir, record }) {
  const script = path.join(binDir, 'record-installer');
  fs.mkdirSync(binDir, { recursive: true });
  fs.writeFileSync(script,
    '#!/bin/sh\n' +
    `printf '%s' "$1" > ${shellQuote(record + '.path')}\n` +
    `cp "$1" ${shellQuote(record + '.part')} && mv ${shellQuote(record + '.part')} ${shellQuote(record)}\n`,
    { mode: 0o755 });
  const applications = path.join(dataHome, 'applications');
  fs.mkdirSync(applications, { recursive: true });
  fs.writeFileSync(path.join(applications, 'kovalt-record-installer.desktop'),
    '[Desktop Entry]\nType=Application\nName=Package installer (local stack)\nNoDisplay=true\n' +
    `Exec=${script} %f\nMimeType=application/vnd.debian.binary-package;\n`);
  fs.mkdirSync(configHome, { recursive: true });
  fs.writeFileSync(path.join(configHome, 'mimeapps.list'),
    '[Default Applications]\napplication/vnd.debian.binary-package=kovalt-record-installer.desktop\n');
}
