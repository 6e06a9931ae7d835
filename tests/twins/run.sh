#!/usr/bin/env bash
# Twins: every quest of the project played in four forms, which must agree.
#
#   run.sh PROG TWIN_TOOL REPLAY_TWINS [CASE]
#
# The quests: every end-to-end case (tests/e2e), every example of the language guide
# (tools/doc_examples.sh extract), the bundled quest with the key script of its
# picture, and the inputs of the fuzz corpora (fuzz/corpus). The forms (twin_tool
# make): the files as they are; with LF line ends; in UTF-8 with LF; in UTF-8 with a
# byte order mark and CR LF. A case is run in each form as its folder says (args,
# keys, setup.sh, as tests/e2e/run_all.sh runs it), its quest files (.qst, .qsv, .inc)
# made into the form after its setup; a case that plays a quest is also checked with
# --check and drawn with --map (as DOT). Agreement:
#  - the LF twin with the files as they are, and the two UTF-8 twins with each other:
#    the same transcript, standard error, exit status, --check report and map, and
#    the same files written (saved games and logs compared by twin_tool records, with
#    their line ends CR LF; other files byte for byte);
#  - each UTF-8 twin with the files as they are: the same, the records compared after
#    decoding each in its quest's character set. Where a UTF-8 twin holds characters
#    CP866 lacks, the player says so on the screen ("... заменены") and a
#    Windows-1251 saved game cannot keep what the UTF-8 one keeps: the run says so by
#    name and compares the exit status and the --check report only, after making sure
#    the warning is there.
# A form that cannot hold a case's files (a byte Windows-1251 has no character for, a
# CR right before a CR LF), and a case without a quest of plain text (no quest read,
# a qs1 or qs2 quest, --pack), is left out by name with the reason. The fuzz inputs are
# played by the twins fuzz target's replay (fuzz/fuzz_twins.cpp), the load and
# front_end inputs first turned into its inputs (twin_tool corpus).
set -u
shopt -s nullglob
prog=$1
tool=$2
replay=$3
only=${4:-}
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
forms=(as-is lf utf8-lf utf8-bom-crlf)
warning="знаки, которых нет в кодировке CP866, заменены"

pass=0
fail=0
skipped=0
failed=()

# The cases: "NAME FOLDER" lines.
. "$root/tests/corpus.sh"
corpus_cases "$work" --keys=keys --seed=7 --snapshots quest.qst || exit 1

# Makes the files of the case in folder $1 into form $2 (reading $3: judge or cp866),
# the key scripts the arguments name left as they are. Prints the reason and fails
# when the form cannot hold one of them.
make_form() {
  local dir=$1 form=$2 reading=$3 a keep=()
  for a in "${args[@]}"; do
    case $a in --keys=*) keep+=("${a#--keys=}") ;; esac
  done
  "$tool" make "$form" "$reading" "$dir" "$quest" "${keep[@]}"
}

# Runs case $1 (folder $2) in form $3 into folder $4; fails with the reason when the
# form cannot be made.
run_form() {
  local name=$1 src=$2 form=$3 dir=$4 reading=$5
  mkdir -p "$dir"
  cp -rL "$src". "$dir/"
  if [ -x "$dir/setup.sh" ]; then
    (cd "$dir" && ./setup.sh "$prog" >/dev/null 2>&1) || { echo "setup.sh failed"; return 1; }
  fi
  make_form "$dir" "$form" "$reading" || return 1
  touch "$dir.mark"
  (
    cd "$dir" || exit 99
    timeout 120 "$prog" "${args[@]}" >actual.txt 2>actual_stderr.txt </dev/null
    echo $? >actual_status
    if [ -n "$check_quest" ]; then
      "$prog" --check "${dos_options[@]}" "$check_quest" >check.txt 2>check_stderr.txt </dev/null
      echo $? >check_status
      "$prog" --map=check_map.dot "${dos_options[@]}" "$check_quest" 2>/dev/null </dev/null
      echo $? >>check_status
    fi
  )
  # The files the run wrote or changed.
  (cd "$dir" && find . -type f -newer "$dir.mark" ! -name 'actual*' ! -name 'check*' ! -name '.*' |
    sed 's|^\./||' | sort >.written)
  return 0
}

# Compares the runs in folders $1 and $2; $3 is "all" or "exit" (the exit status and
# --check only). Prints what differs and fails.
compare_runs() {
  local a=$1 b=$2 what=$3 f
  cmp -s "$a/actual_status" "$b/actual_status" ||
    { echo "exit status $(cat "$a/actual_status") against $(cat "$b/actual_status")"; return 1; }
  if [ -n "$check_quest" ]; then
    cmp -s "$a/check_status" "$b/check_status" && cmp -s "$a/check.txt" "$b/check.txt" ||
      { echo "--check reports differ:"; diff "$a/check.txt" "$b/check.txt" | head -20; return 1; }
    if [ -f "$a/check_map.dot" ] || [ -f "$b/check_map.dot" ]; then
      cmp -s "$a/check_map.dot" "$b/check_map.dot" ||
        { echo "--map graphs differ:"; diff "$a/check_map.dot" "$b/check_map.dot" | head -20; return 1; }
    fi
  fi
  [ "$what" = all ] || return 0
  cmp -s "$a/actual.txt" "$b/actual.txt" ||
    { echo "transcripts differ:"; diff -u "$a/actual.txt" "$b/actual.txt" | head -40; return 1; }
  cmp -s "$a/actual_stderr.txt" "$b/actual_stderr.txt" ||
    { echo "standard error differs:"; diff "$a/actual_stderr.txt" "$b/actual_stderr.txt" | head -10; return 1; }
  cmp -s "$a/.written" "$b/.written" ||
    { echo "they wrote other files:"; diff "$a/.written" "$b/.written" | head -10; return 1; }
  while IFS= read -r f; do
    case $f in
      *.qsv | *.[0-9][0-9][0-9])
        local out
        out=$("$tool" records "$a/$f" "$(cat "$a/.reading")" "$b/$f" "$(cat "$b/.reading")") ||
          { echo "$f: $out"; return 1; }
        ;;
      *) cmp -s "$a/$f" "$b/$f" || { echo "$f differs"; return 1; } ;;
    esac
  done <"$a/.written"
  return 0
}

for entry in "${cases[@]}"; do
  name=${entry%% *}
  src=${entry#* }
  [ -n "$only" ] && [ "$only" != "$name" ] && continue
  read_args "$src"
  # The quest: the last argument that is no long option; the DOS options before it.
  quest=""
  dos_options=()
  for a in "${args[@]}"; do
    case $a in
      --*) ;;
      *) [ -n "$quest" ] && dos_options+=("$quest"); quest=$a ;;
    esac
  done
  why=""
  reading=judge
  for a in "${args[@]}"; do
    case $a in --pack=*) why="it writes a packed file, which holds the quest file's bytes as they are" ;; esac
  done
  for a in "${dos_options[@]}"; do
    case ${a:1} in *[cC]*) why="its quest is in the qs1 form" ;; esac
    case ${a:1} in *[aA]*) reading=cp866 ;; esac
  done
  case $quest in
    "") why="it reads no quest" ;;
    *.qs2 | *.QS2) why="its quest is a qs2 container" ;;
  esac
  if [ -z "$why" ] && [ ! -f "$src/$quest" ] && [ ! -x "$src/setup.sh" ]; then
    why="it reads no quest file"
  fi
  if [ -n "$why" ]; then
    skipped=$((skipped + 1))
    echo "SKIP $name: $why"
    continue
  fi
  check_quest=""
  for a in "${args[@]}"; do
    case $a in --keys=*) check_quest=$quest ;; esac
  done

  runs=()
  notes=()
  # The forms run side by side; each leaves its folder, or the reason why there is none.
  mkdir -p "$work/run/$name"
  for form in "${forms[@]}"; do
    dir=$work/run/$name/$form
    if [ "$reading" = cp866 ] && [ "${form#utf8}" != "$form" ]; then
      echo "option a reads every file as CP866" >"$dir.why"
      continue
    fi
    (run_form "$name" "$src" "$form" "$dir" "$reading" >"$dir.why" && rm "$dir.why") &
  done
  wait
  for form in "${forms[@]}"; do
    dir=$work/run/$name/$form
    if [ -f "$dir.why" ]; then
      notes+=("no $form twin: $(cat "$dir.why")")
      rm -rf "$dir"
      continue
    fi
    if [ "$form" = as-is ] && [ ! -f "$dir/$quest" ]; then
      notes+=("no twins: no quest file $quest")
      break
    fi
    runs+=("$form")
  done
  has() { [ -d "$work/run/$name/$1" ] && [ -f "$work/run/$name/$1/actual_status" ]; }

  why=""
  for pair in "as-is lf" "utf8-lf utf8-bom-crlf" "as-is utf8-lf" "as-is utf8-bom-crlf"; do
    x=${pair% *}
    y=${pair#* }
    has "$x" && has "$y" || continue
    what=all
    # Playing a UTF-8 twin of a one-byte file that holds characters CP866 lacks, the
    # player warns of them; one that holds characters the file's Windows-1251 saved
    # games cannot hold, it saves what the file's own game could not.
    if [ "$x" = as-is ] && [ -n "$check_quest" ] && [ -f "$work/run/$name/$y/.lacking" ]; then
      what=exit
      while IFS= read -r line; do
        case $line in
          *": lacking:"*)
            notes+=("its $y twin holds characters CP866 lacks (${line/: lacking:/:}): the player warns of them, so only the exit status and --check are compared with the files as they are")
            grep -q "$warning" "$work/run/$name/$y/actual.txt" ||
              why="$y: the twin holds characters CP866 lacks, and the player does not warn of them"
            ;;
          *": unkept:"*)
            notes+=("its $y twin holds characters the Windows-1251 saved games of the files as they are cannot hold (${line/: unkept:/:}): only the exit status and --check are compared with them")
            ;;
        esac
      done <"$work/run/$name/$y/.lacking"
      [ -n "$why" ] && break
    fi
    if ! out=$(compare_runs "$work/run/$name/$x" "$work/run/$name/$y" "$what"); then
      why="$y against $x: $out"
      break
    fi
  done
  if [ ${#runs[@]} -lt 2 ] && [ -z "$why" ]; then
    skipped=$((skipped + 1))
    echo "SKIP $name: ${notes[*]:-no twin}"
  elif [ -z "$why" ]; then
    pass=$((pass + 1))
    echo "PASS $name (${runs[*]})"
    for n in "${notes[@]}"; do echo "  $n"; done
  else
    fail=$((fail + 1))
    failed+=("$name")
    echo "FAIL $name: $why"
    for n in "${notes[@]}"; do echo "  $n"; done
  fi
  rm -rf "${work:?}/run/$name"
done

# The fuzz corpora, through the twins target.
if [ -z "$only" ]; then
  mkdir -p "$work/fuzz/load" "$work/fuzz/front_end"
  converted=0
  for kind in load front_end; do
    for f in "$root"/fuzz/corpus/$kind/*; do
      "$tool" corpus "$kind" "$f" "$work/fuzz/$kind/$(basename "$f")" && converted=$((converted + 1))
    done
  done
  if "$replay" "$root/fuzz/corpus/game" "$work/fuzz/load" "$work/fuzz/front_end" >"$work/replay.log" 2>&1; then
    pass=$((pass + 1))
    echo "PASS fuzz corpora: $(tail -1 "$work/replay.log") ($converted of them from load and front_end)"
  else
    fail=$((fail + 1))
    failed+=("fuzz corpora")
    echo "FAIL fuzz corpora: the twins of the last input disagree:"
    tail -3 "$work/replay.log"
  fi
fi

echo "$pass passed, $fail failed, $skipped without twins"
[ $fail = 0 ]
