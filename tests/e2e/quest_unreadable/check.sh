#!/usr/bin/env bash
# The same quest without read permission: the system's report for the path, on the
# screen and on standard error, and exit status 1. The tests may run as root, whom permissions do not stop: the run is then
# made as the user nobody.
set -eu
as_user() {
  if [ "$(id -u)" = 0 ]; then setpriv --reuid=65534 --regid=65534 --clear-groups "$@"; else "$@"; fi
}
chmod 755 .
chmod 000 quest.qst
status=0
as_user "$1" --keys=keys quest.qst >denied.txt 2>denied_stderr.txt || status=$?
[ "$status" = 1 ] || { echo "exit status $status"; exit 1; }
printf 'quest.qst: Permission denied\n' | diff - denied_stderr.txt
printf '\n[loading quest.qst]\nquest.qst: Permission denied\n' | diff - denied.txt
