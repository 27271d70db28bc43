#!/usr/bin/env bash
# Signs a release for the update server, and prints the public key the program is given.
#   sign-release.sh KEY.pem EXECUTABLE BUILD > tekavo.sig
#       the 64-byte Ed25519 signature of "tekavo|lin64|BUILD|<sha256 of EXECUTABLE>"
#   sign-release.sh --public KEY.pem
#       the public key as 64 hexadecimal digits (the value of TEKAVO_UPDATE_PUBKEY)
# A key is made with: openssl genpkey -algorithm ed25519 -out KEY.pem
set -euo pipefail

usage() {
  echo "usage: $0 KEY.pem EXECUTABLE BUILD > tekavo.sig | $0 --public KEY.pem" >&2
  exit 2
}

if [ "${1:-}" = "--public" ]; then
  [ $# -eq 2 ] || usage
  # The DER form of an Ed25519 public key ends with the 32 raw key bytes.
  openssl pkey -in "$2" -pubout -outform DER | tail -c 32 | od -An -tx1 | tr -d ' \n'
  echo
  exit 0
fi

[ $# -eq 3 ] || usage
key=$1 executable=$2 build=$3
[[ "$build" =~ ^[0-9]+$ ]] || { echo "BUILD must be a decimal number" >&2; exit 2; }
hash=$(sha256sum -- "$executable" | cut -d' ' -f1)
# openssl reads a raw message for Ed25519 only from a file, not from a pipe.
message=$(mktemp)
trap 'rm -f "$message"' EXIT
printf 'tekavo|lin64|%s|%s' "$build" "$hash" > "$message"
openssl pkeyutl -sign -inkey "$key" -rawin -in "$message"
