#!/usr/bin/env bash
# The browser test ends at once when the browser cannot start: run with a browser
# that does not exist (ZOK_CHROMIUM) and a temporary folder of its own, it must fail
# within a minute, say why, and leave nothing in that folder (no browser profile, no
# copy of a quest).
# Usage: fails_fast.sh WEB_TEST_JS PAGE_DIR NATIVE_ZOK_DOS NODE_MODULES
set -u
test_js=$1 page=$2 zok=$3 modules=$4
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/run"
start=$(date +%s)
out=$(TMPDIR=$tmp/run ZOK_CHROMIUM=$tmp/no-such-browser timeout 300 node "$test_js" "$page" "$zok" \
        "$modules" "$tmp/artifacts" 2>&1)
status=$?
elapsed=$(($(date +%s) - start))
echo "$out" | tail -5
failed=0
if [ "$status" -eq 0 ] || [ "$status" -eq 124 ]; then
  echo "FAIL: exit status $status (expected a failure of its own)"
  failed=1
fi
if [ "$elapsed" -gt 60 ]; then
  echo "FAIL: it took $elapsed s to fail"
  failed=1
fi
if ! echo "$out" | grep -q "no-such-browser"; then
  echo "FAIL: the reason (the browser that cannot start) is not given"
  failed=1
fi
left=$(ls -A "$tmp/run")
if [ -n "$left" ]; then
  echo "FAIL: left behind in the temporary folder: $left"
  failed=1
fi
[ "$failed" -eq 0 ] && echo "PASS: failed in $elapsed s with its reason, nothing left behind"
exit $failed
