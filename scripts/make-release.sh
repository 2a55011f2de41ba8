#!/usr/bin/env bash
# Makes a signed launcher release for both systems: builds the launcher of VERSION for Windows and Linux,
# packs the Windows installer and the Linux .deb, signs each with the minisign SECRET_KEY (the trusted
# comment names the version) and writes the release document latest.json, whose download addresses start
# with BASE_URL (the folder the update host serves the release from).
# Usage: scripts/make-release.sh VERSION SECRET_KEY [OUTPUT_DIR] [BASE_URL]
# Extra CMake settings for both builds (deployment values, the release public key) may be given in
# KOVALT_RELEASE_CMAKE_ARGS. With a code-signing certificate in KOVALT_SIGN_PKCS12 (and optionally
# KOVALT_SIGN_PASSWORD_FILE and KOVALT_SIGN_TIMESTAMP_URL, see scripts/authenticode-sign.sh) the Windows
# launcher, its uninstaller and its installer carry Authenticode signatures; the minisign signature covers
# the signed installer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if (($# < 2)); then
  sed -n '2,11p' "$0" >&2
  exit 2
fi
version=$1 secret_key=$2
out=${3:-$root/build-release/$version}
base_url=${4:-http://127.0.0.1/launcher}
if ! [[ $version =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]]; then
  echo "VERSION must be major.minor.patch, such as 0.2.2" >&2
  exit 2
fi
read -r -a extra_args <<<"${KOVALT_RELEASE_CMAKE_ARGS:-}"
if [ -z "${KOVALT_SIGN_PKCS12:-}" ]; then
  echo "No code-signing certificate (KOVALT_SIGN_PKCS12): this release will be unsigned for Windows," \
    "and SmartScreen will warn the players who download its installer" >&2
elif ! [ -r "$KOVALT_SIGN_PKCS12" ]; then
  echo "The code-signing certificate $KOVALT_SIGN_PKCS12 cannot be read" >&2
  exit 2
fi

bash "$root/scripts/install-deps.sh"
mkdir -p "$out"
builds="$out/builds"
cmake -S "$root" -B "$builds/linux" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
  -DKOVALT_VERSION="$version" "${extra_args[@]}"
cmake --build "$builds/linux" --target KovaltOrska
cmake -S "$root" -B "$builds/windows" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DKOVALT_VERSION="$version" "${extra_args[@]}"
cmake --build "$builds/windows" --target KovaltOrska

windows_name="kovalt-launcher_${version}_x64.exe"
linux_name="kovalt-launcher_${version}_amd64.deb"
bash "$root/scripts/make-installer.sh" "$builds/windows" "$version" "$out/$windows_name"
bash "$root/scripts/make-deb.sh" "$builds/linux" "$version" "$out/$linux_name"
node "$root/tools/release/sign_release.mjs" --version "$version" --secret-key "$secret_key" --dir "$out" \
  --base-url "$base_url" --platform "windows-x86_64-nsis=$windows_name" --platform "linux-x86_64-deb=$linux_name"
echo "Release $version in $out"
