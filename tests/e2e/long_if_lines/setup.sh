#!/usr/bin/env bash
# Lines of 64,000 ifs: each then branch the next if; each else branch the next if; and
# the then branch of a held if ended by its else, the rest of the line (63,999 more)
# passed over. Each line is read once, so the game's first screen comes at once (such
# lines took minutes when each if read the rest of its line again).
rep() { printf "$2%.0s" $(seq "$1"); }
{
  printf ':start\r\n'
  rep 64000 'if 1 then '; printf 'pln then: all 64000 held\r\n'
  rep 64000 'if 0 then pln wrong else '; printf 'pln else: all 64000 failed\r\n'
  rep 64000 'if 1 then pln one else pln wrong \& '; printf 'pln wrong\r\n'
  printf 'pln done\r\n'
  printf 'end\r\n'
} >quest.qst
