#!/usr/bin/env python3
"""Times what the player's window shows against what the sound server plays, on one clock.

  screen_timing.py --player LABEL=PATH [--player LABEL=PATH ...] [--runs N] [--cases LIST]
                   [--monitor-latency MS] [--keep DIR] [--json PATH]

Each --player is a built `rorizu` (e.g. after=build-release/src/rorizu, and an older build to compare
it with); the runs alternate between them. Everything runs on servers of the script's own: an Xvfb
display (the first free number from :90), a session bus (scripts/dbus-up.sh) and a sound server with
the null sink (scripts/pulse-up.sh). Nothing is OCR'd: the window is grabbed 50 times a second
(XGetImage of the player's window, in this process, stamped with CLOCK_MONOTONIC) and each region
(time code, length, seek bar, list, title label) is compared with the frame before it and with
crops of itself taken in a known state. The null sink's monitor is recorded by parec with a 5 ms
latency (--monitor-latency); each block is stamped as it arrives on the same clock, and a frame's
time is the earliest that the blocks around it allow (the null sink hands the monitor each block as
it begins playing it, so a block's first frame was played no later than it arrived). Clicks are
real X events (XTest), sent from a thread and a connection of their own while the frames go on,
stamped when the press is flushed to the server.

Cases:
  join     two tones listed (2.0 s of 441 Hz, then 3.0 s of 630 Hz), played without a gap: when the
           title label, the selection, the length and the time code move to the second entry,
           against when its first sample is heard; and how long the time code then stands still.
  end      a lone 2.0 s tone played to its end: from its last sample heard to the time code back
           at 00:00:00:00 and to the seek thumb back at 0.
  toend    a lone 5.0 s tone, To end clicked a second after it is heard: from the click to the
           time code and the thumb at their final place.
  caption  two entries, Stop clicked, the second entry's file removed, and at rest (2.5 s later)
           the second entry double-clicked: its load fails, nothing plays, and the title label
           takes the new caption; from the second press to the label's first change and to its
           final (centred) place.

Times are in ms; a screen time is the midpoint between the frame that first shows a change and the
frame before it (frames 20 ms apart, so +-10 ms), an audio time good to about one monitor block
(printed). A window that showed each change at the first tick after it would read 0 to +40 ms
(one playing tick) in the join's rows and in the steady-play row.
"""

import argparse
import array
import ctypes
import ctypes.util
import hashlib
import json
import math
import os
import shutil
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import threading
import time
import wave

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
RATE = 44100
FRAME_S = 0.020

# The main window's regions, in window coordinates: the client area starts at (3, 30) inside the
# emulated frame, the body panel 25 px below that (src/ui/Unit1.cpp's layout).
PANEL_X, PANEL_Y = 3, 55
REGIONS = {
    "seek": (PANEL_X + 6, PANEL_Y + 0, PANEL_X + 236, PANEL_Y + 19),
    "timecode": (PANEL_X + 81, PANEL_Y + 72, PANEL_X + 150, PANEL_Y + 87),
    "length": (PANEL_X + 81, PANEL_Y + 87, PANEL_X + 150, PANEL_Y + 100),
    "list": (PANEL_X + 8, PANEL_Y + 104, PANEL_X + 225, PANEL_Y + 351),
    "title": (PANEL_X + 0, PANEL_Y + 351, PANEL_X + 270, PANEL_Y + 367),
}
KEPT_RAW = ("timecode", "length")  # crops kept whole; the others as hashes
BUTTONS = {"stop": (PANEL_X + 33 + 22, PANEL_Y + 23 + 21), "toend": (PANEL_X + 228 + 22, PANEL_Y + 23 + 21)}


def list_row(i):
    """The middle of the list's row i (rows 13 px high)."""
    return PANEL_X + 8 + 40, PANEL_Y + 104 + 13 * i + 6


LONG_NAME = "the second entry, a longer name.wav"
MONITOR_LATENCY_MS = 5


# ---------------------------------------------------------------------------------------- X11


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


class XWindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("border_width", ctypes.c_int), ("depth", ctypes.c_int), ("visual", ctypes.c_void_p),
                ("root", ctypes.c_ulong), ("class", ctypes.c_int), ("bit_gravity", ctypes.c_int),
                ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
                ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int), ("colormaps", ctypes.c_ulong),
                ("map_installed", ctypes.c_int), ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]


class X11:
    """One display connection: window grabs and XTest input, used from one thread."""

    def __init__(self, display):
        self.x = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        self.xtst = ctypes.CDLL(ctypes.util.find_library("Xtst") or "libXtst.so.6")
        x = self.x
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XGetImage.restype = ctypes.POINTER(XImage)
        x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        x.XFree.argtypes = [ctypes.c_void_p]
        x.XFlush.argtypes = [ctypes.c_void_p]
        x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x.XDefaultRootWindow.restype = ctypes.c_ulong
        x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(XWindowAttributes)]
        x.XTranslateCoordinates.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int,
                                            ctypes.c_int, ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int),
                                            ctypes.POINTER(ctypes.c_ulong)]
        x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                                   ctypes.c_ulong]
        self.xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.dpy = x.XOpenDisplay(display.encode())
        if not self.dpy:
            raise RuntimeError(f"cannot open display {display}")
        self.root = x.XDefaultRootWindow(self.dpy)

    def close(self):
        self.x.XCloseDisplay(self.dpy)

    def viewable_size(self, window):
        attrs = XWindowAttributes()
        if not self.x.XGetWindowAttributes(self.dpy, window, ctypes.byref(attrs)):
            return None
        return (attrs.width, attrs.height) if attrs.map_state == 2 else None

    def origin(self, window):
        rx, ry, child = ctypes.c_int(), ctypes.c_int(), ctypes.c_ulong()
        self.x.XTranslateCoordinates(self.dpy, window, self.root, 0, 0, ctypes.byref(rx), ctypes.byref(ry),
                                     ctypes.byref(child))
        return rx.value, ry.value

    def grab(self, window, width, height):
        """The window's pixels (BGRX rows) and the bytes per row."""
        image = self.x.XGetImage(self.dpy, window, 0, 0, width, height, 0xFFFFFFFF, 2)
        if not image:
            return None, 0
        img = image.contents
        if img.bits_per_pixel != 32:
            raise RuntimeError("the display is not 32 bits a pixel")
        data = ctypes.string_at(img.data, img.bytes_per_line * img.height)
        stride = img.bytes_per_line
        self.x.XFree(img.data)
        self.x.XFree(image)
        return data, stride

    def click(self, sx, sy, presses=1, held=0.02, gap=0.08):
        """Moves the pointer and clicks; the time the last press was flushed to the server."""
        self.xtst.XTestFakeMotionEvent(self.dpy, -1, sx, sy, 0)
        self.x.XSync(self.dpy, 0)
        time.sleep(0.05)
        pressed = None
        for i in range(presses):
            if i:
                time.sleep(gap)
            self.xtst.XTestFakeButtonEvent(self.dpy, 1, 1, 0)
            self.x.XFlush(self.dpy)
            pressed = time.monotonic()
            time.sleep(held)
            self.xtst.XTestFakeButtonEvent(self.dpy, 1, 0, 0)
            self.x.XFlush(self.dpy)
        return pressed


def crop(data, stride, box):
    x0, y0, x1, y1 = box
    return b"".join(data[y * stride + 4 * x0:y * stride + 4 * x1] for y in range(y0, y1))


# ---------------------------------------------------------------------------------------- sound


class MonitorTape:
    """parec on the null sink's monitor; every block kept with the moment it arrived."""

    def __init__(self, env, latency_ms):
        self.blocks = []  # (arrival, bytes)
        self.first_sound = None
        self.proc = subprocess.Popen(["parec", "--raw", "--format=s16le", f"--rate={RATE}", "--channels=2",
                                      f"--latency-msec={latency_ms}", "-d", "rorizu_null.monitor"],
                                     stdout=subprocess.PIPE, env=env)
        self.thread = threading.Thread(target=self._read, daemon=True)
        self.thread.start()

    def _read(self):
        fd = self.proc.stdout.fileno()
        pending = b""
        while True:
            chunk = os.read(fd, 1 << 16)
            now = time.monotonic()
            if not chunk:
                return
            chunk = pending + chunk
            whole = len(chunk) - len(chunk) % 4
            chunk, pending = chunk[:whole], chunk[whole:]
            if not chunk:
                continue
            self.blocks.append((now, chunk))
            if self.first_sound is None:
                samples = array.array("h", chunk)
                if max(samples) > 64 or min(samples) < -64:
                    self.first_sound = now

    def stop(self):
        self.proc.terminate()
        self.proc.wait()
        self.thread.join(timeout=2)

    def samples(self):
        """Left channel, and for each block its first frame's index and its arrival."""
        left = array.array("h")
        starts = []
        for arrival, chunk in self.blocks:
            starts.append((len(left), arrival))
            left.extend(array.array("h", chunk)[0::2])
        return left, starts

    @staticmethod
    def frame_time(starts, frame):
        """When `frame` was played: a block's first frame no later than the block arrived, the
        frames in step with the sample rate; the earliest that the blocks within a second allow."""
        best = None
        for first, arrival in starts:
            if abs(first - frame) > RATE:
                continue
            t = arrival + (frame - first) / RATE
            best = t if best is None else min(best, t)
        return best

    def block_ms(self):
        sizes = [len(c) // 4 for _, c in self.blocks[1:-1]]
        return statistics.median(sizes) * 1000 / RATE if sizes else float("nan")


def half_periods(left, start, end):
    """Zero crossings (rising and falling) in left[start:end], as frame indices."""
    out = []
    prev = left[start]
    for i in range(start + 1, end):
        cur = left[i]
        if (prev < 0 <= cur) or (prev >= 0 > cur):
            out.append(i)
        prev = cur
    return out


def pitch_change(left, old_hz, new_hz):
    """The first frame of the tone at new_hz after one at old_hz: where the run of half periods of
    the new length begins."""
    sound = [i for i in range(0, len(left), 441) if abs(left[i]) > 64 or abs(left[min(i + 50, len(left) - 1)]) > 64]
    if not sound:
        return None
    xs = half_periods(left, sound[0], len(left))
    old_half, new_half = RATE / old_hz / 2, RATE / new_hz / 2
    seen_old = False
    for k in range(len(xs) - 12):
        d = xs[k + 1] - xs[k]
        if abs(d - old_half) <= 2:
            seen_old = True
        if seen_old and all(abs(xs[j + 1] - xs[j] - new_half) <= 2 for j in range(k, k + 10)):
            return xs[k]
    return None


def last_sound(left, after=0):
    for i in range(len(left) - 1, after, -1):
        if abs(left[i]) > 64:
            return i
    return None


# ---------------------------------------------------------------------------------------- servers


def write_tone(path, hz, seconds):
    frames = int(RATE * seconds)
    body = bytearray(frames * 4)
    amp = 0.3 * 32767
    for i in range(frames):
        v = int(amp * math.sin(2 * math.pi * hz * i / RATE))
        struct.pack_into("<hh", body, 4 * i, v, v)
    with wave.open(path, "wb") as w:
        w.setnchannels(2)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(bytes(body))


class Servers:
    def __init__(self, work):
        self.work = work
        self.xvfb = None
        self.env = dict(os.environ)
        for n in range(90, 131):
            if os.path.exists(f"/tmp/.X11-unix/X{n}") or os.path.exists(f"/tmp/.X{n}-lock"):
                continue
            proc = subprocess.Popen(["Xvfb", f":{n}", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            for _ in range(50):
                if os.path.exists(f"/tmp/.X11-unix/X{n}"):
                    break
                time.sleep(0.1)
            if proc.poll() is None and os.path.exists(f"/tmp/.X11-unix/X{n}"):
                self.xvfb = proc
                self.env["DISPLAY"] = f":{n}"
                break
            proc.kill()
        if not self.xvfb:
            raise RuntimeError("no X server could be started")
        self._eval(["scripts/dbus-up.sh", os.path.join(work, "dbus")])
        self._eval(["scripts/pulse-up.sh", os.path.join(work, "pulse")])
        self.env["QT_QPA_PLATFORM"] = "xcb"

    def _eval(self, cmd):
        out = subprocess.run([os.path.join(ROOT, cmd[0])] + cmd[1:], env=self.env, check=True,
                             capture_output=True, text=True).stdout
        for part in out.replace("export ", "").split():
            key, _, value = part.partition("=")
            self.env[key] = value.strip("'")

    def stop(self):
        subprocess.run([os.path.join(ROOT, "scripts/pulse-down.sh"), os.path.join(self.work, "pulse")],
                       env=self.env, capture_output=True)
        subprocess.run([os.path.join(ROOT, "scripts/dbus-down.sh"), os.path.join(self.work, "dbus")],
                       env=self.env, capture_output=True)
        if self.xvfb:
            self.xvfb.terminate()
            self.xvfb.wait()


# ---------------------------------------------------------------------------------------- one run


class Run:
    """One start of the player with `files`; `script` drives it and says when to stop."""

    def __init__(self, servers, player, files, keep):
        self.servers = servers
        self.frames = []  # (t, {region: hash or crop})
        self.full = {}  # frame index -> (data, stride), only with --keep
        self.keep = keep
        self.actions = {}
        home = tempfile.mkdtemp(dir=servers.work, prefix="home-")
        env = dict(servers.env, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                   XDG_CACHE_HOME=os.path.join(home, ".cache"))
        self.tape = MonitorTape(env, MONITOR_LATENCY_MS)
        time.sleep(0.3)  # the monitor's stream under way before the player's
        self.proc = subprocess.Popen([player] + files, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        self.x = X11(servers.env["DISPLAY"])
        # Clicks on a connection and a thread of their own, so the frames go on meanwhile.
        self.input = X11(servers.env["DISPLAY"])
        self.clicks = {}  # name -> the time of its last press, once made
        self.clickers = []
        self.window, self.size = self._find_window()
        self.origin = self.x.origin(self.window)

    def _find_window(self):
        deadline = time.monotonic() + 15
        while time.monotonic() < deadline:
            if self.proc.poll() is not None:
                raise RuntimeError("the player ended: " + self.proc.stderr.read().decode(errors="replace")[-500:])
            out = subprocess.run(["xdotool", "search", "--pid", str(self.proc.pid)], env=self.servers.env,
                                 capture_output=True, text=True).stdout.split()
            for w in out:
                size = self.x.viewable_size(int(w))
                if size and size[0] >= 270 and size[1] >= 420:
                    return int(w), size
            time.sleep(0.05)
        raise RuntimeError("the player's window was not shown")

    def capture(self, until):
        """Grabs a frame every 20 ms; `until(now)` is asked after each and ends the capture."""
        next_t = time.monotonic()
        last_hashes = None
        while True:
            before = time.monotonic()
            data, stride = self.x.grab(self.window, *self.size)
            after = time.monotonic()
            if data is None:
                raise RuntimeError("the window could not be grabbed")
            t = (before + after) / 2
            shot = {}
            for name, box in REGIONS.items():
                c = crop(data, stride, box)
                shot[name] = c if name in KEPT_RAW else hashlib.blake2b(c, digest_size=12).digest()
            if self.keep and shot != last_hashes:
                self.full[len(self.frames)] = (data, stride)
            last_hashes = shot
            self.frames.append((t, shot))
            if until(after):
                return
            next_t += FRAME_S
            delay = next_t - time.monotonic()
            if delay > 0:
                time.sleep(delay)
            else:
                next_t = time.monotonic()

    def click(self, name, button_xy, presses=1):
        """Starts the click `name`; its press time appears in self.clicks when it is made."""
        ox, oy = self.origin

        def press():
            self.clicks[name] = self.input.click(ox + button_xy[0], oy + button_xy[1], presses)
        self.clickers.append(threading.Thread(target=press))
        self.clickers[-1].start()

    def finish(self):
        self.proc.send_signal(signal.SIGTERM)
        try:
            self.proc.wait(timeout=5)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        self.tape.stop()
        for clicker in self.clickers:
            clicker.join()
        self.x.close()
        self.input.close()

    # Reading the frames.
    def changes(self, region, after=None, before=None):
        """Times (midpoints) at which `region` differs from the frame before."""
        out = []
        for k in range(1, len(self.frames)):
            t0, a = self.frames[k - 1]
            t1, b = self.frames[k]
            if a[region] != b[region] and (after is None or t1 > after) and (before is None or t0 < before):
                out.append(((t0 + t1) / 2, k))
        return out

    def frame_at(self, t):
        return min(range(len(self.frames)), key=lambda k: abs(self.frames[k][0] - t))

    def save(self, directory, name, k):
        """The full window at frame k (the last stored at or before it), as a PPM."""
        stored = [i for i in self.full if i <= k]
        if not stored:
            return
        data, stride = self.full[max(stored)]
        w, h = self.size
        rgb = bytearray(w * h * 3)
        for y in range(h):
            row = data[y * stride:y * stride + 4 * w]
            rgb[y * w * 3 + 0:(y + 1) * w * 3:3] = row[2::4]
            rgb[y * w * 3 + 1:(y + 1) * w * 3:3] = row[1::4]
            rgb[y * w * 3 + 2:(y + 1) * w * 3:3] = row[0::4]
        with open(os.path.join(directory, name + ".ppm"), "wb") as f:
            f.write(b"P6 %d %d 255\n" % (w, h) + bytes(rgb))


def ink_columns(raw, box):
    """The time code's glyphs as runs of columns holding a light pixel."""
    width = box[2] - box[0]
    height = len(raw) // (4 * width)
    cols = []
    for x in range(width):
        lit = any(max(raw[(y * width + x) * 4:(y * width + x) * 4 + 3]) > 110 for y in range(height))
        cols.append(lit)
    runs, start = [], None
    for x, lit in enumerate(cols + [False]):
        if lit and start is None:
            start = x
        elif not lit and start is not None:
            runs.append((start, x))
            start = None
    return runs, width, height


def columns(raw, width, height, x0, x1):
    return b"".join(raw[(y * width + x0) * 4:(y * width + x1) * 4] for y in range(height))


def wait_for_sound(run, extra, timeout=10.0):
    """An `until` that ends `extra` s after the monitor first carried sound (or at the timeout)."""
    start = time.monotonic()

    def until(now):
        if run.tape.first_sound is not None:
            return now > run.tape.first_sound + extra
        return now > start + timeout
    return until


def need(value, what):
    if value is None:
        raise RuntimeError(what)
    return value


# ---------------------------------------------------------------------------------------- cases


def case_join(servers, player, media, keep):
    run = Run(servers, player, [media["a"], media["b"]], keep)
    try:
        run.capture(wait_for_sound(run, 2.0 + 1.6))
    finally:
        run.finish()
    left, starts = run.tape.samples()
    join = need(pitch_change(left, 441, 630), "the second tone was not heard")
    heard = run.tape.frame_time(starts, join)
    # The whole seconds of the time code: its glyphs up to the third colon, read half a second
    # into the first entry (00:00:00) and half a second before the join (00:00:01).
    k0, k1 = run.frame_at(heard - 1.5), run.frame_at(heard - 0.5)
    raw0, raw1 = run.frames[k0][1]["timecode"], run.frames[k1][1]["timecode"]
    glyphs, width, height = ink_columns(raw1, REGIONS["timecode"])
    colons = [g for g in glyphs if g[1] - g[0] <= 3]
    if len(colons) != 3:
        raise RuntimeError(f"the time code's colons were not found: {glyphs}")
    secs_end = colons[2][0]
    zero = columns(raw0, width, height, 0, secs_end)
    if zero == columns(raw1, width, height, 0, secs_end):
        raise RuntimeError("the time code showed the same second 1 s apart")
    # In steady play, for comparison: the second 1 of the first entry (2.0 s long) on screen,
    # against its sample at 1.000 s heard.
    shown_one = None
    for k in range(k0, k1 + 1):
        if columns(run.frames[k][1]["timecode"], width, height, 0, secs_end) != zero:
            shown_one = (run.frames[k - 1][0] + run.frames[k][0]) / 2
            break
    shown_zero = None
    for k in range(k1, len(run.frames)):
        if columns(run.frames[k][1]["timecode"], width, height, 0, secs_end) == zero:
            shown_zero = ((run.frames[k - 1][0] + run.frames[k][0]) / 2, k)
            break
    shown_zero = need(shown_zero, "the time code never came back to 00:00:00")
    # Once it shows the new entry, how long the time code stands before it moves on.
    moved = [c for c in run.changes("timecode", after=run.frames[shown_zero[1]][0])]
    standing = (moved[0][0] - shown_zero[0]) * 1000 if moved else None
    out = {"time code to the new entry": (shown_zero[0] - heard) * 1000,
           "time code standing at the join": standing}
    if shown_one is not None:
        out["(steady play: 00:00:01 shown, against 1.000 s heard)"] = \
            (shown_one - run.tape.frame_time(starts, join - RATE)) * 1000
    for region, name in (("title", "title label"), ("list", "selection"), ("length", "length")):
        ch = run.changes(region, after=heard - 1.0)
        if ch:
            out[f"{name} changed"] = (ch[0][0] - heard) * 1000
    title = run.changes("title", after=heard - 1.0)
    if title:
        out["title label settled"] = (title[-1][0] - heard) * 1000
    if keep:
        tag = f"join-{int(time.time() * 1000)}"
        run.save(keep, tag + "-heard", run.frame_at(heard))
        run.save(keep, tag + "-tc00", shown_zero[1])
    return out, run.tape.block_ms()


def clicks_in_turn(run, steps, rest=2.5):
    """A capture's `until` that makes the clicks `steps`, (name, wait, click), one after another:
    the first `wait` s after the first sound, each later one `wait` s after the one before was made;
    done `rest` s after the last, or 10 s after the first frame while nothing is heard."""
    started = []

    def until(now):
        if run.tape.first_sound is None:
            return now > run.frames[0][0] + 10
        if len(started) < len(steps):
            name, wait, click = steps[len(started)]
            since = run.clicks.get(started[-1]) if started else run.tape.first_sound
            if since is not None and now > since + wait:
                started.append(name)
                click()
        last = steps[-1][0]
        return last in run.clicks and now > run.clicks[last] + rest
    return until


def last_moves(run, after, since, tc_name, thumb_name):
    """When the time code and the seek thumb last changed after `after`, in ms from `since`, and how
    far the time code's came behind the thumb's."""
    out = {}
    tc = run.changes("timecode", after=after)
    seek = run.changes("seek", after=after)
    if tc:
        out[tc_name] = (tc[-1][0] - since) * 1000
    if seek:
        out[thumb_name] = (seek[-1][0] - since) * 1000
    if tc and seek:
        out["time code behind the thumb"] = (tc[-1][0] - seek[-1][0]) * 1000
    return out


def case_end(servers, player, media, keep):
    run = Run(servers, player, [media["a"]], keep)
    try:
        run.capture(wait_for_sound(run, 2.0 + 2.8))
    finally:
        run.finish()
    left, starts = run.tape.samples()
    end = run.tape.frame_time(starts, need(last_sound(left), "nothing was heard"))
    out = last_moves(run, end - 0.5, end, "time code rewound", "thumb at 0")
    return out, run.tape.block_ms()


def case_toend(servers, player, media, keep):
    run = Run(servers, player, [media["c"]], keep)
    try:
        run.capture(clicks_in_turn(run, [("toend", 1.0, lambda: run.click("toend", BUTTONS["toend"]))]))
    finally:
        run.finish()
    click = need(run.clicks.get("toend"), "nothing was heard")
    left, starts = run.tape.samples()
    out = last_moves(run, click, click, "time code final", "thumb final")
    silent = last_sound(left)
    if silent is not None:
        out["sound stopped"] = (run.tape.frame_time(starts, silent) - click) * 1000
    return out, run.tape.block_ms()


def case_caption(servers, player, media, keep):
    second = os.path.join(servers.work, LONG_NAME)
    shutil.copyfile(media["a"], second)
    run = Run(servers, player, [media["a"], second], keep)
    marks = run.clicks

    def open_second():
        os.unlink(second)
        run.click("open", list_row(1), presses=2)
    try:
        run.capture(clicks_in_turn(run, [("stop", 0.3, lambda: run.click("stop", BUTTONS["stop"])),
                                         ("open", 2.5, open_second)]))
    finally:
        run.finish()
        if os.path.exists(second):
            os.unlink(second)
    opened = need(marks.get("open"), "nothing was heard")
    ch = run.changes("title", after=opened)
    out = {}
    if ch:
        out["title label changed"] = (ch[0][0] - opened) * 1000
        out["title label settled"] = (ch[-1][0] - opened) * 1000
        out["changes of the title label"] = len(ch)
        if keep:
            tag = f"caption-{int(time.time() * 1000)}"
            run.save(keep, tag + "-changed", ch[0][1])
            run.save(keep, tag + "-settled", ch[-1][1])
    return out, run.tape.block_ms()


CASES = {"join": case_join, "end": case_end, "toend": case_toend, "caption": case_caption}


def main():
    global MONITOR_LATENCY_MS
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--player", action="append", required=True, help="LABEL=PATH of a built rorizu")
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--cases", default=",".join(CASES))
    ap.add_argument("--keep", help="write the window at the moments read, as PPM, into this folder")
    ap.add_argument("--json", help="write every run's figures here")
    ap.add_argument("--monitor-latency", type=int, default=MONITOR_LATENCY_MS,
                    help="the latency parec asks of the monitor, ms (the null sink then renders in blocks this long)")
    args = ap.parse_args()
    players = [p.split("=", 1) for p in args.player]
    MONITOR_LATENCY_MS = args.monitor_latency
    cases = args.cases.split(",")
    if args.keep:
        os.makedirs(args.keep, exist_ok=True)

    work = tempfile.mkdtemp(prefix="rorizu-screen-")
    media = {"a": os.path.join(work, "a-441.wav"), "b": os.path.join(work, "b-630.wav"),
             "c": os.path.join(work, "c-441.wav")}
    write_tone(media["a"], 441, 2.0)
    write_tone(media["b"], 630, 3.0)
    write_tone(media["c"], 441, 5.0)
    servers = Servers(work)
    results = {}  # case -> label -> figure -> [values]
    blocks = []
    load = os.getloadavg()
    try:
        for case in cases:
            for i in range(args.runs):
                for label, path in players:
                    try:
                        figures, block = CASES[case](servers, os.path.abspath(path), media, args.keep)
                    except RuntimeError as e:
                        print(f"{case} {label} run {i + 1}: failed: {e}", file=sys.stderr)
                        continue
                    blocks.append(block)
                    print(f"{case} {label} run {i + 1}: " +
                          ", ".join(f"{k} {v:.0f}" for k, v in figures.items() if v is not None), file=sys.stderr)
                    for k, v in figures.items():
                        if v is not None:
                            results.setdefault(case, {}).setdefault(label, {}).setdefault(k, []).append(v)
    finally:
        servers.stop()
        shutil.rmtree(work, ignore_errors=True)

    print(f"Screen timing, {time.strftime('%Y-%m-%d %H:%M')}; load average {load[0]:.2f} at the start, "
          f"{os.getloadavg()[0]:.2f} at the end; monitor blocks {statistics.median(blocks) if blocks else 0:.1f} ms; "
          "ms after the event (negative: before it)\n")
    labels = [label for label, _ in players]
    print("| Case | Figure | " + " | ".join(f"{label}: median (min–max, n)" for label in labels) + " |")
    print("|---|---|" + "---|" * len(labels))
    for case in cases:
        figures = []
        for label in labels:
            for k in results.get(case, {}).get(label, {}):
                if k not in figures:
                    figures.append(k)
        for k in figures:
            cells = []
            for label in labels:
                v = results.get(case, {}).get(label, {}).get(k, [])
                cells.append(f"{statistics.median(v):.0f} ({min(v):.0f}–{max(v):.0f}, {len(v)})" if v else "—")
            print(f"| {case} | {k} | " + " | ".join(cells) + " |")
    if args.json:
        with open(args.json, "w") as f:
            json.dump(results, f, indent=1)


if __name__ == "__main__":
    main()
