#!/usr/bin/env bash
# The examples of the language guide (docs/language.md) and the pictures of the
# documentation, played by the real program.
#
#   doc_examples.sh check PROG      play every example of the guide and compare what it
#                                   shows with the transcript under it; compare every
#                                   picture in the tree with a fresh one
#   doc_examples.sh pictures PROG   write the pictures anew (make screenshots)
#   doc_examples.sh extract DIR     write every example as a folder DIR/NAME holding
#                                   its files as play gets them and its command line
#                                   in a file args, one argument a line (as an
#                                   end-to-end case has it; the twin test plays them)
#
# An example is a set of fenced blocks whose info string names it:
#   ```qst NAME         the quest, written as NAME.qst (Windows-1251, CR LF line ends)
#   ```qst NAME FILE    another file of the quest (an included one), written the same way
#   ```keys NAME        the key script, NAME.keys (UTF-8, as written); needed when the
#                       command line plays with --keys
#   ```sh NAME          (optional) the one command line that runs it, starting with
#                       "zok_dos "; by default: zok_dos --keys=NAME.keys NAME.qst
#   ```transcript NAME  what the program writes on standard output
#   ```file NAME PATH   (optional) a file the run leaves, shown in UTF-8 with LF line
#                       ends (it is Windows-1251 with CR LF on disk)
#   ```status NAME      (optional) the exit status the run ends with; 0 by default
# Every example runs in a folder of its own and must end with its exit status and
# nothing on standard error.
#
# Pictures: an image of the guide named images/guide-NAME-NNNN.svg is picture NNNN
# (key read NNNN, as --svg numbers them) of example NAME; docs/images/quest.svg is
# the screen of the bundled quest where the key script docs/images/quest.keys runs
# out (its last key read), played with --seed=7; docs/images/quest_map.svg is its map
# (--map), compared by its texts and titles only, as Graphviz lays it out.
set -u
mode=${1:-}
prog=${2:-}
if [ "$mode" != check ] && [ "$mode" != pictures ] && [ "$mode" != extract ] || [ -z "$prog" ]; then
  echo "usage: $0 check|pictures PROG | $0 extract DIR" >&2
  exit 2
fi
if [ "$mode" = extract ]; then
  mkdir -p "$prog" || exit 1
  out_dir=$(cd "$prog" && pwd)
else
  prog=$(cd "$(dirname "$prog")" && pwd)/$(basename "$prog")
fi
root=$(cd "$(dirname "$0")/.." && pwd)
guide=$root/docs/language.md
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The blocks of every example into $work/examples/NAME/.
if ! awk -v dir="$work/examples" '
  function fail(msg) { print "docs/language.md:" NR ": " msg > "/dev/stderr"; bad = 1; exit 1 }
  /^```/ {
    if (inblock) { inblock = 0; if (out != "") close(out); out = ""; next }
    inblock = 1
    n = split(substr($0, 4), w, " ")
    if (n < 2 || !(w[1] in kinds)) next
    type = w[1]; name = w[2]; file = w[3]
    if (name !~ /^[a-z0-9-]+$/) fail("example names are lower-case letters, digits and -")
    if (type == "file" && file == "") fail("a file block names its file")
    if ((type == "qst" || type == "file") && file !~ /^[A-Za-z0-9._-]*$/) fail("odd file name " file)
    if (type == "qst") out = "files/" (file == "" ? name ".qst" : file)
    else if (type == "keys") out = "files/" name ".keys"
    else if (type == "file") out = "expect/" file
    else out = type
    out = dir "/" name "/" out
    if (out in seen) fail("a second " type " block for " name (file == "" ? "" : " " file))
    seen[out] = 1
    system("mkdir -p \"" dir "/" name "/files\" \"" dir "/" name "/expect\"")
    printf "" > out
    next
  }
  inblock && out != "" { print > out }
  BEGIN { kinds["qst"]; kinds["keys"]; kinds["sh"]; kinds["transcript"]; kinds["file"]; kinds["status"] }
  END { if (inblock && !bad) { print "docs/language.md: a block is not closed" > "/dev/stderr"; exit 1 } }
' "$guide"; then
  exit 1
fi

# Quest text as authors save it: Windows-1251, CR LF.
to_quest_file() {
  iconv -f UTF-8 -t CP1251 "$1" >"$2.1251" || { echo "$(basename "$2"): not in Windows-1251"; return 1; }
  sed 's/$/\r/' "$2.1251" >"$2" && rm "$2.1251"
}
# A file the program wrote, as the guide shows it.
from_quest_file() { iconv -f CP1251 -t UTF-8 "$1" | tr -d '\r'; }

# The files of example $1, as play gets them, into folder $2; its command line (after
# zok_dos) into the array args.
example_files() {
  local name=$1 run=$2
  local ex=$work/examples/$name
  local f
  for f in "$ex"/files/*; do
    case $f in
      *.qst) to_quest_file "$f" "$run/$(basename "$f")" || return 1 ;;
      *) cp "$f" "$run/" ;;
    esac
  done
  args=(--keys="$name.keys" "$name.qst")
  if [ -f "$ex/sh" ]; then
    local line
    line=$(cat "$ex/sh")
    case $line in
      "zok_dos "*) read -r -a args <<<"${line#zok_dos }" ;;
      *) echo "$name: the sh block is one line that starts with zok_dos"; return 1 ;;
    esac
  fi
}

# Plays example $1 in $work/play/$1 (extra arguments after it); standard output to
# out.txt, standard error to err.txt, the exit status to status.
play_example() {
  local name=$1
  shift
  local run=$work/play/$name
  rm -rf "$run"
  mkdir -p "$run"
  local args
  example_files "$name" "$run" || return 1
  (cd "$run" && "$prog" "${args[@]}" "$@" >out.txt 2>err.txt </dev/null; echo $? >status)
}

# Checks example $1; says why it fails.
check_example() {
  local name=$1
  local ex=$work/examples/$name
  local run=$work/play/$name
  [ -f "$ex/files/$name.qst" ] || { echo "no qst block"; return 1; }
  [ -f "$ex/transcript" ] || { echo "no transcript block"; return 1; }
  if [ ! -f "$ex/sh" ] || grep -q -- '--keys=' "$ex/sh"; then
    [ -f "$ex/files/$name.keys" ] || { echo "no keys block"; return 1; }
  fi
  local want=0
  [ -f "$ex/status" ] && want=$(tr -d ' \n' <"$ex/status")
  play_example "$name" || return 1
  [ "$(cat "$run/status")" = "$want" ] || {
    echo "exit status $(cat "$run/status"), the guide says $want"
    cat "$run/err.txt"
    return 1
  }
  [ -s "$run/err.txt" ] && { echo "standard error:"; cat "$run/err.txt"; return 1; }
  if ! cmp -s "$ex/transcript" "$run/out.txt"; then
    echo "the transcript differs (- the guide, + the program):"
    diff -u "$ex/transcript" "$run/out.txt" | tail -n +3 | head -60
    return 1
  fi
  local f
  for f in "$ex"/expect/*; do
    [ -e "$f" ] || continue
    local path=$run/$(basename "$f")
    [ -f "$path" ] || { echo "the run left no $(basename "$f")"; return 1; }
    if ! cmp -s "$f" <(from_quest_file "$path"); then
      echo "$(basename "$f") differs (- the guide, + the program):"
      diff -u "$f" <(from_quest_file "$path") | tail -n +3 | head -40
      return 1
    fi
  done
  return 0
}

# The pictures: "PATH-IN-TREE EXAMPLE NUMBER" for the guide's images.
guide_pictures() {
  grep -o 'images/guide-[a-z0-9-]*-[0-9]\{4\}\.svg' "$guide" | sort -u |
    sed 's|^images/guide-\(.*\)-\([0-9]\{4\}\)\.svg$|docs/& \1 \2|'
}

# Makes picture $2 of example $1 as file $3.
example_picture() {
  local name=$1 number=$2 target=$3
  [ -d "$work/examples/$name" ] || { echo "$target: there is no example $name"; return 1; }
  play_example "$name" --svg=shots || return 1
  local shot=$work/play/$name/shots/$number.svg
  [ -f "$shot" ] || { echo "$target: example $name has no picture $number"; return 1; }
  cp "$shot" "$target"
}

# The bundled quest's picture as file $1.
quest_picture() {
  local run=$work/play/bundled
  rm -rf "$run"
  mkdir -p "$run"
  (cd "$run" && "$prog" --keys="$root/docs/images/quest.keys" --seed=7 --svg=shots \
      "$root/examples/quest.qst" >/dev/null 2>&1)
  local shots
  shots=$(ls "$run/shots" | wc -l)
  [ "$shots" -ge 2 ] || { echo "the bundled quest made no picture"; return 1; }
  cp "$run/shots/$(printf '%04d' $((shots - 1))).svg" "$1"
}

# The map of the bundled quest as file $1 (--map; Graphviz lays it out).
map_picture() {
  (cd "$root" && "$prog" --map="$1" examples/quest.qst) || { echo "the bundled quest made no map"; return 1; }
}

# What a map shows, apart from where Graphviz puts it (its layout may differ from one
# version of Graphviz to another): the texts, titles and tooltips, in order.
map_content() {
  grep -o -e '<text[^>]*>[^<]*</text>' -e '<title>[^<]*</title>' -e 'xlink:title="[^"]*"' "$1" |
    sed 's/<text[^>]*>/<text>/'
}

# Every picture, into folder $1 under its path in the tree.
make_pictures() {
  local out=$1 status=0 path name number
  mkdir -p "$out/docs/images"
  quest_picture "$out/docs/images/quest.svg" || status=1
  map_picture "$out/docs/images/quest_map.svg" || status=1
  while read -r path name number; do
    example_picture "$name" "$number" "$out/$path" || status=1
  done < <(guide_pictures)
  return $status
}

failed=0
if [ "$mode" = extract ]; then
  for ex in "$work"/examples/*/; do
    name=$(basename "$ex")
    rm -rf "${out_dir:?}/$name"
    mkdir -p "$out_dir/$name"
    example_files "$name" "$out_dir/$name" || failed=1
    printf '%s\n' "${args[@]}" >"$out_dir/$name/args"
  done
  exit $failed
fi
if [ "$mode" = pictures ]; then
  make_pictures "$work/new" || exit 1
  (cd "$work/new" && find docs -name '*.svg') | while read -r path; do
    cmp -s "$work/new/$path" "$root/$path" || echo "wrote $path"
    cp "$work/new/$path" "$root/$path"
  done
  exit 0
fi

count=0
for ex in "$work"/examples/*/; do
  name=$(basename "$ex")
  count=$((count + 1))
  if why=$(check_example "$name" 2>&1); then
    echo "PASS $name"
  else
    echo "FAIL $name: $why"
    failed=1
  fi
done
[ $count -gt 0 ] || { echo "docs/language.md holds no examples"; failed=1; }

make_pictures "$work/new" || failed=1
for path in docs/images/quest.svg $(guide_pictures | cut -d' ' -f1); do
  [ -f "$work/new/$path" ] || continue
  if ! cmp -s "$work/new/$path" "$root/$path"; then
    echo "FAIL $path is not the picture the program makes now: run make screenshots"
    failed=1
  fi
done
if [ -f "$work/new/docs/images/quest_map.svg" ] &&
   ! cmp -s <(map_content "$work/new/docs/images/quest_map.svg") <(map_content "$root/docs/images/quest_map.svg"); then
  echo "FAIL docs/images/quest_map.svg is not the map the program draws now: run make screenshots"
  failed=1
fi
[ $failed = 0 ] && echo "$count examples and their pictures agree with the program"
exit $failed
