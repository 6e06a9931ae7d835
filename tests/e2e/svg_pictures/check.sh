#!/usr/bin/env bash
# --svg=shots wrote one picture for every key read (the numbers of the snapshots) and
# one of the final screen after them, each a valid XML document; the pictures show
# the colours, the blinking line, the cursor while input waits and at the end (not in
# the menu), the highlight bar where the menu stands, and escaped text.
set -eu
reads=$("$1" --keys=keys --snapshots quest.qst | grep -c '^--- key ')
want=$((reads + 1))
[ "$(ls shots | wc -l)" = "$want" ] || { echo "$(ls shots | wc -l) pictures, expected $want"; exit 1; }
for n in $(seq 1 "$want"); do
  f=shots/$(printf '%04d' "$n").svg
  [ -f "$f" ] || { echo "$f missing"; exit 1; }
  xmllint --noout "$f"
done
has() { grep -qF -- "$2" "shots/$1.svg" || { echo "$1.svg lacks $2"; exit 1; }; }
lacks() { ! grep -qF -- "$2" "shots/$1.svg" || { echo "$1.svg has $2"; exit 1; }; }
cursor='height="3" fill="#AAAAAA"><animate'
# Key 2 types the second letter of the name: the cursor stands behind the first.
has 0002 "<rect x=\"60\" y=\"76\" width=\"10\" $cursor"
has 0002 'y="35" fill="#FFFF55">&lt;теги&gt;</text>'
has 0002 '<text x="240" y="35" fill="#FFFF55">&amp;</text>'
has 0002 '<rect x="0" y="20" width="800" height="20" fill="#0000AA"/>'
has 0002 'fill="#FF5555"><animate attributeName="visibility" values="visible;hidden" dur="1s" calcMode="discrete" repeatCount="indefinite"/>Мигает</text>'
# The menu: the first button highlighted (black on light grey), then the second.
has 0004 '<rect x="0" y="100" width="80" height="20" fill="#AAAAAA"/>'
has 0004 'y="115" fill="#000000">Первая</text>'
lacks 0004 "$cursor"
has 0005 '<rect x="0" y="120" width="80" height="20" fill="#AAAAAA"/>'
has 0005 'y="115" fill="#FFFFFF">Первая</text>'
# The final screen: the question with its keys in white, and the cursor the program
# shows when it ends.
has "$(printf '%04d' "$want")" 'fill="#FFFFFF">b</text>'
has "$(printf '%04d' "$want")" 'fill="#AAAAAA">начать</text>'
has "$(printf '%04d' "$want")" "$cursor"
