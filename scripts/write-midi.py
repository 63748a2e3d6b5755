#!/usr/bin/env python3
"""Writes a Standard MIDI File of eight quarter notes at 120 bpm: exactly 4.000 s long. With
--held, one organ note held for 2.000 s instead: a sound without a pause of its own, for measuring
the silence between two tracks. With --long, a General MIDI tune of 128.000 s in a type 1 file (a
tempo track, then piano, bass and drums, each on its own channel and track), a note sounding all
along, as the tunes of a collection are; --print-length prints that length in milliseconds.

usage: write-midi.py [--held | --long] OUT.mid
       write-midi.py --long --print-length
"""
import struct
import sys

DIVISION = 480           # ticks per quarter note
TEMPO_US = 500_000       # microseconds per quarter note: 120 bpm
NOTES = [60, 62, 64, 65, 67, 69, 71, 72]  # a C major scale, one quarter note each


def var_len(value):
    """A MIDI variable-length quantity: 7 bits a byte, high bit set on all but the last."""
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.append(0x80 | (value & 0x7F))
        value >>= 7
    return bytes(reversed(out))


def track_events(held):
    events = bytearray()
    events += var_len(0) + b"\xff\x51\x03" + TEMPO_US.to_bytes(3, "big")
    if held:
        events += var_len(0) + b"\xc0\x10"  # drawbar organ: it sounds as long as it is held
        events += var_len(0) + bytes([0x90, 67, 100])
        events += var_len(4 * DIVISION) + bytes([0x80, 67, 0])
    else:
        events += var_len(0) + b"\xc0\x00"  # acoustic grand piano
        for note in NOTES:
            events += var_len(0) + bytes([0x90, note, 100])
            events += var_len(DIVISION) + bytes([0x80, note, 0])
    # The track ends with the last note-off, so its length is the notes' length.
    events += var_len(0) + b"\xff\x2f\x00"
    return bytes(events)


LONG_BARS = 64  # of four beats at 120 bpm: 128.000 s


def channel_track(program, channel, notes):
    """A track of (start beat, beats, key, velocity) notes on one channel; notes of one channel do not
    overlap, so each note-off comes before the next note-on."""
    events = bytearray()
    if program is not None:
        events += var_len(0) + bytes([0xC0 | channel, program])
    at = 0
    for start, beats, key, velocity in notes:
        on = round(start * DIVISION)
        off = round((start + beats) * DIVISION)
        events += var_len(on - at) + bytes([0x90 | channel, key, velocity])
        events += var_len(off - on) + bytes([0x80 | channel, key, 0])
        at = off
    events += var_len(0) + b"\xff\x2f\x00"
    return bytes(events)


def long_tracks():
    beats = LONG_BARS * 4
    tempo = var_len(0) + b"\xff\x51\x03" + TEMPO_US.to_bytes(3, "big") + var_len(0) + b"\xff\x2f\x00"
    chords = [0, 5, 7, 0]  # I IV V I, a bar each
    melody, bass, drums = [], [], []
    for bar in range(LONG_BARS):
        root = 60 + chords[bar % 4]
        for eighth in range(8):
            step = [0, 4, 7, 12, 7, 4, 0, 4][eighth]
            melody.append((bar * 4 + eighth / 2, 0.5, root + step, 90))
        bass.append((bar * 4, 4, root - 24, 100))
    for beat in range(beats):
        drums.append((beat, 0.25, 36 if beat % 2 == 0 else 38, 100))  # bass drum, snare
    return [tempo, channel_track(0, 0, melody), channel_track(33, 1, bass), channel_track(None, 9, drums)]


def main():
    args = sys.argv[1:]
    held = args[:1] == ["--held"]
    long = args[:1] == ["--long"]
    if held or long:
        args = args[1:]
    if long and args == ["--print-length"]:
        print(LONG_BARS * 4 * TEMPO_US // 1000)
        return
    if len(args) != 1:
        sys.exit(__doc__.strip())
    tracks = long_tracks() if long else [track_events(held)]
    data = b"MThd" + struct.pack(">IHHH", 6, 1 if long else 0, len(tracks), DIVISION)
    for track in tracks:
        data += b"MTrk" + struct.pack(">I", len(track)) + track
    with open(args[0], "wb") as out:
        out.write(data)


if __name__ == "__main__":
    main()
