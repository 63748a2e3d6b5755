#!/usr/bin/env bash
# Builds the fuzz targets with clang (the "fuzz" preset: libFuzzer, ASan, UBSan) and runs each for
# the given number of seconds: the playlist loader, the MP3 length scan, the ASF header reader,
# the WMA element and the CUE sheet reader. Exits non-zero when a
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
cmake --build "$build" -j4 --target playlist_fuzz mp3_scan_fuzz asf_header_fuzz wma_decoder_fuzz cue_sheet_fuzz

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
printf '[playlist]\nFile2=http://r.example/live\nTitle2=R\nFile1=a.mp3\nFile3=mms://x\nNumberOfEntries=9\n' >"$seeds/ini-order.pls"
printf '\357\273\277#EXTM3U\n#EXTINF:1,x\nfile:///m/%%CF.mp3\nrel/b.wav\nhttps://x/y\nrtsp://z\n' >"$seeds/ext.m3u"
printf '\377\376/\000m\000/\000\026\004\n\000' >"$seeds/utf16.m3u"
printf '<?xml version="1.0"?><playlist xmlns="http://xspf.org/ns/0/"><trackList><track><location>file:///m/a.mp3</location><title>A</title></track><track><location>b%%20c.wav</location></track><track><location>http://r/x</location><title>R</title></track></trackList></playlist>' >"$seeds/mix.xspf"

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

# Short WMA and WMV files, in packets small enough that a whole file fits the fuzzer's inputs:
# WMA 2, WMA 1 on one channel, one with a video stream's header objects, and copies whose play
# duration is 0, the header a repair is made for.
seeds="$build/asf_header-seeds"
mkdir -p "$seeds"
asf() { ffmpeg -nostdin -loglevel error -y -f lavfi -i "sine=frequency=440:duration=$1" "${@:2}"; }
asf 0.5 -c:a wmav2 -b:a 32k -packet_size 512 -f asf "$seeds/wmav2.wma"
asf 0.5 -ac 1 -ar 22050 -c:a wmav1 -b:a 24k -packet_size 256 -f asf "$seeds/wmav1-mono.wma"
ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc=size=32x24:rate=5:duration=0.4 -f lavfi -i sine=duration=0.4 \
  -c:v wmv2 -b:v 16k -c:a wmav2 -b:a 32k -packet_size 1024 -f asf "$seeds/video.wmv"
for name in wmav2.wma video.wmv; do
  # The file properties object comes first: its play duration lies 64 bytes into it.
  cp "$seeds/$name" "$seeds/no-duration-$name"
  dd if=/dev/zero of="$seeds/no-duration-$name" bs=1 seek=94 count=8 conv=notrunc status=none
done

# The WMA element's input: the stream's format as the demuxer gives it (version, channels, the rate
# by its place in the fuzz target's table, block alignment, the bit rate by its place, the
# encoder's header), then the packets the demuxer hands on, as many as fit 64 KiB.
seeds="$build/wma_decoder-seeds"
mkdir -p "$seeds"
wma_seed() {
  local src=$1 out=$2 packets caps
  packets=$(mktemp -d)
  caps=$(gst-launch-1.0 -v filesrc location="$src" ! asfdemux ! audio/x-wma ! multifilesink location="$packets/%05d" 2>&1 |
    grep -o 'audio/x-wma, [^"]*' | head -n 1)
  field() { sed -E "s/.*$1=\(int\)([0-9]+).*/\1/" <<<"$caps"; }
  local version channels rate align bitrate header
  version=$(field wmaversion) channels=$(field channels) rate=$(field rate) align=$(field block_align)
  bitrate=$(field bitrate) header=$(sed -E 's/.*codec_data=\(buffer\)([0-9a-f]*).*/\1/' <<<"$caps")
  local rates=(8000 11025 16000 22050 32000 44100 48000) bitrates=(0 16000 32000 48000 64000 128000 192000 320000)
  local r=0 b=0 i
  for i in "${!rates[@]}"; do [ "${rates[$i]}" = "$rate" ] && r=$i; done
  for i in "${!bitrates[@]}"; do [ "${bitrates[$i]}" = "$bitrate" ] && b=$i; done
  {
    printf "\\x$(printf %02x $((version - 1)))\\x$(printf %02x "$channels")\\x$(printf %02x $r)"
    printf "\\x$(printf %02x $((align >> 8)))\\x$(printf %02x $((align & 255)))\\x$(printf %02x $b)"
    printf "\\x$(printf %02x $((${#header} / 2)))"
    printf "$(sed -E 's/(..)/\\x\1/g' <<<"$header")"
    cat "$packets"/*
  } | head -c 65536 >"$out"
  rm -rf "$packets"
}
asf 1 -ac 2 -c:a wmav2 -b:a 64k -f asf "$build/wma2.wma"
asf 1 -ac 1 -ar 22050 -c:a wmav1 -b:a 32k -f asf "$build/wma1-mono.wma"
wma_seed "$build/wma2.wma" "$seeds/wma2-stereo"
wma_seed "$build/wma1-mono.wma" "$seeds/wma1-mono"

# Sheets as rippers write them: several files, pregaps, per-track performers, Windows-1251, a BOM,
# names to be found by their base name, and ones that climb out of the folder.
seeds="$build/cue_sheet-seeds"
mkdir -p "$seeds"
printf 'PERFORMER "A"\r\nTITLE "T"\r\nFILE "album.wav" WAVE\r\n  TRACK 01 AUDIO\r\n    TITLE "One"\r\n    INDEX 01 00:00:00\r\n  TRACK 02 AUDIO\r\n    PERFORMER "B"\r\n    INDEX 00 00:02:00\r\n    INDEX 01 00:02:38\r\n' >"$seeds/one-file.cue"
printf '\357\273\277FILE "album.wv" WAVE\n TRACK 01 AUDIO\n  INDEX 01 00:00:00\nFILE "cd1\\b.wav" WAVE\n TRACK 02 AUDIO\n  INDEX 00 00:00:00\n  INDEX 01 00:01:00\nFILE "a.wav" WAVE\n TRACK 03 AUDIO\n  INDEX 01 00:00:00\n' >"$seeds/files.cue"
printf 'TITLE "\317\345\360\342\373\351"\nFILE "ALBUM.flac" WAVE\nTRACK 01 AUDIO\nTITLE "\302\362\356\360\356\351"\nINDEX 01 00:00:00\n' >"$seeds/cp1251.cue"
printf 'FILE "../album.flac" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nFILE "fifo.wav" WAVE\nTRACK 02 AUDIO\nINDEX 01 00:00:00\n' >"$seeds/outside.cue"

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
# Side by side: each has a core of its own, and the run lasts SECONDS rather than four times that.
pids=()
run playlist 8192 &
pids+=($!)
run mp3_scan 65536 &
pids+=($!)
run asf_header 65536 &
pids+=($!)
LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0" run cue_sheet 16384 &
pids+=($!)
# Over GLib and GStreamer, which carry no frame pointers: the leak checker's stacks unwound from
# debug information, so that the tests' suppressions of the libraries' own set-up apply.
G_SLICE=always-malloc ASAN_OPTIONS="fast_unwind_on_malloc=0" \
  LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0" run wma_decoder 65536 &
pids+=($!)
status=0
for pid in "${pids[@]}"; do wait "$pid" || status=$?; done
exit "$status"
