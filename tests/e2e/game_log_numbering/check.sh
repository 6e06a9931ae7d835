#!/usr/bin/env bash
# The earlier logs are untouched; the two games wrote quest.002 and quest.003, each a
# whole log of its own game.
set -eu
[ "$(ls quest.* | tr '\n' ' ')" = "quest.000 quest.001 quest.002 quest.003 quest.qst " ]
[ "$(cat quest.000)" = $'an earlier log\r' ]
[ "$(cat quest.001)" = $'another earlier log\r' ]
for f in quest.002 quest.003; do
  [ "$(sed -n 1p $f)" = $'ZOK_DOS 1.35 beta 1 [DOS32]\r' ] || { echo "$f: title"; exit 1; }
  [ "$(sed -n 3p $f)" = $'Game text, n = 1.\r' ] || { echo "$f: text"; exit 1; }
  [ "$(wc -l < $f)" = 5 ] || { echo "$f: length"; exit 1; }
  sed -n 5p $f | grep -Eq $'^[0-9]+ sec\\(s\\)\\.\r$' || { echo "$f: seconds"; exit 1; }
done
