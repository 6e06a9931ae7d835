# The quests the project has, as cases for the tests that play every one of them:
# sourced by a test script, which then calls
#
#   corpus_cases WORK ARG...
#
# to fill the array `cases` with "NAME FOLDER" lines: each end-to-end case, each of
# the guide's examples (extracted into WORK/guide) and the bundled quest (copied into
# WORK/bundled/quest with its key script, played with the arguments ARG...). Fails,
# saying why, when the guide's examples cannot be extracted.
#
#   read_args FOLDER
#
# sets the array `args` to a case's command-line arguments: its file `args`, one a line,
# or else a key script `keys` and the quest `quest.qst`.

corpus_cases() {
  local work=$1 d
  shift
  cases=()
  for d in "$root"/tests/e2e/*/; do cases+=("e2e/$(basename "$d") $d"); done
  if ! "$root/tools/doc_examples.sh" extract "$work/guide" >"$work/guide.log" 2>&1; then
    cat "$work/guide.log"
    echo "FAIL the guide's examples cannot be extracted"
    return 1
  fi
  for d in "$work"/guide/*/; do cases+=("guide/$(basename "$d") $d"); done
  mkdir -p "$work/bundled/quest"
  cp "$root/examples/quest.qst" "$work/bundled/quest/quest.qst"
  cp "$root/docs/images/quest.keys" "$work/bundled/quest/keys"
  printf '%s\n' "$@" >"$work/bundled/quest/args"
  cases+=("bundled/quest $work/bundled/quest/")
}

read_args() {
  args=()
  if [ -f "$1/args" ]; then
    local line
    while IFS= read -r line || [ -n "$line" ]; do args+=("$line"); done <"$1/args"
  else
    args=(--keys=keys quest.qst)
  fi
}
