#!/usr/bin/env bash
# The saved game is a link to a device that never ends.
ln -s /dev/zero quest.qsv
