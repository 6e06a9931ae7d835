#!/bin/sh
# The bundled quest in UTF-8 with the byte order mark: it plays as the original.
{ printf '\357\273\277'; iconv -f CP1251 -t UTF-8 quest_1251.qst; } > quest.qst
