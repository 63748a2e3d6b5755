#!/usr/bin/env bash
# Starts a private D-Bus session bus for the tests and prints the environment to use it
# (eval "$(scripts/dbus-up.sh DIR)"). Stop it with scripts/dbus-down.sh DIR.
set -euo pipefail
dir=${1:?usage: dbus-up.sh DIR}
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
"$(dirname "$0")/dbus-down.sh" "$dir"
rm -f "$dir/bus"
# The session configuration, on a socket of its own: nothing of the user's desktop session is seen
# or disturbed.
dbus-daemon --session --fork --nosyslog --address="unix:path=$dir/bus" --print-address=3 --print-pid=4 \
  3>"$dir/address" 4>"$dir/pid" >/dev/null
for _ in $(seq 1 100); do
  [ -S "$dir/bus" ] && [ -s "$dir/address" ] && break
  sleep 0.05
done
[ -S "$dir/bus" ] || { echo "dbus-up: the session bus did not start" >&2; exit 1; }
echo "export DBUS_SESSION_BUS_ADDRESS='$(head -n 1 "$dir/address")'"
