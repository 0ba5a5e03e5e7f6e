#!/usr/bin/env bash
# Installs the Debian packages Tavrino needs to build, run and test.
# Quick when everything is already there: apt runs only for missing packages.
# Extra package names given as arguments are installed the same way.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev qt6-5compat-dev qt6-svg-dev qt6-multimedia-dev
  libgl-dev libglu1-mesa-dev libgl1-mesa-dri
  libavformat-dev libavcodec-dev libavutil-dev libswscale-dev libswresample-dev libavdevice-dev
  libgtest-dev libgmock-dev
  xvfb xauth fonts-noto-cjk
  time
  clang-16 libclang-rt-16-dev
  poppler-utils
  python3-ezdxf
  ffmpeg x11-xserver-utils
)

missing=()
for p in "${PACKAGES[@]}" "$@"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
fi
