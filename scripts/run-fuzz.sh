#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz and runs each one for a bounded time
# (FUZZ_SECONDS, 20 by default) from its corpus in fuzz/corpus/<name>/. Fails when a target
# finds a crash; new inputs it finds stay in build-fuzz/corpus/<name>/.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
DIR=$ROOT/build-fuzz
SECONDS_PER_TARGET=${FUZZ_SECONDS:-20}

if [ ! -f "$DIR/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S "$ROOT" -B "$DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTEKAVO_FUZZ=ON -DTEKAVO_TESTS=OFF -DTEKAVO_BENCH=OFF
fi

targets=()
for src in "$ROOT"/fuzz/*.cpp; do
  [ -e "$src" ] || continue
  targets+=("fuzz_$(basename "$src" .cpp)")
done
[ ${#targets[@]} -gt 0 ] || { echo "No fuzz targets."; exit 0; }
cmake --build "$DIR" --target "${targets[@]}"

status=0
for target in "${targets[@]}"; do
  name=${target#fuzz_}
  work=$DIR/corpus/$name
  mkdir -p "$work" "$DIR/artifacts/$name"
  seeds=()
  [ -d "$ROOT/fuzz/corpus/$name" ] && seeds+=("$ROOT/fuzz/corpus/$name")
  echo "== $target for ${SECONDS_PER_TARGET}s"
  if ! ASAN_OPTIONS=detect_leaks=1 "$DIR/fuzz/$target" -max_total_time="$SECONDS_PER_TARGET" \
      -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$DIR/artifacts/$name/" "$work" "${seeds[@]}" 2>"$DIR/$name.log"; then
    echo "$target failed; see $DIR/$name.log and $DIR/artifacts/$name/"
    tail -n 40 "$DIR/$name.log"
    status=1
  else
    grep -E "^stat::number_of_executed_units|^Done" "$DIR/$name.log" || true
  fi
done
exit $status
