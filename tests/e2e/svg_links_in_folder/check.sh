#!/usr/bin/env bash
# Pictures 1 to 3 became regular files of their own in place of the links; nothing was
# written through a link and no file was made where the dangling link led. The FIFO
# was neither opened nor waited for: it was reported (expected_stderr), it stays, and
# no picture came after it. No temporary file stayed.
set -eu
[ "$(cat victim)" = precious ]
[ "$(cat victim2)" = "precious too" ]
[ ! -e made_by_link ]
for n in 1 2 3; do
  f=shots/000$n.svg
  [ -f "$f" ] && [ ! -L "$f" ] || { echo "$f is no regular file"; exit 1; }
  [ "$(stat -c %h "$f")" = 1 ] || { echo "$f still shares its data"; exit 1; }
  grep -q '^<svg ' "$f" || { echo "$f is no picture"; exit 1; }
done
[ -p shots/0004.svg ]
[ "$(ls shots | wc -l)" = 4 ]
