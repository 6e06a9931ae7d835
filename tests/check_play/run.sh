#!/usr/bin/env bash
# Play and --check side by side (check_play_tool.cpp): 250 statements written from the
# grammar with a fixed seed, each with its forms broken at every token, then every line
# of every quest of the project: the end-to-end cases' quests and included files, the
# bundled quest and the examples of the language guide (tools/doc_examples.sh extract).
#
#   run.sh TOOL
set -u
tool=$1
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
echo "== generated statements (seed 23)"
"$tool" generated 23 250 || status=1
if ! "$root/tools/doc_examples.sh" extract "$work/guide" >"$work/guide.log" 2>&1; then
  cat "$work/guide.log"
  exit 1
fi
shopt -s nullglob globstar
files=("$root"/tests/e2e/**/*.qst "$root"/tests/e2e/**/*.inc "$root"/examples/*.qst
       "$work"/guide/**/*.qst)
echo "== every line of ${#files[@]} quest files"
"$tool" lines "${files[@]}" || status=1
exit $status
