#!/usr/bin/env bash
# The long runs of the real player, too long for the test command (which runs 100 changes and
# two-second floods):
#   - CHANGES track changes (2000 unless told) of 0.2 s files on the offscreen windows with the real
#     GStreamer device and a private sound server: resident memory after change 100 and at the end
#     (growth must stay under 5 MiB), open descriptors (must not grow), then the same run under
#     GStreamer's leak tracer (nothing may be left alive);
#   - the input floods at full length: ten seconds of Play/Pause/Stop clicks, of each held scan
#     button on a playing and a paused track, and of dragging the seek thumb while playing.
# Built without sanitizers, so the memory figures are those of the shipped player.
#
# usage: bench/longrun.sh [CHANGES]        (RORIZU_LONGRUN_BUILD sets the build folder)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
changes=${1:-2000}
build=${RORIZU_LONGRUN_BUILD:-$root/build-longrun}

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRORIZU_SANITIZE=OFF -DRORIZU_TESTS=ON >/dev/null
cmake --build "$build" --target rorizu-longrun reliability_tests -j"$(nproc)"
"$root/scripts/make-fixtures.sh" "$build/fixtures"

pulse_dir="$build/pulse"
cleanup() { "$root/scripts/pulse-down.sh" "$pulse_dir"; }
trap cleanup EXIT
eval "$("$root/scripts/pulse-up.sh" "$pulse_dir")"
export QT_QPA_PLATFORM=offscreen RORIZU_FIXTURES="$build/fixtures"

status=0
echo "== $changes track changes"
/usr/bin/time -f "wall %e s, max resident %M KiB" "$build/tests/rorizu-longrun" "$changes" || status=1

echo "== input floods, 10 s each"
RORIZU_FLOOD_SECONDS=10 "$build/tests/reliability_tests" --gtest_filter='InputFlood.*:Holds/*' || status=1

exit $status
