#!/bin/sh
# The LF quest of lf_line_ends with CR LF line ends: it must play the same.
sed 's/$/\r/' quest_lf.qst > quest.qst
