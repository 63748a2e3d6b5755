#!/usr/bin/env bash
# Starts a private PulseAudio server with a null sink for the tests and prints the environment to
# use it (eval "$(scripts/pulse-up.sh DIR)"). Stop it with scripts/pulse-down.sh DIR.
set -euo pipefail
dir=${1:?usage: pulse-up.sh DIR}
mkdir -p "$dir/runtime"
chmod 700 "$dir/runtime"
export XDG_RUNTIME_DIR="$dir/runtime" PULSE_RUNTIME_PATH="$dir/runtime/pulse"
export PULSE_SERVER="unix:$dir/runtime/pulse/native"
export HOME="${HOME:-/root}"
pulseaudio --kill >/dev/null 2>&1 || true
# Kept off the session bus: a second private server (some tests start their own) would find the
# first one's name there and refuse to start.
DBUS_SESSION_BUS_ADDRESS="unix:path=/nonexistent/rorizu-no-bus" \
pulseaudio -n --daemonize=yes --exit-idle-time=-1 --system=no --log-target=file:"$dir/pulse.log" \
  -L "module-null-sink sink_name=rorizu_null sink_properties=device.description=RorizuNull" \
  -L "module-native-protocol-unix auth-anonymous=1 socket=$dir/runtime/pulse/native" \
  -L module-always-sink >/dev/null 2>&1
for _ in $(seq 1 100); do
  pactl info >/dev/null 2>&1 && break
  sleep 0.1
done
pactl info >/dev/null 2>&1 || { echo "pulse-up: the sound server did not start" >&2; exit 1; }
pactl set-default-sink rorizu_null
# An idle null sink sleeps with a long latency, so a new stream may take up to ~1.5 s to start
# moving; tests allow for that. A keep-alive stream would hide it, but a second stream at 20 ms
# latency on the sink makes pulsesink stall now and then after a pause and a resume (seen about
# once in 30 such cycles), so it is off unless asked for: RORIZU_PULSE_KEEPALIVE=1.
if [ "${RORIZU_PULSE_KEEPALIVE:-0}" = 1 ]; then
  nohup pacat --raw --latency-msec=20 </dev/zero >/dev/null 2>&1 &
  echo $! >"$dir/keepalive.pid"
fi
echo "export XDG_RUNTIME_DIR='$XDG_RUNTIME_DIR' PULSE_RUNTIME_PATH='$PULSE_RUNTIME_PATH' PULSE_SERVER='$PULSE_SERVER'"
