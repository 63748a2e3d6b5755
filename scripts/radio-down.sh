#!/usr/bin/env bash
# Stops the servers radio-up.sh started in DIR, and returns once they are gone: a set started again
# on the same ports must not find the old ones still holding them.
set -u
dir=${1:?usage: radio-down.sh DIR}
[ -d "$dir" ] || exit 0
dir=$(cd "$dir" && pwd)
# Only what radio-up.sh started: its command line names our folder.
ours() { grep -qs "$dir" "/proc/$1/cmdline"; }
pids=()
for name in feed-mp3 feed-ogg http icecast; do
  if [ -s "$dir/$name.pid" ]; then
    pid=$(head -n 1 "$dir/$name.pid")
    if ours "$pid"; then kill "$pid" 2>/dev/null && pids+=("$pid"); fi
    rm -f "$dir/$name.pid"
  fi
done
# A stopped server is gone within moments even on a busy machine; one still there after 10 s of
# asking is stuck, and is killed.
for pid in "${pids[@]}"; do
  for _ in $(seq 1 100); do ours "$pid" || break; sleep 0.1; done
  if ours "$pid"; then
    kill -9 "$pid" 2>/dev/null
    for _ in $(seq 1 50); do ours "$pid" || break; sleep 0.1; done
  fi
done
exit 0
