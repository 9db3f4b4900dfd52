#!/usr/bin/env bash
# Builds zorvane and its unit tests for other Debian architectures with
# Debian's cross compilers, runs the tests under qemu's user-mode emulators,
# then plays the same visits and league exchange on this machine and under
# each emulator and checks that the files they write are byte for byte the
# same, and that each reads back what this machine wrote. s390x is the
# big-endian one: the score table, the activity file and the league files
# have a byte layout that must not depend on the machine.
#
#   bash tools/cross_test.sh            # arm64 armhf s390x
#   bash tools/cross_test.sh s390x      # the ones named
#
# Long (a build per architecture): tools/test.sh runs it only when
# ZORVANE_CROSS=1. Without qemu for an architecture it says so and skips it.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$PWD
arches=("$@")
((${#arches[@]})) || arches=(arm64 armhf s390x)
work=$top/BUILD-cross
jobs=$(nproc)

declare -A triplet=([arm64]=aarch64-linux-gnu [armhf]=arm-linux-gnueabihf [s390x]=s390x-linux-gnu)
declare -A qemu=([arm64]=qemu-aarch64 [armhf]=qemu-arm [s390x]=qemu-s390x)
declare -A cpu=([arm64]=aarch64 [armhf]=arm [s390x]=s390x)

sudo=""
[[ $(id -u) -ne 0 ]] && sudo="sudo"
missing() {
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || echo "$p"
  done
}
# What every build needs, and a cross compiler per architecture. GoogleTest
# is built from Debian's source package for each architecture: its
# multi-arch binaries would pin the foreign libc to this machine's version.
wanted=(g++ cmake make pkg-config googletest dpkg-dev qemu-user libfaketime)
for a in "${arches[@]}"; do
  [[ -n ${triplet[$a]:-} ]] || { echo "cross_test: no such architecture '$a' (arm64, armhf, s390x)" >&2; exit 2; }
  wanted+=("g++-${triplet[$a]}")
done
mapfile -t need < <(missing "${wanted[@]}")
if ((${#need[@]})); then
  $sudo apt-get update -qq || true
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${need[@]}" ||
    echo "cross_test: could not install ${need[*]}; what is missing is skipped below" >&2
fi

# libvterm (the unit tests' terminal) and libcrypt (the door server's
# secrets) for each architecture: Debian's packages, unpacked into a folder
# of its own rather than installed.
added=0
for a in "${arches[@]}"; do
  if ! dpkg --print-foreign-architectures | grep -qx "$a"; then
    $sudo dpkg --add-architecture "$a"
    added=1
  fi
done
((added)) && { $sudo apt-get update -qq || true; }

mkdir -p "$work"
native=$work/native
cmake -S . -B "$native" -DZORVANE_WERROR=ON >/dev/null
cmake --build "$native" -j"$jobs" --target zorvane >/dev/null

# One set of visits and one league exchange, written under $1 by the
# program given as the rest of the arguments (an emulator and its options
# before the program, for another architecture).
play() {
  local dir=$1
  shift
  # A league packet's sequence number follows the clock: every run is
  # played at one stopped moment, or no two runs would write the same bytes.
  export FAKETIME="2026-12-25 00:00:00" FAKETIME_DONT_FAKE_MONOTONIC=1
  rm -rf "$dir"
  local member=$dir/member hub=$dir/hub
  # The hub takes a member's packets only from that member's own inbox.
  local inbox=$hub/members/21-1-101-0
  mkdir -p "$member/outb" "$member/inb" "$hub/outb" "$hub/inb" "$inbox"
  for d in "$member" "$hub"; do cp sample/ZORVANE.INI "$d/"; done
  printf 'League = Fruit League\nAddress = 21:1/101\nBbsName = Cross BBS\nRole = member\nHub = 21:1/100\nOutbound = %s\nSecureInbound = %s\n' \
    "$member/outb" "$member/inb" >"$member/LEAGUE.INI"
  printf 'League = Fruit League\nAddress = 21:1/100\nBbsName = Hub BBS\nRole = hub\nMembers = 21:1/101\nOutbound = %s\nSecureInbound = %s\nMemberInboxes = %s\n' \
    "$hub/outb" "$hub/inb" "$hub/members" >"$hub/LEAGUE.INI"
  # Enter at the title, coins in, spins, quit, Enter after the table.
  local seed keys=$'\r'"IIIPPPIIPPIIIPPPIPQ"$'\r\r'
  for seed in 3 7 11 4099; do
    printf '%s' "$keys" | "$@" -m "$member/" -N 2 --max-nodes 3 --user "Caller $seed" \
      --seed "$seed" --pause-scale 0 -E cp437 >/dev/null
  done
  "$@" -m "$member/" --league-export >/dev/null
  find "$member/outb" -name '*.zlp' -exec cp {} "$inbox/" \;
  "$@" -m "$hub/" --league-import >/dev/null
  "$@" -m "$hub/" --league-export >/dev/null
  find "$hub/outb" -name '*.zlp' -exec cp {} "$member/inb/" \;
  "$@" -m "$member/" --league-import >/dev/null
}

# The files whose bytes the format fixes (logs, lock files and the flow
# files, which name paths, aside).
shared_files() {
  (cd "$1" && find . -type f \( -name ZORVANE.SCO -o -name VOROVU.ON -o -name ZORVANE.LEA \
    -o -name '*.zlp' \) | sort)
}

# What a program reads back from the files under $1.
read_back() {
  local dir=$1
  shift
  "$@" -m "$dir/member/" --scores --json
  "$@" -m "$dir/member/" --league --json
  "$@" -m "$dir/hub/" --league --json
  "$@" -m "$dir/member/" --who --json
}

native_faketime=/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/faketime/libfaketime.so.1
play "$work/files-native" env LD_PRELOAD="$native_faketime" "$native/zorvane"
mapfile -t expected < <(shared_files "$work/files-native")
((${#expected[@]} >= 5)) || { echo "cross_test: the native run wrote only ${expected[*]}" >&2; exit 1; }
# Two runs here give the same bytes, or the comparison below would
# compare noise (a date, a path).
play "$work/files-native-again" env LD_PRELOAD="$native_faketime" "$native/zorvane"
for f in "${expected[@]}"; do
  cmp -s "$work/files-native/$f" "$work/files-native-again/$f" ||
    { echo "cross_test: $f differs between two native runs" >&2; exit 1; }
done
native_read=$(read_back "$work/files-native" "$native/zorvane")

failed=()
for a in "${arches[@]}"; do
  t=${triplet[$a]}
  emulator=$(command -v "${qemu[$a]}" || command -v "${qemu[$a]}-static" || true)
  if [[ -z $emulator ]] || ! command -v "$t-g++" >/dev/null; then
    echo "cross_test: SKIPPED $a: ${qemu[$a]} or $t-g++ is missing (apt-get install qemu-user g++-$t)"
    continue
  fi
  start=$(date +%s)
  dir=$work/$a
  root=$dir/sysroot
  mkdir -p "$dir/debs" "$root"
  # The libraries' runtime and headers for this architecture.
  libs=(libvterm0 libvterm-dev libcrypt1 libcrypt-dev libfaketime)
  if [[ $(cat "$root/.libs" 2>/dev/null) != "${libs[*]}" ]]; then
    (cd "$dir/debs" && apt-get download "${libs[@]/%/:$a}" >/dev/null)
    for deb in "$dir"/debs/*.deb; do dpkg-deb -x "$deb" "$root"; done
    echo "${libs[*]}" >"$root/.libs"
  fi
  cat >"$dir/toolchain.cmake" <<EOF
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${cpu[$a]})
set(CMAKE_C_COMPILER $t-gcc)
set(CMAKE_CXX_COMPILER $t-g++)
set(CMAKE_FIND_ROOT_PATH /usr/$t $root $root/usr)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR $emulator;-L;/usr/$t)
set(CMAKE_CXX_FLAGS_INIT "-isystem $root/usr/include")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-L$root/usr/lib/$t -Wl,-rpath-link,$root/usr/lib/$t")
EOF
  if [[ ! -e $root/usr/lib/cmake/GTest/GTestConfig.cmake ]]; then
    cmake -S /usr/src/googletest -B "$dir/gtest" -DCMAKE_TOOLCHAIN_FILE="$dir/toolchain.cmake" \
      -DCMAKE_INSTALL_PREFIX="$root/usr" -DCMAKE_INSTALL_LIBDIR=lib -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$dir/gtest" -j"$jobs" >/dev/null
    cmake --install "$dir/gtest" >/dev/null
  fi
  # The discovery of test names would run the test binary at build time;
  # it is run once, below, instead.
  PKG_CONFIG_LIBDIR=$root/usr/lib/$t/pkgconfig PKG_CONFIG_SYSROOT_DIR=$root \
    cmake -S . -B "$dir/build" -DCMAKE_TOOLCHAIN_FILE="$dir/toolchain.cmake" -DZORVANE_WERROR=ON \
    -DCMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE=PRE_TEST >/dev/null
  cmake --build "$dir/build" -j"$jobs" >/dev/null
  # The cross compiler's own C library first: a machine that also has this
  # architecture's libc6 installed (as cross-building a package needs) would
  # otherwise pair the cross ld.so with that libc, and threads hang.
  run=("$emulator" -L "/usr/$t" -E "LD_LIBRARY_PATH=/usr/$t/lib:$root/usr/lib/$t:$root/lib/$t")
  "$t-readelf" -h "$dir/build/zorvane" | grep -E 'Data:|Machine:' | tr -s ' '
  # The end-to-end tests start other programs (the door itself, socat,
  # tmux, binkd), which an emulator without binfmt cannot; they run
  # natively in tools/test.sh. Every other test runs here.
  e2e=$(grep -ho '^TEST\(_F\|_P\)\?([A-Za-z0-9_]*' tests/e2e/*.cpp | sed 's/.*(//' | sort -u |
    sed 's/.*/&.*:*\/&.*/' | paste -sd: -)
  ok=1
  (cd "$dir/build/tests" && "${run[@]}" ./zorvane_tests --gtest_filter="-$e2e" --gtest_brief=1) || ok=0
  play "$dir/files" "${run[@]}" -E "LD_PRELOAD=$root/usr/lib/$t/faketime/libfaketime.so.1" \
    -E FAKETIME="2026-12-25 00:00:00" -E FAKETIME_DONT_FAKE_MONOTONIC=1 "$dir/build/zorvane" || ok=0
  for f in "${expected[@]}"; do
    if ! cmp "$work/files-native/$f" "$dir/files/$f"; then
      echo "cross_test: $a wrote $f differently from $(dpkg --print-architecture)" >&2
      ok=0
    fi
  done
  mapfile -t written < <(shared_files "$dir/files")
  [[ ${written[*]} == "${expected[*]}" ]] || { echo "cross_test: $a wrote ${written[*]}" >&2; ok=0; }
  if [[ $(read_back "$work/files-native" "${run[@]}" "$dir/build/zorvane") != "$native_read" ]]; then
    echo "cross_test: $a reads the files of $(dpkg --print-architecture) differently" >&2
    ok=0
  fi
  seconds=$(($(date +%s) - start))
  if ((ok)); then
    echo "cross_test: $a passed in ${seconds} s (${#expected[@]} files byte for byte)"
  else
    echo "cross_test: $a FAILED after ${seconds} s" >&2
    failed+=("$a")
  fi
done
((${#failed[@]} == 0)) || { echo "cross_test: failed on ${failed[*]}" >&2; exit 1; }
