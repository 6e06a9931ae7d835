#!/bin/sh
# The bundled quest in UTF-8 with the byte order mark and CR LF line ends: it plays as
# the original.
{ printf '\357\273\277'; sed 's/$/\r/' quest_utf8.qst; } > quest.qst
