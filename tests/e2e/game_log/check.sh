#!/usr/bin/env bash
# The log is quest.000; its start and end time stamps and its seconds differ from run
# to run: they are checked for their form and masked, the rest must match exactly.
set -eu
[ "$(ls quest.* | tr '\n' ' ')" = "quest.000 quest.qst " ]
stamp='^(Mon|Tue|Wed|Thu|Fri|Sat|Sun) (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [ 123][0-9] [012][0-9]:[0-5][0-9]:[0-6][0-9] [0-9]{4}'$'\r$'
n=$(wc -l < quest.000)
sed -n 2p quest.000 | grep -Eq "$stamp" || { echo "start time stamp"; exit 1; }
sed -n "$((n - 1))p" quest.000 | grep -Eq "$stamp" || { echo "end time stamp"; exit 1; }
sed -n "${n}p" quest.000 | grep -Eq $'^[0-9]+ sec\\(s\\)\\.\r$' || { echo "seconds line"; exit 1; }
awk -v n="$n" 'NR == 2 || NR >= n - 1 { print "MASK\r"; next } { print }' quest.000 |
  cmp - expected_log.000
