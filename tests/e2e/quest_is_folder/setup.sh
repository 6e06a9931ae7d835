#!/usr/bin/env bash
# The quest path names a folder.
mkdir chapter
