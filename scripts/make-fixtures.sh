#!/usr/bin/env bash
# Generates the test media into DIR from GStreamer's test sources, its encoders and ffmpeg; nothing
# is downloaded. Idempotent: a file that already exists is kept. Also warms GStreamer's plugin
# registry, so the first test that opens a file does not pay for building it.
#
# usage: make-fixtures.sh DIR
set -euo pipefail
dir=${1:?usage: make-fixtures.sh DIR}
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$dir"
cd "$dir"

gst-inspect-1.0 >/dev/null

# Writes one file through a temporary name, so an interrupted run leaves no half-written fixture.
# usage: make NAME eval 'COMMAND' (the command writes to the path in $out)
make() {
  local name=$1
  shift
  [ -s "$name" ] && return 0
  out=".$name.part"
  rm -f "$out"
  "$@"
  [ -s "$out" ] || { echo "make-fixtures: $name was not written" >&2; exit 1; }
  mv -f "$out" "$name"
}

# 44.1 kHz stereo in buffers of 0.1 s, so a length is a whole number of buffers.
raw='audio/x-raw,rate=44100,channels=2'
tone() {  # tone FREQ TENTHS: a sine of FREQ Hz lasting TENTHS tenths of a second
  echo "audiotestsrc wave=sine freq=$1 volume=0.3 samplesperbuffer=4410 num-buffers=$2 ! $raw"
}

gst() { gst-launch-1.0 -q "$@" >/dev/null; }

# 3.000 s of 440 Hz.
make tone.wav eval 'gst $(tone 440 30) ! wavenc ! filesink location="$out"'
# Short ones for the playlist: about 1 s each, each its own tone.
make short1.wav eval 'gst $(tone 330 10) ! wavenc ! filesink location="$out"'
make short2.wav eval 'gst $(tone 440 10) ! wavenc ! filesink location="$out"'
make short3.wav eval 'gst $(tone 550 12) ! wavenc ! filesink location="$out"'

# Constant bit rate, no Xing/Info header: the demuxer knows no length until it has read a while.
make cbr.mp3 eval 'gst $(tone 440 30) ! lamemp3enc target=bitrate bitrate=128 cbr=true ! filesink location="$out"'
# Variable bit rate over silence then noise, so the rate really varies; no header either.
make vbr.mp3 eval 'gst concat name=c ! audioconvert ! lamemp3enc target=quality quality=2 ! filesink location="$out" \
  audiotestsrc wave=silence samplesperbuffer=4410 num-buffers=30 ! $raw ! c. \
  audiotestsrc wave=white-noise volume=0.5 samplesperbuffer=4410 num-buffers=30 ! $raw ! c.'
# The same stream with a Xing header in front.
make vbr-xing.mp3 eval 'gst filesrc location=vbr.mp3 ! mpegaudioparse ! xingmux ! filesink location="$out"'

# The same stream with ID3v2 tags: what the desktop's media controls show for it.
make tagged.mp3 eval 'ffmpeg -nostdin -loglevel error -i cbr.mp3 -c copy -id3v2_version 3 -metadata "title=Тон ля 440" \
  -metadata "artist=Rorizu Tests" -metadata "album=Fixtures" -f mp3 "$out"'

make tone.wma eval 'gst $(tone 440 30) ! audioconvert ! avenc_wmav2 ! asfmux ! filesink location="$out"'
# asfmux drops the video payloads of an audio+video file on playback, so ffmpeg writes the video.
make video.wmv eval 'ffmpeg -nostdin -loglevel error -f lavfi -i testsrc=size=320x240:rate=25:duration=5 \
  -f lavfi -i sine=frequency=440:duration=5 -c:v wmv2 -c:a wmav2 -f asf "$out"'
# The first version of WMA, on one channel at 22.05 kHz.
make mono-v1.wma eval 'ffmpeg -nostdin -loglevel error -f lavfi -i sine=frequency=440:duration=3:sample_rate=22050 \
  -ac 1 -c:a wmav1 -b:a 32k -f asf "$out"'

make notes.mid eval 'python3 "$here/write-midi.py" "$out"'
make held.mid eval 'python3 "$here/write-midi.py" --held "$out"'

# Bad inputs. The random bytes come from a fixed seed, so every run sees the same file.
make random.mp3 eval 'python3 -c "import random, sys
random.seed(20240601)
open(sys.argv[1], \"wb\").write(random.randbytes(32768))" "$out"'
make text.mp3 eval 'for i in $(seq 1 50); do echo "This is a playlist note, not a song. Line $i."; done >"$out"'

# An MPEG-2 layer III stream: half the sample rate, half the samples in a frame.
make mpeg2.mp3 eval 'gst audiotestsrc wave=sine freq=440 volume=0.3 samplesperbuffer=2205 num-buffers=20 ! \
  audio/x-raw,rate=22050,channels=1 ! lamemp3enc target=bitrate bitrate=32 cbr=true ! filesink location="$out"'

# For the benchmarks: a minute of MP3 to play, and two tones for the track-to-track gap (2 s each,
# each its own pitch, so the recording shows where one ends and the next begins).
make sixty.mp3 eval 'gst $(tone 440 600) ! lamemp3enc target=bitrate bitrate=128 cbr=true ! filesink location="$out"'
# The same kind of video as video.wmv, long enough to measure what playing it costs.
make thirty.wmv eval 'ffmpeg -nostdin -loglevel error -f lavfi -i testsrc=size=320x240:rate=25:duration=30 \
  -f lavfi -i sine=frequency=440:duration=30 -c:v wmv2 -c:a wmav2 -f asf "$out"'
make gap1.wav eval 'gst $(tone 660 20) ! wavenc ! filesink location="$out"'
make gap2.wav eval 'gst $(tone 880 20) ! wavenc ! filesink location="$out"'
# Two MP3s made for gapless playback by LAME itself: its Info frame's LAME tag records the encoder's
# delay and padding, which GStreamer's MP3 parser reads only from a tag that names LAME (ffmpeg's
# libmp3lame writes its own name there), so the decoder cuts them and the second tone follows the
# first at once. Whole cycles of each tone, so the join is as smooth as the tones themselves.
# Files made by ffmpeg before are made again.
for f in gapless1.mp3 gapless2.mp3; do
  [ -s "$f" ] || continue
  case "$(head -c 300 "$f" | tr -d '\0')" in *LAME3*) ;; *) rm -f "$f" ;; esac
done
lame_tone() {  # lame_tone FREQ: 3.000 s of FREQ Hz into $out
  gst $(tone "$1" 30) ! wavenc ! filesink location="$out.wav"
  lame --quiet --cbr -b 128 "$out.wav" "$out"
  rm -f "$out.wav"
}
make gapless1.mp3 eval 'lame_tone 523'
make gapless2.mp3 eval 'lame_tone 659'
# For the seeks: a minute of a tone, quiet and loud by turns every 5 s, so the sound of a new place is
# told from the old one's.
make seek.mp3 eval 'ffmpeg -nostdin -loglevel error -f lavfi -i sine=frequency=440:duration=60:sample_rate=44100 \
  -af "volume=eval=frame:volume='"'"'if(mod(floor(t/5),2),4,0.1)'"'"'" -ac 2 -c:a libmp3lame -b:a 128k -f mp3 "$out"'
# What playing the other formats costs: half a minute each.
make thirty.wav eval 'gst $(tone 440 300) ! wavenc ! filesink location="$out"'
make thirty.wma eval 'gst $(tone 440 300) ! audioconvert ! avenc_wmav2 ! asfmux ! filesink location="$out"'

# The MP3s as ffmpeg sees them, for checking our own frame scan against another parser and decoder:
# NAME FRAMES DECODED_SAMPLES SAMPLE_RATE
if [ ! -s mp3-reference.txt ]; then
  for f in cbr.mp3 vbr.mp3 vbr-xing.mp3 mpeg2.mp3; do
    rate=$(ffprobe -v error -select_streams a:0 -show_entries stream=sample_rate -of csv=p=0 "$f")
    ffprobe -v error -select_streams a:0 -show_entries frame=nb_samples -of csv=p=0 "$f" |
      awk -v name="$f" -v rate="$rate" '{ samples += $1; frames++ } END { print name, frames, samples, rate }'
  done >.mp3-reference.part
  mv -f .mp3-reference.part mp3-reference.txt
fi
. "$here/fixtures/formats.sh"
. "$here/fixtures/desktop.sh"
. "$here/fixtures/realfiles.sh"
. "$here/fixtures/cue.sh"
. "$here/fixtures/gapless.sh"
. "$here/fixtures/timing.sh"
. "$here/fixtures/pause-join.sh"
. "$here/fixtures/pause10.sh"
