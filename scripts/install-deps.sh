#!/usr/bin/env bash
# Installs the Debian packages the player needs and that are missing. Usage: install-deps.sh run|test|bench
set -euo pipefail

build_pkgs=(cmake ninja-build g++ pkg-config qt6-base-dev libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev libpulse-dev
            libavcodec-dev)
build_pkgs+=(libcue-dev)
run_pkgs=(gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-ugly gstreamer1.0-plugins-bad
          gstreamer1.0-libav gstreamer1.0-alsa timgm6mb-soundfont fonts-liberation2 fonts-dejavu-core libqt6widgets6 qt6-qpa-plugins pulseaudio-utils)
test_pkgs=(libgtest-dev libgmock-dev gstreamer1.0-tools pulseaudio xvfb x11-utils imagemagick ffmpeg python3
           clang libclang-rt-14-dev clang-format dbus-daemon libglib2.0-bin lame)
bench_pkgs=(libbenchmark-dev hyperfine valgrind linux-perf gstreamer1.0-plugins-base-apps
            mpv audacious)
bench_pkgs+=(xdotool libx11-6 libxtst6)  # bench/screen_timing.py: finds the window, grabs it, clicks (XTest)
# The desktop's conventions: Qt's own texts in the user's language; the test of it makes a locale.
run_pkgs+=(qt6-translations-l10n)
test_pkgs+=(locales)
# Wayland without X: Qt's Wayland plugin; the test starts a headless Weston of its own.
run_pkgs+=(qt6-wayland)
test_pkgs+=(weston)
# Screen readers: the sliders and the list read and set over AT-SPI on the test's own bus.
test_pkgs+=(python3-pyatspi at-spi2-core)
test_pkgs+=(sox)  # the Sun .au file of scripts/fixtures/realfiles.sh, the gapless join fixtures
test_pkgs+=(flac)  # metaflac, for the FLAC with its CUE sheet inside
test_pkgs+=(icecast2 curl)  # the internet-radio servers of the tests: scripts/radio-up.sh

want=("${build_pkgs[@]}" "${run_pkgs[@]}")
case "${1:-run}" in
  run) ;;
  test) want+=("${test_pkgs[@]}") ;;
  bench) want+=("${test_pkgs[@]}" "${bench_pkgs[@]}") ;;
  *) echo "usage: $0 run|test|bench" >&2; exit 2 ;;
esac

missing=()
for p in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
