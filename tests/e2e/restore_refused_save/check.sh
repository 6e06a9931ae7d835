#!/usr/bin/env bash
# A saved game in a damaged container is refused the same way: a new game, no message.
set -eu
mv damaged.qsv quest.qsv
"$1" --keys=keys -r quest.qs2 >damaged.txt 2>damaged_stderr.txt
diff expected.txt damaged.txt
[ ! -s damaged_stderr.txt ]
