#!/usr/bin/env bash
# Writes seed inputs for the fuzz targets from the project's own quests: the example
# quest and every end-to-end case (its quest, key script, saved game and DOS options).
# Usage: fuzz/make_seeds.sh OUT_DIR   (makes OUT_DIR/load, OUT_DIR/front_end, OUT_DIR/game,
# OUT_DIR/key_script, OUT_DIR/explore)
# The committed corpora under fuzz/corpus/ were grown from these seeds and minimised
# with -merge=1 (see fuzz/run.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:?usage: make_seeds.sh OUT_DIR}
mkdir -p "$out/load" "$out/front_end" "$out/game" "$out/key_script"
mark=$'\n--next--\n'
n=0

# seed TARGET BYTES-FILE: stores one seed under a numbered name.
seed() {
  n=$((n + 1))
  cp "$2" "$out/$1/seed_$(printf %04d $n)"
}
tmp=$(mktemp)
trap 'rm -f "$tmp"' EXIT

quests=("$root"/examples/*.qst "$root"/tests/e2e/*/quest.qst)
for q in "${quests[@]}"; do
  case_dir=$(dirname "$q")
  # load: plain, CP866, qs1, in a container, a damaged container, as a save script,
  # and the comparison of the packed forms.
  for flags in '\x00' '\x01' '\x02' '\x04' '\x0c' '\x10' '\x30' '\x80' '\x81'; do
    { printf "$flags"; printf '\x11'; cat "$q"; } >"$tmp"
    seed load "$tmp"
  done
  # front_end: the quest's lines in groups of twelve.
  split_dir=$(mktemp -d)
  split -l 12 "$q" "$split_dir/part"
  for part in "$split_dir"/part*; do
    { printf '\x00'; cat "$part"; } >"$tmp"
    seed front_end "$tmp"
  done
  rm -rf "$split_dir"
  # game: the case's DOS options, quest, key script and saved game.
  opts=""
  if [ -f "$case_dir/args" ]; then
    while IFS= read -r a || [ -n "$a" ]; do
      case "$a" in
        --snapshots) opts="$opts --snapshots" ;;
        --*) ;;
        -* | /*) opts="$opts $a" ;;
      esac
    done <"$case_dir/args"
  fi
  {
    printf '%s' "${opts# }"
    printf '%s' "$mark"
    cat "$q"
    printf '%s' "$mark"
    [ -f "$case_dir/keys" ] && cat "$case_dir/keys"
    if [ -f "$case_dir/quest.qsv" ]; then
      printf '%s' "$mark"
      cat "$case_dir/quest.qsv"
    fi
  } >"$tmp"
  seed game "$tmp"
  # game: the same quest with compact keys (Enter, Down, Down, Enter, i, u, Esc, b, Enter).
  {
    printf '%s' "$mark"
    cat "$q"
    printf '%s' "$mark"
    printf '\x00\x00\x03\x03\x00\x0e\x0f\x01\x10\x00'
  } >"$tmp"
  seed game "$tmp"
done

# load: a quest with includes, one of them in a container.
{
  printf '\x40\x00'
  printf ':start\r\ninclude "a.qst"\r\npln end\r\nend\r\n'
  printf '%s' "$mark"
  printf ':a\r\npln in a ; comment\r\ninclude "b.qst"\r\n/* block\r\ncomment */btn start, Back\r\nend'
  printf '%s' "$mark"
  printf 'pln in b\r\n  _ continued\r\ninclude "c.qst"\r\n'
  printf '%s' "$mark"
  printf 'pln in c\r\n'
} >"$tmp"
seed load "$tmp"
# key_script: every key script of the project.
for k in "$root"/tests/e2e/*/keys "$root"/docs/images/quest.keys; do seed key_script "$k"; done
# explore: the explorer's own fixtures, the example quest, a few end-to-end quests that
# wait in other ways (pause, input, anykey, the step limit, procs and the common
# location), and a quest with two included files.
mkdir -p "$out/explore"
for q in "$root"/tests/explore/*.qst "$root"/examples/quest.qst \
         "$root"/tests/e2e/{pause_statement,input_statement,anykey_statement,step_limit,procs_common}/quest.qst; do
  seed explore "$q"
done
{
  printf ':start\r\npln Start.\r\ninclude "a.qst"\r\nbtn b, To b\r\nend\r\ninclude "b.qst"\r\n'
  printf '%s' "$mark"
  printf 'btn start, Again\r\n'
  printf '%s' "$mark"
  printf ':b\r\npln #1/0$\r\nbtn start, Back\r\nend\r\n'
} >"$tmp"
seed explore "$tmp"
echo "seeds: $n in $out"
