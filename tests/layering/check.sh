#!/usr/bin/env bash
# Builds the layering probes: a check "TARGET:HEADER" must fail to compile because
# HEADER is not found; a check "TARGET" must compile. Each probe is built on its own,
# so that the result does not hang on how a build tool goes on after a failure.
# Usage: check.sh CMAKE BUILD_DIR CHECK...
set -u
cmake=$1
build=$2
shift 2
controls=()
probes=()
for check in "$@"; do
  if [ "${check%%:*}" = "$check" ]; then controls+=("$check"); else probes+=("$check"); fi
done

failed=0
# The controls, in one build: each includes a header its library may see.
if ! out=$("$cmake" --build "$build" --target "${controls[@]}" 2>&1); then
  echo "FAIL: a header that a library may see does not compile:"
  echo "$out" | grep -E "error" | head -10
  failed=1
fi

# The probes, one build each: each must fail, and on its header.
for check in "${probes[@]}"; do
  target=${check%%:*}
  header=${check#*:}
  source=${target#zok_layer_}.cpp
  if out=$("$cmake" --build "$build" --target "$target" 2>&1); then
    echo "FAIL $target: $header is reachable from a library below it"
    failed=1
  elif echo "$out" | grep -F "$source" | grep -F "$header" | grep -qE "No such file|file not found"; then
    echo "PASS $target cannot see $header"
  else
    echo "FAIL $target did not fail on $header:"
    echo "$out" | grep -E "error" | head -5
    failed=1
  fi
done
exit $failed
