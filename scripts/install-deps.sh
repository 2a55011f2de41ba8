#!/usr/bin/env bash
# Installs everything that building, running and testing the launcher need: the Debian packages of
# deps/debian-packages.txt, the npm packages of package-lock.json and the Windows build's libraries,
# cross-built from Debian's source packages. Safe to run again.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

mapfile -t packages < <(grep -v -E '^\s*(#|$)' "$root/deps/debian-packages.txt")
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
# Node.js comes from Debian unless the machine already has one (its npm then comes with it).
command -v npm >/dev/null 2>&1 || missing+=(nodejs npm)
if ((${#missing[@]})); then
  echo "Installing Debian packages: ${missing[*]}"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

if [ ! -d "$root/node_modules" ] || [ "$root/package-lock.json" -nt "$root/node_modules/.package-lock.json" ]; then
  (cd "$root" && npm ci --no-audit --no-fund)
fi

# The Windows build's web view SDK, from NuGet.
bash "$root/scripts/restore-webview2.sh"
# The Windows build's libraries, cross-built from Debian's source packages.
bash "$root/scripts/install-windows-deps.sh"
