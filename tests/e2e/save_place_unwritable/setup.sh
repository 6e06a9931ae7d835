#!/usr/bin/env bash
# A folder stands where the saved game would go.
mkdir quest.qsv
