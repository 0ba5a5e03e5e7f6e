#!/usr/bin/env bash
# Builds every benchmark (bench/bench_*.cpp) in Release in build-bench/ and
# runs them one after the other. BUILD_DIR and JOBS override the defaults.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build-bench}"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVRINO_BENCH=ON -DTAVRINO_TESTS=OFF >/dev/null
targets=()
for src in "$root"/bench/bench_*.cpp; do
  [ -e "$src" ] || continue
  name="$(basename "$src" .cpp)"
  targets+=("$name")
done
if [ ${#targets[@]} -eq 0 ]; then
  echo "no benchmarks in $root/bench"
  exit 0
fi
# The data files (shaders, settings) are copied beside the programs; benches
# that open views read them from the build folder, their working directory.
# bench_bigshow runs the command-line program as a user would.
ninja -C "$build" -j"${JOBS:-2}" tavrino_data tavrino-cli "${targets[@]}"
cd "$build"

# Benchmarks that open windows need a display: use a virtual one when there is none.
runner=()
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null 2>&1; then
  runner=(xvfb-run -a -s "-screen 0 1600x1200x24 -noreset")
  export LIBGL_ALWAYS_SOFTWARE=1
fi

status=0
for name in "${targets[@]}"; do
  exe="$build/bench/$name"
  echo "== $name"
  if ! "${runner[@]}" "$exe"; then
    echo "$name failed"
    status=1
  fi
done
exit $status
