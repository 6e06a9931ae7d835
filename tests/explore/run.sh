#!/usr/bin/env bash
# --explore on small quests, each with one thing to find: a dead end (a menu whose
# buttons lead nowhere), a loop with no way out, an ending nothing leads to, an error
# on a path behind an item action, an error once a timed menu's time runs out, an
# error behind a random draw (found over a range of seeds), an error line a cls erases,
# an endless loop (the step limit, and the time bound without one), a place only an
# input answer of --answers opens, two lines never run, a move counter only shown. Each
# is found and reported; each key script written replays, with --keys and its seed,
# to the problem on the screen, and the problems and endings name the quest's line
# they come from; two runs report the same. Then every quest of the
# project, explored a little way, with each key script written replayed.
#   run.sh ZOK_DOS
set -u
prog=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

# explore NAME EXPECTED-STATUS ARGS...: explores NAME.qst in a folder of its own.
explore() {
  local name=$1 want=$2
  shift 2
  rm -rf "$work/$name"
  mkdir -p "$work/$name"
  cp "$here/$name.qst" "$work/$name/"
  (cd "$work/$name" && "$prog" --explore --explore-time=60 "$@" "$name.qst" >out.txt 2>err.txt)
  local status=$?
  [ "$status" -eq "$want" ] || fail "$name: exit status $status, not $want: $(cat "$work/$name/err.txt")"
}

# expect NAME TEXT: the report names TEXT.
expect() {
  grep -qF -- "$2" "$work/$1/out.txt" || { fail "$1: the report lacks «$2»:"; cat "$work/$1/out.txt"; }
}

# replay NAME N TEXT [STATUS]: explore/N.keys played with --keys and its seed shows
# TEXT (and ends with STATUS, 0 by default).
replay() {
  local name=$1 keys=$work/$1/explore/$2.keys want=${4:-0}
  [ -f "$keys" ] || { fail "$name: no $2.keys"; return; }
  local seed
  seed=$(sed -n '1s/^# seed //p' "$keys")
  (cd "$work/$name" && "$prog" --keys="$keys" --seed="$seed" --step-limit=10000 "$name.qst" >replay.txt 2>&1)
  local status=$?
  [ "$status" -eq "$want" ] || fail "$name: $2.keys replays with exit status $status, not $want"
  grep -qF -- "$3" "$work/$name/replay.txt" || { fail "$name: $2.keys does not lead to «$3»:"; cat "$work/$name/replay.txt"; }
}

explore dead_end 1
expect dead_end "explore/001.keys: тупик: в меню нет кнопки, которую можно выбрать (кнопки без меток: «Через мост»)"
expect dead_end "(--seed=1, клавиш: 1, dead_end.qst:9)"  # the end of the location that waits
replay dead_end 001 "Лес. Дороги дальше нет: мост смыло."

explore unreachable_ending 1
expect unreachable_ending "unreachable_ending.qst:9: локация «свобода» не достигнута"
expect unreachable_ending "bound     none: every state was played"
[ ! -d "$work/unreachable_ending/explore" ] || fail "unreachable_ending: key scripts for no problem"

explore trap 1
expect trap "explore/001.keys: тупик: петля без выхода: отсюда игру не закончить (Яма. Стены гладкие.;"
expect trap "конец игры: Ты выбрался. (--seed=1, клавиш: 1, trap.qst:8)"
expect trap "таких состояний: 4) (--seed=1, клавиш: 1, trap.qst:12)"
replay trap 001 "Яма. Стены гладкие."

# A timed menu's time running out is a choice of its own: `wait` in the key script.
explore timed_menu 1
expect timed_menu "explore/001.keys: ошибка: слишком мало параметров"
grep -qx wait "$work/timed_menu/explore/001.keys" || fail "timed_menu: the key script has no wait"
replay timed_menu 001 "Мост рухнул."

explore item_error 1
expect item_error "explore/001.keys: ошибка: слишком мало параметров (--seed=1, клавиш: 4, item_error.qst:13)"
replay item_error 001 "Ты бьёшь ломом по стене."
replay item_error 001 "Ошибка : слишком мало параметров"

# One seed may not throw a four soon; eight do.
explore random_draw 1 --seed=1 --explore-seeds=8
expect random_draw "explore/001.keys: ошибка: слишком мало параметров"
replay random_draw 001 "Выпала четвёрка."
replay random_draw 001 "Ошибка : слишком мало параметров"

# An error line that a cls erases before the next key read is found all the same.
explore cleared_error 1
expect cleared_error "explore/001.keys: ошибка: слишком мало параметров"
replay cleared_error 001 "Чисто."

# An error of a substitution is placed at its statement too.
explore subst_error 1
expect subst_error "explore/001.keys: ошибка: в выражении (--seed=1, клавиш: 0, subst_error.qst:3)"

explore endless_loop 1 --step-limit=10000
expect endless_loop "explore/001.keys: предел шагов: больше 10000 операторов"
expect endless_loop "endless_loop.qst:7)"  # the statement the limit stopped
replay endless_loop 001 "Две двери." 3

explore input_answers 1
expect input_answers "input_answers.qst:9: локация «клад» не достигнута"
printf 'нет\r\nсезам\r\n' >"$work/answers.txt"
explore input_answers 1 --answers="$work/answers.txt"
expect input_answers "тупик: в меню нет кнопки, которую можно выбрать (кнопки без меток: «Взять»)"
replay input_answers 001 "Клад найден."

# The lines never run, once every state was played: exactly the one behind an if that
# never holds and the one behind an item nothing gives; before that, no list.
explore lines 1
grep 'строка не выполнена' "$work/lines/out.txt" >"$work/lines/never.txt"
printf 'lines.qst:7: строка не выполнена ни разу\nlines.qst:16: строка не выполнена ни разу\n' |
  diff - "$work/lines/never.txt" >/dev/null || { fail "lines: not exactly the two lines never run:"; cat "$work/lines/out.txt"; }
expect lines "  lines     12 of 14 run"
explore lines 0 --explore-states=2
expect lines "строки, не выполненные ни разу, не перечислены: исследование не закончено"
! grep -q 'строка не выполнена' "$work/lines/out.txt" || fail "lines: lines listed before the end"

# A move counter that is only shown is left out of the state by itself: the
# exploration ends; with --explore-keep-all every move is a new state.
explore move_counter 0 --explore-states=300
expect move_counter "вне состояния (ни на что не влияют): ходы;"
expect move_counter "bound     none: every state was played"
explore move_counter 0 --explore-states=300 --explore-keep-all
expect move_counter "bound     states"
# The bundled quest's move counter and weather, which only chooses the text, are left
# out (make bench explores it to its end: too long for a sanitizer build).
mkdir -p "$work/bundled" && cp "$here/../../examples/quest.qst" "$work/bundled/"
(cd "$work/bundled" && "$prog" --explore --explore-states=10 quest.qst >out.txt 2>/dev/null)
expect bundled "вне состояния (ни на что не влияют): ветер, ходы; переменных игрока (счётчики посещений, current_loc, ...), которые квест не читает: 21"

# With no step limit, the time bound still ends a game that never reads a key.
mkdir -p "$work/no_limit" && cp "$here/endless_loop.qst" "$work/no_limit/"
(cd "$work/no_limit" && timeout 60 "$prog" --explore --explore-time=2 --step-limit=0 endless_loop.qst \
    >out.txt 2>/dev/null)
status=$?
[ "$status" -ne 124 ] || fail "--explore with --step-limit=0 outlives its time bound"
grep -q '^  bound     time' "$work/no_limit/out.txt" || fail "no_limit: the report does not say the time ran out"

# A quest that cannot be read: exit status 1 and why.
"$prog" --explore "$work/no such.qst" >/dev/null 2>"$work/err.txt"
status=$?
[ "$status" -eq 1 ] || fail "a missing quest explores with exit status $status, not 1"
grep -q 'no such.qst' "$work/err.txt" || fail "a missing quest is not named: $(cat "$work/err.txt")"

# Deterministic: the same report again (but for the time it took).
cp "$work/random_draw/out.txt" "$work/first.txt"
explore random_draw 1 --seed=1 --explore-seeds=8
if ! diff <(grep -v -e '^  time' -e '^  rate' "$work/first.txt") \
          <(grep -v -e '^  time' -e '^  rate' "$work/random_draw/out.txt") >/dev/null; then
  fail "random_draw: two runs report differently"
fi

# Every quest of the project (the end-to-end cases' and the bundled one), explored a
# little way: each key script written replays, in a fresh copy of the quest's folder,
# to the problem it was written for (the error line on the screen, the step limit's
# exit status 3, the dead end's menu).
root=$(cd "$here/../.." && pwd)
corpus=0
scripts=0
while IFS= read -r -d '' q; do
  dir=$(dirname "$q")
  base=$(basename "$q")
  rm -rf "$work/corpus"
  cp -r "$dir" "$work/corpus"
  (cd "$work/corpus" && timeout 120 "$prog" --explore --explore-states=40 --explore-time=5 \
      --step-limit=100000 "$base" >out.txt 2>/dev/null)
  [ -f "$work/corpus/out.txt" ] || continue
  corpus=$((corpus + 1))
  while IFS= read -r line; do
    keys=${line%%: *}
    rest=${line#*: }
    kind=${rest%%: *}
    text=${rest#*: }
    text=${text% (--seed=*}
    seed=$(sed -n '1s/^# seed //p' "$work/corpus/$keys")
    rm -rf "$work/replay"
    cp -r "$dir" "$work/replay"
    (cd "$work/replay" && timeout 120 "$prog" --keys="$work/corpus/$keys" --seed="$seed" \
        --step-limit=100000 "$base" >replay.txt 2>&1)
    status=$?
    scripts=$((scripts + 1))
    case "$kind" in
      "предел шагов") [ "$status" -eq 3 ] || fail "${q#"$root/"}: $keys replays with status $status, not 3" ;;
      ошибка) grep -qF -- "$text" "$work/replay/replay.txt" ||
          fail "${q#"$root/"}: $keys does not replay to «$text»" ;;
      тупик) [ "$status" -eq 0 ] || fail "${q#"$root/"}: $keys replays with status $status" ;;
    esac
  done < <(grep '^explore/[0-9]*\.keys: ' "$work/corpus/out.txt")
done < <(find "$root/tests/e2e" "$root/examples" -name '*.qst' -print0 | sort -z)
echo "corpus: $corpus quests explored, $scripts key scripts replayed"

# Leaving out what decides nothing finds what keeping everything finds: over every
# quest of the project (the end-to-end cases, the guide's examples, the bundled quest,
# the fixtures here), where both explorations end within their bounds, the same
# locations not reached, lines never run, error lines and dead ends.
. "$root/tests/corpus.sh"
mkdir -p "$work/cases"
corpus_cases "$work/cases" || exit 1
quests=()
for c in "${cases[@]}"; do
  for q in "${c#* }"*.qst; do [ -f "$q" ] && quests+=("$q"); done
done
for q in "$here"/*.qst; do quests+=("$q"); done
findings() {
  grep -e 'не достигнута$' -e 'строка не выполнена' -e ': ошибка: ' -e ': тупик: ' "$1" |
    sed -e 's/^explore\/[0-9]*\.keys: //' -e 's/ (--seed=.*//' -e 's/таких состояний: [0-9]*)//' | sort -u
}
compared=0
for q in "${quests[@]}"; do
  dir=$(dirname "$q")
  base=$(basename "$q")
  for mode in found all; do
    rm -rf "$work/$mode"
    cp -r "$dir" "$work/$mode"
    extra=()
    [ "$mode" = all ] && extra=(--explore-keep-all)
    (cd "$work/$mode" && timeout 120 "$prog" --explore --explore-states=400 --explore-time=5 \
        --step-limit=100000 "${extra[@]}" "$base" >out.txt 2>/dev/null)
  done
  grep -q '^  bound     none' "$work/found/out.txt" 2>/dev/null || continue
  grep -q '^  bound     none' "$work/all/out.txt" 2>/dev/null || continue
  compared=$((compared + 1))
  diff <(findings "$work/found/out.txt") <(findings "$work/all/out.txt") >/dev/null ||
    fail "${q#"$work/"}: leaving out what decides nothing changes what is found"
done
[ "$compared" -gt 0 ] || fail "no quest explored completely both ways"
echo "ignore: $compared quests explored completely both ways, alike"

[ "$failed" -eq 0 ] && echo "explore: all passed"
exit "$failed"
