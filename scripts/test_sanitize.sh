#!/usr/bin/env bash
# Builds with address and undefined-behaviour sanitizers into build-asan/ and
# runs the tests with leak checks on for our own code.
#   scripts/test_sanitize.sh          every test (GUI ones in a virtual display)
#   scripts/test_sanitize.sh --core   the core and command-line tests only
set -euo pipefail
cd "$(dirname "$0")/.."
core=0
[ "${1:-}" = --core ] && core=1
dir=build-asan
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVRINO_SANITIZE=ON \
  -DCMAKE_CXX_FLAGS="-fsanitize=float-cast-overflow" >/dev/null
core_tests=(test_model test_layout test_effects test_output test_frames test_cli test_fuzz_corpus)
if [ $core -eq 1 ]; then
  cmake --build "$dir" -j "$(nproc)" --target "${core_tests[@]}" tavrino-cli save_killer tavrino_data
else
  cmake --build "$dir" -j "$(nproc)"
fi
export LIBGL_ALWAYS_SOFTWARE=1
# A library preloaded ahead of the sanitizer runtime is fine here.
export ASAN_OPTIONS=verify_asan_link_order=0
export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cd "$dir"
if [ $core -eq 1 ]; then
  # One process per test program: much quicker than one per test.
  export QT_QPA_PLATFORM=offscreen
  for t in "${core_tests[@]}"; do
    echo "== $t (address + undefined-behaviour sanitizers)"
    ./tests/$t --gtest_brief=1
  done
  exit 0
fi
driver=$(ls /usr/lib/*/dri/swrast_dri.so 2>/dev/null | head -1 || true)
[ -n "$driver" ] && export LD_PRELOAD=$driver
xvfb-run -a -s "-screen 0 1600x1200x24 -noreset" ctest --output-on-failure --timeout 600 -j 2
