#!/usr/bin/env bash
# Builds the fuzz targets with clang (build-fuzz/) and runs each for the given number of
# seconds (default 60), all at once, starting from the seed corpora. Findings land in
# build-fuzz/findings/<target>/; the last lines of each target's log are printed at the end.
#   scripts/fuzz.sh [SECONDS] [TARGET...]      e.g. scripts/fuzz.sh 600 fuzz_struct_layouts
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DIMG_BUILD_FUZZ=ON -DIMG_BUILD_TESTS=OFF -DIMG_BUILD_BENCH=OFF >/dev/null
cmake --build build-fuzz -j"$(nproc)"
build-fuzz/bin/fuzz_seeds build-fuzz/fuzz-corpus
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  mapfile -t targets < <(cd build-fuzz/bin && ls fuzz_* | grep -v '^fuzz_seeds$')
fi
pids=()
for target in "${targets[@]}"; do
  mkdir -p "build-fuzz/findings/$target" "build-fuzz/work-corpus/$target"
  cp -n build-fuzz/fuzz-corpus/"$target"/* "build-fuzz/work-corpus/$target/" 2>/dev/null || true
  ( cd "build-fuzz/findings/$target" &&
    ASAN_OPTIONS=detect_leaks=1 ../../bin/"$target" -max_total_time="$seconds" -timeout=10 \
      -rss_limit_mb=2048 -print_final_stats=1 "../../work-corpus/$target" \
      "../../../fuzz/regressions/$target" > ../"$target".log 2>&1 ) &
  pids+=($!)
done
status=0
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
for target in "${targets[@]}"; do
  echo "== $target"
  grep -E '^#[0-9]+.*(DONE|pulse)|stat::number_of_executed_units|cov:' "build-fuzz/findings/$target.log" | tail -n 3
  ls "build-fuzz/findings/$target" | grep -E '^(crash|leak|timeout|oom)-' || true
done
exit $status
