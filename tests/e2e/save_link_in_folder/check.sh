#!/usr/bin/env bash
# The save replaced the link quest.qsv by a regular file of its own, wrote through
# neither link, and left no temporary file.
set -eu
[ "$(cat victim)" = precious ]
[ "$(cat victim2)" = "precious too" ]
[ -f quest.qsv ] && [ ! -L quest.qsv ]
head -c 18 quest.qsv | cmp - <(printf 'invkill\r\nperkill\r\n')
[ -L quest.qsv.tmp ]
[ -z "$(ls | grep 'zk.*\.tmp$' || true)" ]
