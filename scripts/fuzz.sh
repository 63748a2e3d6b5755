#!/usr/bin/env bash
# Builds the fuzz targets with clang (the "fuzz" preset: libFuzzer, ASan, UBSan) and runs each for
# the given number of seconds: the playlist loader and the MP3 length scan. Exits non-zero when a
# fuzzer finds a crash, a hang or a broken invariant; the input that did it is left in
# BUILD_DIR/NAME-artifacts/.
#   scripts/fuzz.sh SECONDS [BUILD_DIR]
set -euo pipefail
seconds=${1:?usage: fuzz.sh SECONDS [BUILD_DIR]}
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${2:-$root/build-fuzz}
mkdir -p "$build"
build=$(cd "$build" && pwd)

cmake -S "$root" --preset fuzz -B "$build" >/dev/null
cmake --build "$build" --target playlist_fuzz mp3_scan_fuzz

# A few small files of the kinds the playlist loader meets: every break style, empty lines, a NUL,
# an INI-style playlist, non-ASCII and Windows paths.
seeds="$build/playlist-seeds"
mkdir -p "$seeds"
printf '' >"$seeds/empty.pls"
printf '/home/u/a.mp3\r\n/home/u/b.wav\r\n' >"$seeds/crlf.pls"
printf 'a.mp3\nb.mp3\nc.mp3' >"$seeds/lf-no-final.pls"
printf 'a.mp3\rb.mp3\r' >"$seeds/cr.pls"
printf 'a\n\rb\r\n\r\nc\r\r\n' >"$seeds/mixed.pls"
printf 'a.mp3\r\nb\000c.mp3\r\nd.mp3\r\n' >"$seeds/nul.pls"
printf '[playlist]\r\nFile1=/m/a.mp3\r\nTitle1=A\r\nNumberOfEntries=1\r\nVersion=2\r\n' >"$seeds/ini.pls"
printf 'C:\\Music\\a.mp3\r\nD:song.wav\r\n/home/u/01: Intro.mp3\r\n' >"$seeds/windows.pls"
printf '/\320\234\321\203\320\267/\377\300.mp3\r\n\t spaced \r\n' >"$seeds/bytes.pls"

# Short real streams of each kind the scan tells apart: MPEG-1 and MPEG-2 layer III, layer II, a
# VBR file with its Xing header, one behind an ID3v2 tag, and junk before the first frame.
seeds="$build/mp3_scan-seeds"
mkdir -p "$seeds"
tone() { ffmpeg -nostdin -loglevel error -y -f lavfi -i "sine=frequency=440:duration=0.2:sample_rate=$1" "${@:2}"; }
tone 44100 -c:a libmp3lame -b:a 128k -write_xing 0 "$seeds/cbr.mp3"
tone 22050 -c:a libmp3lame -b:a 32k -write_xing 0 "$seeds/mpeg2.mp3"
tone 48000 -c:a mp2 -b:a 192k -f mp2 "$seeds/layer2.mp2"
tone 44100 -c:a libmp3lame -q:a 4 "$seeds/vbr-xing.mp3"
tone 44100 -c:a libmp3lame -b:a 64k -metadata title=Tagged -id3v2_version 3 "$seeds/id3.mp3"
{ head -c 700 /dev/urandom; cat "$seeds/cbr.mp3"; } >"$seeds/junk-first.mp3"

run() {
  local name=$1 max_len=$2
  local corpus="$build/$name-corpus" artifacts="$build/$name-artifacts" log="$build/$name-fuzz.log"
  mkdir -p "$corpus" "$artifacts"
  local status=0
  "$build/tests/fuzz/${name}_fuzz" -max_total_time="$seconds" -timeout=10 -max_len="$max_len" -print_final_stats=1 \
    -artifact_prefix="$artifacts/" "$corpus" "$build/$name-seeds" 2>"$log" || status=$?
  grep -E '^(Done|stat::number_of_executed_units|stat::peak_rss_mb|==[0-9]+==ERROR|SUMMARY)' "$log" | sed "s/^/$name: /" || true
  if [ "$status" -ne 0 ]; then
    echo "fuzz: $name failed (exit $status); see $log and $artifacts/" >&2
    return "$status"
  fi
  echo "fuzz: $name, no failure in ${seconds}s"
}
# Side by side: each has a core of its own, and the run lasts SECONDS rather than twice that.
run playlist 8192 &
playlist=$!
run mp3_scan 65536 &
mp3_scan=$!
status=0
wait "$playlist" || status=$?
wait "$mp3_scan" || status=$?
exit "$status"
