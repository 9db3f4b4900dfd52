#!/usr/bin/env bash
# Builds Zorvane and starts a local game in this terminal with the sample setup.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
cmake -S . -B BUILD -DZORVANE_TESTS=OFF >/dev/null
cmake --build BUILD -j"$(nproc)" --target zorvane
mkdir -p BUILD/play
cp -n sample/ZORVANE.INI BUILD/play/ 2>/dev/null || true
# A terminal on this machine speaks UTF-8 even where no locale says so (a
# fresh Debian sets none, and the door would then send BBS-style CP437);
# a later -E cp437 wins.
exec BUILD/zorvane --module-dir BUILD/play --encoding utf8 "$@"
