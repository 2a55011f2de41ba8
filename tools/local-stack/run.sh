#!/usr/bin/env bash
# Builds the launcher and starts it against the local server stack: build storage, status document and
# update host on 127.0.0.1, the game server's query port, a Steam home with a logged-in account and the
# game. Add --refused to log in the account that the build storage refuses.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$root/build" --target KovaltOrska
exec node "$root/tools/local-stack/run.mjs" "$root/build/KovaltOrska" "$root/build/local-stack" "$@"
