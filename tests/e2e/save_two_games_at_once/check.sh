#!/usr/bin/env bash
# Two games save the same quest 300 times each, at the same time, while the saved game
# is read over and over: every save succeeds, every read finds a whole saved game, and
# when both are done it is the last save of one of them, with no temporary file left.
set -eu
# The file read once, in hex: "invkill" CR LF "perkill" CR LF first, CR LF "end" CR LF last.
whole() {
  local data
  data=$(od -An -tx1 quest.qsv | tr -d ' \n') || return 1
  [[ $data == 696e766b696c6c0d0a7065726b696c6c0d0a* && $data == *0d0a656e640d0a ]]
}
whole
"$1" --keys=keys_many quest.qst >one.txt 2>one_err.txt &
a=$!
"$1" --keys=keys_many quest.qst >two.txt 2>two_err.txt &
b=$!
reads=0
while kill -0 $a 2>/dev/null || kill -0 $b 2>/dev/null; do
  whole || { echo "a read found a saved game that was not whole"; exit 1; }
  reads=$((reads + 1))
done
wait $a
wait $b
# Every save of both succeeded.
grep -q 'Saved 300 times.' one.txt
grep -q 'Saved 300 times.' two.txt
[ ! -s one_err.txt ] && [ ! -s two_err.txt ]
whole
grep -q $'\r\nn=300\r\n' quest.qsv
[ -z "$(ls | grep '\.tmp$' || true)" ]
echo "$reads reads" >&2
