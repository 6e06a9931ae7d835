#!/usr/bin/env bash
# Lines of a mebibyte: a comment, an expression of 300 terms and one of half a million
# (an expression takes its first 254 pieces), a text that wraps over 38 rows, a button
# to a label of a mebibyte and one with a caption of a mebibyte (cut to the row, with
# its marker), and the location of that label.
rep() { head -c "$2" /dev/zero | tr '\0' "$1"; }
{
  printf ':start\r\n'
  printf ';'; rep c 1048576; printf '\r\n'
  printf 'x = 1'; for i in $(seq 1 300); do printf '+1'; done; printf '\r\n'
  printf 'pln x is #x$\r\n'
  printf 'y = 2'; rep + 524288 | sed 's/+/+1/g'; printf '\r\n'
  printf 'pln y is #y$\r\n'
  printf 'pln '; rep w 3000; printf '\r\n'
  printf 'btn '; rep L 1048576; printf ', To the long label\r\n'
  printf 'btn start, '; rep b 1048576; printf '\r\n'
  printf 'end\r\n'
  printf ':'; rep L 1048576; printf '\r\npln In the location of the long label.\r\nend\r\n'
} >quest.qst
