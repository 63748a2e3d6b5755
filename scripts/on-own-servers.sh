#!/usr/bin/env bash
# Runs COMMAND with a private session bus (--bus) and/or a private sound server with a null sink
# (--sound) of its own, started for it and stopped after it. The tests that own the player's names
# on the bus run side by side this way, each with its own names; a measurement of the player's own
# memory is kept apart from the streams of the tests beside it.
# usage: on-own-servers.sh [--bus] [--sound] COMMAND [ARG...]
set -uo pipefail
bus=0 sound=0
while [ $# -gt 0 ]; do
  case "$1" in
    --bus) bus=1 ;;
    --sound) sound=1 ;;
    *) break ;;
  esac
  shift
done
[ $# -gt 0 ] || { echo "usage: on-own-servers.sh [--bus] [--sound] COMMAND [ARG...]" >&2; exit 2; }
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
dir=$(mktemp -d "${TMPDIR:-/tmp}/rorizu-own-XXXXXX")
stop() {
  [ "$sound" = 1 ] && "$here/pulse-down.sh" "$dir/pulse"
  [ "$bus" = 1 ] && "$here/dbus-down.sh" "$dir/dbus"
  rm -rf "$dir"
}
trap stop EXIT
trap 'exit 143' TERM INT HUP
if [ "$bus" = 1 ]; then
  env=$("$here/dbus-up.sh" "$dir/dbus") || exit 1
  eval "$env"
fi
if [ "$sound" = 1 ]; then
  env=$("$here/pulse-up.sh" "$dir/pulse") || exit 1
  eval "$env"
fi
# A SIGKILL runs no trap: a watcher in a session of its own stops the servers once this shell is
# gone. It waits on a pipe whose one writer is this shell, so it wakes when the shell dies however
# it dies; after a clean exit the trap has stopped them and removed the folder already.
exec {alive}> >(setsid -f bash -c 'cat >/dev/null; [ -d "$1" ] || exit 0; [ "$2" = 1 ] && "$4/pulse-down.sh" "$1/pulse"; [ "$3" = 1 ] && "$4/dbus-down.sh" "$1/dbus"; rm -rf "$1"' watcher "$dir" "$sound" "$bus" "$here" >/dev/null 2>&1)
"$@" {alive}>&-
