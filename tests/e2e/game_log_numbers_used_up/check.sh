#!/usr/bin/env bash
# No file was added and every earlier log is as it was.
set -eu
[ "$(ls quest.* | wc -l)" = 1001 ]
cat quest.[0-9][0-9][0-9] | cmp - <(for i in $(seq -w 0 999); do printf 'log %s\r\n' "$i"; done)
