#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and UndefinedBehaviorSanitizer,
# makes the test media, starts a private session bus and a private sound server with a null sink,
# and runs every test: the rules on fakes, the platform on real GStreamer pipelines and the real
# server, the windows on Qt's offscreen platform, the real player as a process of the desktop
# session (its command line, one player per session, the media controls), and a bounded fuzz run
# of the playlist loader and the MP3 length scan.
#
# --busy: two processes that never sleep per core run beside the tests, as other work on the machine
# would (the tests must tell a slow machine from a broken player).
set -euo pipefail
busy=0
for arg in "$@"; do
  case "$arg" in
    --busy) busy=1 ;;
    *) echo "usage: $0 [--busy]" >&2; exit 2 ;;
  esac
done
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${RORIZU_TEST_BUILD:-$root/build-test}
fuzz_seconds=${RORIZU_FUZZ_SECONDS:-30}

"$root/scripts/install-deps.sh" test

cmake -S "$root" --preset test -B "$build"
cmake --build "$build" -j"$(nproc)"

"$root/scripts/make-fixtures.sh" "$build/fixtures"

pulse_dir="$build/pulse"
dbus_dir="$build/dbus"
busy_pids=()
cleanup() {
  if [ ${#busy_pids[@]} -gt 0 ]; then kill "${busy_pids[@]}" 2>/dev/null || true; fi
  "$root/scripts/pulse-down.sh" "$pulse_dir"
  "$root/scripts/dbus-down.sh" "$dbus_dir"
}
trap cleanup EXIT
# A private session bus: the one-player-per-session and media-control tests talk over it, and
# nothing reaches a desktop session that may be running.
eval "$("$root/scripts/dbus-up.sh" "$dbus_dir")"
eval "$("$root/scripts/pulse-up.sh" "$pulse_dir")"

export QT_QPA_PLATFORM=offscreen
export RORIZU_FIXTURES="$build/fixtures"
# Leaks are checked; what the system libraries keep for the whole process is listed, with reasons,
# in the suppressions file. GLib's slice allocator would hide a GError or a GStreamer object that we
# leak inside its own blocks: every slice is a malloc of its own here.
export G_SLICE=always-malloc
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

if [ "$busy" = 1 ]; then
  for _ in $(seq 1 $((2 * $(nproc)))); do
    bash -c 'while :; do :; done' &
    busy_pids+=($!)
  done
  echo "Busy: ${#busy_pids[@]} processes that never sleep beside the tests, on $(nproc) cores"
fi

ctest --test-dir "$build" --output-on-failure --timeout 300 | tee "$build/ctest.log"

"$root/scripts/fuzz.sh" "$fuzz_seconds" "$build/fuzz"

# The tests' count once more, last, so that it is the closing line of the run.
summary=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$build/ctest.log" | tail -n 1)
failed=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$summary")
total=$(sed -E 's/.* failed out of ([0-9]+).*/\1/' <<<"$summary")
echo "ctest: $((total - failed)) passed, $failed failed"
