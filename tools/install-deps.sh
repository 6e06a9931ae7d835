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
# `install-deps.sh web`: emscripten and the font of the web player (make web);
# `install-deps.sh web-test`: those, Chromium and Node.js's npm for its browser test.
case "${1:-}" in
  web) extra=(emscripten fonts-dejavu-core python3) ;;
  web-test) extra=(emscripten fonts-dejavu-core python3 chromium) ;;
  *) extra=() ;;
esac
for p in "${extra[@]}"; do
  have "$p" || need+=("$p")
done
# npm comes with Debian's nodejs or apart from it, depending on where Node.js came from.
if [ "${1:-}" = web-test ] && ! command -v npm >/dev/null; then
  have nodejs || need+=(nodejs)
  need+=(npm)
fi
if [ ${#need[@]} -gt 0 ]; then
  echo "installing: ${need[*]}"
  if [ "$(id -u)" = 0 ]; then SUDO=; else SUDO=sudo; fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${need[@]}"
fi
