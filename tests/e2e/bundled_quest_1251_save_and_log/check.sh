#!/bin/sh
# A Windows-1251 quest's saved game and logs are Windows-1251, with CR LF line ends: the
# saved game is the one of the bundled UTF-8 quest, converted.
set -e
iconv -f UTF-8 -t CP1251 quest_utf8.qsv | cmp - quest.qsv
for log in quest.000 quest.001; do
  iconv -f CP1251 -t UTF-8 "$log" | grep -q 'Ключ со скрипом поворачивается'
  if iconv -f UTF-8 -t UTF-8 "$log" > /dev/null 2>&1; then exit 1; fi
  [ "$(tr -cd '\n' < "$log" | wc -c)" = "$(tr -cd '\r' < "$log" | wc -c)" ]
done
[ ! -e quest.002 ]
