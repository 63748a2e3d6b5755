#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and UndefinedBehaviorSanitizer,
# and runs every test on all cores through the `test` test preset, whose set-up tests make the test
# media and start a private session bus and a private sound server with a null sink: the rules on
# fakes, the platform on real GStreamer pipelines and the real server, the windows on Qt's
# offscreen platform, the real player as a process of the desktop session (its command line, one
# player per session, the media controls); then a bounded fuzz run of the playlist loader and the
# MP3 length scan.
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

# The media, the private session bus and the private sound server are set-up tests of ctest's own
# (tests/CMakeLists.txt), and the environment is the test preset's: ctest alone runs the same.
busy_pids=()
cleanup() {
  if [ ${#busy_pids[@]} -gt 0 ]; then kill "${busy_pids[@]}" 2>/dev/null || true; fi
  # Should ctest be interrupted before its clean-up tests, the servers end here all the same.
  "$root/scripts/pulse-down.sh" "$build/pulse"
  "$root/scripts/dbus-down.sh" "$build/dbus"
}
trap cleanup EXIT

if [ "$busy" = 1 ]; then
  for _ in $(seq 1 $((2 * $(nproc)))); do
    bash -c 'while :; do :; done' &
    busy_pids+=($!)
  done
  echo "Busy: ${#busy_pids[@]} processes that never sleep beside the tests, on $(nproc) cores"
fi

# Every core: the tests that share a server's state take turns through ctest's resource locks.
# A failed test still lets the fuzz run and the count come; the script fails at its end.
status=0
if [ "$build" -ef "$root/build-test" ]; then
  (cd "$root" && ctest --preset test -j"$(nproc)") | tee "$build/ctest.log" || status=$?
else
  # ctest takes a preset's tests from the preset's own build folder only: elsewhere, the same
  # environment and options from the preset, by hand.
  eval "$(python3 - "$root/CMakePresets.json" "$root" <<'PY'
import json, shlex, sys
preset = next(p for p in json.load(open(sys.argv[1]))["testPresets"] if p["name"] == "test")
for name, value in preset["environment"].items():
    print(f"export {name}={shlex.quote(value.replace('${sourceDir}', sys.argv[2]))}")
PY
)"
  ctest --test-dir "$build" -j"$(nproc)" --output-on-failure --timeout 300 --no-tests=error | tee "$build/ctest.log" ||
    status=$?
fi

"$root/scripts/fuzz.sh" "$fuzz_seconds" "$build/fuzz" || status=$?

# The tests' count once more, last, so that it is the closing line of the run.
summary=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests? failed out of [0-9]+' "$build/ctest.log" | tail -n 1)
failed=$(sed -E 's/.* ([0-9]+) tests? failed out of ([0-9]+).*/\1/' <<<"$summary")
total=$(sed -E 's/.* failed out of ([0-9]+).*/\1/' <<<"$summary")
echo "ctest: $((total - failed)) passed, $failed failed"
exit "$status"
