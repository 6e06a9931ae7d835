#!/usr/bin/env bash
# A quest file of 64 KiB of NUL bytes: it loads, has no location, and the game ends
# at once with the question after a game.
head -c 65536 /dev/zero >quest.qst
