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

# The same C++ suites built for Windows and run by CTest under wine: each test program goes through
# tests/support/wine_runner.py, which also runs the Linux peers (nginx, minisign, quakestat) for it.
# It packs the scene that the Linux build generated rather than generating it again, and it is built while
# the Linux tests run, which spend much of their time waiting on sockets, processes and timers. It yields
# the cores to them, whose waits are bounded.
windows_build="$root/build-windows-test"
# One wine server for the whole run, so that each test program starts in a fraction of a second.
export WINEPREFIX="$windows_build/wine" WINEDEBUG=-all
mkdir -p "$WINEPREFIX"
trap 'wineserver -k 2>/dev/null || true' EXIT
windows_build_log="$windows_build.log"
(
  unset DISPLAY
  cmake -S "$root" -B "$windows_build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKOVALT_WERROR=ON -DKOVALT_UPDATE_PUBKEY="$(base64 -w0 "$keys/minisign.pub")" \
    -DKOVALT_RELEASE_SECRET_KEY="$keys/minisign.key" -DKOVALT_SCENE_FROM="$build/generated"
  wineserver -p
  nice -n 10 cmake --build "$windows_build"
) >"$windows_build_log" 2>&1 &
windows_build_job=$!

cd "$build"
linux_tests=0
# A session bus of the run's own: without one, GLib starts one through the X display for the first test that
# asks, and that bus's launcher ends a process by a number that in another test's process namespace is the test.
linux_ctest() {
  xvfb-run -a -s '-screen 0 1920x1080x24' dbus-run-session -- ctest --output-on-failure -j "$(nproc)" --timeout 600 "$@"
}
# The real window's flows, and the page that must start again after its process stalled, run once the
# Windows build no longer takes the cores: on two cores the compiler beside them slows the page's
# software-drawn scene past the flows' waits.
real_window_flows='^(e2e_launcher|startup_stalled_page)$'
linux_ctest -E "$real_window_flows" || linux_tests=$?

windows_build_status=0
wait "$windows_build_job" || windows_build_status=$?
# Each in a display and session bus of its own, the flows first: the stalled-page test stops page processes
# on purpose, and nothing it leaves in a session may reach the flows' window.
linux_ctest -R '^e2e_launcher$' || linux_tests=$?
linux_ctest -R '^startup_stalled_page$' || linux_tests=$?
if ((windows_build_status)); then
  # Its end says what failed; the whole output stays in the log.
  tail -n 200 "$windows_build_log"
  echo "The Windows build failed (its output is in $windows_build_log)" >&2
  exit 1
fi
echo "The Windows build is done (its output is in $windows_build_log)"
unset DISPLAY
cd "$windows_build"
windows_tests=0
ctest --output-on-failure -j "$(nproc)" --timeout 600 || windows_tests=$?
if ((linux_tests || windows_tests)); then
  echo "Failed: $( ((linux_tests)) && echo 'Linux tests ')$( ((windows_tests)) && echo 'Windows tests')" >&2
  exit 1
fi
