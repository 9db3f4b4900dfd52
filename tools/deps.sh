#!/usr/bin/env bash
# Installs the Debian packages Zorvane needs, when missing: what building and
# playing needs, with --test what the test suite needs as well, and with
# --only PACKAGE... just those (for a tool that needs a few more).
set -euo pipefail
packages=(g++ cmake make libcrypt-dev)
if [[ ${1:-} == --only ]]; then
  shift
  packages=("$@")
elif [[ ${1:-} == --test ]]; then
  packages+=(pkg-config libgtest-dev libgmock-dev googletest libbenchmark-dev libvterm-dev
             socat python3 clang-format binkd adduser python3-pyte tmux xterm xvfb xfonts-base
             rsh-redone-client chromium tidy python3-html5lib clang-14 libclang-rt-14-dev)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""
  [[ $(id -u) -ne 0 ]] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq -o DPkg::Lock::Timeout=600 "${missing[@]}"
fi
