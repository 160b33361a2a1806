#!/usr/bin/env bash
# Installs the Debian packages the project needs (only those missing), then configures and builds
# into build/ (not with --packages-only). Safe to run again: with everything in place it needs no
# network and only rebuilds what changed.
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config
  qt6-base-dev qt6-webengine-dev qt6-svg-dev qt6-webchannel-dev libgl-dev libx11-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libcpp-httplib-dev libssl-dev openssl libzip-dev libqrencode-dev
  xvfb xauth xdotool x11-utils x11-xkb-utils libnss3-tools fonts-dejavu-core python3
  desktop-file-utils appstream file
  libsecret-1-dev gnome-keyring libsecret-tools dbus
  clang-14 libfuzzer-14-dev
)

missing=()
for package in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  SUDO=()
  if [ "$(id -u)" -ne 0 ]; then SUDO=(sudo); fi
  export DEBIAN_FRONTEND=noninteractive
  "${SUDO[@]}" apt-get update -q
  # No fsync after every unpacked file: a half-installed package is installed again next time.
  "${SUDO[@]}" apt-get install -y -q --no-install-recommends -o Dpkg::Options::=--force-unsafe-io "${missing[@]}"
fi

if [ "${1:-}" = --packages-only ]; then
  exit 0
fi

BUILD_TYPE=${TARVO_BUILD_TYPE:-RelWithDebInfo}
if [ ! -f build/build.ninja ]; then
  # -g1: line tables and function names, what a backtrace needs, at three quarters of the compile
  # time of full debug information (TARVO_BUILD_TYPE=Debug gives a debugger everything).
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE="$BUILD_TYPE" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG"
fi
cmake --build build
