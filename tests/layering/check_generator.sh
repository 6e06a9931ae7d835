#!/usr/bin/env bash
# The layering checks (check.sh) in a build folder of their own, configured with
# another CMake generator: the probes must hold whatever tool builds them.
# Usage: check_generator.sh CMAKE GENERATOR SOURCE_DIR BUILD_DIR CHECK...
set -u
cmake=$1
generator=$2
source=$3
build=$4
shift 4
if [ "$generator" = Ninja ] && ! command -v ninja >/dev/null; then
  echo "FAIL: ninja is not installed (tools/install-deps.sh installs ninja-build)"
  exit 1
fi
# A folder made by another generator cannot be configured again with this one.
if [ -f "$build/CMakeCache.txt" ] && ! grep -q "^CMAKE_GENERATOR:INTERNAL=$generator$" "$build/CMakeCache.txt"; then
  rm -rf "$build"
fi
if ! out=$("$cmake" -S "$source" -B "$build" -G "$generator" -DCMAKE_BUILD_TYPE=Debug 2>&1); then
  echo "FAIL: the project does not configure with $generator:"
  echo "$out" | tail -20
  exit 1
fi
exec "$(dirname "$0")/check.sh" "$cmake" "$build" "$@"
