#!/usr/bin/env bash
# --check reads every if of the lines and finds nothing wrong; --map reads them as
# --check does and draws the one location.
out=$("$1" --check quest.qst) || { echo "--check: exit status $?: $out"; exit 1; }
[ -z "$out" ] || { echo "--check reported: $out"; exit 1; }
"$1" --map=long.dot quest.qst || { echo "--map: exit status $?"; exit 1; }
grep -q 'label="start' long.dot || { echo "--map: no node for start"; exit 1; }
