#!/usr/bin/env bash
# Stops the servers radio-up.sh started in DIR.
set -u
dir=${1:?usage: radio-down.sh DIR}
[ -d "$dir" ] || exit 0
dir=$(cd "$dir" && pwd)
for name in feed-mp3 feed-ogg http icecast; do
  if [ -s "$dir/$name.pid" ]; then
    pid=$(head -n 1 "$dir/$name.pid")
    # Only what this script started: its command line names our folder.
    if grep -qs "$dir" "/proc/$pid/cmdline"; then kill "$pid" 2>/dev/null; fi
    rm -f "$dir/$name.pid"
  fi
done
exit 0
