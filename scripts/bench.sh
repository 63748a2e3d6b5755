#!/usr/bin/env bash
# Installs what is missing, builds a release build of the player and its benchmarks in build-bench/,
# makes the test media, starts a private X server and a private sound server with a null sink, runs
# every benchmark several times and prints one table, which it also writes into bench/README.md.
#
# usage: scripts/bench.sh [--quick]
#        scripts/bench.sh --screen [OTHER_RORIZU]
#   --quick   one short run of everything, to see that the benchmarks still work; never fails for
#             slowness, and leaves bench/README.md alone.
#   --screen  only the window against the sound (bench/screen_timing.py, on servers of its own),
#             for this build's player and, when given, another build's beside it; prints its table
#             and leaves bench/README.md alone.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${RORIZU_BENCH_BUILD:-$root/build-bench}
quick=()
[ "${1:-}" = "--quick" ] && quick=(--quick)

"$root/scripts/install-deps.sh" bench

if [ "${1:-}" = "--screen" ]; then
  cmake -S "$root" --preset bench -B "$build" >/dev/null
  cmake --build "$build" -j"$(nproc)" --target rorizu
  players=(--player "this=$build/src/rorizu")
  [ -n "${2:-}" ] && players+=(--player "other=$2")
  exec python3 "$root/bench/screen_timing.py" "${players[@]}"
fi

cmake -S "$root" --preset bench -B "$build" >/dev/null
cmake --build "$build" -j"$(nproc)" --target rorizu rorizu-harness tick_bench device_bench playlist_bench \
  seek_bench advance_bench bare_qt_window gap_analysis

"$root/scripts/make-fixtures.sh" "$build/fixtures"

env_dir="$build/bench-env"
mkdir -p "$env_dir"
xvfb_pid=
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  "$root/scripts/pulse-down.sh" "$env_dir/pulse"
}
trap cleanup EXIT

# A display of our own: the first free number from 90 up.
for n in $(seq 90 130); do
  [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
  Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 1 50); do
    [ -e "/tmp/.X11-unix/X$n" ] && break
    sleep 0.1
  done
  if kill -0 "$xvfb_pid" 2>/dev/null && [ -e "/tmp/.X11-unix/X$n" ]; then
    export DISPLAY=":$n"
    break
  fi
  xvfb_pid=
done
[ -n "${DISPLAY:-}" ] && [ -n "$xvfb_pid" ] || { echo "bench: no X server could be started" >&2; exit 1; }
export QT_QPA_PLATFORM=xcb

eval "$("$root/scripts/pulse-up.sh" "$env_dir/pulse")"
export RORIZU_FIXTURES="$build/fixtures"

python3 "$root/bench/run_bench.py" "$build" "${quick[@]}" --readme "$root/bench/README.md"
