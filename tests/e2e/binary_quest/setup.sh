#!/usr/bin/env bash
# A quest holding every byte value: a line of the bytes 01 to FF, a pln of the bytes
# 20 to FF, sixteen NUL bytes, and a line after them whose comment the loader leaves
# (its pass stops at the first NUL) and the analyser passes over.
bytes() { for i in $(seq "$1" "$2"); do printf "\\$(printf %03o "$i")"; done; }
{
  printf ':start\r\npln before\r\n'
  bytes 1 255
  printf '\r\npln '
  bytes 32 255
  printf '\r\n'
  head -c 16 /dev/zero
  printf '\r\npln after the NULs ; this comment is not removed\r\nend\r\n'
} >quest.qst
