#!/usr/bin/env bash
# Runs COMMAND on a private session bus of its own, started for it and stopped after it: the tests
# that own the player's names on the bus run side by side this way, each with its own names.
# usage: on-own-bus.sh COMMAND [ARG...]
set -uo pipefail
[ $# -gt 0 ] || { echo "usage: on-own-bus.sh COMMAND [ARG...]" >&2; exit 2; }
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
dir=$(mktemp -d "${TMPDIR:-/tmp}/rorizu-bus-XXXXXX")
stop() {
  "$here/dbus-down.sh" "$dir"
  rm -rf "$dir"
}
trap stop EXIT
trap 'exit 143' TERM INT HUP
env=$("$here/dbus-up.sh" "$dir") || exit 1
eval "$env"
"$@"
