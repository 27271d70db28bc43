#!/usr/bin/env bash
# Runs the whole test suite of an existing build while busy processes keep the cores loaded, so
# that a test leaning on an idle machine shows up here instead of in CI.
#   scripts/check-under-load.sh [tests-dir] [busy-workers]      all cores, with busy workers
#   TWO_CORES=1 scripts/check-under-load.sh [tests-dir] [workers] pinned to cores 0 and 1
# tests-dir holds the three test programs (build-test/tests by default).
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
tests="${1:-build-test/tests}"
workers="${2:-$(nproc)}"
pin=()
if [ "${TWO_CORES:-0}" = 1 ]; then pin=(taskset -c 0,1); fi

busy=()
for _ in $(seq "$workers"); do
  "${pin[@]}" bash -c 'while :; do :; done' &
  busy+=("$!")
done
stop_busy() { for pid in "${busy[@]}"; do kill "$pid" 2>/dev/null; done; }
trap stop_busy EXIT

cd "$tests" || exit 1
start=$(date +%s)
status=0
# Each suite in one process: the loaded machine then spends its time on the tests themselves.
"${pin[@]}" ./tekavo_core_tests --gtest_brief=1 || status=1
"${pin[@]}" ./tekavo_unit_tests --gtest_brief=1 || status=1
# As CI runs them: leaks checked (what GTK and its libraries keep is suppressed by the build).
ASAN_OPTIONS=detect_leaks=1 \
  "${pin[@]}" xvfb-run -a -s "-screen 0 1280x1024x24" ./tekavo_gui_tests --gtest_brief=1 || status=1
echo "whole suite: status $status, $(( $(date +%s) - start )) s with $workers busy workers${pin:+ on cores 0,1}"
exit "$status"
