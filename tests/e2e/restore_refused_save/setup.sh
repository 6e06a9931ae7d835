#!/usr/bin/env bash
# A quest in a container with a plain saved game beside it, which a quest in a
# container never accepts; a damaged container of the same script for check.sh.
"$1" --pack=qs2:quest.qs2 source.qst
cp save.txt quest.qsv
"$1" --pack=qs2:damaged.qsv save.txt
printf '\x55' | dd of=damaged.qsv bs=1 seek=60 conv=notrunc status=none
