#!/usr/bin/env bash
# This run (in a folder it may write) made its log quest.000. The same games in a
# folder without write permission show the same screens, report the log file that
# cannot be made once, and write nothing. The tests may run as root, whom permissions
# do not stop: the run is then made as the user nobody.
set -eu
as_user() {
  if [ "$(id -u)" = 0 ]; then setpriv --reuid=65534 --regid=65534 --clear-groups "$@"; else "$@"; fi
}
[ -s quest.000 ]
chmod 755 .
mkdir ro
cp quest.qst keys ro/
chmod 555 ro
status=0
(cd ro && as_user "$1" --keys=keys -l quest.qst) >ro.txt 2>ro_stderr.txt || status=$?
[ "$status" = 0 ] || { echo "exit status $status"; exit 1; }
diff expected.txt ro.txt
printf 'quest.000: Permission denied\n' | diff - ro_stderr.txt
[ "$(ls ro | tr '\n' ' ')" = "keys quest.qst " ]
