#!/usr/bin/env bash
# --map over every quest of the project (the end-to-end cases' quests, the bundled
# quest and odd_characters.qst, whose labels and texts hold what DOT and SVG treat
# specially; an & ends a statement, so no label or text holds one): the DOT is a
# graph dot accepts, the SVG is well-formed XML (xmllint),
# and the locations the map marks as unreached are exactly those --check reports as
# unreachable, file and line alike. Without dot on the PATH an .svg map fails with
# exit status 1 and says why, and a .dot map is still written.
#   run.sh ZOK_DOS
set -u
prog=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

command -v dot >/dev/null || { echo "dot (Graphviz) is not installed: tools/install-deps.sh installs it"; exit 1; }
command -v xmllint >/dev/null || { echo "xmllint is not installed"; exit 1; }

quests=("$root/examples/quest.qst" "$here/odd_characters.qst")
while IFS= read -r -d '' q; do quests+=("$q"); done < <(find "$root/tests/e2e" -name '*.qst' -print0 | sort -z)

checked=0
for q in "${quests[@]}"; do
  name=${q#"$root/"}
  dir=$(dirname "$q")
  base=$(basename "$q")
  # Quests are read from their own folder, as --check reads them, so that names agree.
  (cd "$dir" && "$prog" --check "$base" >"$work/check.txt" 2>"$work/check_err.txt")
  check_status=$?
  (cd "$dir" && "$prog" --map="$work/map.dot" "$base" 2>"$work/map_err.txt")
  map_status=$?
  if ! grep -q . "$work/check.txt" && [ "$check_status" -ne 0 ] && [ "$map_status" -ne 0 ]; then
    continue  # neither can read it
  fi
  if [ "$map_status" -ne 0 ]; then
    fail "$name: --map=FILE.dot exited with $map_status: $(cat "$work/map_err.txt")"
    continue
  fi
  if ! dot -Tcanon "$work/map.dot" >/dev/null 2>"$work/dot_err.txt"; then
    fail "$name: dot does not accept the map: $(cat "$work/dot_err.txt")"
  fi
  if ! (cd "$dir" && "$prog" --map="$work/map.svg" "$base" 2>"$work/map_err.txt"); then
    fail "$name: --map=FILE.svg failed: $(cat "$work/map_err.txt")"
  elif ! xmllint --noout "$work/map.svg" 2>"$work/xml_err.txt"; then
    fail "$name: the SVG is not well-formed: $(head -3 "$work/xml_err.txt")"
  fi
  # Unreached locations: the map's tooltips, and --check's warnings (a location
  # unreachable, an item action whose item is never added, a label defined before),
  # as FILE:LINE.
  sed -n 's/.*tooltip="\([^"]*\):\([0-9]*\)[^"]*(недостижима).*/\1:\2/p' "$work/map.dot" | sort -u >"$work/map_unreached"
  grep -E 'предупреждение: локация .* недостижима|предупреждение: действие .* вещь для него нигде не добавляется|ошибка: метка .* уже есть' "$work/check.txt" |
    sed -E 's/^(.*:[0-9]+): (предупреждение|ошибка): .*/\1/' | sort -u >"$work/check_unreached"
  if ! diff -u "$work/check_unreached" "$work/map_unreached" >"$work/diff"; then
    fail "$name: the map and --check disagree on unreached locations (--check -, map +):"
    cat "$work/diff"
  fi
  checked=$((checked + 1))
done
echo "maps drawn and compared with --check: $checked quests"

# Special characters: the labels come back in the SVG as written.
(cd "$here" && "$prog" --map="$work/odd_characters.svg" odd_characters.qst) || fail "odd_characters.qst: no map"
for text in '&lt;x&gt; ]]&gt; &quot;q&quot; \n' 'Кнопка &lt;b&gt; &quot;кавычка&quot;</text>' '">&lt;b&gt;</text>'; do
  grep -qF -- "$text" "$work/odd_characters.svg" || fail "odd_characters.svg lacks $text"
done

# Without dot.
mkdir -p "$work/nodot"
(cd "$here" && PATH="$work/nodot" "$prog" --map="$work/x.svg" odd_characters.qst 2>"$work/err.txt")
status=$?
[ "$status" -eq 1 ] || fail "without dot an .svg map exits with $status, not 1"
grep -q 'graphviz' "$work/err.txt" || fail "without dot the message names no graphviz: $(cat "$work/err.txt")"
[ ! -e "$work/x.svg" ] || fail "without dot an .svg file was written"
(cd "$here" && PATH="$work/nodot" "$prog" --map="$work/x.dot" odd_characters.qst) || fail "without dot no .dot map"
[ -s "$work/x.dot" ] || fail "without dot the .dot map is empty"

# Usage errors.
"$prog" --map=x.png "$here/odd_characters.qst" 2>/dev/null
[ $? -eq 2 ] || fail "--map=x.png is not a usage error"
"$prog" --map=x.svg 2>/dev/null
[ $? -eq 2 ] || fail "--map without a quest is not a usage error"

[ "$failed" -eq 0 ] && echo "map: all passed"
exit "$failed"
