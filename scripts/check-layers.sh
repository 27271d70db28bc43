#!/usr/bin/env bash
# Fails when a folder includes a header of a folder above it in the layer order, or of one beside
# it that it may not use. Each line of the table: a folder, then the folders it may include.
set -euo pipefail
cd "$(dirname "$0")/.."

declare -A allowed=(
  [platform]="platform"
  [foundation]="foundation platform"
  [toolkit]="toolkit platform"
  [editor]="editor toolkit foundation platform"
  [gui]="gui editor toolkit foundation platform resources"
  [regex]="regex platform"
  [update]="update gui editor toolkit foundation platform resources"
  [app]="app update gui regex editor toolkit foundation platform resources"
  [resources]="resources"
)

status=0
for folder in "${!allowed[@]}"; do
  [ -d "$folder" ] || continue
  while IFS= read -r line; do
    file=${line%%:*}
    target=$(sed -E 's/.*#include "([a-z_]+)\/.*/\1/' <<<"$line")
    if [[ " ${allowed[$folder]} " != *" $target "* ]]; then
      echo "layer violation: $file includes $target/ (a $folder/ file may include: ${allowed[$folder]})"
      status=1
    fi
  done < <(grep -rHE '^\s*#\s*include "[a-z_]+/' --include='*.h' --include='*.cpp' --include='*.c' "$folder" || true)
done
[ $status -eq 0 ] && echo "layers: every include points down"
exit $status
