#!/usr/bin/env bash
# Builds the playlist-loader fuzz target with clang (libFuzzer, ASan, UBSan) and runs it for the
# given number of seconds. Exits non-zero when the fuzzer finds a crash, a hang or a broken
# invariant; the input that did it is left in BUILD_DIR/playlist-artifacts/.
#   scripts/fuzz-playlist.sh SECONDS [BUILD_DIR]
set -euo pipefail
seconds=${1:?usage: fuzz-playlist.sh SECONDS [BUILD_DIR]}
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${2:-$root/build-fuzz}
mkdir -p "$build"
build=$(cd "$build" && pwd)

binary="$build/playlist-fuzz"
seeds="$build/playlist-seeds"
corpus="$build/playlist-corpus"
artifacts="$build/playlist-artifacts"
mkdir -p "$seeds" "$corpus" "$artifacts"

clang++ -std=c++20 -O1 -g -fno-omit-frame-pointer \
  -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I "$root/src" \
  "$root/src/playlist/PlaylistFile.cpp" "$root/tests/fuzz/PlaylistFuzz.cpp" \
  -o "$binary"

# A few small files of the kinds the loader meets: every break style, empty lines, a NUL, an
# INI-style playlist, non-ASCII and Windows paths.
printf '' >"$seeds/empty.pls"
printf '/home/u/a.mp3\r\n/home/u/b.wav\r\n' >"$seeds/crlf.pls"
printf 'a.mp3\nb.mp3\nc.mp3' >"$seeds/lf-no-final.pls"
printf 'a.mp3\rb.mp3\r' >"$seeds/cr.pls"
printf 'a\n\rb\r\n\r\nc\r\r\n' >"$seeds/mixed.pls"
printf 'a.mp3\r\nb\000c.mp3\r\nd.mp3\r\n' >"$seeds/nul.pls"
printf '[playlist]\r\nFile1=/m/a.mp3\r\nTitle1=A\r\nNumberOfEntries=1\r\nVersion=2\r\n' >"$seeds/ini.pls"
printf 'C:\\Music\\a.mp3\r\nD:song.wav\r\n/home/u/01: Intro.mp3\r\n' >"$seeds/windows.pls"
printf '/\320\234\321\203\320\267/\377\300.mp3\r\n\t spaced \r\n' >"$seeds/bytes.pls"

set +e
"$binary" -max_total_time="$seconds" -timeout=10 -max_len=8192 -print_final_stats=1 \
  -artifact_prefix="$artifacts/" "$corpus" "$seeds" 2>"$build/playlist-fuzz.log"
status=$?
set -e
grep -E '^(Done|stat::number_of_executed_units|stat::peak_rss_mb|==[0-9]+==ERROR|SUMMARY)' \
  "$build/playlist-fuzz.log" || true
if [ "$status" -ne 0 ]; then
  echo "fuzz-playlist: failed (exit $status); see $build/playlist-fuzz.log and $artifacts/" >&2
  exit "$status"
fi
echo "fuzz-playlist: no failure in ${seconds}s"
