// nginx on a free loopback port as the build storage, status host and update host: static files from
// `root`; the build refuses one Steam account (403) and requests without any (401).
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import path from 'node:path';
import { endChild } from './end_child.mjs';
import { freePort } from './free_port.mjs';

function accepts(port) {
  return new Promise((resolve) => {
    const socket = net.connect(port, '127.0.0.1');
    socket.once('connect', () => { socket.destroy(); resolve(true); });
    socket.once('error', () => resolve(false));
  });
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function config({ root, port, refusedSteamId }) {
  return `daemon off;
master_process off;
pid nginx.pid;
error_log error.log warn;
events { worker_connections 64; }
http {
  log_format requests '$request_method $request_uri $status range=$http_range steam=$http_x_steam_id agent=$http_user_agent';
  access_log access.log requests;
  client_body_temp_path tmp/body;
  proxy_temp_path tmp/proxy;
  fastcgi_temp_path tmp/fastcgi;
  uwsgi_temp_path tmp/uwsgi;
  scgi_temp_path tmp/scgi;
  default_type application/octet-stream;
  types { application/json json; }
  sendfile on;
  server {
    listen 127.0.0.1:${port};
    root ${root};
    location /build/ {
      if ($http_x_steam_id = "") { return 401; }
      if ($http_x_steam_id = "${refusedSteamId}") { return 403; }
    }
    location = /status { default_type application/json; try_files /status.json =404; }
  }
}
`;
}

// Resolves to { port, url(path), requests(), stop() } once nginx accepts connections.
export async function startNginx({ root, workDir, refusedSteamId }) {
  fs.mkdirSync(path.join(workDir, 'tmp'), { recursive: true });
  const accessLog = path.join(workDir, 'access.log');
  for (let attempt = 0; attempt < 5; attempt++) {
    const port = await freePort();
    fs.writeFileSync(path.join(workDir, 'nginx.conf'), config({ root, port, refusedSteamId }));
    const child = spawn('nginx', ['-p', workDir + '/', '-c', 'nginx.conf', '-e', 'error.log'], { stdio: 'ignore' });
    let up = false;
    for (let i = 0; i < 100 && child.exitCode === null && !up; i++) up = (await accepts(port)) || (await sleep(50), false);
    if (!up) {  // the port was taken meanwhile
      await endChild(child, 'SIGKILL');
      continue;
    }
    return {
      port,
      url: (p = '') => `http://127.0.0.1:${port}${p}`,
      // One line per request: "<method> <uri> <status> range=.. steam=.. agent=..".
      requests: () => (fs.existsSync(accessLog) ? fs.readFileSync(accessLog, 'utf8').split('\n').filter(Boolean) : []),
      stop: () => endChild(child),
    };
  }
  throw new Error('nginx did not start: ' + fs.readFileSync(path.join(workDir, 'error.log'), 'utf8'));
}
