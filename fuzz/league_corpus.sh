#!/usr/bin/env bash
# Makes the seed corpus of league_packet_fuzz from real runs of the league
# commands: a hub and three members (one a point, one in another zone)
# exchange packets for six rounds, carried by hand in place of binkd, and every packet
# and every ZORVANE.LEA on the way is kept, named by its cksum.
#   fuzz/league_corpus.sh BUILD/zorvane fuzz/corpus/league_packet_fuzz
set -euo pipefail
zorvane=$(realpath "$1")
out=$(realpath -m "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"

hub=21:1/100
members=(21:1/101 21:1/102.5 3:633/2)
sys() { echo "$work/$(echo "$1" | tr ':/.' '---')"; }
setup() {  # address role bbs
    local d; d=$(sys "$1")
    mkdir -p "$d/outb" "$d/inb" "$d/members"
    {
        echo "League = Fruit League"; echo "Address = $1"; echo "BbsName = $3"; echo "Role = $2"
        echo "Outbound = $d/outb"; echo "SecureInbound = $d/inb"
        if [[ $2 == hub ]]; then echo "Members = ${members[*]}"; echo "MemberInboxes = $d/members"
        else echo "Hub = $hub"; fi
    } >"$d/LEAGUE.INI"
    printf 'StartCredit = 100\r\nMinimumCredit = 10\r\nMaximumCredit = 50\r\n' >"$d/ZORVANE.INI"
}
keep() { for f in "$@"; do [[ -f $f ]] && cp "$f" "$out/$(cksum <"$f" | cut -d' ' -f1)"; done; return 0; }
run() { "$zorvane" "$1" -m "$(sys "$2")/" -d "$(sys "$2")/" >/dev/null 2>&1 || true; }
play() {  # address round: a ZORVANE.SCO of that round's ten best, as the door writes it
    python3 - "$(sys "$1")/ZORVANE.SCO" "$2" <<'PY'
import struct, sys
path, round_ = sys.argv[1], int(sys.argv[2])
names = ["Ann Example", "Bo", "Ca Tremblay Nadeau-Longname-Who-Fills-The-Field-X",
         "D\u00e9j\u00e0 Vu".encode("cp437").decode("latin-1"), "Ed", "Flo", "Gus", "Hal", "Ivy", "Ormlecke"]
scores = sorted(((round_ * 731 + i * 977) % 9000 - 200 for i in range(9)), reverse=True) + [0]
raw = b"".join(n.encode("latin-1")[:49].ljust(50, b"\0") for n in names[: 6 + round_])
raw = raw.ljust(500, b"\0") + struct.pack("<10h", *scores)
open(path, "wb").write(raw)
PY
}

setup "$hub" hub "Hub BBS"
setup 21:1/101 member "Tarn Hollow BBS"
setup 21:1/102.5 member "Point Five"
setup 3:633/2 member "Faraway \"Quoted\" BBS"
for round in 1 2 3 4 5 6; do
    for m in "${members[@]}"; do
        play "$m" "$round"
        run --league-export "$m"
        box="$(sys "$hub")/members/$(echo "$m" | sed 's|[:/.]|-|g; /\./!s|$|-0|')"
        mkdir -p "$box"
        find "$(sys "$m")/outb" -name '*.zlp' -exec mv {} "$box/" \;
        keep "$box"/*.zlp
    done
    run --league-import "$hub"
    run --league-export "$hub"
    # Round 2: a member whose bad/ is a planted file keeps a refused packet
    # in its inbound, and its table a Left: line.
    if [[ $round == 2 ]]; then
        echo planted >"$(sys 21:1/101)/inb/bad"
        echo junk >"$(sys 21:1/101)/inb/junk.zlp"
    fi
    for m in "${members[@]}"; do
        find "$(sys "$hub")/outb" -path "*to-$(echo "$m" | sed 's|[:/.]|-|g; /\./!s|$|-0|')/*.zlp" \
            -exec sh -c 'keep=$1; shift; cp "$@" "$keep"' _ "$(sys "$m")/inb/" {} +
        keep "$(sys "$m")"/inb/*.zlp
        run --league-import "$m"
        keep "$(sys "$m")/ZORVANE.LEA"
    done
    find "$(sys "$hub")/outb" -name '*.zlp' -delete
    keep "$(sys "$hub")/ZORVANE.LEA"
done
echo "$(ls "$out" | wc -l) files in $out"
