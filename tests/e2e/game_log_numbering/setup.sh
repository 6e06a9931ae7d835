#!/usr/bin/env bash
# Two logs of earlier runs are already there.
printf 'an earlier log\r\n' > quest.000
printf 'another earlier log\r\n' > quest.001
