#!/usr/bin/env bash
# The saved game of a qs2 quest is a container: the quest's own stub, the header
# (magic, header size 16, version 1, the plain length and the CRC-32 of the plain
# script) and an enciphered payload padded to whole blocks of 8. The plain script
# inside is what the same game saves from the plain quest, with CR LF line ends.
set -eu
bytes() { od -An -v -tx1 -j "$2" -N "$3" "$1" | tr -d ' \n'; }
mkdir plain
cp source.qst keys plain/
(cd plain && "$1" --keys=keys source.qst >/dev/null)
script=plain/source.qsv
grep -q '^invkill' "$script"
n=$(stat -c %s "$script")
le32() { printf '%02x%02x%02x%02x' $(($1 & 255)) $(($1 >> 8 & 255)) $(($1 >> 16 & 255)) $(($1 >> 24 & 255)); }

[ "$(bytes quest.qsv 0 40)" = "$(bytes quest.qs2 0 40)" ] || { echo "stub differs"; exit 1; }
[ "$(bytes quest.qsv 40 8)" = "5153320010000100" ] || { echo "magic, header size or version"; exit 1; }
[ "$(bytes quest.qsv 48 4)" = "$(le32 "$n")" ] || { echo "plain length"; exit 1; }
crc=$(gzip -c "$script" | tail -c 8 | od -An -v -tx1 -N 4 | tr -d ' \n')
[ "$(bytes quest.qsv 52 4)" = "$crc" ] || { echo "CRC-32"; exit 1; }
[ "$(stat -c %s quest.qsv)" = $((56 + (n + 7) / 8 * 8)) ] || { echo "payload size"; exit 1; }
! grep -q invkill quest.qsv || { echo "plain text in the container"; exit 1; }
