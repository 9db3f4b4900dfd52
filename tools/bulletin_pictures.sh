#!/usr/bin/env bash
# Makes the README's pictures of the score bulletins from a sample table:
# the ANSI and the plain-text bulletin rendered by ansilove
# (docs/bulletin-ansi.png, docs/bulletin-text.png), the HTML page by
# headless Chromium at a phone's width (docs/bulletin-html.png). Needs a
# built BUILD/zorvane; installs ansilove and chromium when missing.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh --only ansilove chromium
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/out" "$work/profile"
# Ten callers, one of them with markup in the name, as ZORVANE.SCO holds them.
python3 - "$work/ZORVANE.SCO" <<'PY'
import struct, sys
entries = [("Nina Tarnwell", 4210), ("Bo Example", 2875), ("Mu\xa4oz", 1990),
           ("<b>Sly</b> Fox", 1450), ("Ann Example", 980), ("Quinn", 720),
           ("Dex @X4F", 455), ("Mo", 310), ("Ormlecke", 0), ("Ormlecke", 0)]
names = b"".join(n.encode("latin-1")[:49].ljust(50, b"\0") for n, _ in entries)
scores = b"".join(struct.pack("<h", s) for _, s in entries)
open(sys.argv[1], "wb").write(names + scores)
PY
BUILD/zorvane -m "$work/" --bulletins "$work/out"
ansilove -o docs/bulletin-ansi.png "$work/out/zorvane-scores.ans" >/dev/null
ansilove -o docs/bulletin-text.png "$work/out/zorvane-scores.txt" >/dev/null
sandbox=()
[[ $(id -u) -eq 0 ]] && sandbox=(--no-sandbox)
chromium --headless --disable-gpu --no-first-run --disable-background-networking \
  --disable-component-update --disable-sync "${sandbox[@]}" --user-data-dir="$work/profile" \
  --hide-scrollbars --window-size=412,640 --screenshot="$PWD/docs/bulletin-html.png" \
  "file://$work/out/zorvane-scores.html" 2>/dev/null
cp "$work/out/zorvane-scores.json" "$work/scores.json"
echo "wrote docs/bulletin-ansi.png docs/bulletin-text.png docs/bulletin-html.png"
sed -n '1,8p' "$work/scores.json"
