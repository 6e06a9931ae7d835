#!/usr/bin/env bash
# A quest folder from the internet ships links where the saved game and a temporary
# file beside it would go, both to files of the player's.
echo precious >victim
echo "precious too" >victim2
ln -s "$PWD/victim" quest.qsv.tmp
ln -s "$PWD/victim2" quest.qsv
