#!/usr/bin/env bash
# The procedure that calls itself meets the step limit the same way.
set -eu
status=0
"$1" --keys=/dev/null --step-limit=1000 proc.qst >proc.txt 2>proc_stderr.txt || status=$?
[ "$status" = 3 ] || { echo "exit status $status"; exit 1; }
diff expected_stderr proc_stderr.txt
diff expected.txt proc.txt
