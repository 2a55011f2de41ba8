#!/usr/bin/env bash
# Builds the launcher and runs every test: C++ suites, the page's tests and the real window under Xvfb.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
build="$root/build-test"
# A throwaway release-signing key, made once: this build trusts it, and the end-to-end test signs its
# update with it. The start command's build keeps the default key.
keys="$build/release-signing"
if [ ! -f "$keys/minisign.key" ]; then
  mkdir -p "$keys"
  minisign -G -W -f -p "$keys/minisign.pub" -s "$keys/minisign.key" >/dev/null
fi
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKOVALT_WERROR=ON \
  -DKOVALT_UPDATE_PUBKEY="$(base64 -w0 "$keys/minisign.pub")"
cmake --build "$build"
# Tests never reach a real Steam or a real home folder.
export HOME="$build/test-home"
mkdir -p "$HOME"
cd "$build"
xvfb-run -a -s '-screen 0 1920x1080x24' ctest --output-on-failure -j "$(nproc)" --timeout 600
