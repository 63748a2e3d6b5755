#!/usr/bin/env bash
# Stops the private PulseAudio server that pulse-up.sh started in DIR.
set -u
dir=${1:?usage: pulse-down.sh DIR}
[ -f "$dir/keepalive.pid" ] && kill "$(cat "$dir/keepalive.pid")" 2>/dev/null
export XDG_RUNTIME_DIR="$dir/runtime" PULSE_RUNTIME_PATH="$dir/runtime/pulse" PULSE_SERVER="unix:$dir/runtime/pulse/native"
pulseaudio --kill >/dev/null 2>&1 || true
exit 0
