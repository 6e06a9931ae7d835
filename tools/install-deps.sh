#!/usr/bin/env bash
# Installs the Debian packages a make target needs when they are missing (the build
# machines have most of them already).
#   install-deps.sh play      what building and playing need (make play, make install)
#   install-deps.sh           also what the tests need (make test): GoogleTest, xmllint,
#                             tmux for the terminal cases, man for the manual page
#   install-deps.sh bench     also Google Benchmark (make bench)
#   install-deps.sh fuzz      clang and its libFuzzer runtime (make fuzz)
#   install-deps.sh web       emscripten and the font of the web player (make web)
#   install-deps.sh web-test  those, Chromium and Node.js's npm for its browser test
set -e
need=()
have() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }
want=(cmake g++ make libncurses-dev)
tests=(libgtest-dev libxml2-utils tmux man-db)
case "${1:-test}" in
  play) ;;
  test) want+=("${tests[@]}") ;;
  bench) want+=("${tests[@]}" libbenchmark-dev) ;;
  fuzz) want+=(clang libclang-rt-14-dev) ;;
  web) want+=(emscripten fonts-dejavu-core python3) ;;
  web-test) want+=(emscripten fonts-dejavu-core python3 chromium) ;;
  *) echo "usage: $0 [play|test|bench|fuzz|web|web-test]" >&2; exit 2 ;;
esac
for p in "${want[@]}"; do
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
