#!/usr/bin/env bash
# Renders the machine screen from the program's real CP437 byte stream with
# ansilove: docs/machine.png. Needs a built BUILD/zorvane and ansilove.
set -euo pipefail
cd "$(dirname "$0")/.."
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sed 's/^ResetMachine = Yes/ResetMachine = No/' sample/ZORVANE.INI > "$work/ZORVANE.INI"
# Title, two inserts, a play, one more insert; then the pipe closes, which
# ends the visit like a hang-up.
(printf '\r'; sleep 0.5; printf 'i'; sleep 0.3; printf 'i'; sleep 0.3; printf 'p'; sleep 1
 printf 'i'; sleep 0.5) |
  BUILD/zorvane -m "$work" --seed 11 --pause-scale 0 -E cp437 > "$work/stream.bin"
# The machine screen starts at the last screen clear.
python3 - "$work/stream.bin" "$work/machine.ans" <<'PY'
import sys
data = open(sys.argv[1], 'rb').read()
open(sys.argv[2], 'wb').write(data[data.rfind(b'\x1b[2J'):])
PY
ansilove -o docs/machine.png "$work/machine.ans" >/dev/null
echo "wrote docs/machine.png"
