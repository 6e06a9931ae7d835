#!/usr/bin/env bash
# A usage error stops the program before anything else happens: no folder is made.
[ ! -e shots ]
