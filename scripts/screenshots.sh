#!/usr/bin/env bash
# Makes the README's pictures of the main window under Xvfb with the real program: the default
# theme, GTK's dark Adwaita and a 14-point desktop font, each started with a fresh home folder.
# Needs xvfb, scrot and x11-utils (xwininfo).
#   scripts/screenshots.sh [program]   (default: build-test/tekavo; writes docs/*.png)
set -euo pipefail
cd "$(dirname "$0")/.."
PROGRAM=$(realpath "${1:-build-test/tekavo}")
OUT=$PWD/docs
mkdir -p "$OUT"

# One picture: $1 the file name, $2 the desktop font, the rest the program's environment.
shot() {
  local file=$1 font=$2
  shift 2
  local home
  home=$(mktemp -d)
  mkdir -p "$home/.config/gtk-3.0"
  printf '[Settings]\ngtk-font-name=%s\n' "$font" >"$home/.config/gtk-3.0/settings.ini"
  # The update news of a first start would cover the main window: every build's news is seen.
  printf 'previously_used_build = 1000000\n' >"$home/.tekavo.pref"
  xvfb-run -a -s "-screen 0 1024x800x24" env HOME="$home" ASAN_OPTIONS=detect_leaks=0 "$@" \
    bash -c '
      "$0" & pid=$!
      # The window shows once start-up is done (a generous deadline for a slow machine); the
      # main window is the wide one (the hidden cheat sheet is listed too).
      main() {
        xwininfo -root -tree | grep -E "\"Tekavo" | grep -oE " [0-9]{3}x[0-9]{3}\+[0-9]+\+[0-9]+" \
          | awk -Fx "\$1 >= 700" | head -1 || true
      }
      for _ in $(seq 300); do
        [ -n "$(main)" ] && break
        sleep 0.2
      done
      # Placed and painted.
      sleep 3
      geometry=$(main)
      read -r w h x y <<<"$(sed -E "s/ *([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)/\1 \2 \3 \4/" <<<"$geometry")"
      scrot -o -a "$x,$y,$w,$h" "$1"
      kill "$pid"
      wait "$pid" 2>/dev/null || true
    ' "$PROGRAM" "$OUT/$file"
  rm -rf "$home"
}

shot main-window.png "Sans 10"
shot main-window-dark.png "Sans 10" GTK_THEME=Adwaita:dark
shot main-window-14pt.png "Sans 14"
ls -l "$OUT"/main-window*.png
