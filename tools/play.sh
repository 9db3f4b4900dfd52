#!/usr/bin/env bash
# Builds Zorvane and starts a local game in this terminal with the sample setup.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
# One line while it builds; the log only when the build fails.
mkdir -p BUILD
echo "Building Zorvane ..."
if ! { cmake -S . -B BUILD -DZORVANE_TESTS=OFF && cmake --build BUILD -j"$(nproc)" --target zorvane; } \
  >BUILD/build.log 2>&1; then
  cat BUILD/build.log
  echo "play: the build failed (the log above is in BUILD/build.log)"
  exit 1
fi
mkdir -p BUILD/play
cp -n sample/ZORVANE.INI BUILD/play/ 2>/dev/null || true
# A terminal on this machine speaks UTF-8 even where no locale says so (a
# fresh Debian sets none, and the door would then send BBS-style CP437);
# a later -E cp437 wins.
exec BUILD/zorvane --module-dir BUILD/play --encoding utf8 "$@"
