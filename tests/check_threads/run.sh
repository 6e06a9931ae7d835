#!/usr/bin/env bash
# --check on one thread and on several gives the same report: every quest of the
# project (the end-to-end cases, the examples of the language guide, the bundled
# quest), each checked with ZOK_CHECK_THREADS=1 and cut into 2, 3 and 7 parts; then a
# generated quest of some megabytes, long enough to be cut without being asked, with
# what joins the parts' findings: a file spliced in on both sides of a cut, labels
# defined on both sides, if lines whose else branches hold errors, targets built by
# #...$, string variables made on one side and used on the other, items added on one
# side for item actions on the other. The standard output, the error output and the
# exit status must be the same.
#
#   run.sh PROG
set -u
shopt -s nullglob
prog=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
pass=0
fail=0
skipped=0

# check_alike NAME DIR DOS_OPTION... QUEST: the reports of 1 thread and of several.
check_alike() {
  local name=$1 dir=$2 threads
  shift 2
  (cd "$dir" && ZOK_CHECK_THREADS=1 "$prog" --check "$@" >"$work/one.out" 2>"$work/one.err" </dev/null
   echo $? >"$work/one.status")
  for threads in "${thread_counts[@]}"; do
    (cd "$dir" && env ${threads:+ZOK_CHECK_THREADS=$threads} "$prog" --check "$@" >"$work/many.out" \
       2>"$work/many.err" </dev/null
     echo $? >"$work/many.status")
    if ! cmp -s "$work/one.out" "$work/many.out" || ! cmp -s "$work/one.err" "$work/many.err" ||
       ! cmp -s "$work/one.status" "$work/many.status"; then
      echo "FAIL $name: the report on ${threads:-as many as the system runs} threads differs from one thread's"
      diff "$work/one.out" "$work/many.out" | head -10
      diff "$work/one.err" "$work/many.err" | head -5
      fail=$((fail + 1))
      return
    fi
  done
  pass=$((pass + 1))
}

. "$root/tests/corpus.sh"
mkdir -p "$work/corpus"
corpus_cases "$work/corpus" --keys=keys quest.qst || exit 1
thread_counts=(2 3 7)
for entry in "${cases[@]}"; do
  name=${entry%% *}
  src=${entry#* }
  read_args "$src"
  # The quest: the last argument that is no long option; the DOS options before it.
  quest=""
  dos_options=()
  pack=""
  for a in "${args[@]}"; do
    case $a in
      --pack=*) pack=yes ;;
      --*) ;;
      *) [ -n "$quest" ] && dos_options+=("$quest"); quest=$a ;;
    esac
  done
  if [ -z "$quest" ] || [ -n "$pack" ]; then
    skipped=$((skipped + 1))
    continue
  fi
  dir="$work/run/$name"
  mkdir -p "$dir"
  cp -rL "$src". "$dir/"
  if [ -x "$dir/setup.sh" ]; then
    (cd "$dir" && ./setup.sh "$prog" >/dev/null 2>&1) || { echo "FAIL $name: setup.sh failed"; fail=$((fail + 1)); continue; }
  fi
  if [ ! -e "$dir/$quest" ]; then
    skipped=$((skipped + 1))
    continue
  fi
  check_alike "$name" "$dir" "${dos_options[@]}" "$quest"
done

# The generated quest: 40,000 locations in four files (about 3 MB), the shared file
# spliced in at the start and again past the middle.
gen="$work/generated"
mkdir -p "$gen"
awk -v part=shared 'BEGIN {
  for (i = 0; i < 200; i++) {
    printf ":shared%d\r\npln shared text %d ; cut out\r\nx%d = (1 + \r\nif s%d = 1 then pln a else y = 5 +\r\nbtn nowhere%d, Lost\r\nend\r\n", i, i, i, i, i
  }
}' >"$gen/shared.inc"
for half in 0 1; do
  awk -v half="$half" 'BEGIN {
    for (i = 0; i < 20000; i++) {
      k = half * 20000 + i
      printf ":loc%d\r\n", k
      if (i % 97 == 5) printf ":dup%d\r\n", i % 300
      m = k % 11
      if (m == 0) printf "pln Text %d;comment right after the text\r\n", k
      else if (m == 1) printf "if v%d > 2 then pln yes else w%d = (3 * \r\n", k % 50, k
      else if (m == 2) printf "goto #v%d$x\r\n", k % 7
      else if (m == 3) printf "s%d = \"text\"\r\n", k % 400
      else if (m == 4) printf "t%d = s%d + 1 +\r\n", k, (k + 20000) % 400
      else if (m == 5) printf "inv+ item%d\r\n", (k + 5000) % 40000
      else if (m == 6) printf "if 1 then if 2 then z = ) else q = 2 *\r\n"
      else if (m == 7) printf "btn loc%d, On & btn missing%d, Off\r\n", k + 1, k % 900
      else if (m == 8) printf "pln #1+$ and #(2$\r\n"
      else if (m == 9) printf "iff x then y\r\n"
      else printf "else pln stray\r\n"
      # Each location leads to the next but every 997th, which nothing reaches.
      printf "btn loc%d, Next\r\nend\r\n", (k + 1) % 997 == 0 ? k + 2 : k + 1
      if (i % 1000 == 17) printf ":use_item%d\r\nproc common_x\r\nend\r\n", (k + 3000) % 40000
    }
  }' >"$gen/half$half.inc"
done
{
  printf 'pln start\r\nbtn loc0, Go\r\ninclude "shared.inc"\r\ninclude "half0.inc"\r\n'
  printf 'include "shared.inc"\r\ninclude "half1.inc"\r\n:common\r\ncommon = 1\r\nend\r\n'
} >"$gen/quest.qst"
thread_counts=("" 2 3 4)
check_alike generated "$gen" quest.qst
if [ "$(wc -l <"$work/one.out")" -lt 10000 ]; then
  echo "FAIL generated: the quest gives too few findings to tell anything ($(wc -l <"$work/one.out"))"
  fail=$((fail + 1))
fi

echo "check_threads: $pass alike, $fail differing, $skipped without a quest to check"
[ "$fail" -eq 0 ]
