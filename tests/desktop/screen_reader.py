#!/usr/bin/python3
"""The player as a screen reader sees it over AT-SPI: both sliders read and set, the list's entries.

usage: screen_reader.py PLAYER FIXTURES
Runs on the session bus it is given (the test's own): starts an X server of its own (Xvfb), the
accessibility bus, and the player on them; exits 0 when all held, else prints what did not.
"""
import os
import re
import subprocess
import sys
import time


player_binary, fixtures = sys.argv[1], sys.argv[2]
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print('FAILED: ' + what, flush=True)


def wait_for(predicate, seconds=20):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        value = predicate()
        if value:
            return value
        time.sleep(0.1)
    return predicate()


def start_x():
    read, write = os.pipe()
    xvfb = subprocess.Popen(['Xvfb', '-displayfd', str(write), '-screen', '0', '800x600x24', '-nolisten', 'tcp'],
                            pass_fds=[write], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write)
    number = b''
    while not number.endswith(b'\n'):
        chunk = os.read(read, 16)
        if not chunk:
            break
        number += chunk
    os.close(read)
    return xvfb, ':' + number.decode().strip()


def tree(node):
    yield node
    for child in node:
        if child:
            yield from tree(child)


def find(app, role, name):
    for node in tree(app):
        if node.getRoleName() == role and node.name == name:
            return node
    return None


def sink_volume():
    out = subprocess.run(['pactl', 'get-sink-volume', '@DEFAULT_SINK@'], capture_output=True, text=True).stdout
    return [int(v) for v in re.findall(r'(\d+) /', out)]


xvfb, display = start_x()
env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM='xcb', QT_LINUX_ACCESSIBILITY_ALWAYS_ON='1')
env.pop('WAYLAND_DISPLAY', None)
# libxkbcommon-x11 reads the X server's keymap names with strndup past their end, which AddressSanitizer's
# strict string checks take for an overflow; the player's own strings are checked in every other test.
if 'ASAN_OPTIONS' in env:
    env['ASAN_OPTIONS'] += ':strict_string_checks=0'
bus = subprocess.Popen(['/usr/libexec/at-spi-bus-launcher', '--launch-immediately'], env=env,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def on_bus(name):
    out = subprocess.run(['gdbus', 'call', '--session', '--dest', 'org.freedesktop.DBus', '--object-path',
                          '/org/freedesktop/DBus', '--method', 'org.freedesktop.DBus.NameHasOwner', name],
                         capture_output=True, text=True).stdout
    return 'true' in out


check(wait_for(lambda: on_bus('org.a11y.Bus')), 'the accessibility bus did not start (at-spi2-core)')
subprocess.run(['pactl', 'set-sink-volume', '@DEFAULT_SINK@', '65536'])
player = subprocess.Popen([player_binary, os.path.join(fixtures, 'sixty.mp3'), os.path.join(fixtures, 'tone.wav')],
                          env=env)
check(wait_for(lambda: on_bus('org.mpris.MediaPlayer2.rorizu'), 60), 'the player did not start')
# Only now: the bindings read the applications on the accessibility bus once, as they load.
import pyatspi  # noqa: E402

try:
    app = wait_for(lambda: next((a for a in pyatspi.Registry.getDesktop(0) if a and a.name.startswith('Rorizu')),
                                None))
    check(app is not None, 'the player is not among the accessible applications')
    if app:
        seek = wait_for(lambda: find(app, 'slider', 'Позиция воспроизведения'))
        volume = find(app, 'slider', 'Громкость')
        check(seek is not None, 'no seek slider: ' + str([(n.getRoleName(), n.name) for n in tree(app)][:12]))
        check(volume is not None, 'no volume slider')
        if volume:
            value = volume.queryValue()
            check((value.minimumValue, value.maximumValue) == (0.0, 100.0),
                  'volume bounds %s..%s' % (value.minimumValue, value.maximumValue))
            check(wait_for(lambda: abs(value.currentValue - 100.0) < 0.01),
                  'volume reads %s, not the sink\'s 100 %%' % value.currentValue)
            value.currentValue = 25.0
            # The system volume, both channels, as a drag of the thumb sets it: 25 % of 65535.
            check(wait_for(lambda: sink_volume() == [16384, 16384]), 'the sink is at %s' % sink_volume())
            check(wait_for(lambda: abs(value.currentValue - 25.0) < 0.01), 'volume reads %s' % value.currentValue)
        if seek:
            value = seek.queryValue()
            check(wait_for(lambda: value.maximumValue > 59.9 and value.currentValue > 0),
                  'seek slider %s of %s while playing' % (value.currentValue, value.maximumValue))
            check(value.minimumValue == 0.0, 'seek minimum %s' % value.minimumValue)
            value.currentValue = 30.0
            check(wait_for(lambda: 30.0 <= value.currentValue < 33.0),
                  'after a set to 30 s the slider reads %s' % value.currentValue)
            value.currentValue = 500.0
            check(wait_for(lambda: value.currentValue >= 59.9 or value.currentValue < 1.0, 10),
                  'past the end: %s' % value.currentValue)
        playlist = find(app, 'list', 'Список воспроизведения')
        check(playlist is not None, 'no list')
        if playlist:
            items = [(n.name, n.getState().contains(pyatspi.STATE_SELECTED)) for n in playlist if n]
            check([name for name, _ in items] == ['sixty.mp3', 'tone.wav'], 'entries %s' % items)
finally:
    player.terminate()
    player.wait(20)
    bus.terminate()
    xvfb.terminate()
sys.exit(1 if failures else 0)
