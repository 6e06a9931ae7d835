#!/usr/bin/env bash
# Packing refuses, writing nothing, what would destroy the quest or give a quest that
# plays as an empty game, and names the system's reason when the writing fails.
set -eu
original=$(printf ':start\r\npln Hello\r\nend\r\n' | od -An -tx1)
same() { [ "$(od -An -tx1 quest.qst)" = "$original" ]; }
# The output is the quest itself (above), or the same file under another name.
same
ln quest.qst hard.qst
status=0; "$1" --pack=qs1:hard.qst quest.qst 2>err.txt || status=$?
[ $status = 1 ] && same
[ "$(cat err.txt)" = "zok_dos: hard.qst: is the quest file itself; nothing written" ]
# A file the quest includes, at any depth: by its own name, under a link to it, and
# where the include itself goes through a link; with option c, included files are
# read scrambled as the quest is.
mkdir parts
printf ':start\r\ninclude "parts\\a.qst"\r\nend\r\n' >main.qst
printf 'include "b.qst"\r\n' >parts/a.qst
printf 'pln from b\r\n' >real_b.qst
ln -s real_b.qst b.qst
ln -s parts/a.qst link_a.qst
kept=$(cat main.qst parts/a.qst real_b.qst | od -An -tx1)
for out in parts/a.qst link_a.qst real_b.qst b.qst; do
  status=0; "$1" --pack=qs2:$out main.qst 2>err.txt || status=$?
  [ $status = 1 ] && [ "$(cat main.qst parts/a.qst real_b.qst | od -An -tx1)" = "$kept" ]
  grep -q "^zok_dos: $out: is a file the quest includes (.*); nothing written\$" err.txt
done
"$1" --pack=qs1:scrambled.qst main.qst
"$1" --pack=qs1:scrambled_a.qst parts/a.qst
mv scrambled_a.qst parts/a.qst
status=0; "$1" --pack=qs2:parts/a.qst -c scrambled.qst 2>err.txt || status=$?
[ $status = 1 ]
[ "$(cat err.txt)" = "zok_dos: parts/a.qst: is a file the quest includes (parts/a.qst); nothing written" ]
# A container packed again.
"$1" --pack=qs2:packed.qs2 quest.qst
for form in qs2 qs1; do
  status=0; "$1" --pack=$form:twice packed.qs2 2>err.txt || status=$?
  [ $status = 1 ] && [ ! -e twice ]
  [ "$(cat err.txt)" = "zok_dos: packed.qs2: is a qs2 container already; nothing written" ]
done
# A device is not replaced by a file.
status=0; "$1" --pack=qs2:/dev/full quest.qst 2>err.txt || status=$?
[ $status = 1 ] && [ -c /dev/full ]
[ "$(cat err.txt)" = "zok_dos: /dev/full: not a regular file" ]
# A write that fails (no room for any byte): the system's reason, and no file left.
# (Standard error goes through a pipe, which the file size limit does not stop.)
status=0
err=$(bash -c 'ulimit -f 0; trap "" XFSZ; exec "$@"' _ "$1" --pack=qs2:out.qs2 quest.qst 2>&1) ||
    status=$?
[ $status = 1 ] && [ ! -e out.qs2 ]
[ "$err" = "zok_dos: out.qs2: File too large" ]
[ "$(ls | grep -c '\.tmp$' || true)" = 0 ]
same
