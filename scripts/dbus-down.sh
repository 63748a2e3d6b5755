#!/usr/bin/env bash
# Stops the private session bus that dbus-up.sh started in DIR.
set -u
dir=${1:?usage: dbus-down.sh DIR}
[ -d "$dir" ] && dir=$(cd "$dir" && pwd)
if [ -s "$dir/pid" ]; then
  pid=$(head -n 1 "$dir/pid")
  # Only the bus this script started: its command line names our socket.
  if grep -qs "$dir/bus" "/proc/$pid/cmdline"; then kill "$pid" 2>/dev/null; fi
  rm -f "$dir/pid"
fi
exit 0
