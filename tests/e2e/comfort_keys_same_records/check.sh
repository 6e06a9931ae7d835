#!/usr/bin/env bash
# Plays the same game with plain keys in a folder of its own: the transcript, the game
# log (its time stamps and seconds masked) and the saved game must be the same.
set -eu
mkdir plain
cp quest.qst plain/
(cd plain && "$1" --keys=../keys_plain -l quest.qst > transcript.txt)
cmp actual.txt plain/transcript.txt || { echo "transcripts differ"; exit 1; }
cmp quest.qsv plain/quest.qsv || { echo "saved games differ"; exit 1; }
mask() { awk -v n="$(wc -l < "$1")" 'NR == 2 || NR >= n - 1 { print "MASK"; next } { print }' "$1"; }
[ "$(wc -l < quest.000)" -gt 10 ] || { echo "log too short"; exit 1; }
cmp <(mask quest.000) <(mask plain/quest.000) || { echo "game logs differ"; exit 1; }
