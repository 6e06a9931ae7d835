#!/usr/bin/env bash
# The quest packed into a container whose header names format version 2.
"$1" --pack=qs2:quest.qs2 source.qst
printf '\x02' | dd of=quest.qs2 bs=1 seek=46 conv=notrunc status=none
