#!/usr/bin/env bash
# scripts/on-own-servers.sh killed with SIGKILL, alone or with its whole process group (as a test
# runner's timeout or a user's kill -9 ends it): no trap runs, and the bus and the sound server it
# started for its command must stop all the same.
set -u
scripts=$(cd "$(dirname "$0")/../scripts" && pwd)
running() { [ -n "$1" ] && [ -d "/proc/$1" ] && ! grep -qs '^State:.*[ZX]' "/proc/$1/status"; }
failed=0
for how in alone group; do
  said=$(mktemp)
  # The command tells where the servers are and its own pid, then waits to be killed.
  setsid "$scripts/on-own-servers.sh" --bus --sound \
    bash -c 'echo "$PULSE_SERVER $$" > "$0"; exec sleep 600' "$said" </dev/null >/dev/null 2>&1 &
  script=$!
  for _ in $(seq 300); do [ -s "$said" ] && break; sleep 0.1; done
  read -r server command < "$said"
  dir=${server#unix:}
  dir=${dir%/pulse/runtime/pulse/native}
  bus=$(head -n 1 "$dir/dbus/pid" 2>/dev/null)
  sound=$(cat "$dir/pulse/runtime/pulse/pid" 2>/dev/null)
  if ! running "$bus" || ! running "$sound"; then
    echo "$how: the servers did not start (bus '$bus', sound '$sound')"; failed=1
  fi
  if [ "$how" = alone ]; then kill -KILL "$script"; else kill -KILL -- "-$script"; fi
  wait "$script" 2>/dev/null
  for _ in $(seq 100); do { running "$bus" || running "$sound"; } || break; sleep 0.1; done
  if running "$bus" || running "$sound"; then
    echo "$how: killed, the script left its servers running (bus $bus, sound $sound)"; failed=1
    # Not left behind by this test either.
    "$scripts/pulse-down.sh" "$dir/pulse"; "$scripts/dbus-down.sh" "$dir/dbus"; rm -rf "$dir"
  else
    echo "$how: killed, its servers stopped"
  fi
  [ -d "$dir" ] && { echo "$how: its folder $dir was left"; failed=1; rm -rf "$dir"; }
  running "$command" && kill "$command"
  rm -f "$said"
done
exit $failed
