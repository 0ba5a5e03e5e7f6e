#!/usr/bin/env bash
# Installs the tools that build and check the Debian package
# (scripts/package.sh, scripts/test_package.sh), on top of scripts/deps.sh.
set -euo pipefail
exec "$(dirname "$0")/deps.sh" \
  dpkg-dev fakeroot file librsvg2-bin \
  lintian desktop-file-utils appstream \
  debootstrap debian-archive-keyring man-db \
  xvfb x11-utils
