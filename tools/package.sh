#!/usr/bin/env bash
# Builds the Debian package from this tree, checks it (lintian, the manual
# page, the systemd units), installs it with apt-get and plays one scripted
# visit through the installed /usr/games/zorvane; then removes it again
# (unless it was installed before).
# Needs root or sudo; installs its own extras: build-essential debhelper dpkg-dev lintian
# mandoc man-db pkg-config adduser, and systemd (for systemd-analyze) where packaged.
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
extras=(build-essential debhelper dpkg-dev lintian mandoc man-db pkg-config adduser)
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

units=$(dpkg -L zorvane | grep -E '/systemd/system/zorvane(\.socket|@\.service)$')
[[ $(echo "$units" | wc -l) -eq 2 ]] || { echo "package: the systemd units are missing"; exit 1; }
if command -v systemd-analyze >/dev/null; then
  echo "package: systemd-analyze verify"
  # A template is verified through an instance of it.
  instance=$work/zorvane@1.service
  cp "$(echo "$units" | grep service)" "$instance"
  systemd-analyze verify "$(echo "$units" | grep socket)" "$instance"
else
  echo "package: systemd-analyze not found; the units were not verified"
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

if $installed_before; then
  echo "package: built, checked, installed and played; left installed, as it was before"
elif $state_before; then
  $sudo dpkg -r zorvane >/dev/null
  echo "package: built, checked, installed, played and removed (/var/lib/zorvane was there before: kept)"
else
  DEBIAN_FRONTEND=noninteractive $sudo apt-get purge -y -qq -o DPkg::Lock::Timeout=600 zorvane >/dev/null
  [[ ! -e /var/lib/zorvane ]] || { echo "package: purging left /var/lib/zorvane"; exit 1; }
  echo "package: built, checked, installed, played and purged"
fi
