#!/usr/bin/env bash
# Makes the launcher's Windows installer (NSIS, Debian's makensis) from a Windows build folder.
# Usage: scripts/make-installer.sh WINDOWS_BUILD_DIR VERSION OUTPUT.exe
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd) version=$2 output=$3
payload=$(mktemp -d)
trap 'rm -rf "$payload"' EXIT
cp "$build/KovaltOrska.exe" "$build/WebView2Loader.dll" "$payload/"
mkdir -p "$(dirname "$output")"
makensis -V2 -WX -DVERSION="$version" -DPAYLOAD="$payload" -DICON="$build/generated/icons/icon.ico" \
  -DOUTFILE="$(cd "$(dirname "$output")" && pwd)/$(basename "$output")" "$root/packaging/windows/installer.nsi" >/dev/null
