#!/usr/bin/env bash
# The quest path names a FIFO that no one writes: opening it for reading would wait.
mkfifo chapter.qst
