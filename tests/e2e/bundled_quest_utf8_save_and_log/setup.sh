#!/bin/sh
# The bundled quest in UTF-8 (without the byte order mark).
iconv -f CP1251 -t UTF-8 quest_1251.qst > quest.qst
