#!/usr/bin/env bash
# Makes the launcher's Debian package (executable, desktop entry, icons) from a Linux build folder.
# Usage: scripts/make-deb.sh LINUX_BUILD_DIR VERSION OUTPUT.deb
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd) version=$2 output=$3
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
install -D -m 755 "$build/KovaltOrska" "$tree/opt/kovalt-launcher/KovaltOrska"
install -D -m 644 "$root/packaging/linux/com.kovaltorska.launcher.desktop" \
  "$tree/usr/share/applications/com.kovaltorska.launcher.desktop"
icons="$build/generated/icons"
install -D -m 644 "$icons/32x32.png" "$tree/usr/share/icons/hicolor/32x32/apps/com.kovaltorska.launcher.png"
install -D -m 644 "$icons/128x128.png" "$tree/usr/share/icons/hicolor/128x128/apps/com.kovaltorska.launcher.png"
install -D -m 644 "$icons/128x128@2x.png" "$tree/usr/share/icons/hicolor/256x256/apps/com.kovaltorska.launcher.png"

# The libraries the executable links, as the packages that hold them name them.
mkdir -p "$tree/debian"
printf 'Source: kovalt-launcher\n\nPackage: kovalt-launcher\nArchitecture: amd64\n' >"$tree/debian/control"
depends=$(cd "$tree" && dpkg-shlibdeps -O "opt/kovalt-launcher/KovaltOrska" 2>/dev/null | sed -n 's/^shlibs:Depends=//p')
rm -r "$tree/debian"

mkdir -p "$tree/DEBIAN"
sed -e "s/@VERSION@/$version/" -e "s/@DEPENDS@/$depends/" "$root/packaging/linux/control.in" >"$tree/DEBIAN/control"
mkdir -p "$(dirname "$output")"
dpkg-deb --root-owner-group -Zxz --build "$tree" "$output" >/dev/null
