#!/usr/bin/env bash
# Installs the Debian packages a make target needs when they are missing (the build
# machines have most of them already).
#   install-deps.sh play      what building and playing need (make play, make install)
#   install-deps.sh           also what the tests need (make test): GoogleTest, xmllint,
#                             tmux for the terminal cases, man and mandoc for the manual
#                             page, Graphviz for the quest maps (--map=FILE.svg), and
#                             what deb, web and web-test install
#   install-deps.sh deb       what the Debian package needs (make deb): debhelper, lintian
#   install-deps.sh bench     also Google Benchmark (make bench)
#   install-deps.sh fuzz      clang and its libFuzzer runtime (make fuzz)
#   install-deps.sh web       emscripten, the font of the web player and fonttools, which
#                             cuts it down (make web)
#   install-deps.sh web-test  those, Chromium and Node.js's npm for its browser test
# Installing needs root: run as root, or with sudo installed. Without either it says
# what to install and how, and fails.
set -e
play=(cmake g++ make ninja-build libncurses-dev)
deb=(build-essential dpkg-dev debhelper lintian libxml2-utils)
tests=(libgtest-dev libxml2-utils tmux man-db mandoc graphviz "${deb[@]}")
web=(emscripten fonts-dejavu-core fonttools python3)
want=("${play[@]}")
case "${1:-test}" in
  play) ;;
  test) want+=("${tests[@]}" "${web[@]}" chromium) ;;
  deb) want+=("${deb[@]}") ;;
  bench) want+=("${tests[@]}" libbenchmark-dev) ;;
  fuzz) want+=(clang libclang-rt-14-dev) ;;
  web) want+=("${web[@]}") ;;
  web-test) want+=("${web[@]}" chromium) ;;
  *) echo "usage: $0 [play|test|deb|bench|fuzz|web|web-test]" >&2; exit 2 ;;
esac

# One query for all of them: make play runs this each time, and must start at once.
declare -A have
while read -r status package; do
  [ "$status" = ii ] && have[$package]=1
done < <(dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' "${want[@]}" 2>/dev/null)
need=()
for p in "${want[@]}"; do
  [ -n "${have[$p]:-}" ] || [[ " ${need[*]} " == *" $p "* ]] || need+=("$p")
done
# npm comes with Debian's nodejs or apart from it, depending on where Node.js came from.
case "${1:-test}" in
  test|web-test)
    if ! command -v npm >/dev/null; then
      command -v node >/dev/null || need+=(nodejs)
      need+=(npm)
    fi ;;
esac
[ ${#need[@]} -eq 0 ] && exit 0

if [ "$(id -u)" = 0 ]; then
  SUDO=()
elif command -v sudo >/dev/null; then
  SUDO=(sudo)
else
  cat >&2 <<END
These Debian packages are missing: ${need[*]}.
Installing them needs root, and sudo is not installed. Either install them as root:
    su -c 'apt-get install ${need[*]}'
or install sudo and let yourself use it (as root: apt-get install sudo, then
adduser $(id -un) sudo, and log in again), then run make again.
END
  exit 1
fi
echo "installing: ${need[*]}"
# Another apt-get (or an unattended upgrade) may hold the package locks: install
# waits for dpkg's lock, and update, which apt does not let wait, is tried again.
for try in $(seq 30); do
  if err=$("${SUDO[@]}" apt-get update -qq 2>&1 >/dev/null); then
    [ -z "$err" ] || echo "$err" >&2
    break
  fi
  if ! grep -q 'Could not get lock' <<<"$err" || [ "$try" = 30 ]; then echo "$err" >&2; exit 1; fi
  [ "$try" = 1 ] && echo "waiting for another apt-get to finish"
  sleep 10
done
"${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive \
  apt-get install -y -qq -o DPkg::Lock::Timeout=600 "${need[@]}"
