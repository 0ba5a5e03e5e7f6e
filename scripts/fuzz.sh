#!/usr/bin/env bash
# Fuzzes the file readers with libFuzzer under AddressSanitizer and
# UndefinedBehaviorSanitizer: scripts/fuzz.sh [TARGET|all] [SECONDS each]
# (default all, 60 s). Seeds come from the test fixtures, the shipped data
# files and the committed corpus (tests/fuzz/corpus/TARGET, which every test
# build also runs). Prints per target the executions, the coverage and any
# crash with its reproducer; exits non-zero when one crashed.
# TAVRINO_FUZZ_RUNS=N runs N inputs per target from seed 1 instead of for a
# time: the same inputs every time, as CI needs.
set -euo pipefail
cd "$(dirname "$0")/.."
which=${1:-all}
seconds=${2:-60}
targets=(project colour_list config lang catalogue dxf sd_card animation)
[ "$which" != all ] && targets=("$which")

# Debian 12's default clang (14) rejects lambda captures of structured
# bindings, which the code uses; clang 16 takes them.
scripts/deps.sh
if ! command -v clang++-16 >/dev/null; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends clang-16 libclang-rt-16-dev
fi

build=build-fuzz
cmake -S . -B $build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-16 \
  -DTAVRINO_FUZZ=ON -DTAVRINO_SANITIZE=ON -DTAVRINO_TESTS=ON >/dev/null
cmake --build $build -j "$(nproc)" --target "${targets[@]/#/fuzz_}"

rm -rf $build/seeds && python3 scripts/fuzz_seeds.py $build/seeds
for t in "${targets[@]}"; do
  mkdir -p $build/seeds/$t && cp tests/fuzz/corpus/$t/* $build/seeds/$t/ 2>/dev/null || true
done
export ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export QT_QPA_PLATFORM=offscreen
status=0
for t in "${targets[@]}"; do
  rm -rf $build/crashes/$t
  mkdir -p $build/work/$t $build/crashes/$t
  log=$build/$t.log
  set +e
  if [ -n "${TAVRINO_FUZZ_RUNS:-}" ]; then
    limit=(-runs="$TAVRINO_FUZZ_RUNS" -seed=1)
    rm -rf $build/work/$t && mkdir -p $build/work/$t
  else
    limit=(-max_total_time="$seconds")
  fi
  nice ./$build/tests/fuzz_$t "${limit[@]}" -rss_limit_mb=4096 -timeout=30 -print_final_stats=1 \
    -artifact_prefix=$build/crashes/$t/ $build/work/$t $build/seeds/$t >"$log" 2>&1
  rc=$?
  set -e
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo "?")
  speed=$(grep -o 'stat::average_exec_per_sec: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo "?")
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 || echo "cov: ?")
  echo "$t: $runs executions, $speed/s, $cov, exit $rc"
  for c in $build/crashes/$t/*; do
    [ -e "$c" ] || continue
    case $(basename "$c") in
      slow-unit-*) echo "  slow input (not a failure): $c" ;;
      *) echo "  $(basename "$c" | cut -d- -f1): $c (reproduce: ./$build/tests/fuzz_$t $c)"; status=1 ;;
    esac
  done
  [ $rc -ne 0 ] && status=1
done
exit $status
