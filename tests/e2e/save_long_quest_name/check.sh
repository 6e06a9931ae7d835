#!/usr/bin/env bash
# The saved game has the quest's name with ".qsv", and nothing else was left.
set -eu
grep -q $'^x=7\r$' long_quest_name_long_quest_name_long_quest_name_long_quest_name_long_quest_name_long_quest_name_long_quest_name_long_quest_name_long_quest_name_long_quest_name_long_quest_name_long_quest_name_long_quest_name_long_quest_name_long_quest_name_long_quest_.qsv
[ "$(ls | grep -c '\.tmp$' || true)" = 0 ]
