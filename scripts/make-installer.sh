#!/usr/bin/env bash
# Makes the launcher's Windows installer (NSIS, Debian's makensis) from a Windows build folder.
# Usage: scripts/make-installer.sh WINDOWS_BUILD_DIR VERSION OUTPUT.exe
# Given a code-signing certificate (KOVALT_SIGN_PKCS12, see scripts/authenticode-sign.sh), the launcher, its
# uninstaller and the installer are signed with Authenticode; without one all three stay unsigned.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd) version=$2 output=$3
payload=$(mktemp -d)
trap 'rm -rf "$payload"' EXIT
cp "$build/KovaltOrska.exe" "$build/WebView2Loader.dll" "$payload/"
signing=()
if [ -n "${KOVALT_SIGN_PKCS12:-}" ]; then
  bash "$root/scripts/authenticode-sign.sh" "$payload/KovaltOrska.exe"
  # makensis signs the uninstaller before it packs it, and the installer once it is written.
  signing=(-DSIGNER="$root/scripts/authenticode-sign.sh")
fi
mkdir -p "$(dirname "$output")"
makensis -V2 -WX -DVERSION="$version" -DPAYLOAD="$payload" -DICON="$build/generated/icons/icon.ico" "${signing[@]}" \
  -DOUTFILE="$(cd "$(dirname "$output")" && pwd)/$(basename "$output")" "$root/packaging/windows/installer.nsi" >/dev/null
