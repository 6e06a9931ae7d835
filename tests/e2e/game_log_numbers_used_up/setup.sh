#!/usr/bin/env bash
# quest.000 to quest.999 exist already.
for i in $(seq -w 0 999); do printf 'log %s\r\n' "$i" > "quest.$i"; done
