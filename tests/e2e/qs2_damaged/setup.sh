#!/usr/bin/env bash
# The quest packed into a container, then one byte of its payload changed.
"$1" --pack=qs2:quest.qs2 source.qst
printf '\x55' | dd of=quest.qs2 bs=1 seek=60 conv=notrunc status=none
