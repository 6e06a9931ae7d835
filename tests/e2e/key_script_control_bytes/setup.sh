#!/usr/bin/env bash
# A key script whose second item holds a NUL byte and an escape sequence.
printf 'Enter\na\0b\033[2J\nEnter\n' > keys
