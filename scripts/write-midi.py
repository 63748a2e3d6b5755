#!/usr/bin/env python3
"""Writes a Standard MIDI File of eight quarter notes at 120 bpm: exactly 4.000 s long. With
--held, one organ note held for 2.000 s instead: a sound without a pause of its own, for measuring
the silence between two tracks.

usage: write-midi.py [--held] OUT.mid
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


def main():
    args = sys.argv[1:]
    held = args[:1] == ["--held"]
    if held:
        args = args[1:]
    if len(args) != 1:
        sys.exit(__doc__.strip())
    track = track_events(held)
    data = b"MThd" + struct.pack(">IHHH", 6, 0, 1, DIVISION)
    data += b"MTrk" + struct.pack(">I", len(track)) + track
    with open(args[0], "wb") as out:
        out.write(data)


if __name__ == "__main__":
    main()
