#!/usr/bin/env bash
# The same game in a folder without write permission: each save is reported, the game
# goes on as before, and nothing is written. The tests may run as root, whom
# permissions do not stop: the run is then made as the user nobody.
set -eu
as_user() {
  if [ "$(id -u)" = 0 ]; then setpriv --reuid=65534 --regid=65534 --clear-groups "$@"; else "$@"; fi
}
chmod 755 .
mkdir ro
cp quest.qst keys ro/
chmod 555 ro
(cd ro && as_user "$1" --keys=keys quest.qst) >ro.txt 2>ro_stderr.txt
sed 's/Is a directory/Permission denied/' expected.txt | diff - ro.txt
printf 'quest.qsv: Permission denied\nquest.qsv: Permission denied\n' | diff - ro_stderr.txt
[ "$(ls ro | tr '\n' ' ')" = "keys quest.qst " ]
