#!/usr/bin/env bash
# --check reads every if of the lines and finds nothing wrong.
out=$("$1" --check quest.qst) || { echo "--check: exit status $?: $out"; exit 1; }
[ -z "$out" ] || { echo "--check reported: $out"; exit 1; }
