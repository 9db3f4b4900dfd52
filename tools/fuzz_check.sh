#!/usr/bin/env bash
# Builds every libFuzzer target in fuzz/ with clang and runs each once over
# its seeds: the seed corpus fuzz/corpus/<target>/ where there is one, the
# drop files the tests read for drop_file_fuzz, and always the empty input.
# Not a fuzzing campaign: it keeps the targets linking and the seeds from
# crashing them, which nothing else builds.
#   bash tools/fuzz_check.sh [BUILD-DIR]    (default BUILD-fuzz)
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-BUILD-fuzz}
CXX=clang++-14 cmake -S fuzz -B "$dir" >/dev/null
cmake --build "$dir" -j"$(nproc)"
targets=$(sed -n 's/^zorvane_fuzz_target(\([a-z_]*\) .*/\1/p' fuzz/CMakeLists.txt)
[[ -n $targets ]] || { echo "fuzz_check: no targets found in fuzz/CMakeLists.txt"; exit 1; }
empty=$(mktemp -d)
trap 'rm -rf "$empty"' EXIT
for target in $targets; do
  seeds=("$empty")
  [[ -d fuzz/corpus/$target ]] && seeds+=("fuzz/corpus/$target")
  [[ $target == drop_file_fuzz ]] && seeds+=(tests/setup/fixtures)
  if ! "$dir/$target" -runs=0 "${seeds[@]}" >"$dir/$target.out" 2>&1; then
    echo "fuzz_check: $target failed on its seeds:"; tail -30 "$dir/$target.out"; exit 1
  fi
  echo "fuzz_check: $target: $(grep -o 'Done [0-9]* runs' "$dir/$target.out")"
done
