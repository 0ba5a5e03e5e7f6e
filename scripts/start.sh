#!/usr/bin/env bash
# Installs what is missing, builds in Release and starts the editor.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh
# Cursors and shaders are looked up in the working directory.
cd build && exec ./tavrino "$@"
