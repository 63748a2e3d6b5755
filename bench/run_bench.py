#!/usr/bin/env python3
"""Runs every benchmark several times and prints one table; scripts/bench.sh calls it with the
display, the private sound server and the test media ready.

  run_bench.py BUILD_DIR [--quick] [--readme PATH]

Whole-player figures run the real player (the harness, or the player itself when idle) under the
X server in DISPLAY, playing into the sound server in PULSE_SERVER. A baseline measured in the same
run sits beside each figure where one exists; runs of the player and its baseline alternate, so a
change of the machine's load touches both alike.
"""
import json
import os
import re
import select
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

HZ = os.sysconf("SC_CLK_TCK")
# Runs of a Google Benchmark that ended in an error, by benchmark name.
FAILED = {}


def log(*args):
    print(*args, file=sys.stderr, flush=True)


# --- process accounting ------------------------------------------------------------------------

def cpu_ns(pid):
    """On-CPU time of the whole process so far, in ns: the kernel's utime + stime (which also
    hold the threads that have ended), refined by the threads' own nanosecond counters when no
    thread ended in between (see cpu_window)."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    ticks = int(fields[11]) + int(fields[12])  # utime, stime
    threads = 0
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{tid}/schedstat") as f:
                threads += int(f.read().split()[0])
        except OSError:
            pass
    return ticks * 1_000_000_000 // HZ, threads, set(os.listdir(f"/proc/{pid}/task"))


def cpu_window(pid, seconds):
    """Percent of one core the process spends over `seconds` of wall time."""
    return cpu_windows([pid], seconds)[0]


def cpu_windows(pids, seconds):
    """Percent of one core each process spends over the same `seconds` of wall time."""
    t0 = time.monotonic_ns()
    before = [cpu_ns(pid) for pid in pids]
    time.sleep(seconds)
    after = [cpu_ns(pid) for pid in pids]
    wall = time.monotonic_ns() - t0
    result = []
    for (stat0, sched0, tasks0), (stat1, sched1, tasks1) in zip(before, after):
        # The threads' counters are exact but lose a thread that ends; the process's ticks keep it
        # but are counted in 10 ms steps. Same threads at both ends: take the exact one.
        used = sched1 - sched0 if tasks0 == tasks1 else stat1 - stat0
        result.append(100.0 * used / wall)
    return result


def paired(cmd, baseline_cmd, settle, seconds):
    """The player and its baseline playing at the same time, measured over the same seconds: for
    each a dict of cpu (% of one core), wakeups (a second), uss and pss (MiB, at the end), or
    (None, None) when either ended early."""
    ours = launch(cmd)
    base = launch(baseline_cmd)
    try:
        time.sleep(settle)
        if ours.poll() is not None or base.poll() is not None:
            return None, None
        switches = [voluntary_switches(p.pid) for p in (ours, base)]
        t0 = time.monotonic()
        cpu = cpu_windows([ours.pid, base.pid], seconds)
        wall = time.monotonic() - t0
        result = []
        for proc, used, before in zip((ours, base), cpu, switches):
            uss, pss = private_and_proportional_mib(proc.pid)
            result.append({"cpu": used, "wakeups": (voluntary_switches(proc.pid) - before) / wall, "uss": uss,
                           "pss": pss})
        return result[0], result[1]
    finally:
        stop(ours)
        stop(base)


def solo_with_server(cmd, server, settle, seconds):
    """(% of one core the command and the sound server spend together, the command's wakeups a
    second) while it plays alone, or (None, None) when it ended early. Only alone do the wakeups
    show the output's own settings: a sink runs at the shortest latency any of its streams asks
    for, so two players on one sink are woken at the same pace."""
    proc = launch(cmd)
    try:
        time.sleep(settle)
        if proc.poll() is not None:
            return None, None
        before = voluntary_switches(proc.pid)
        t0 = time.monotonic()
        cpu = sum(cpu_windows([proc.pid, server], seconds))
        return cpu, (voluntary_switches(proc.pid) - before) / (time.monotonic() - t0)
    finally:
        stop(proc)


def voluntary_switches(pid):
    """How often the process's threads have gone to sleep so far: each is a wakeup later. A thread
    that ended takes its count with it, so a window compares the same threads at both ends."""
    total = 0
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{tid}/status") as f:
                for line in f:
                    if line.startswith("voluntary_ctxt_switches:"):
                        total += int(line.split()[1])
        except OSError:
            pass
    return total


def sound_server_pid():
    """The private sound server's pid (pulse-up.sh's server writes it into its runtime folder)."""
    try:
        with open(os.path.join(os.environ.get("PULSE_RUNTIME_PATH", ""), "pid")) as f:
            return int(f.read().split()[0])
    except (OSError, ValueError, IndexError):
        return None


def floor_player(gst_play, path, kind):
    """(name, command) of the stack's minimal player for the file: what playing it costs anyway."""
    if not gst_play:
        return "gst-play-1.0", None
    if kind == "WMV":
        # Sound and the software volume only: what gst-play does with a sound file. A video sink is
        # named all the same: left to choose one, playbin's probe of DirectFB crashes here.
        return "gst-play-1.0 sound alone", [gst_play, "-q", "--no-interactive", "--flags=0x12",
                                            "--audiosink=pulsesink", "--videosink=fakesink", path]
    return "gst-play-1.0", [gst_play, "-q", "--no-interactive", "--audiosink=pulsesink", path]


def other_players():
    """The well-known players installed here, as functions from a file to a command playing its sound
    into the default sound server without pictures and without a window of their own."""
    found = {}
    mpv = shutil.which("mpv")
    if mpv:
        found["mpv"] = lambda path: [mpv, "--no-config", "--really-quiet", "--no-video", "--ao=pulse", path]
    audacious = shutil.which("audacious")
    if audacious:
        # Headless, with a configuration of its own so a user's settings never change the figure.
        home = tempfile.mkdtemp(prefix="rorizu-bench-audacious-")
        found["Audacious"] = lambda path: ["env", f"HOME={home}", f"XDG_CONFIG_HOME={home}", audacious, "--headless", path]
    return found


def private_and_proportional_mib(pid):
    """Private memory (USS: Private_Clean + Private_Dirty) and PSS of the process, from
    /proc/PID/smaps_rollup: what it costs the machine, its share of the pages it shares counted
    as a share."""
    fields = {}
    with open(f"/proc/{pid}/smaps_rollup") as f:
        for line in f:
            parts = line.split()
            if len(parts) == 3 and parts[2] == "kB":
                fields[parts[0].rstrip(":")] = int(parts[1])
    return (fields["Private_Clean"] + fields["Private_Dirty"]) / 1024.0, fields["Pss"] / 1024.0


def private_memory(cmd, settle):
    """(USS, PSS) in MiB of the command after `settle` seconds, or (None, None) if it ended."""
    proc = launch(cmd)
    try:
        time.sleep(settle)
        if proc.poll() is not None:
            return None, None
        return private_and_proportional_mib(proc.pid)
    finally:
        stop(proc)


def wma_private_memory(harness, fixtures, runs):
    """USS and PSS of the player after 5 s of thirty.wma, with its own WMA element and with
    libav's avdec_wmav2 (--wma-by-libav), run by run: (own USS, own PSS, libav USS, libav PSS)."""
    wma = os.path.join(fixtures, "thirty.wma")
    own_uss, own_pss, libav_uss, libav_pss = [], [], [], []
    for _ in range(runs):
        uss, pss = private_memory([harness, "--drop", wma], 5)
        own_uss.append(uss)
        own_pss.append(pss)
        uss, pss = private_memory([harness, "--wma-by-libav", "--drop", wma], 5)
        libav_uss.append(uss)
        libav_pss.append(pss)
    return own_uss, own_pss, libav_uss, libav_pss


def stop(proc):
    if proc.poll() is None:
        proc.send_signal(signal.SIGTERM)
        try:
            proc.wait(timeout=5)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


def launch(cmd, **kwargs):
    return subprocess.Popen(cmd, stdin=subprocess.DEVNULL, stdout=kwargs.pop("stdout", subprocess.DEVNULL),
                            stderr=subprocess.DEVNULL, **kwargs)


# --- the figures ---------------------------------------------------------------------------------

def startup_ms(cmd):
    """Launch to the main window's first expose, as the program reports it on CLOCK_MONOTONIC."""
    start = time.monotonic_ns()
    proc = launch(cmd + ["--report-shown"], stdout=subprocess.PIPE, text=True)
    try:
        ready, _, _ = select.select([proc.stdout], [], [], 10)
        line = proc.stdout.readline() if ready else ""
    finally:
        stop(proc)
    m = re.match(r"shown (\d+)", line)
    return (int(m.group(1)) - start) / 1e6 if m else None


def idle_and_wakeups(cmd, settle, seconds):
    """(% of one core, wakeups a second) of the command at rest, after `settle` seconds."""
    proc = launch(cmd)
    try:
        time.sleep(settle)
        if proc.poll() is not None:
            return None, None
        before = voluntary_switches(proc.pid)
        t0 = time.monotonic()
        cpu = cpu_window(proc.pid, seconds)
        return cpu, (voluntary_switches(proc.pid) - before) / (time.monotonic() - t0)
    finally:
        stop(proc)


def join_silence(harness, fixtures, gap_tool, first, second, seconds):
    """The silence at the monitor where the player goes from FIRST on to SECOND (the longest silence
    of a recording that holds the end of the first and a second of the second; 0 when none), and
    the worst click (see silences)."""
    with tempfile.TemporaryDirectory() as tmp:
        raw = os.path.join(tmp, "monitor.raw")
        rec = subprocess.Popen(["parec", "--raw", "--format=s16le", "--rate=44100", "--channels=2",
                                "--latency-msec=10", "--device=rorizu_null.monitor", raw],
                               stdin=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(0.3)
        player = launch([harness, "--drop", os.path.join(fixtures, first), os.path.join(fixtures, second)])
        time.sleep(seconds)
        stop(player)
        time.sleep(0.2)
        stop(rec)
        found, step = silences(gap_tool, raw)
        return max(found, default=0.0), step


def silences(gap_tool, raw):
    """The lengths of the silences between sounds, in ms, and the largest step from one sample to the
    next against the largest of the 10 ms around it: about 1 for tones joined smoothly, several
    times that for a click."""
    out = subprocess.run([gap_tool, raw], capture_output=True, text=True, check=True).stdout
    lines = out.splitlines()
    steps = [float(line.split()[1]) for line in lines if line.startswith("step ")]
    return [float(line.split()[2]) for line in lines if line.startswith("gap ")], (steps[0] if steps else None)


def container_ms(path):
    """The file's whole length, every stream counted (a video may go on after its sound), in ms."""
    out = subprocess.run(["ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", path],
                         capture_output=True, text=True).stdout.strip()
    try:
        return float(out) * 1000
    except ValueError:
        return 0.0


def edge_silence(gap_tool, fixtures, name):
    """How much silence a file itself carries at its start and at its end (the sound decoded alone by
    the decoders the player uses, mpg123 for MP3, against the file's whole length): what no player
    can take out of a gap. Returns (start, end, length) in ms."""
    path = os.path.join(fixtures, name)
    with tempfile.TemporaryDirectory() as tmp:
        raw = os.path.join(tmp, "decoded.raw")
        sound = ["audioconvert", "!", "audioresample", "!", "audio/x-raw,format=S16LE,channels=2,rate=44100", "!",
                 "filesink", f"location={raw}"]
        if name.endswith(".mp3"):
            pipeline = ["filesrc", f"location={path}", "!", "mpegaudioparse", "!", "mpg123audiodec", "!"] + sound
        else:
            # A video's pictures go to a fakesink, so the demuxer is not held up by a pad nobody reads.
            video = ["d.", "!", "video/x-raw", "!", "queue", "!", "fakesink"] if name.endswith(".wmv") else []
            pipeline = (["filesrc", f"location={path}", "!", "decodebin", "name=d", "d.", "!", "audio/x-raw", "!",
                         "queue", "!"] + sound + video)
        subprocess.run(["gst-launch-1.0", "-q"] + pipeline, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=60)
        out = subprocess.run([gap_tool, raw], capture_output=True, text=True, check=True).stdout
        decoded = os.path.getsize(raw) / 4 / 44.1
    # A video's pictures may go on after its sound; an MP3's container length counts the padding the
    # decoder cuts, so only the video's is taken.
    total = max(decoded, container_ms(path)) if name.endswith(".wmv") else decoded
    for line in out.splitlines():
        if line.startswith("sound "):
            first, last = float(line.split()[1]), float(line.split()[2])
            return first, total - last, total
    return 0.0, 0.0, total


def gbench(program, args, quick, reps=5):
    """Runs a Google Benchmark program; returns {name: [per-repetition results]}."""
    reps = 1 if quick else reps
    cmd = [program, "--benchmark_format=json", f"--benchmark_repetitions={reps}"]
    if quick:
        cmd.append("--benchmark_min_time=0.01")
    proc = subprocess.run(cmd + args, capture_output=True, text=True)
    if proc.returncode != 0:
        log(f"{os.path.basename(program)} failed ({proc.returncode}): {proc.stderr.strip()[-500:]}")
        return {}
    results = {}
    for b in json.loads(proc.stdout)["benchmarks"]:
        if b.get("run_type") != "iteration":
            continue
        if b.get("error_occurred"):
            log(f"{b['name']}: {b.get('error_message')}")
            FAILED.setdefault(re.sub(r"/(iterations|manual_time|min_time|repeats).*$", "", b["run_name"]), []).append(
                b.get("error_message", ""))
            continue
        name = re.sub(r"/(iterations|manual_time|min_time|repeats).*$", "", b["run_name"])
        results.setdefault(name, []).append(b)
    return results


# --- the table -----------------------------------------------------------------------------------

def summary(values):
    values = [v for v in values if v is not None]
    if not values:
        return None
    return statistics.median(values), min(values), max(values)


def fmt(v, digits):
    return "—" if v is None else f"{v:.{digits}f}"


class Table:
    def __init__(self):
        self.rows = []

    def add(self, figure, values, digits, target, baseline=None, baseline_name="", ratios=None, note=""):
        s = summary(values)
        b = summary(baseline or [])
        r = summary(ratios or [])
        if r is None and s and b and b[0] > 0:
            r = (s[0] / b[0],)
        self.rows.append([
            figure,
            fmt(s and s[0], digits),
            "—" if not s else f"{fmt(s[1], digits)}–{fmt(s[2], digits)} (n={len([v for v in values if v is not None])})",
            "—" if not b else f"{fmt(b[0], digits)} {baseline_name}".strip(),
            "—" if not r else f"{r[0]:.2f}",
            target,
        ])

    def markdown(self):
        head = ["Figure", "Median", "Spread (min–max)", "Baseline (same run)", "Ratio", "Target"]
        lines = ["| " + " | ".join(head) + " |", "|" + "---|" * len(head)]
        lines += ["| " + " | ".join(row) + " |" for row in self.rows]
        return "\n".join(lines)


def main():
    args = sys.argv[1:]
    quick = "--quick" in args
    readme = args[args.index("--readme") + 1] if "--readme" in args else None
    build = os.path.abspath(args[0])
    fixtures = os.environ.get("RORIZU_FIXTURES", os.path.join(build, "fixtures"))
    bench = os.path.join(build, "bench")
    harness = os.path.join(build, "tests", "rorizu-harness")
    player = os.path.join(build, "src", "rorizu")
    bare = os.path.join(bench, "bare_qt_window")
    gap_tool = os.path.join(bench, "gap_analysis")
    gst_play = shutil.which("gst-play-1.0")

    runs = 1 if quick else 3
    window = 2 if quick else 20
    load_before = open("/proc/loadavg").read().split()[:3]
    started = time.strftime("%Y-%m-%d %H:%M")
    table = Table()

    # Micro-benchmarks of the player's own code.
    log("tick, device, playlist and seek benchmarks ...")
    tick = gbench(os.path.join(bench, "tick_bench"), [], quick)
    device = gbench(os.path.join(bench, "device_bench"), [], quick)
    playlist = gbench(os.path.join(bench, "playlist_bench"), [], quick)
    seek = gbench(os.path.join(bench, "seek_bench"), [], quick, reps=1)
    advance = gbench(os.path.join(bench, "advance_bench"), [], quick)

    def col(results, name, key):
        return [b[key] for b in results.get(name, [])]

    table.add("one tick while playing, fake device, µs CPU", col(tick, "Tick/fake-device", "cpu_time"), 2, "< 20 µs")
    table.add("one tick while playing, GStreamer device (MP3), µs CPU", col(tick, "Tick/gst-device-mp3", "cpu_time"), 2,
              "< 20 µs")
    table.add("one tick + its repaint, fake device, real window (offscreen), µs CPU",
              col(tick, "Tick/fake-device+window", "cpu_time"), 1, "report")

    # Whole player: idle.
    log("idle CPU and memory ...")
    idle, idle_base, idle_wakeups, base_wakeups = [], [], [], []
    for _ in range(runs):
        cpu, wakeups = idle_and_wakeups([player], 3, window)
        idle.append(cpu)
        idle_wakeups.append(wakeups)
        cpu, wakeups = idle_and_wakeups([bare], 3, window)
        idle_base.append(cpu)
        base_wakeups.append(wakeups)
    table.add(f"CPU while idle, % of one core ({window} s)", idle, 3, "< 0.05 %", idle_base, "bare Qt window")
    table.add("  wakeups a second while idle (voluntary context switches)", idle_wakeups, 1, "report", base_wakeups,
              "bare Qt window")
    bare_memory = [private_memory([bare], 3) for _ in range(runs)]
    table.add("  reference: a bare Qt 6 window, PSS MiB", [m[1] for m in bare_memory], 1, "—")

    # Whole player: playing, beside the stack's own floor for the same file playing in the same
    # seconds into the same server: gst-play-1.0 for a sound file, playbin playing the sound alone
    # for a video (the player never shows a video's pictures, so neither does its floor).
    log("CPU, wakeups and memory while playing ...")
    play_window = 2 if quick else 10
    server = sound_server_pid()
    others = other_players()
    for name, kind in (("sixty.mp3", "MP3"), ("thirty.wmv", "WMV"), ("thirty.wav", "WAV"), ("thirty.wma", "WMA"),
                       ("notes.mid", "MIDI")):
        path = os.path.join(fixtures, name)
        window_s = min(play_window, 2) if name.endswith(".mid") else play_window
        floor_name, floor_cmd = floor_player(gst_play, path, kind)
        if not floor_cmd:
            break
        ours, base = [], []
        for _ in range(runs):
            ours_run, base_run = paired([harness, "--drop", path], floor_cmd, 1.5, window_s)
            if ours_run and base_run:
                ours.append(ours_run)
                base.append(base_run)

        def key(runs_, k):
            return [r[k] for r in runs_]

        ratios = [a["cpu"] / b["cpu"] for a, b in zip(ours, base) if b["cpu"] > 0]
        table.add(f"CPU while playing the {kind} ({window_s} s, paired), % of one core", key(ours, "cpu"), 2,
                  "ratio ≤ 1.3", key(base, "cpu"), floor_name, ratios)
        table.add(f"  wakeups a second while playing the {kind} (voluntary context switches, paired)",
                  key(ours, "wakeups"), 0, "≤ baseline", key(base, "wakeups"), floor_name)
        table.add(f"  private memory (USS) while playing the {kind}, MiB", key(ours, "uss"), 1, "report",
                  key(base, "uss"), floor_name)
        table.add(f"  PSS while playing the {kind}, MiB", key(ours, "pss"), 1, "report", key(base, "pss"),
                  floor_name)
        # Conversion and resampling may happen in the player or in the sound server, so each player is
        # also measured alone with the server's CPU counted in; players alternate run by run.
        if server:
            alone = {"player": [], floor_name: []}
            alone.update({n: [] for n in others})
            for _ in range(runs):
                alone["player"].append(solo_with_server([harness, "--drop", path], server, 1.5, window_s))
                alone[floor_name].append(solo_with_server(floor_cmd, server, 1.5, window_s))
                for other, make_cmd in others.items():
                    alone[other].append(solo_with_server(make_cmd(path), server, 1.5, window_s))

            def cpu_of(runs_):
                return [r[0] for r in runs_]

            table.add(f"  CPU with the sound server's, playing the {kind} alone, % of one core",
                      cpu_of(alone["player"]), 2, "report", cpu_of(alone[floor_name]), floor_name + " + server")
            table.add(f"  wakeups a second, playing the {kind} alone (voluntary context switches)",
                      [r[1] for r in alone["player"]], 0, "≤ baseline", [r[1] for r in alone[floor_name]],
                      floor_name)
            for other in others:
                table.add(f"    {other} playing the {kind} alone, with the sound server's, % of one core",
                          cpu_of(alone[other]), 2, "—")
    if not others:
        table.add("  (mpv and Audacious: not installed, no rows)", [], 0, "—")

    # What the player's own WMA element saves: the player playing the WMA with it, and with libav's
    # avdec_wmav2 instead (which loads libav's GStreamer plugin and its libraries), run by run.
    log("private memory while playing the WMA ...")
    own_uss, own_pss, libav_uss, libav_pss = wma_private_memory(harness, fixtures, 1 if quick else 5)
    saved = [b - a for a, b in zip(own_uss, libav_uss) if a is not None and b is not None]
    table.add("private memory (USS) while playing the WMA, own decoder, MiB", own_uss, 1, "report", libav_uss,
              "libav's avdec_wmav2")
    table.add("  USS the own decoder saves against libav's, MiB", saved, 1, "≥ 3 MiB")
    table.add("PSS while playing the WMA, own decoder, MiB", own_pss, 1, "report", libav_pss, "libav's avdec_wmav2")

    # Start-up.
    log("start-up ...")
    startup_ms([harness])
    startup_ms([bare, "--label"])  # warm: libraries and fonts in the page cache
    ours, base, labelled = [], [], []
    for _ in range(2 if quick else 10):
        ours.append(startup_ms([harness]))
        base.append(startup_ms([bare]))
        labelled.append(startup_ms([bare, "--label"]))
    table.add("start-up to the main window shown, ms (warm)", ours, 0, "≤ 250 ms", base, "bare Qt window")
    table.add("  reference: a Qt window with one label (fonts set up), ms", labelled, 0, "—")

    # Opens of each format.
    for name, results in sorted(device.items()):
        if name.startswith("Open/"):
            table.add(f"open of {name[5:]} (LoadTrack's Open), ms", [b["real_time"] for b in results], 1, "report")
    table.add("position read while playing (GStreamer device), µs CPU",
              col(device, "PositionWhilePlaying/vbr.mp3", "cpu_time"), 2, "report")

    # Gap between tracks, pair by pair, at the sound server's monitor: one join a run, first to second.
    log("track-to-track gaps ...")
    # (label, first, second, target on the silence heard, target on the player's own share of it)
    pairs = (("WAV to WAV", "gap1.wav", "gap2.wav", "≤ 1 ms", None),
             ("MP3 to MP3, gapless header (encoder delay and padding)", "gapless1.mp3", "gapless2.mp3", "≤ 5 ms", None),
             ("WAV to MP3", "gap1.wav", "cbr.mp3", "—", "≤ 20 ms"),
             ("MP3 to WAV", "cbr.mp3", "gap2.wav", "—", "≤ 20 ms"),
             ("MP3 to WMA", "cbr.mp3", "tone.wma", "—", "≤ 20 ms"),
             ("WMA to MIDI", "tone.wma", "held.mid", "—", "≤ 20 ms"),
             ("MIDI to WAV", "held.mid", "gap2.wav", "—", "≤ 20 ms"),
             ("WAV to WMV", "gap1.wav", "video.wmv", "—", "≤ 20 ms"),
             ("WMV to WAV", "video.wmv", "gap2.wav", "—", "≤ 20 ms"))
    for label, first, second, target, share_target in pairs:
        start_first, end_first, length_first = edge_silence(gap_tool, fixtures, first)
        start_second = edge_silence(gap_tool, fixtures, second)[0]
        own = end_first + start_second
        gaps, steps = [], []
        # The null sink may take up to ~1.5 s to start a new stream; then the first file, and a
        # second of the next.
        seconds = 1.5 + length_first / 1000 + 1.0
        for _ in range(2 if quick else 5):
            gap, step = join_silence(harness, fixtures, gap_tool, first, second, seconds)
            gaps.append(gap)
            steps.append(step)
        table.add(f"track-to-track gap, {label}: silence heard at the join (monitor), ms", gaps, 1, target)
        table.add("  of which the two files carry themselves (end of the first + start of the second), ms",
                  [own], 1, "—")
        if share_target:
            table.add("  the player's own share (the silence heard less what the files carry), ms",
                      [max(0.0, g - own) for g in gaps], 1, share_target)
        if first.startswith("gap") or first.startswith("gapless"):
            # Two tones: a join without a click changes the wave no faster than the tones do.
            table.add("  worst sample-to-sample step heard, against the 10 ms around it (a click: several)",
                      steps, 2, "no click" if "gapless" in first else "—")
    adv = advance.get("Advance/wav-to-wav", [])
    for key, label in (("end_seen_ms", "last sound to the end seen"), ("tick_ms", "the advancing tick"),
                       ("tick:Close", "  of which Close"), ("tick:Open", "  of which Open"),
                       ("tick:SetPosition", "  of which SetPosition (end, then 0)"), ("tick:Play", "  of which Play"),
                       ("tick_to_sound_ms", "the tick's end to the next sound")):
        table.add(f"  the classic advance, without the gapless queue (in-process, end watched every ms): {label}, ms",
                  [b.get(key) for b in adv], 1, "—")

    for name, label in (("Seek/thumb-release-to-sound-mp3", "thumb release"),
                        ("Seek/track-click-to-sound-mp3", "click on the seek track")):
        failed = FAILED.get(name, [])
        note = f" ({len(failed)} runs failed: {failed[0]})" if failed else ""
        runs_ms = [v for b in seek.get(name, []) for k, v in sorted(b.items()) if re.fullmatch(r"run_\d\d", k)]
        table.add(f"seek: {label} to the first sample of the new place heard (MP3, every run), ms" + note,
                  runs_ms, 1, "≤ 30 ms, every run")

    table.add("100 000-entry playlist: load and show, ms",
              col(playlist, "Playlist100k/load-and-show", "real_time"), 0, "≤ 200 ms")
    table.add("100 000-entry playlist: save, ms", col(playlist, "Playlist100k/save", "real_time"), 0, "≤ 100 ms")

    load_after = open("/proc/loadavg").read().split()[:3]
    cpus = os.cpu_count()
    header = (f"Measured {started} on {cpus} cores; load average {' '.join(load_before)} at the start and "
              f"{' '.join(load_after)} at the end{' (quick pass: single short runs, not figures)' if quick else ''}.")
    text = header + "\n\n" + table.markdown() + "\n"
    print(text)
    if readme and not quick:
        with open(readme) as f:
            content = f.read()
        begin, end = "<!-- table: begin -->", "<!-- table: end -->"
        if begin in content and end in content:
            content = content.split(begin)[0] + begin + "\n" + text + end + content.split(end, 1)[1]
            with open(readme, "w") as f:
                f.write(content)
        else:
            log(f"{readme} has no table markers; not written")


if __name__ == "__main__":
    main()
