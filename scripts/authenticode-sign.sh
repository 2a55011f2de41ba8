#!/usr/bin/env bash
# Signs a Windows executable in place with Authenticode (osslsigncode), so that Windows names its publisher.
# Usage: scripts/authenticode-sign.sh FILE.exe
# The code-signing certificate and its key come as a PKCS#12 file in KOVALT_SIGN_PKCS12, its password (if
# any) in the file KOVALT_SIGN_PASSWORD_FILE; KOVALT_SIGN_TIMESTAMP_URL names an RFC 3161 timestamp server,
# whose countersignature keeps the signature valid after the certificate expires.
set -euo pipefail
file=$1
: "${KOVALT_SIGN_PKCS12:?KOVALT_SIGN_PKCS12 names no code-signing certificate}"
args=(sign -pkcs12 "$KOVALT_SIGN_PKCS12" -h sha256 -n "KOVALT ORSKA")
if [ -n "${KOVALT_SIGN_PASSWORD_FILE:-}" ]; then
  args+=(-readpass "$KOVALT_SIGN_PASSWORD_FILE")
fi
if [ -n "${KOVALT_SIGN_TIMESTAMP_URL:-}" ]; then
  args+=(-ts "$KOVALT_SIGN_TIMESTAMP_URL")
fi
signed="$file.signed"
trap 'rm -f "$signed"' EXIT
osslsigncode "${args[@]}" -in "$file" -out "$signed" >/dev/null
mv -f "$signed" "$file"
