#!/usr/bin/env bash
# This run (in a folder it may write) made its log quest.000. The same games in a
# folder without write permission report the log file that cannot be made once, on
# the screen and on standard error, show the same screens, and write nothing. The tests may run as root, whom permissions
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
# The report is on the screen at once (after the loading notice it follows), then
# the same games.
{ printf '\n[detecting locations]\nquest.000: Permission denied\n'; tail -n +2 expected.txt; } |
    diff - ro.txt
printf 'quest.000: Permission denied\n' | diff - ro_stderr.txt
[ "$(ls ro | tr '\n' ' ')" = "keys quest.qst " ]
