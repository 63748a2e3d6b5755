#!/usr/bin/env bash
# Installs what is missing, builds the player and starts it.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${RORIZU_BUILD:-$root/build-release}

"$root/scripts/install-deps.sh" run

cmake -S "$root" --preset release -B "$build"
cmake --build "$build" -j"$(nproc)" --target rorizu
exec "$build/src/rorizu"
