#!/usr/bin/env bash
# Installs what is missing, fetches the editing component, builds, and then runs the program or
# the tests.
#   scripts/setup.sh run    build and start Tekavo
#   scripts/setup.sh test   build with the sanitizers and run every test (GUI tests under Xvfb)
#   scripts/setup.sh build  only build
# Running it again does nothing beyond an incremental build.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
MODE=${1:-build}

PACKAGES=(
  build-essential cmake ninja-build pkg-config git ca-certificates dpkg-dev patch
  libgtk-3-dev libxtst-dev libpcre3-dev libpng-dev zlib1g-dev libexpat1-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool openbox fonts-liberation publicsuffix scrot x11-utils
  clang libclang-rt-14-dev clang-format
  wget python3 openssl libsodium-dev
)

SCITE_VERSION=5.3.3-1
SCITE_TARBALL=scite_5.3.3.orig.tar.gz
SCITE_SHA256=79275a4a7e01bf429ff05e0fd699b79dc016d705335b393905b4f2cc43799a64
SCINTILLA_DIR=$ROOT/third_party/scintilla

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

install_packages() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    as_root apt-get update
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
  fi
}

# A deb-src entry for the archive the machine is configured with, in a sources file of our own.
add_source_entry() {
  local list=/etc/apt/sources.list.d/tekavo-deb-src.sources
  [ -f "$list" ] && return 0
  local uri suite
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    uri=$(awk '/^URIs:/{print $2; exit}' /etc/apt/sources.list.d/debian.sources)
    suite=$(awk '/^Suites:/{print $2; exit}' /etc/apt/sources.list.d/debian.sources)
  fi
  if [ -z "${uri:-}" ] && [ -f /etc/apt/sources.list ]; then
    read -r uri suite < <(awk '$1=="deb" && $2 !~ /^\[/ {print $2, $3; exit}' /etc/apt/sources.list)
  fi
  uri=${uri:-http://deb.debian.org/debian}
  suite=${suite:-bookworm}
  as_root tee "$list" >/dev/null <<SRC
Types: deb-src
URIs: $uri
Suites: $suite
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
  as_root apt-get update
}

fetch_scintilla() {
  [ -f "$SCINTILLA_DIR/.unpacked" ] && return 0
  add_source_entry
  local work
  work=$(mktemp -d)
  (cd "$work" && apt-get source --download-only "scite=$SCITE_VERSION")
  echo "$SCITE_SHA256  $work/$SCITE_TARBALL" | sha256sum -c -
  rm -rf "$SCINTILLA_DIR"
  mkdir -p "$ROOT/third_party"
  tar -xzf "$work/$SCITE_TARBALL" -C "$ROOT/third_party" scintilla
  touch "$SCINTILLA_DIR/.unpacked"
  rm -rf "$work"
}

configure_and_build() {
  local dir=$1; shift
  if [ ! -f "$dir/build.ninja" ]; then
    cmake -S "$ROOT" -B "$dir" -G Ninja "$@"
  fi
  cmake --build "$dir"
}

install_packages
fetch_scintilla

case "$MODE" in
  run)
    configure_and_build "$ROOT/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTEKAVO_TESTS=OFF -DTEKAVO_BENCH=OFF
    exec "$ROOT/build/tekavo"
    ;;
  test)
    # Gates that need no build: the layer order of the includes and the formatting.
    bash "$ROOT/scripts/check-layers.sh"
    git -C "$ROOT" ls-files -z '*.cpp' '*.h' '*.c' | xargs -0 clang-format --dry-run -Werror
    configure_and_build "$ROOT/build-test" -DCMAKE_BUILD_TYPE=Debug -DTEKAVO_SANITIZE=ON -DTEKAVO_WERROR=ON
    cd "$ROOT/build-test"
    status=0
    ctest -L unit --output-on-failure -j "$(nproc)" || status=1
    xvfb-run -a -s "-screen 0 1280x1024x24" ctest -L gui --output-on-failure || status=1
    if [ -x "$ROOT/scripts/run-fuzz.sh" ]; then
      "$ROOT/scripts/run-fuzz.sh" || status=1
    fi
    exit $status
    ;;
  build)
    configure_and_build "$ROOT/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
    ;;
  *)
    echo "usage: $0 run|test|build" >&2
    exit 2
    ;;
esac
