#!/usr/bin/env bash
# Builds the Debian package from this tree, checks it (lintian, the manual
# page and its examples, the systemd units and their sandbox, the logrotate
# snippet), installs it with apt-get, plays one visit through the telnet
# unit's own command line and one through the installed /usr/games/zorvane,
# sets a BBS's directory up by the README's own lines, and purges the
# package again, which must leave that directory whole (unless the package
# was installed before).
# Needs root or sudo; installs its own extras: build-essential debhelper dpkg-dev lintian
# mandoc man-db pkg-config adduser logrotate, and systemd (for systemd-analyze) where packaged.
set -euo pipefail
cd "$(dirname "$0")/.."
sudo=""
if [[ $(id -u) -ne 0 ]]; then
  if ! sudo -n true 2>/dev/null; then
    echo "package: skipped: building and installing the package needs root or sudo"
    exit 0
  fi
  sudo="sudo"
fi

bash tools/deps.sh
extras=(build-essential debhelper dpkg-dev lintian mandoc man-db pkg-config adduser logrotate)
apt-cache show systemd >/dev/null 2>&1 && extras+=(systemd)
missing=()
for p in "${extras[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq -o DPkg::Lock::Timeout=600 --no-install-recommends \
    "${missing[@]}" >/dev/null
fi

echo "package: checking the manual page"
mandoc -T lint -W warning docs/zorvane.6
man -l docs/zorvane.6 >/dev/null
# The manual's example command lines, as a sysop copies them out: roff's
# escapes undone, continued lines joined, socat's EXEC:"..." taken out.
manual_examples=$(sed -n '/^\.EX$/,/^\.EE$/p' docs/zorvane.6 | grep -v '^\.E[XE]$' |
  sed -e 's/\\-/-/g' -e 's/\\e/\\/g' | sed -e ':a' -e '/\\$/N; s/\\\n *//; ta' |
  sed -n -e 's/.*EXEC:"\([^"]*\)".*/\1/p' -e '/^zorvane /p')
[[ -n $manual_examples ]] || { echo "package: no command line found in the manual's examples"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The tree as git sees it (untracked files too, ignored ones not), so the
# package holds no build directories.
src=$work/zorvane-$(dpkg-parsechangelog -S Version)
mkdir "$src"
git ls-files -z --cached --others --exclude-standard |
  while IFS= read -r -d '' f; do [[ -e $f ]] && printf '%s\0' "$f"; done |
  xargs -0 cp --parents -t "$src"

echo "package: dpkg-buildpackage -b -us -uc"
if ! (cd "$src" && dpkg-buildpackage -b -us -uc -j"$(nproc)") >"$work/build.log" 2>&1; then
  cat "$work/build.log"
  echo "package: the package build failed"
  exit 1
fi
deb=$(ls "$work"/zorvane_*.deb)

echo "package: lintian $(basename "$deb")"
lintian --fail-on error --suppress-tags-from-file /dev/null "$deb"

# One package on the machine at a time: another worktree's test run may be
# installing or removing it too.
exec 9>/tmp/zorvane-package.lock
flock 9
# A sysop's own installation is replaced by this build, and kept.
installed_before=false
state_before=false
[[ -e /var/lib/zorvane ]] && state_before=true
dpkg-query -W -f='${Status}' zorvane 2>/dev/null | grep -q "install ok installed" && installed_before=true
echo "package: apt-get install the .deb"
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq -o DPkg::Lock::Timeout=600 "$deb" >/dev/null
program=/usr/games/zorvane
test -x "$program"
"$program" --version

echo "package: the user zorvane and its /var/lib/zorvane"
getent passwd zorvane >/dev/null
[[ $(stat -c %U /var/lib/zorvane) == zorvane ]]
$sudo runuser -u zorvane -- "$program" -m /var/lib/zorvane/ --check >/dev/null

# The telnet pair and the door server's pair.
units=$(dpkg -L zorvane | grep -E '/systemd/system/zorvane[^/]*(\.socket|@\.service)$')
[[ $(echo "$units" | wc -l) -eq 4 ]] || { echo "package: the systemd units are missing"; exit 1; }
service_unit=$(echo "$units" | grep '/zorvane@\.service$')

echo "package: every ExecStart of every unit is an executable"
# systemd-analyze verify looks at the first ExecStart only.
for unit in $units; do
  while IFS= read -r line; do
    command=${line#ExecStart=}
    command=${command##[-@:+!]}
    command=${command##[-@:+!]}
    command=${command%% *}
    [[ -f $command && -x $command ]] || {
      echo "package: $unit: ExecStart runs $command, which is no executable here"
      exit 1
    }
  done < <(grep '^ExecStart=' "$unit")
done
for unit in $(echo "$units" | grep '\.service$'); do
  grep -q '^ExecStart=' "$unit" || { echo "package: $unit has no ExecStart"; exit 1; }
done

if command -v systemd-analyze >/dev/null; then
  for socket in $(echo "$units" | grep '\.socket$'); do
    service=$(dirname "$socket")/$(basename "$socket" .socket)@.service
    echo "package: systemd-analyze verify $(basename "$socket") $(basename "$service")"
    # A template is verified through an instance of it.
    instance=$work/$(basename "$service" @.service)@1.service
    cp "$service" "$instance"
    systemd-analyze verify "$socket" "$instance"
    exposure=$(systemd-analyze security --offline=true "$instance" 2>/dev/null |
      sed -n 's/.*Overall exposure level for [^:]*: \([0-9.]*\) .*/\1/p')
    echo "package: systemd-analyze security --offline=true: $(basename "$service") ${exposure:-unknown}"
    awk -v e="$exposure" 'BEGIN { exit !(e != "" && e + 0 <= 1.0) }' || {
      echo "package: $(basename "$service")'s sandbox is weaker than an exposure of 1.0"
      exit 1
    }
  done
else
  echo "package: systemd-analyze not found; the units were not verified"
fi

echo "package: the manual's examples parse with the program's own options"
# Each runs as --check (or as the sysop command it is) in a scratch
# directory, with the BBS's placeholders given values: exit 2 and "Try
# 'zorvane --help'" are a command line the program refuses.
examples_dir=$work/examples
mkdir "$examples_dir"
while IFS= read -r example; do
  line=$(sed -e "s#/var/games/zorvane/#$examples_dir/#g" -e "s#/var/lib/zorvane/#$examples_dir/#g" \
    -e "s#/sbbs/data/#$examples_dir/#g" -e "s#%f#$examples_dir/DOOR32.SYS#g" \
    -e "s#{dropFilePath}#$examples_dir/DOOR32.SYS#g" -e 's/%#/3/g; s/{node}/3/g; s/{srvPort}/2323/g' \
    <<<"$example")
  if grep -qE '%.|\{[A-Za-z]+\}' <<<"$line"; then
    echo "package: the manual's example '$example' has a placeholder this check does not know"
    exit 1
  fi
  read -r -a words <<<"$line"
  words[0]=$program
  grep -qE -- '--(check|who|scores|reset-scores|clear-node|league-export|league-import|league)( |$)' \
    <<<"$line" || words+=(--check)
  status=0
  "${words[@]}" >/dev/null 2>"$work/example.err" || status=$?
  if ((status >= 2)) || grep -q "zorvane --help" "$work/example.err"; then
    cat "$work/example.err"
    echo "package: the manual's example '$example' does not parse (exit $status)"
    exit 1
  fi
done <<<"$manual_examples"

echo "package: one telnet visit through the unit's own command line"
unit_user=$(sed -n 's/^User=//p' "$service_unit")
read -r -a unit_command <<<"$(sed -n 's/^ExecStart=//p' "$service_unit")"
if $state_before; then
  echo "package: /var/lib/zorvane was there before: the unit's visit is left out"
else
  # As the unit's user: it must read its own settings there.
  $sudo runuser -u "$unit_user" -- "${unit_command[@]}" --check >"$work/unit-check.out" || {
    cat "$work/unit-check.out"
    echo "package: the unit's command line finds faults in its own directory"
    exit 1
  }
  # The caller's keys through a FIFO held open until the visit ends, as a
  # socket stays open: Enter at the title, Insert Coin, Play, Quit, Enter.
  keys=$work/keys
  mkfifo "$keys"
  timeout 60 $sudo runuser -u "$unit_user" -- "${unit_command[@]}" <"$keys" >"$work/unit-visit.out" &
  visit=$!
  exec 8>"$keys"
  printf '\rip\rq\r' >&8
  wait "$visit" || { echo "package: the unit's visit failed"; exit 1; }
  exec 8>&-
  # The game played (its play's line is in the log), so it read its settings.
  grep -q "Zorvane 1.1 : visit begins: $unit_user$" /var/lib/zorvane/ZORVANE.LOG &&
    grep -qE "Zorvane 1.1 : User (wins|loses|is Bankrupt)" /var/lib/zorvane/ZORVANE.LOG || {
    cat /var/lib/zorvane/ZORVANE.LOG
    echo "package: the unit's visit did not play"
    exit 1
  }

  echo "package: logrotate rotates the service's log, and the next line makes a new one"
  logrotate -f -s "$work/logrotate.state" /etc/logrotate.d/zorvane
  [[ -f /var/lib/zorvane/ZORVANE.LOG.1 ]] || { echo "package: logrotate left no ZORVANE.LOG.1"; exit 1; }
  $sudo runuser -u "$unit_user" -- "$program" -m /var/lib/zorvane/ --reset-scores >/dev/null
  grep -q "reset-scores by $unit_user" /var/lib/zorvane/ZORVANE.LOG || {
    echo "package: the line after the rotation is not in the new ZORVANE.LOG"
    exit 1
  }
fi
if systemctl is-enabled zorvane.socket >/dev/null 2>&1; then
  echo "package: zorvane.socket must not be enabled by the package"
  exit 1
fi

echo "package: man zorvane"
MANPAGER=cat MANWIDTH=80 man zorvane 2>/dev/null | grep -q "a fruit machine door for BBS callers"

echo "package: the installed README's links and the Synchronet installer file"
docs=/usr/share/doc/zorvane
for page in "$docs/README.md" "$docs"/docs/bbs/*.md; do
  while read -r link; do
    [[ -e $(dirname "$page")/$link ]] || { echo "package: $page links to $link, not installed"; exit 1; }
  done < <(grep -o '](\([^)#:]*\))' "$page" | sed 's/^](//; s/)$//')
done
test -f /usr/share/zorvane/synchronet/install-xtrn.ini

echo "package: one scripted visit through $program"
game=$work/game
mkdir "$game"
cp /usr/share/zorvane/ZORVANE.INI "$game/"
# Enter at the title, Insert Coin, Play, Quit, Enter at the score table.
printf '\rip\rq\r' | timeout 20 "$program" -m "$game" --user "Pat Tester" --seed 7 \
  --pause-scale 0 >"$work/visit.out"
grep -q "Pat Tester" <("$program" -m "$game" --scores) || {
  echo "package: the visit left no score"
  exit 1
}
"$program" -m "$game" --check >/dev/null

# A BBS's door directory, set up by the README's own lines as they stand
# (sudo -u becomes runuser where there is no sudo), must outlive a purge.
bbs_dir=/var/games/zorvane
bbs_test=true
if $installed_before || $state_before || [[ -e $bbs_dir ]]; then
  bbs_test=false
  echo "package: the package, /var/lib/zorvane or $bbs_dir was there before: no purge test"
else
  echo "package: a BBS's directory by the README's lines"
  readme_lines=$(awk '/<!-- tools\/package.sh runs the three lines below/ { found = 1; next }
    found && /^    / { print substr($0, 5); taken = 1; next }
    found && taken { exit }' README.md)
  [[ $(wc -l <<<"$readme_lines") -eq 3 ]] || {
    echo "package: the README's three setup lines are not where this test looks"
    exit 1
  }
  made_bbs_user=false
  if ! getent passwd bbs >/dev/null; then
    $sudo adduser --system --group --quiet --no-create-home bbs
    made_bbs_user=true
  fi
  (
    sudo() {
      local as=()
      if [[ $1 == -u ]]; then
        as=(runuser -u "$2" --)
        shift 2
      fi
      if [[ $(id -u) -eq 0 ]]; then "${as[@]}" "$@"; else command sudo "${as[@]}" "$@"; fi
    }
    set -e
    eval "$readme_lines"
  ) >"$work/readme-lines.out" || {
    cat "$work/readme-lines.out"
    echo "package: the README's lines for a BBS's directory failed"
    exit 1
  }
  printf '\rip\rq\r' | timeout 20 $sudo runuser -u bbs -- "$program" -m "$bbs_dir/" \
    --user "Bea Caller" --seed 7 --pause-scale 0 >/dev/null
  grep -q "Bea Caller" "$bbs_dir/ZORVANE.SCO" || { echo "package: the BBS's visit left no score"; exit 1; }
fi

if $installed_before; then
  echo "package: built, checked, installed and played; left installed, as it was before"
elif $state_before; then
  $sudo dpkg -r zorvane >/dev/null
  echo "package: built, checked, installed, played and removed (/var/lib/zorvane was there before: kept)"
else
  DEBIAN_FRONTEND=noninteractive $sudo apt-get purge -y -qq -o DPkg::Lock::Timeout=600 zorvane >"$work/purge.out" 2>&1 || {
    cat "$work/purge.out"
    exit 1
  }
  grep "^zorvane: " "$work/purge.out" || { echo "package: the purge did not say what it removed"; exit 1; }
  [[ ! -e /var/lib/zorvane ]] || { echo "package: purging left /var/lib/zorvane"; exit 1; }
  if $bbs_test; then
    grep -q "Bea Caller" "$bbs_dir/ZORVANE.SCO" || {
      echo "package: the purge took the BBS's scores in $bbs_dir"
      exit 1
    }
    $sudo rm -rf "$bbs_dir"
    if $made_bbs_user; then $sudo deluser --system --quiet bbs >/dev/null; fi
    echo "package: built, checked, installed, played and purged; the BBS's $bbs_dir outlived the purge"
  else
    echo "package: built, checked, installed, played and purged"
  fi
fi
