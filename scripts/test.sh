#!/usr/bin/env bash
# Installs what is missing, builds in Release and runs every test
# (GUI tests in a virtual X display with Mesa software OpenGL).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh
export LIBGL_ALWAYS_SOFTWARE=1
cd build
xvfb-run -a -s "-screen 0 1600x1200x24" ctest --output-on-failure --timeout 600 -j 2
