#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and UndefinedBehaviorSanitizer) into
# build-fuzz/ and runs each for SECONDS (default 20). Seeds come from tests/fuzz/corpus/<target>/;
# a finding is written there too (crash-..., leak-..., timeout-...), so that the normal test run
# replays it from then on. Exits non-zero on any finding.
#   scripts/fuzz.sh [SECONDS]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=${1:-20}
bash "$root/scripts/install-deps.sh" "$root/scripts/packages-build.txt" "$root/scripts/packages-fuzz.txt"
build=${K5861_FUZZ_BUILD_DIR:-$root/build-fuzz}
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S "$root" -B "$build" -DK5861_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
# line_file (the line file's parser) is left out until Debian's toml++ carries the fix of its
# whitespace check (3.3 runs into undefined behaviour on characters other than ASCII in places the
# line file's own guard does not cover): run build-fuzz/tests/fuzz/k5861_fuzz_line_file by hand.
targets=(frame cp866 reading_text scenario exchange modbus)
cmake --build "$build" -j"$jobs" --target "${targets[@]/#/k5861_fuzz_}"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
failed=()
for target in "${targets[@]}"; do
  corpus="$root/tests/fuzz/corpus/$target"
  work=$(mktemp -d)  # what the run learns stays out of the repository; findings do not
  echo "== $target: ${seconds} s"
  if ! "$build/tests/fuzz/k5861_fuzz_$target" -max_total_time="$seconds" -timeout=10 \
      -print_final_stats=1 -artifact_prefix="$corpus/" "$work" "$corpus" 2>"$work.log"; then
    tail -40 "$work.log"
    failed+=("$target")
  else
    grep -E "stat::number_of_executed_units|Done" "$work.log" | tail -2 || true
  fi
  rm -rf "$work" "$work.log"
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzzing found faults in: ${failed[*]} (inputs in tests/fuzz/corpus/<target>/)" >&2
  exit 1
fi
echo "fuzzing: no findings"
