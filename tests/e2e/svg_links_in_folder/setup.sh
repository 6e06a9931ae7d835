#!/usr/bin/env bash
# A folder for pictures in which someone planted a link to a file of the player's, a
# dangling link to a place beside it, a hard link to another file of the player's and
# a FIFO that no one reads, where the pictures 1 to 4 would go.
mkdir shots
echo precious >victim
echo "precious too" >victim2
ln -s "$PWD/victim" shots/0001.svg
ln -s "$PWD/made_by_link" shots/0002.svg
ln victim2 shots/0003.svg
mkfifo shots/0004.svg
