#!/usr/bin/env bash
# Builds with address and undefined-behaviour sanitizers into $1 (default
# build-asan/) and runs every test with leak checks on for our own code.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build-asan}
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVRINO_SANITIZE=ON \
  -DCMAKE_CXX_FLAGS="-fsanitize=float-cast-overflow" >/dev/null
cmake --build "$dir" -j "$(nproc)"
export LIBGL_ALWAYS_SOFTWARE=1
# A library preloaded ahead of the sanitizer runtime is fine here.
export ASAN_OPTIONS=verify_asan_link_order=0
export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
driver=$(ls /usr/lib/*/dri/swrast_dri.so 2>/dev/null | head -1 || true)
[ -n "$driver" ] && export LD_PRELOAD=$driver
cd "$dir"
xvfb-run -a -s "-screen 0 1600x1200x24 -noreset" ctest --output-on-failure --timeout 600 -j 2
