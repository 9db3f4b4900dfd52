#!/usr/bin/env bash
# Builds Zorvane twice, plainly and with ASan/UBSan, and runs every test in both; builds the
# fuzz targets with clang and runs each over its seeds; then builds, installs and tries the
# Debian package (tools/package.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh --test
# Later diffs carry behaviour only: the tree stays as clang-format leaves it.
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror
# The layers stay readable from the bottom up: no folder's files include each other in a ring,
# and no folder includes one above it (the check is tested on a tree with one planted).
python3 tools/include_cycles.py
python3 tools/include_layers.py
python3 tools/include_layers_test.py
jobs=$(nproc)
for variant in plain sanitize; do
  dir=BUILD-test-$variant
  flags=(-DZORVANE_WERROR=ON)
  [[ $variant == sanitize ]] && flags+=(-DZORVANE_SANITIZE=ON)
  cmake -S . -B "$dir" "${flags[@]}" >/dev/null
  cmake --build "$dir" -j"$jobs"
  (cd "$dir" && ctest --output-on-failure -j"$jobs")
done
echo "all tests passed in both builds"
# The fuzz targets, which no build above compiles: each built and run over its seeds once.
bash tools/fuzz_check.sh BUILD-test-fuzz
# The Debian package: built, linted, installed, played through, removed.
bash tools/package.sh
# Other architectures, when asked: a build and a test run each under qemu.
if [[ ${ZORVANE_CROSS:-0} == 1 ]]; then
  bash tools/cross_test.sh
else
  echo "cross_test: not run (ZORVANE_CROSS=1 runs it)"
fi
