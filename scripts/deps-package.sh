#!/usr/bin/env bash
# Installs the tools that build and check the Debian package
# (scripts/package.sh, scripts/test_package.sh), on top of scripts/deps.sh.
set -euo pipefail

PACKAGES=(
  dpkg-dev fakeroot file librsvg2-bin
  lintian desktop-file-utils appstream
  debootstrap debian-archive-keyring man-db
  xvfb x11-utils
)

missing=()
for p in "${PACKAGES[@]}"; do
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
