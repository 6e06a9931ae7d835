#!/usr/bin/env bash
# A FIFO that no one writes, a link to /dev/zero, a folder, and a file of 3 GB with
# nothing in it (sparse: it takes no room).
mkfifo fifo
ln -s /dev/zero zero
mkdir folder
truncate -s 3G big.qst
