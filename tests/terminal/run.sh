#!/usr/bin/env bash
# Terminal play, tried in a real terminal: each case starts the program in a tmux
# window of 80x24 (or as the case says), reads what the window shows, presses keys or
# sends signals, and checks the exit status and the terminal afterwards.
#
#   run.sh PROG [CASE]
#
# Exit status 77 (skipped) when tmux is missing.
set -u
prog=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
only=${2:-}
command -v tmux >/dev/null || { echo "tmux is not installed: terminal cases skipped"; exit 77; }
work=$(mktemp -d)
# Each case has a tmux server of its own, its socket in the work folder.
round=0
server=$work/tmux-0
tm() { tmux -S "$server" -f /dev/null "$@" 2>/dev/null; }
trap 'tm kill-server; rm -rf "$work"' EXIT
pass=0
fail=0

# start COMMAND [COLS ROWS]: runs COMMAND (a shell line, in $work) in a new window;
# its exit status goes to $work/status, and the terminal's settings after it to
# $work/stty.
start() {
  rm -f "$work/status" "$work/stty"
  tm kill-server
  round=$((round + 1))
  server=$work/tmux-$round
  tm new-session -d -x "${2:-80}" -y "${3:-24}" -c "$work" \
    "$1; echo \$? > status; stty -a > stty; sleep 30"
}
screen_text() { tm capture-pane -p; }
screen_escapes() { tm capture-pane -p -e; }
# wait_for TEXT: until the window shows TEXT (at most 10 s).
wait_for() {
  for _ in $(seq 100); do
    screen_text | grep -qF -- "$1" && return 0
    sleep 0.1
  done
  return 1
}
# wait_status: until the command has ended (at most 10 s); prints its exit status.
wait_status() {
  for _ in $(seq 100); do
    [ -s "$work/status" ] && { cat "$work/status"; return 0; }
    sleep 0.1
  done
  echo none
}
check() {  # check NAME CONDITION-RESULT MESSAGE
  if [ "$2" = 0 ]; then return 0; fi
  echo "  $1: $3"
  screen_text | sed 's/^/    | /'
  return 1
}
run_case() {
  local name=$1
  [ -n "$only" ] && [ "$only" != "$name" ] && return
  if "case_$name"; then
    pass=$((pass + 1)); echo "PASS $name"
  else
    fail=$((fail + 1)); echo "FAIL $name"
  fi
}

# A quest in UTF-8 with LF line ends: 30 lines, a button, then a location that clears
# the screen and shows 30 more.
{
  printf ':start\n'
  for i in $(seq -w 1 30); do printf 'pln первая %s\n' "$i"; done
  printf 'btn second, Дальше\nend\n:second\ncls\n'
  for i in $(seq -w 1 30); do printf 'pln вторая %s\n' "$i"; done
  printf 'end\n'
} > "$work/pages.qst"

# On 24 rows the first line of the page is on the screen at the page prompt, after a
# scrolled screen and after a cleared one.
case_page_on_24_rows() {
  start "$prog pages.qst"
  wait_for "[дальше]" || { check page 1 "no page prompt"; return 1; }
  check page "$(screen_text | grep -qx 'первая 01'; echo $?)" "the page's first line is not shown" || return 1
  tm send-keys Space
  wait_for "Дальше" || { check page 1 "no button"; return 1; }
  tm send-keys Enter
  wait_for "вторая 01" && wait_for "[дальше]" || { check page 1 "no second page prompt"; return 1; }
  check page "$(screen_text | grep -qx 'вторая 01'; echo $?)" "the cleared page's first line is not shown" || return 1
  tm send-keys Space
  wait_for "вторая 30" || { check page 1 "the rest of the page is not shown"; return 1; }
  tm send-keys '`'
  [ "$(wait_status)" = 0 ] || { check page 1 "exit status $(cat "$work/status")"; return 1; }
}

# Ctrl-C, SIGTERM and SIGHUP end the program with 128 and the signal's number, the
# terminal restored and the game log closed.
signal_case() {  # signal_case HOW STATUS
  rm -f "$work"/pages.0*
  start "sh -c 'echo \$\$ > pid; exec $prog -l pages.qst'"
  wait_for "[дальше]" || { check signal 1 "no page prompt"; return 1; }
  if [ "$1" = C-c ]; then tm send-keys C-c; else kill -s "$1" "$(cat "$work/pid")"; fi
  local status
  status=$(wait_status)
  [ "$status" = "$2" ] || { check signal 1 "exit status $status, expected $2"; return 1; }
  grep -qw icanon "$work/stty" && grep -qw echo "$work/stty" ||
    { check signal 1 "the terminal is not restored: $(cat "$work/stty")"; return 1; }
  tail -n 1 "$work/pages.000" | grep -q 'sec(s)' ||
    { check signal 1 "the log is not closed: $(tail -n 2 "$work/pages.000")"; return 1; }
}
case_ctrl_c() { signal_case C-c 130; }
case_sigterm() { signal_case TERM 143; }
case_sighup() { signal_case HUP 129; }

# A highlight that differs from the other buttons only in the blink bit is seen.
printf ':a\r\nStyle_DOS_ButtonColor = 78\r\nStyle_DOS_CursorColor = 206\r\nbtn a, one\r\nbtn a, two\r\nend\r\n' \
  > "$work/blink.qst"
case_blink_bit() {
  start "$prog blink.qst"
  wait_for " two" || { check blink 1 "no buttons"; return 1; }
  local one two
  one=$(screen_escapes | grep ' one ')
  two=$(screen_escapes | grep ' two ')
  [ -n "$one" ] && [ "${one%% one *}" != "${two%% two *}" ] ||
    { check blink 1 "the highlighted button looks like the other one"; return 1; }
  tm send-keys '`'
  [ "$(wait_status)" = 0 ]
}

# Terminals that cannot move the cursor are refused with one line and exit status 2;
# without arguments the help is printed instead.
refused_case() {  # refused_case ENV-ARGS... -- what the line must hold
  start "env $1 $prog pages.qst 2> err"
  local status
  status=$(wait_status)
  [ "$status" = 2 ] || { check refused 1 "exit status $status, expected 2"; return 1; }
  [ "$(wc -l < "$work/err")" = 1 ] && grep -qF -- "$2" "$work/err" ||
    { check refused 1 "message: $(cat "$work/err")"; return 1; }
}
case_term_dumb() { refused_case TERM=dumb 'terminal play needs a terminal that can move the cursor, and TERM="dumb" cannot'; }
case_term_unset() { refused_case "-u TERM" 'terminal play needs TERM to name a terminal that can move the cursor (TERM is not set)'; }
case_term_dumb_no_arguments() {
  start "env TERM=dumb $prog > out"
  [ "$(wait_status)" = 0 ] && grep -q 'Ключи:' "$work/out" ||
    { check help 1 "no help: $(head -3 "$work/out")"; return 1; }
}

# wait_gone TEXT: until the window no longer shows TEXT (at most 10 s).
wait_gone() {
  for _ in $(seq 100); do
    screen_text | grep -qF -- "$1" || return 0
    sleep 0.1
  done
  return 1
}

# The player's keys in a real terminal of 24 rows: PgUp at the page prompt and in a
# menu shows the earlier rows with their marker on the last row, F1 the key help, a
# key takes either away; ш (the I key in the Russian layout) opens the inventory and 1
# chooses its way back; ё (the backquote key in the Russian layout) does not leave,
# the backquote does.
case_comfort_keys() {
  start "$prog pages.qst"
  wait_for "[дальше]" || { check comfort 1 "no page prompt"; return 1; }
  tm send-keys PPage
  wait_for "[ранее:" || { check comfort 1 "PgUp shows no marker"; return 1; }
  tm send-keys x
  wait_gone "[ранее:" && wait_for "[дальше]" || { check comfort 1 "the prompt is not back"; return 1; }
  tm send-keys Space
  wait_for " Дальше" || { check comfort 1 "no button"; return 1; }
  tm send-keys PPage
  wait_for "[ранее: строки" && wait_for "первая 01" ||
    { check comfort 1 "PgUp shows no earlier rows"; return 1; }
  tm send-keys Enter
  wait_gone "[ранее:" && wait_for " Дальше" || { check comfort 1 "the menu is not back"; return 1; }
  tm send-keys F1
  wait_for "Клавиши" || { check comfort 1 "F1 shows no key help"; return 1; }
  tm send-keys x
  wait_gone "Клавиши" && wait_for " Дальше" || { check comfort 1 "the menu is not back"; return 1; }
  tm send-keys ш
  wait_for "Инвентарь:" || { check comfort 1 "ш does not open the inventory"; return 1; }
  tm send-keys 1
  wait_for "[дальше]" || { check comfort 1 "1 does not lead back"; return 1; }
  tm send-keys Space
  wait_gone "[дальше]" || { check comfort 1 "the prompt stays"; return 1; }
  tm send-keys ё
  sleep 0.5
  [ ! -s "$work/status" ] || { check comfort 1 "ё left the program"; return 1; }
  tm send-keys '`'
  [ "$(wait_status)" = 0 ] || { check comfort 1 "exit status $(cat "$work/status")"; return 1; }
}

# A quest that clears the whole screen at each location: 30 lines and a button, then a
# second location. PgUp in the second location's menu reads the first location again,
# the clearing marked; on 24 rows the view's oldest screen shows the very first row.
{
  printf ':start\nclrscr = 1\ncls\n'
  for i in $(seq -w 1 30); do printf 'pln первая %s\n' "$i"; done
  printf 'btn second, Дальше\nend\n:second\ncls\npln вторая локация\nbtn start, Назад\nend\n'
} > "$work/cleared.qst"
case_scroll_back_after_cls() {
  start "$prog cleared.qst"
  wait_for "[дальше]" || { check cls 1 "no page prompt"; return 1; }
  tm send-keys Space
  wait_for " Дальше" || { check cls 1 "no button"; return 1; }
  tm send-keys Enter
  wait_for "вторая локация" || { check cls 1 "no second location"; return 1; }
  tm send-keys PPage
  wait_for "[ранее: строки 10-32 из 32;" && wait_for "экран очищен" ||
    { check cls 1 "PgUp does not show what cls took"; return 1; }
  check cls "$(screen_text | grep -qx 'первая 10'; echo $?)" "the first location's text is not shown" ||
    return 1
  tm send-keys PPage
  wait_for "[ранее: строки 1-23 из 32;" || { check cls 1 "no oldest screen"; return 1; }
  check cls "$(screen_text | grep -qx 'первая 01'; echo $?)" "the first row cannot be seen" || return 1
  tm send-keys x
  wait_gone "[ранее:" && wait_for "вторая локация" || { check cls 1 "the game is not back"; return 1; }
  tm send-keys '`'
  [ "$(wait_status)" = 0 ] || { check cls 1 "exit status $(cat "$work/status")"; return 1; }
}

# While a quest asks for a line, F1 and PgUp show their views and the line typed so far
# stays; Enter then gives the quest the whole line.
printf ':start\ninstr имя = нет\np Имя:\ninput имя\npln Привет, #%%имя$!\nbtn start, Ещё\nend\n' > "$work/ask.qst"
case_views_while_typing() {
  start "$prog ask.qst"
  wait_for "Имя:" || { check input 1 "no question"; return 1; }
  tm send-keys -l 'Ва'
  wait_for "Имя:Ва" || { check input 1 "no echo"; return 1; }
  tm send-keys F1
  wait_for "Клавиши" || { check input 1 "F1 shows no key help"; return 1; }
  tm send-keys x
  wait_for "Имя:Ва" || { check input 1 "the line is not back"; return 1; }
  tm send-keys PPage
  wait_for "[ранее:" || { check input 1 "PgUp shows no earlier rows"; return 1; }
  tm send-keys Escape
  wait_gone "[ранее:" || { check input 1 "the line is not back"; return 1; }
  tm send-keys -l 'ня'
  tm send-keys Enter
  wait_for "Привет, Ваня!" || { check input 1 "the quest did not get the whole line"; return 1; }
  tm send-keys '`'
  [ "$(wait_status)" = 0 ] || { check input 1 "exit status $(cat "$work/status")"; return 1; }
}

# A quest that cannot be read is reported once on the terminal after the program ends;
# with the error output elsewhere the report goes there as well.
case_missing_quest_once() {
  start "$prog nosuch.qst"
  [ "$(wait_status)" = 1 ] || { check missing 1 "exit status $(cat "$work/status")"; return 1; }
  local n
  n=$(screen_text | grep -c 'nosuch.qst: No such file or directory')
  check missing "$([ "$n" = 1 ]; echo $?)" "reported $n times" || return 1
  start "$prog nosuch.qst 2> err"
  [ "$(wait_status)" = 1 ] || { check missing 1 "exit status $(cat "$work/status")"; return 1; }
  n=$(screen_text | grep -c 'nosuch.qst: No such file or directory')
  check missing "$([ "$n" = 1 ]; echo $?)" "reported $n times on the screen" || return 1
  grep -qx 'nosuch.qst: No such file or directory' "$work/err" ||
    { check missing 1 "not in the error output: $(cat "$work/err")"; return 1; }
}

# The warning about characters CP866 lacks stands on a row of its own, whole.
printf 'pln Цена — 5 €\nbtn start, Ещё\nend\n' > "$work/lacking.qst"
case_warning_on_its_own_row() {
  start "$prog lacking.qst"
  wait_for " Ещё" || { check warning 1 "no button"; return 1; }
  check warning "$(screen_text | grep -qx 'lacking.qst:1: предупреждение: знаки, которых нет в кодировке CP866, заменены'; echo $?)" \
    "the warning is not on a row of its own" || return 1
  tm send-keys '`'
  [ "$(wait_status)" = 0 ]
}

for c in page_on_24_rows ctrl_c sigterm sighup blink_bit term_dumb term_unset term_dumb_no_arguments \
         comfort_keys scroll_back_after_cls views_while_typing missing_quest_once \
         warning_on_its_own_row; do
  run_case "$c"
done
echo "$pass passed, $fail failed"
[ $fail = 0 ]
