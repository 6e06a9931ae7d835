#!/usr/bin/env bash
# With option a the quest is read as CP866 and the saved game is written in CP866:
# the same game from a CP866 copy of the quest must save the same script in CP866.
set -eu
mkdir dos
iconv -f cp1251 -t cp866 quest.qst > dos/quest.qst
cp keys dos/
cd dos
"$1" --keys=keys -a quest.qst > actual.txt
cmp ../expected.txt actual.txt
iconv -f cp1251 -t cp866 ../expected_files/quest.qsv | cmp - quest.qsv
