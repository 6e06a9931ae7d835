#!/usr/bin/env bash
# A second run may not write any file (file size limit 0, as on a full disk): its saves
# fail with the system's report (on the screen at once, and on standard error), and
# the first run's saved game stays whole and restores; nothing else is left behind.
set -eu
cp quest.qsv first.qsv
{ bash -c 'ulimit -f 0; trap "" XFSZ; exec "$@"' _ "$1" --keys=keys_fail quest.qst 2>&1 1>&3 |
    cat >fail_stderr.txt; } 3>&1 | cat >fail.txt
diff expected_fail.txt fail.txt
diff expected_fail_stderr.txt fail_stderr.txt
cmp first.qsv quest.qsv
[ "$(ls quest.* | tr '\n' ' ')" = "quest.qst quest.qsv " ]
[ "$(ls | grep -c '\.tmp$' || true)" = 0 ]
"$1" --keys=keys_restore -r quest.qst >restore.txt
diff expected_restore.txt restore.txt
