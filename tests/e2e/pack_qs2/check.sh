#!/usr/bin/env bash
# The container was written, holds more than the quest's bytes, and the quest is
# untouched.
set -e
test -s out.qs2
test "$(stat -c %s out.qs2)" -gt "$(stat -c %s quest.qst)"
! cmp -s out.qs2 quest.qst
printf ':start\r\nHello\r\nend\r\n' | cmp -s - quest.qst
