#!/bin/sh
# A UTF-8 quest's saved game and logs are UTF-8, with CR LF line ends: the saved game
# is the Windows-1251 one of the original quest, converted.
set -e
iconv -f CP1251 -t UTF-8 quest_1251.qsv | cmp - quest.qsv
for log in quest.000 quest.001; do
  iconv -f UTF-8 -t UTF-8 "$log" > /dev/null
  grep -q 'Ключ со скрипом поворачивается' "$log"
  [ "$(tr -cd '\n' < "$log" | wc -c)" = "$(tr -cd '\r' < "$log" | wc -c)" ]
done
[ ! -e quest.002 ]
