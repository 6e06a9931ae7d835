#!/usr/bin/env bash
# Installs the Debian packages the build needs when they are missing (the build
# machines have most of them already).
set -e
need=()
have() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }
for p in cmake g++ make libncurses-dev libgtest-dev libbenchmark-dev libxml2-utils; do
  have "$p" || need+=("$p")
done
# `install-deps.sh fuzz`: also clang and its libFuzzer runtime, for make fuzz.
if [ "${1:-}" = fuzz ]; then
  for p in clang libclang-rt-14-dev; do
    have "$p" || need+=("$p")
  done
fi
if [ ${#need[@]} -gt 0 ]; then
  echo "installing: ${need[*]}"
  if [ "$(id -u)" = 0 ]; then SUDO=; else SUDO=sudo; fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${need[@]}"
fi
