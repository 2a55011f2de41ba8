#!/usr/bin/env bash
# Cross-builds the C and C++ libraries of the Windows launcher from Debian 12's own source packages: libcurl
# (Schannel TLS, HTTP and HTTPS only), OpenSSL's libcrypto, the Brotli decoder, zlib, simdjson and GoogleTest.
# Each lands in its own prefix under the cache folder, named after the package version, and is reused by
# later runs; windows-deps.cmake in the cache folder tells the Windows build where the current ones are.
# Needs the mingw-w64 compilers, cmake, ninja, make, perl and dpkg-dev (deps/debian-packages.txt).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cache=${KOVALT_WINDOWS_DEPS:-/var/cache/kovalt-windows-deps}
jobs=${KOVALT_BUILD_JOBS:-$(nproc)}
toolchain="$root/cmake/mingw-w64-x86_64.cmake"
triple=x86_64-w64-mingw32
# Each package has its own recipe stamp (the number after its recipe in the list at the end), raised when
# that recipe changes, so that its prefixes built by an older recipe are built again and the others are kept.

# A private apt configuration whose only sources are the deb-src lines of the mirrors the machine's own
# apt uses; /etc/apt stays as it is.
apt_dir="$cache/apt"
apt_opts=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o Dir::Etc::SourceParts=/dev/null
  -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache" -o APT::Sandbox::User=root)

mirror_sources() {
  # deb lines of sources.list and the deb822 .sources files, as "URI SUITE COMPONENTS".
  local f
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] && awk '$1 == "deb" { sub(/\[[^]]*\] */, ""); print $2, $3, substr($0, index($0, $4)) }' "$f"
  done
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] && awk -v RS= '
      /(^|\n)Types:[^\n]*deb([ \n]|$)/ && !/(^|\n)Enabled: *no/ {
        uris = suites = comps = ""
        n = split($0, lines, "\n")
        for (i = 1; i <= n; i++) {
          if (lines[i] ~ /^URIs:/) uris = substr(lines[i], 6)
          if (lines[i] ~ /^Suites:/) suites = substr(lines[i], 8)
          if (lines[i] ~ /^Components:/) comps = substr(lines[i], 12)
        }
        split(uris, u, " "); split(suites, s, " ")
        for (a in u) for (b in s) print u[a], s[b], comps
      }' "$f"
  done
}

prepare_apt() {
  mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
  mirror_sources | grep -E ' bookworm(-[a-z]+)? ' | awk '{ print "deb-src", $0 }' | sort -u >"$apt_dir/sources.list.new"
  if ! cmp -s "$apt_dir/sources.list.new" "$apt_dir/sources.list" ||
    [ -z "$(find "$apt_dir/lists" -maxdepth 1 -name '*Sources*' -mmin -1440 -print -quit)" ]; then
    mv "$apt_dir/sources.list.new" "$apt_dir/sources.list"
    apt-get "${apt_opts[@]}" update -qq
  fi
  rm -f "$apt_dir/sources.list.new"
}

# The versions of a source package that the mirrors list, newest first.
source_versions() {
  apt-cache "${apt_opts[@]}" showsrc "$1" | awk '/^Version:/ { print $2 }' | sort -u | sort -V -r
}

# Builds package $1 with recipe function $2 (recipe stamp $3) into $cache/$1-<version> unless that prefix is complete. The
# newest version whose source the pool still holds wins: a security-pocket version may be listed while its
# files are gone from the pool, and the release pocket's is taken then.
build_from_source() {
  local package=$1 build=$2 stamp=$3 version prefix work
  for version in $(source_versions "$package"); do
    # Without the epoch ("1:"): a colon would split the prefix in the search-path lists.
    prefix="$cache/$package-${version#*:}"
    if [ "$(cat "$prefix/.complete" 2>/dev/null)" = "$stamp" ]; then
      current_prefixes+=("$prefix")
      return
    fi
    work=$(mktemp -d "$cache/build.XXXXXX")
    if (cd "$work" && apt-get "${apt_opts[@]}" source -qq "$package=$version" >/dev/null 2>&1); then
      echo "Cross-building $package $version for Windows"
      rm -rf "$prefix"
      local started=$SECONDS
      (cd "$work"/"$package"-*/ && "$build" "$prefix")
      echo "$stamp" >"$prefix/.complete"
      echo "$package $version built in $((SECONDS - started)) s"
      rm -rf "$work"
      current_prefixes+=("$prefix")
      return
    fi
    rm -rf "$work"
  done
  echo "install-windows-deps: no source of $package could be fetched" >&2
  return 1
}

cmake_build() {
  local prefix=$1
  shift
  cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF "$@" >/dev/null
  cmake --build build-windows -j "$jobs" >/dev/null
  cmake --install build-windows >/dev/null
}

build_openssl() {
  # libcrypto only: SHA-256, Ed25519 and BLAKE2b for the same EVP code as on Linux.
  CC=gcc-posix ./Configure mingw64 --cross-compile-prefix=$triple- --prefix="$1" --libdir=lib \
    no-shared no-module no-tests no-engine no-dso no-ui-console >/dev/null
  make -j "$jobs" build_generated >/dev/null
  make -j "$jobs" libcrypto.a >/dev/null
  mkdir -p "$1/lib" "$1/include"
  cp libcrypto.a "$1/lib/"
  cp -r include/openssl "$1/include/"
}

build_curl() {
  cmake_build "$1" -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF -DHTTP_ONLY=ON -DCURL_USE_SCHANNEL=ON \
    -DCURL_USE_OPENSSL=OFF -DCURL_USE_LIBSSH2=OFF -DCURL_ZLIB=OFF -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF \
    -DUSE_NGHTTP2=OFF -DUSE_LIBIDN2=OFF -DUSE_WIN32_IDN=OFF -DCURL_DISABLE_LDAP=ON -DENABLE_MANUAL=OFF \
    -DCURL_CA_BUNDLE=none -DCURL_CA_PATH=none
}

build_brotli() {
  # The decoder only: the page files are compressed by the packer on the build machine.
  cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DBROTLI_DISABLE_TESTS=ON >/dev/null
  cmake --build build-windows -j "$jobs" --target brotlidec-static brotlicommon-static >/dev/null
  mkdir -p "$1/lib/pkgconfig" "$1/include"
  cp -r c/include/brotli "$1/include/"
  cp build-windows/libbrotlidec-static.a "$1/lib/libbrotlidec.a"
  cp build-windows/libbrotlicommon-static.a "$1/lib/libbrotlicommon.a"
  cat >"$1/lib/pkgconfig/libbrotlidec.pc" <<EOF
prefix=$1
Name: libbrotlidec
Description: Brotli decoder library
Version: $(awk '/^Version:/ { split($2, v, "-"); print v[1] }' ../brotli_*.dsc)
Libs: -L\${prefix}/lib -lbrotlidec -lbrotlicommon
Cflags: -I\${prefix}/include
EOF
}

build_zlib() {
  # The static library alone: the updater inflates the installer out of a zip archive.
  cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build build-windows -j "$jobs" --target zlibstatic >/dev/null
  mkdir -p "$1/lib" "$1/include"
  cp zlib.h build-windows/zconf.h "$1/include/"
  cp build-windows/libzlibstatic.a "$1/lib/libz.a"
}

build_simdjson() {
  cmake_build "$1" -DSIMDJSON_DEVELOPER_MODE=OFF -DSIMDJSON_ENABLE_THREADS=ON
}

# GoogleTest is built from the sources that Debian's googletest package installs in /usr/src/googletest.
build_googletest() {
  local stamp=$1 version prefix
  version=$(dpkg-query -W -f='${Version}' googletest)
  prefix="$cache/googletest-$version"
  if [ "$(cat "$prefix/.complete" 2>/dev/null)" != "$stamp" ]; then
    echo "Cross-building googletest $version for Windows"
    local work started=$SECONDS
    work=$(mktemp -d "$cache/build.XXXXXX")
    cp -r /usr/src/googletest/. "$work"
    rm -rf "$prefix"
    (cd "$work" && cmake_build "$prefix" -Dgtest_force_shared_crt=ON)
    echo "$stamp" >"$prefix/.complete"
    echo "googletest $version built in $((SECONDS - started)) s"
    rm -rf "$work"
  fi
  current_prefixes+=("$prefix")
}

mkdir -p "$cache"
exec 9>"$cache/.lock"
flock 9
rm -rf "$cache"/build.*
current_prefixes=()
prepare_apt
build_from_source openssl build_openssl 1
build_from_source curl build_curl 1
build_from_source brotli build_brotli 1
build_from_source zlib build_zlib 1
build_from_source simdjson build_simdjson 1
build_googletest 1

# nlohmann-json and Asio are header-only and come from the machine's own Debian packages; they are linked
# into a prefix of their own so that the Windows build sees no other Linux header.
headers="$cache/headers"
mkdir -p "$headers/include"
ln -sfn /usr/include/nlohmann "$headers/include/nlohmann"
ln -sfn /usr/include/asio "$headers/include/asio"
ln -sfn /usr/include/asio.hpp "$headers/include/asio.hpp"
current_prefixes+=("$headers")

{
  echo "# Written by scripts/install-windows-deps.sh: the cross-built dependency prefixes in use."
  echo "set(KOVALT_WINDOWS_DEPS_PREFIXES"
  printf '  "%s"\n' "${current_prefixes[@]}"
  echo ")"
} >"$cache/windows-deps.cmake.new"
mv "$cache/windows-deps.cmake.new" "$cache/windows-deps.cmake"
