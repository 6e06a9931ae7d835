#!/bin/sh
# The bundled quest as DOS quests are written, in Windows-1251 with CR LF line ends: it
# plays as the original.
iconv -f UTF-8 -t CP1251 quest_utf8.qst | sed 's/$/\r/' > quest.qst
