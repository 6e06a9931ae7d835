#!/usr/bin/env bash
# The quest is played from its qs2 form.
"$1" --pack=qs2:quest.qs2 source.qst
