#!/usr/bin/env bash
# Plays every end-to-end case in scripted play and compares what it shows.
#
# A case is a folder holding:
#   args              the command line after the program name, one argument a line
#                     (default: --keys=keys and quest.qst)
#   keys              the key script (when args names it)
#   expected.txt      the transcript expected on standard output
#   expected_status   the exit status expected (default 0)
#   expected_stderr   (optional) the standard error expected
#   expected_files/   (optional) files the run must leave, compared byte for byte;
#                     a line "MASK" in them is not used: such cases check with a script
#   check.sh          (optional) run after the program in the work folder, with the
#                     program's path as $1; its failure fails the case
#   setup.sh          (optional) run in the work folder before the program
# Every case runs in a fresh copy of its folder, so what it writes stays out of the tree.
set -u
shopt -s nullglob
prog=$1
root=$2
only=${3:-}
pass=0
fail=0
failed=()
for dir in "$root"/*/; do
  name=$(basename "$dir")
  [ -n "$only" ] && [ "$only" != "$name" ] && continue
  work=$(mktemp -d)
  cp -rL "$dir". "$work/"
  (
    cd "$work" || exit 99
    if [ -x setup.sh ]; then ./setup.sh "$prog" >/dev/null 2>&1 || exit 98; fi
    args=()
    if [ -f args ]; then
      while IFS= read -r line || [ -n "$line" ]; do args+=("$line"); done < args
    else
      args=(--keys=keys quest.qst)
    fi
    # A case that hangs fails (status 124) instead of stopping the whole run.
    timeout 120 "$prog" "${args[@]}" >actual.txt 2>actual_stderr.txt </dev/null
    echo $? >actual_status
  )
  ok=1
  why=""
  want_status=0
  [ -f "$work/expected_status" ] && want_status=$(cat "$work/expected_status")
  got_status=$(cat "$work/actual_status" 2>/dev/null || echo setup-failed)
  if [ "$got_status" != "$want_status" ]; then ok=0; why="exit status $got_status, expected $want_status"; fi
  if [ $ok = 1 ] && ! cmp -s "$work/expected.txt" "$work/actual.txt"; then
    ok=0; why="transcript differs:"$'\n'"$(diff -u "$work/expected.txt" "$work/actual.txt" | head -60)"
  fi
  if [ $ok = 1 ] && [ -f "$work/expected_stderr" ] && ! cmp -s "$work/expected_stderr" "$work/actual_stderr.txt"; then
    ok=0; why="standard error differs:"$'\n'"$(diff -u "$work/expected_stderr" "$work/actual_stderr.txt" | head -20)"
  fi
  if [ $ok = 1 ] && [ -d "$work/expected_files" ]; then
    for f in "$work"/expected_files/*; do
      b=$(basename "$f")
      if ! cmp -s "$f" "$work/$b"; then ok=0; why="file $b differs"; break; fi
    done
  fi
  if [ $ok = 1 ] && [ -x "$work/check.sh" ]; then
    if ! out=$(cd "$work" && ./check.sh "$prog" 2>&1); then ok=0; why="check.sh failed: $out"; fi
  fi
  if [ $ok = 1 ]; then
    pass=$((pass + 1)); echo "PASS $name"
  else
    fail=$((fail + 1)); failed+=("$name"); echo "FAIL $name: $why"
    [ -s "$work/actual_stderr.txt" ] && { echo "  stderr:"; sed 's/^/    /' "$work/actual_stderr.txt" | head -10; }
  fi
  rm -rf "$work"
done
echo "$pass passed, $fail failed"
[ $fail = 0 ]
