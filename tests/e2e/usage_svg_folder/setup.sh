#!/usr/bin/env bash
# A file stands where the folder of the pictures should be made.
echo "not a folder" > shots
