#!/usr/bin/env bash
# Keys that only help the player change nothing the game sees, over every quest of the
# project that is played by a key script: every end-to-end case (tests/e2e), every
# example of the language guide (tools/doc_examples.sh extract) and the bundled quest
# with the key script of its picture.
#
#   run.sh PROG [CASE]
#
# Each case is played once with --snapshots to learn what each key read waits for.
# Its key script is then played twice in scroll transcript mode, once as it is (each
# `type` line given one character a line) and once with the player's helper keys
# before every key read of a menu, a timed menu, the page prompt, the question after
# a game and a line being typed (`input`, between its characters too): F1 and a key
# that takes the key help away, then PgUp, PgUp (which never leaves the view) and a
# key that takes the earlier rows away. The two runs must agree: the transcript, standard error, exit
# status and every file written (saved games byte for byte, game logs with their
# time stamps masked). Within the authors' hidden sequence (F9, then the letters of
# "verbs") a helper key would break it, as a player's would: none is put there. Cases that read no key script, stop at an error of the key
# script or have no key read of those kinds are left out by name.
set -u
shopt -s nullglob
prog=$1
only=${2:-}
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
helpers=(F1 x PgUp PgUp x)

pass=0
fail=0
skipped=0
with_input=0
failed=()

. "$root/tests/corpus.sh"
corpus_cases "$work" --keys=keys --seed=7 quest.qst || exit 1

# A key script one key a line: comments and empty lines dropped, a `type` line given
# as one `type C` line a character (a blank as Space).
one_key_a_line() {
  local line text ch i
  while IFS= read -r line || [ -n "$line" ]; do
    line="${line#"${line%%[![:space:]]*}"}"
    line="${line%"${line##*[![:space:]]}"}"
    case $line in
      '' | '#'*) continue ;;
      'type '*)
        text=${line#type }
        for ((i = 0; i < ${#text}; i++)); do
          ch=${text:i:1}
          if [ "$ch" = ' ' ]; then echo Space; else echo "type $ch"; fi
        done
        ;;
      *) echo "$line" ;;
    esac
  done
}

# Plays the case from folder $1 in folder $2 with key script $3 (the arguments in
# `run_args`, whose --keys= is replaced).
play() {
  local src=$1 dir=$2 keys=$3 a list=()
  mkdir -p "$dir"
  cp -rL "$src". "$dir/"
  if [ -x "$dir/setup.sh" ]; then
    (cd "$dir" && ./setup.sh "$prog" >/dev/null 2>&1) || return 1
  fi
  cp "$keys" "$dir/.keys"
  for a in "${run_args[@]}"; do
    case $a in --keys=*) list+=(--keys=.keys) ;; *) list+=("$a") ;; esac
  done
  touch "$dir.mark"
  (
    cd "$dir" || exit 99
    timeout 120 "$prog" "${list[@]}" >.out 2>.err </dev/null
    echo $? >.status
  )
  (cd "$dir" && find . -type f -newer "$dir.mark" ! -name '.*' | sed 's|^\./||' | sort >.written)
}

# A game log with its time stamps masked. The closing stamp follows the last text
# written, which need not have ended its line.
masked() {
  sed -E 's/[A-Z][a-z]{2} [A-Z][a-z]{2} +[0-9]+ [0-9:]+ [0-9]+(\r?)$/MASK\1/; s/^[0-9]+ sec\(s\)\.\r?$/MASK/' "$1"
}

compare() {
  local a=$1 b=$2 f
  cmp -s "$a/.status" "$b/.status" || { echo "exit status $(cat "$a/.status") against $(cat "$b/.status")"; return 1; }
  cmp -s "$a/.out" "$b/.out" || { echo "transcripts differ:"; diff "$a/.out" "$b/.out" | head -20; return 1; }
  cmp -s "$a/.err" "$b/.err" || { echo "standard error differs:"; diff "$a/.err" "$b/.err" | head -10; return 1; }
  cmp -s "$a/.written" "$b/.written" ||
    { echo "different files written:"; diff "$a/.written" "$b/.written"; return 1; }
  while IFS= read -r f; do
    case $f in
      *.[0-9][0-9][0-9])
        cmp -s <(masked "$a/$f") <(masked "$b/$f") || { echo "game logs $f differ:"; diff <(masked "$a/$f") <(masked "$b/$f") | head -10; return 1; }
        ;;
      *) cmp -s "$a/$f" "$b/$f" || { echo "files $f differ"; return 1; } ;;
    esac
  done <"$a/.written"
}

for entry in "${cases[@]}"; do
  name=${entry%% *}
  src=${entry#* }
  [ -n "$only" ] && [ "$only" != "$name" ] && continue
  read_args "$src"
  keys=
  run_args=()
  for a in "${args[@]}"; do
    case $a in
      --keys=*) keys=${a#--keys=} ;;
    esac
    # Snapshots and pictures count the key reads; the scroll transcript does not.
    case $a in --snapshots | --svg=*) ;; *) run_args+=("$a") ;; esac
  done
  if [ -z "$keys" ] || [ ! -f "$src/$keys" ]; then
    skipped=$((skipped + 1)); echo "SKIP $name: no key script"; continue
  fi
  dir=$work/run/${name//\//_}
  mkdir -p "$dir"
  one_key_a_line <"$src/$keys" >"$dir/plain.keys"

  # What each key read waits for.
  saved_args=("${run_args[@]}")
  run_args+=(--snapshots)
  play "$src" "$dir/kinds" "$dir/plain.keys" || { fail=$((fail + 1)); failed+=("$name"); echo "FAIL $name: setup.sh failed"; continue; }
  run_args=("${saved_args[@]}")
  if [ "$(cat "$dir/kinds/.status")" = 2 ]; then
    skipped=$((skipped + 1)); echo "SKIP $name: the key script stops with an error"; continue
  fi
  sed -nE 's/^--- key ([0-9]+): .* \(([a-z -]+)\)$/\1 \2/p' "$dir/kinds/.out" >"$dir/reads"

  # The script with the helper keys before each read they may come at.
  awk -v helpers="${helpers[*]}" '
    FNR == NR { kind[$1] = substr($0, length($1) + 2); next }
    {
      k = kind[FNR]
      if ($0 != "wait" && !sequence && (k == "menu" || k == "timed menu" || k == "page prompt" ||
                                       k == "question" || k == "input")) {
        n = split(helpers, h, " ")
        for (i = 1; i <= n; ++i) print h[i]
        added[k] = 1
      }
      print
      sequence = toupper($0) == "F9" || (sequence && $0 ~ /^(type )?[verbsVERBS]$/)
    }
    END { for (k in added) print k > "/dev/stderr" }
  ' "$dir/reads" "$dir/plain.keys" >"$dir/helped.keys" 2>"$dir/helped.kinds"
  if [ ! -s "$dir/helped.kinds" ]; then
    skipped=$((skipped + 1)); echo "SKIP $name: no key read where the helper keys act"; continue
  fi
  grep -qx input "$dir/helped.kinds" && with_input=$((with_input + 1))

  play "$src" "$dir/plain" "$dir/plain.keys"
  play "$src" "$dir/helped" "$dir/helped.keys"
  if why=$(compare "$dir/plain" "$dir/helped"); then
    pass=$((pass + 1)); echo "PASS $name ($(sort "$dir/helped.kinds" | paste -sd, -))"
  else
    fail=$((fail + 1)); failed+=("$name"); echo "FAIL $name"; echo "$why" | sed 's/^/  /'
  fi
done

echo "$pass passed ($with_input with a line typed), $fail failed, $skipped left out"
[ "$fail" = 0 ] || { echo "failed: ${failed[*]}"; exit 1; }
