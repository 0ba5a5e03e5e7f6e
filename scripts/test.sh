#!/usr/bin/env bash
# Installs what is missing, builds in Release and runs every test (GUI tests
# in a virtual X display with Mesa software OpenGL), then the core tests under
# the sanitizers and a short fuzzing run of every file reader.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh
export LIBGL_ALWAYS_SOFTWARE=1
# -noreset: by default the X server resets whenever its last client leaves,
# and a test process that connects during that reset is refused ("could not
# connect to display"). The suite starts hundreds of short-lived GUI
# processes, so without it one of them fails now and then.
(cd build && xvfb-run -a -s "-screen 0 1600x1200x24 -noreset" ctest --output-on-failure --timeout 600 -j 2)
# The core and command-line tests again under the sanitizers, then each file
# reader's fuzzer from the committed corpus: a fixed seed and number of runs,
# so every run tries the same inputs.
scripts/test_sanitize.sh --core
TAVRINO_FUZZ_RUNS="${TAVRINO_FUZZ_RUNS:-2000}" scripts/fuzz.sh all
