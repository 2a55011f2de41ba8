#!/usr/bin/env bash
# Restores the WebView2 SDK (NuGet Microsoft.Web.WebView2, version pinned in deps/webview2/) with the
# machine's dotnet client into the Windows dependency cache, outside the work tree. Safe to run again.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cache=${KOVALT_WINDOWS_DEPS:-/var/cache/kovalt-windows-deps}
work="$cache/webview2-restore"
mkdir -p "$work"
# The project is restored from a copy, so that dotnet's own files stay out of the work tree.
cp "$root/deps/webview2/webview2-sdk.csproj" "$work/"
DOTNET_CLI_TELEMETRY_OPTOUT=1 DOTNET_NOLOGO=1 DOTNET_SKIP_FIRST_TIME_EXPERIENCE=1 \
  dotnet restore "$work/webview2-sdk.csproj" --packages "$cache/nuget" --verbosity quiet
