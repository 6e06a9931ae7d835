#!/bin/sh
# The quest to check is the scrambled form of quest.qst.
exec "$1" --pack=qs1:quest.qs1 quest.qst
