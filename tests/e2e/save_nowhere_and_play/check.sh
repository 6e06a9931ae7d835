#!/usr/bin/env bash
# Nothing was written: no saved game, no file left behind.
set -eu
[ "$(ls | sort | tr '\n' ' ')" = "actual.txt actual_status actual_stderr.txt check.sh expected.txt keys quest.qst " ]
[ ! -s actual_stderr.txt ]
