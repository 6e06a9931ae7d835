#!/usr/bin/env bash
# Runs the benchmarks: loading generated quests of 1, 10 and 100 MB beside iconv(3)
# converting the same files in the same process, then the iconv command itself on
# those files, and prints the figures side by side. Then the interpreter: generated
# quests played in scripted play (a counting loop, a store of 100,000 variables,
# tokens of a 1 MB string, 10,000 locations), each with its wall time, processor time
# and peak memory, and the counting loop beside the same loop in Lua 5.4; the first
# screen of a 38 MB quest of 240,000 locations beside the iconv command over the same
# bytes, and --check of that quest beside its first screen; lines of many thousand ifs
# played and checked at three lengths; what reaching the loader's limits costs (a file
# that includes itself twice, 50 MB of line feeds, a saved game of 3 GB, a file of
# /proc); the explorer's states per second on the bundled quest and on a generated
# quest of 500 locations, with its peak memory under its state bound. Last, the goals:
# the first screen at most iconv's time with a peak of at most 1.5 times the quest's
# text, --check at most twice the first screen, the time per if of a long line the same
# at each length (within 2x), the loop within 3 times Lua's time.
# Usage: bench/run.sh BUILD_DIR [benchmark options]   (make bench passes build/bench)
# ZOK_BENCH_ROUNDS (3): runs of each quest, the best counts. ZOK_LOOP_COUNT
# (10000000): the counting loop's count.
set -euo pipefail
build=${1:-build/bench}
shift || true
bin="$build/bench/zok_source_bench"
if [ ! -x "$bin" ]; then
  echo "no benchmark binary at $bin (configure with -DZOK_BENCH=ON)" >&2
  exit 1
fi
# Absolute, since some runs start in a folder of their own.
build=$(cd "$build" && pwd)
bin="$build/bench/zok_source_bench"
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
out="$data/results.txt"
ZOK_BENCH_DIR="$data" "$bin" --benchmark_min_time=2 "$@" | tee "$out"

# The iconv command on the same files (best of three runs).
declare -A command_rate
if command -v iconv >/dev/null; then
  for mb in 1 10 100; do
    files=("$data"/quest${mb}mb.qst "$data"/quest${mb}mb_part*.qst)
    [ -e "${files[0]}" ] || continue
    bytes=$(cat "${files[@]}" | wc -c)
    best=
    for run in 1 2 3; do
      start=$(date +%s%N)
      iconv -f cp1251 -t cp866 "${files[@]}" >/dev/null
      end=$(date +%s%N)
      ns=$((end - start))
      if [ -z "$best" ] || [ "$ns" -lt "$best" ]; then best=$ns; fi
    done
    command_rate[$mb]=$(awk -v b="$bytes" -v ns="$best" 'BEGIN { printf "%.1f", (b / 1048576) / (ns / 1e9) }')
  done
else
  echo "iconv command not found (it is part of libc-bin)" >&2
fi

# value KEY LINE: the number after KEY= in a result line (M/s and the like stripped).
value() { sed -n "s/.*$1=\([0-9.]*\).*/\1/p" <<<"$2"; }
echo
echo "Side by side, MB/s (MiB of quest files per second; higher is better):"
printf "  %-8s %12s %12s %14s %16s\n" "quest" "load" "iconv(3)" "iconv command" "peak heap/text"
for mb in 1 10 100; do
  load_line=$(grep -E "^BM_LoadQuest/$mb " "$out" || true)
  iconv_line=$(grep -E "^BM_Iconv/$mb " "$out" || true)
  [ -n "$load_line" ] || continue
  printf "  %-8s %12s %12s %14s %16s\n" "$mb MB" "$(value bytes_per_second "$load_line")" \
    "$(value bytes_per_second "$iconv_line")" "${command_rate[$mb]:-n/a}" \
    "$(value peak_per_text "$load_line")"
done

# ---- The interpreter ----
zok="$build/zok_dos"
[ -x "$zok" ] || zok="$build/src/driver/zok_dos"
gen="$build/bench/zok_quest_gen"
measure="$build/bench/zok_measure"
for tool in "$zok" "$gen" "$measure"; do
  if [ ! -x "$tool" ]; then
    echo "no $tool (build the bench folder first)" >&2
    exit 1
  fi
done
rounds=${ZOK_BENCH_ROUNDS:-3}
count=${ZOK_LOOP_COUNT:-10000000}
"$gen" "$data" "$count"

# best KEY: the smallest KEY= figure among the lines on standard input.
best() { sed -n "s/.*$1=\([0-9.]*\).*/\1/p" | sort -g | head -1; }
# run_zok QUEST: one scripted play of a generated quest; prints zok_measure's line.
run_zok() {
  ZOK_DELAY=0 "$measure" "$data/$1.out" "$zok" --keys=/dev/null --step-limit=0 "$data/$1.qst"
}
# check QUEST [TEXT]: the play printed TEXT, by default the line that the generator
# expects at the quest's end (the quest ran to its end and computed right).
check() {
  local want=${2:-$(sed -n "s/^$1\t//p" "$data/expected.txt")}
  if [ -z "$want" ] || ! grep -aqF -- "$want" "$data/$1.out"; then
    echo "$1.qst did not print \"$want\": the interpreter went wrong" >&2
    exit 1
  fi
}

# median KEY: the middle KEY= figure among the lines on standard input.
median() {
  sed -n "s/.*$1=\([0-9.]*\).*/\1/p" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }
# paired_ratio KEY A_RUNS B_RUNS: the median of the ratios A/B of KEY, run by run (the
# two commands ran in turns, so each pair saw the machine in the same state).
paired_ratio() {
  paste <(sed -n "s/.*$1=\([0-9.]*\).*/\1/p" "$2") <(sed -n "s/.*$1=\([0-9.]*\).*/\1/p" "$3") |
    awk '$2 > 0 { print $1 / $2 }' | sort -g |
    awk '{ v[NR] = $1 } END { if (NR) printf "%.2f", v[int((NR + 1) / 2)]; else print "0" }'
}

# The first screen of a large quest: 240,000 locations in 12 includes of one file of
# 20,000 (comments, labels with comments, inline comments, continued lines), played
# to its first key read; all.qst is the same text in one file, for iconv. The two run
# in turns; the medians of 7 runs count.
big="$data/big"
mkdir -p "$big"
awk 'BEGIN {
  for (i = 0; i < 20000; i++)
    printf "; comment line %d with some words in it\r\n:loc%d ; label\r\npln Text of location %d /* inline */ goes on\r\n  _ and continues here\r\nbtn loc%d, Next\r\nend\r\n", i, i, i, i + 1
}' >"$big/part.qst"
: >"$big/all.qst"
printf 'pln start\r\nend\r\n' >"$big/q.qst"
for ((i = 0; i < 12; i++)); do
  cat "$big/part.qst" >>"$big/all.qst"
  printf 'include "part.qst"\r\n' >>"$big/q.qst"
done
: >"$data/first.runs"
: >"$data/iconv.runs"
for ((r = 0; r < 7; r++)); do
  "$measure" "$data/first.out" "$zok" --keys=/dev/null "$big/q.qst" >>"$data/first.runs"
  "$measure" "$data/iconv.out" iconv -f cp1251 -t cp866 "$big/all.qst" >>"$data/iconv.runs"
done
check first "start"
quest_mb=$(awk -v b="$(wc -c <"$big/all.qst")" 'BEGIN { printf "%.1f", b / 1048576 }')
first_wall=$(median wall_s <"$data/first.runs")
first_peak=$(awk -v k="$(median peak_kb <"$data/first.runs")" 'BEGIN { printf "%.1f", k / 1024 }')
iconv_wall=$(median wall_s <"$data/iconv.runs")
iconv_peak=$(awk -v k="$(median peak_kb <"$data/iconv.runs")" 'BEGIN { printf "%.1f", k / 1024 }')
first_ratio=$(paired_ratio wall_s "$data/first.runs" "$data/iconv.runs")
peak_ratio=$(ratio "$first_peak" "$quest_mb")
echo
echo "First screen of a quest of 240,000 locations ($quest_mb MB in 12 includes), zok_dos --keys=/dev/null,"
echo "beside iconv -f cp1251 -t cp866 over the same text in one file, in turns, medians of 7:"
printf "  %-10s %9s %9s\n" "" "wall" "peak MB"
printf "  %-10s %9s %9s\n" "zok_dos" "$first_wall" "$first_peak"
printf "  %-10s %9s %9s\n" "iconv" "$iconv_wall" "$iconv_peak"

# --check of the same quest beside its first screen, in turns, medians of 7: reading
# every statement of it without playing should cost at most twice the first screen.
: >"$data/check.runs"
: >"$data/first2.runs"
for ((r = 0; r < 7; r++)); do
  "$measure" "$data/first2.out" "$zok" --keys=/dev/null "$big/q.qst" >>"$data/first2.runs"
  "$measure" "$data/check.out" "$zok" --check "$big/q.qst" >>"$data/check.runs"
done
check_wall=$(median wall_s <"$data/check.runs")
check_peak=$(awk -v k="$(median peak_kb <"$data/check.runs")" 'BEGIN { printf "%.1f", k / 1024 }')
check_ratio=$(paired_ratio wall_s "$data/check.runs" "$data/first2.runs")
echo
echo "zok_dos --check of the same quest ($(wc -l <"$data/check.out") findings) beside its first"
echo "screen, in turns, medians of 7:"
printf "  %-10s %9s %9s\n" "" "wall" "peak MB"
printf "  %-10s %9s %9s\n" "--check" "$check_wall" "$check_peak"
printf "  %-10s %9s %9s\n" "first" "$(median wall_s <"$data/first2.runs")" \
  "$(awk -v k="$(median peak_kb <"$data/first2.runs")" 'BEGIN { printf "%.1f", k / 1024 }')"

# One long line: N times "if 1 then " (each if's then branch is the next if), and N
# times "if 0 then pln a else " (each if's else branch is the next if), for N = 16,000,
# 64,000 and 256,000 (the last a line of 2.6 and 5.4 MB), played to the first key read
# and checked; best of 3, less the time of the same command on a quest of one line.
# Time linear in the line: the time per 1,000 ifs stays the same as N grows (the
# largest over the least at most 2; a cost that grows with the line would make it
# 16 or more).
printf 'pln done\r\nend\r\n' >"$data/line0.qst"
declare -A base
for mode in play check; do
  : >"$data/line.runs"
  for ((r = 0; r < 3; r++)); do
    if [ "$mode" = play ]; then
      ZOK_DELAY=0 "$measure" "$data/line.out" "$zok" --keys=/dev/null "$data/line0.qst" >>"$data/line.runs"
    else
      "$measure" "$data/line.out" "$zok" --check "$data/line0.qst" >>"$data/line.runs"
    fi
  done
  base[$mode]=$(best wall_s <"$data/line.runs")
done
line_row=
for shape in then else; do
  declare -A per
  for n in 16000 64000 256000; do
    if [ "$shape" = then ]; then piece='if 1 then '; else piece='if 0 then pln a else '; fi
    awk -v n="$n" -v p="$piece" 'BEGIN { for (i = 0; i < n; i++) printf "%s", p; printf "pln done\r\nend\r\n" }' \
      >"$data/line.qst"
    for mode in play check; do
      : >"$data/line.runs"
      for ((r = 0; r < 3; r++)); do
        if [ "$mode" = play ]; then
          ZOK_DELAY=0 "$measure" "$data/line.out" "$zok" --keys=/dev/null "$data/line.qst" >>"$data/line.runs"
        else
          "$measure" "$data/line.out" "$zok" --check "$data/line.qst" >>"$data/line.runs"
        fi
      done
      [ "$mode" = play ] && check line "done"
      per[$mode.$n]=$(awk -v t="$(best wall_s <"$data/line.runs")" -v b="${base[$mode]}" -v n="$n" \
        'BEGIN { d = t - b; if (d < 0) d = 0; printf "%.5f", d / n * 1000 }')
    done
  done
  if [ "$shape" = then ]; then
    echo
    echo "One line of N ifs, seconds per 1,000 ifs (best of 3, less a one-line quest's time; the"
    echo "same for every N when the time is linear in the line):"
    printf "  %-30s %9s %9s %9s %14s\n" "line" "16,000" "64,000" "256,000" "largest/least"
  fi
  for mode in play check; do
    spread=$(printf "%s\n" "${per[$mode.16000]}" "${per[$mode.64000]}" "${per[$mode.256000]}" | sort -g |
      awk '{ v[NR] = $1 } END { printf "%.2f", (v[1] > 0 ? v[NR] / v[1] : 0) }')
    if [ "$shape" = then ]; then label="\"if 1 then \" $mode"; else label="\"if 0 then pln a else \" $mode"; fi
    printf "  %-30s %9s %9s %9s %14s\n" "$label" "${per[$mode.16000]}" "${per[$mode.64000]}" \
      "${per[$mode.256000]}" "${spread}x"
    line_row="${line_row}${line_row:+, }${shape} ${mode} ${spread}x"
  done
  unset per
done

# Limits: what reaching a limit of the loader costs, beside loading a quest of the
# size the limit allows. A file that includes itself twice grows to the 256 MiB growth
# limit; a plain quest of 256 MiB (pln lines) is the yardstick. 50 MB of line feeds
# and its CR LF twin are checked (50 million lines). A sparse saved game of 3 GB is
# restored (option -r) and /proc/self/pagemap (size 0, any amount of bytes) is given
# as the quest: both are refused at their limit. One run each.
lim="$data/limits"
mkdir -p "$lim"
printf ':start\r\ninclude "part.qst"\r\nend\r\n' >"$lim/grow.qst"
{
  for ((i = 0; i < 50; i++)); do printf 'pln hello\r\n'; done
  printf 'include "part.qst"\r\ninclude "part.qst"\r\n'
} >"$lim/part.qst"
awk 'BEGIN { printf ":start\r\n"; for (i = 0; i < 268435456 / 11; i++) printf "pln hello\r\n"; printf "end\r\n" }' \
  >"$lim/plain.qst"
{ printf ':start\r\npln hi\r\nend\r\n'; head -c 50000000 /dev/zero | tr '\0' '\n'; } >"$lim/lf.qst"
{ printf ':start\r\npln hi\r\nend\r\n'; head -c 50000000 /dev/zero | tr '\0' '\n' | sed 's/$/\r/'; } \
  >"$lim/crlf.qst"
printf ':start\r\npln hi\r\nend\r\n' >"$lim/saved.qst"
truncate -s 3G "$lim/saved.qsv"
# limit NAME ARGS...: one measured run of zok_dos with ARGS, in the limits folder.
limit() {
  local name=$1 run
  shift
  run=$(cd "$lim" && "$measure" "$lim/last.out" "$zok" "$@" 2>/dev/null)
  printf "  %-44s %9s %9s\n" "$name" "$(best wall_s <<<"$run")" \
    "$(awk -v k="$(best peak_kb <<<"$run")" 'BEGIN { printf "%.1f", k / 1024 }')"
}
echo
echo "Limits, one run each (wall seconds, peak MB):"
printf "  %-44s %9s %9s\n" "" "wall" "peak MB"
limit "includes itself twice, to the 256 MiB limit" --keys=/dev/null grow.qst
limit "a plain quest of 256 MiB" --keys=/dev/null plain.qst
limit "includes itself twice, --check" --check grow.qst
limit "a plain quest of 256 MiB, --check" --check plain.qst
limit "50 MB of line feeds, --check" --check lf.qst
limit "its CR LF twin, --check" --check crlf.qst
limit "a sparse saved game of 3 GB restored" --keys=/dev/null -r saved.qst
limit "/proc/self/pagemap as the quest" --keys=/dev/null /proc/self/pagemap
rm -rf "$lim"

# Lua 5.4 for the comparison; installed when missing and possible.
lua=
if command -v lua5.4 >/dev/null; then
  lua=lua5.4
elif [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null; then
  echo "installing lua5.4 for the comparison"
  export DEBIAN_FRONTEND=noninteractive
  apt-get install -y -qq lua5.4 >/dev/null 2>&1 ||
    { apt-get update -qq >/dev/null 2>&1 && apt-get install -y -qq lua5.4 >/dev/null 2>&1; } || true
  command -v lua5.4 >/dev/null && lua=lua5.4
fi
cat >"$data/loop.lua" <<LUA
n = 0
::loop::
n = n + 1
if n < $count then goto loop end
print("done " .. n)
LUA

echo
echo "Interpreter: quests played with ZOK_DELAY=0 zok_dos --keys=/dev/null --step-limit=0,"
echo "best of $rounds runs (wall and processor time in seconds, peak resident memory in MB):"
printf "  %-34s %9s %9s %9s\n" "quest" "wall" "cpu" "peak MB"
declare -A results
for q in loop store tokens locations; do
  : >"$data/$q.runs"
  for ((r = 0; r < rounds; r++)); do
    run_zok "$q" >>"$data/$q.runs"
    # The loop runs beside Lua, one after the other in each round.
    if [ "$q" = loop ] && [ -n "$lua" ]; then
      "$measure" "$data/lua.out" "$lua" "$data/loop.lua" >>"$data/lua.runs"
    fi
  done
  results[$q.wall]=$(best wall_s <"$data/$q.runs")
  results[$q.cpu]=$(best user_s <"$data/$q.runs")
  results[$q.peak]=$(best peak_kb <"$data/$q.runs")
done
for q in loop store tokens locations; do check "$q"; done
label_loop="counting loop, $count times"
for q in loop store tokens locations; do
  case $q in
    loop) label=$label_loop ;;
    store) label="100,000 variables made and summed" ;;
    tokens) label="tokens of a 1 MB string" ;;
    locations) label="10,000 locations, 1,000,000 jumps" ;;
  esac
  printf "  %-34s %9s %9s %9.1f\n" "$label" "${results[$q.wall]}" "${results[$q.cpu]}" \
    "$(awk -v k="${results[$q.peak]}" 'BEGIN { print k / 1024 }')"
done
# The loop runs three statements a round: the increment, the if and the goto.
awk -v n="$count" -v t="${results[loop.cpu]}" \
  'BEGIN { if (t > 0) printf "  statement throughput of the loop: %.1f million statements per cpu second\n", 3 * n / t / 1e6 }'

# ---- The explorer ----
# --explore on the bundled quest, to its end, and on a generated quest of 500 locations with
# variables (two buttons each, a counter that wraps at 5 and a flag), bounded by
# --explore-states: the states explored per second, and the peak memory, which the
# bound keeps from growing with the quest's states.
explore_dir="$data/explore"
mkdir -p "$explore_dir"
cp "$(dirname "$0")/../examples/quest.qst" "$explore_dir/bundled.qst"
{
  for ((i = 0; i < 500; i++)); do
    printf ':loc%d\r\nc = c + 1\r\nif c >= 5 then c = 0\r\n' "$i"
    printf 'if c = %d then f%d = 1\r\npln Location %d, c = #c$\r\n' "$((i % 5))" "$((i % 7))" "$i"
    printf 'btn loc%d, Next\r\nbtn loc%d, Jump\r\nend\r\n' "$(((i + 1) % 500))" "$(((i * 7 + 3) % 500))"
  done
} >"$explore_dir/gen500.qst"
echo
echo "Explorer: zok_dos --explore, states explored per second (each replayed from the start):"
printf "  %-44s %8s %8s %10s %9s %9s\n" "quest" "states" "depth" "states/s" "wall" "peak MB"
# The bundled quest is explored to its end (its move counter and the visit counters it
# never reads are left out of the state by themselves): the bounds are set far beyond
# it, and "stopped by" says whether it still ended first.
for run in "bundled.qst --explore-time=300 --explore-states=10000000 --explore-depth=1000" \
           "gen500.qst --explore-states=2000 --explore-time=120"; do
  read -r q opts <<<"$run"
  # shellcheck disable=SC2086
  line=$(cd "$explore_dir" && "$measure" "$explore_dir/out.txt" "$zok" --explore $opts "$q" || true)
  states=$(sed -n 's/^  states *//p' "$explore_dir/out.txt")
  depth=$(sed -n 's/^  depth *//p' "$explore_dir/out.txt")
  rate=$(sed -n 's/^  rate *\([0-9.]*\).*/\1/p' "$explore_dir/out.txt")
  bound=$(sed -n 's/^  bound *//p' "$explore_dir/out.txt")
  printf "  %-44s %8s %8s %10s %9s %9.1f\n" "$q $opts" "$states" "$depth" "$rate" \
    "$(value wall_s "$line")" "$(awk -v k="$(value peak_kb "$line")" 'BEGIN { print k / 1024 }')"
  echo "    stopped by: $bound"
done

# The web build (make web: build/web) plays the counting loop under Node, the same
# way, in turns with the native program, seven times each: the whole Node process
# (Node's start and the compilation of the WebAssembly included), and the run alone
# (the program from its call to its return, as a page that has loaded it runs a
# quest). The ratios are the medians of the pairs' ratios.
web_js=${ZOK_WEB_JS:-build/web/zok.js}
web_loop=
web_first=
if [ -f "$web_js" ] && command -v node >/dev/null; then
  mkdir -p "$data/web"
  cp "$data/loop.qst" "$data/web/loop.qst"
  : >"$data/web.runs"
  : >"$data/web_run.runs"
  : >"$data/native.runs"
  for ((r = 0; r < 7; r++)); do
    run_zok loop >>"$data/native.runs"
    ZOK_DELAY=0 ZOK_RUN_TIME_FILE="$data/web_run.runs" "$measure" "$data/web.out" node tests/web/node_run.js \
      "$web_js" "$data/web" --keys=/dev/null --step-limit=0 loop.qst >>"$data/web.runs"
  done
  check web "done $count"
  sed 's/run_s=/wall_s=/; s/run_cpu_s=/user_s=/' "$data/web_run.runs" >"$data/web_alone.runs"
  echo
  echo "The counting loop in the web build (WebAssembly under $(node --version)) beside the native"
  echo "build, run in turns, medians of 7 (seconds):"
  printf "  %-34s %9s %9s\n" "" "wall" "cpu"
  printf "  %-34s %9s %9s\n" "native" "$(median wall_s <"$data/native.runs")" "$(median user_s <"$data/native.runs")"
  printf "  %-34s %9s %9s\n" "web, the run alone" "$(median wall_s <"$data/web_alone.runs")" \
    "$(median user_s <"$data/web_alone.runs")"
  printf "  %-34s %9s %9s\n" "web, the whole Node process" "$(median wall_s <"$data/web.runs")" \
    "$(median user_s <"$data/web.runs")"
  alone_wall=$(paired_ratio wall_s "$data/web_alone.runs" "$data/native.runs")
  alone_cpu=$(paired_ratio user_s "$data/web_alone.runs" "$data/native.runs")
  whole_wall=$(paired_ratio wall_s "$data/web.runs" "$data/native.runs")
  whole_cpu=$(paired_ratio user_s "$data/web.runs" "$data/native.runs")
  echo "  web / native, medians of the 7 pairs' ratios: the run alone wall ${alone_wall}x, cpu ${alone_cpu}x;"
  echo "  the whole Node process wall ${whole_wall}x, cpu ${whole_cpu}x (goal: at most 3x)"
  web_loop="the run alone wall ${alone_wall}x, cpu ${alone_cpu}x; the whole Node process wall ${whole_wall}x, cpu ${whole_cpu}x (goal: at most 3x)"
else
  echo
  echo "Web build comparison skipped: no $web_js (make web builds it) or no node."
fi

# The first key read of the page in Chromium (bench/web_first_key.js), when the
# browser test's driver is there (make bench installs it, as make test does).
modules=${ZOK_WEB_MODULES:-build/web-test/node_modules}
if [ -f "$web_js" ] && [ -d "$modules/puppeteer-core" ] && [ -x /usr/bin/chromium ]; then
  echo
  echo "The page's first key read: the bundled quest opened in headless Chromium, a fresh browser"
  echo "context each time (nothing cached), from opening the page to the first key read:"
  node bench/web_first_key.js "$(dirname "$web_js")" "$modules" 7 | tee "$data/first_key.txt" | sed 's/^/  /'
  web_first=$(sed -n 's/.*first_key_ms median=\([0-9]*\).*/\1/p' "$data/first_key.txt")
  [ -n "$web_first" ] && web_first="median ${web_first} ms of 7 (goal: at most 1000 ms)"
else
  echo
  echo "The page's first key read not measured: no $web_js, puppeteer-core or /usr/bin/chromium."
fi

echo
# goals LOOP_RATIO: the two figures the speed work aims at.
goals() {
  echo
  echo "Goals:"
  echo "  first screen / iconv command: wall ${first_ratio}x, median of 7 pairs (goal: at most 1x);" \
    "peak ${first_peak} MB, ${peak_ratio}x the quest's ${quest_mb} MB (goal: at most 1.5x)"
  echo "  --check / first screen of the same quest: wall ${check_ratio}x, median of 7 pairs (goal: at most 2x)"
  echo "  one line of N ifs, time per if, largest / least over N: ${line_row} (goal: at most 2x)"
  echo "  counting loop / lua5.4: $1"
  echo "  counting loop, web build / native: ${web_loop:-not measured}"
  echo "  the page's first key read: ${web_first:-not measured}"
}
if [ -z "$lua" ]; then
  echo "Lua comparison skipped: lua5.4 is not installed and could not be installed here"
  echo "(apt-get install lua5.4 as root)."
  goals "not measured (no lua5.4)"
  exit 0
fi
check lua "done $count"
lua_wall=$(best wall_s <"$data/lua.runs")
lua_cpu=$(best user_s <"$data/lua.runs")
lua_peak=$(best peak_kb <"$data/lua.runs")
echo "The counting loop beside $("$lua" -v 2>&1 | head -1 | cut -d' ' -f1-2) (global counter, label and goto), run in turns, best of $rounds:"
printf "  %-10s %9s %9s %9s\n" "" "wall" "cpu" "peak MB"
printf "  %-10s %9s %9s %9.1f\n" "zok_dos" "${results[loop.wall]}" "${results[loop.cpu]}" \
  "$(awk -v k="${results[loop.peak]}" 'BEGIN { print k / 1024 }')"
printf "  %-10s %9s %9s %9.1f\n" "lua5.4" "$lua_wall" "$lua_cpu" \
  "$(awk -v k="$lua_peak" 'BEGIN { print k / 1024 }')"
ratio_wall=$(awk -v a="${results[loop.wall]}" -v b="$lua_wall" 'BEGIN { printf "%.1f", (b > 0 ? a / b : 0) }')
ratio_cpu=$(awk -v a="${results[loop.cpu]}" -v b="$lua_cpu" 'BEGIN { printf "%.1f", (b > 0 ? a / b : 0) }')
echo "  ratio zok_dos / lua5.4: wall ${ratio_wall}x, cpu ${ratio_cpu}x (goal: at most 3x)"
# The loop and Lua again, for the goal: 7 runs in turns, the median of the pairs'
# ratios (the table above keeps the best of each).
: >"$data/loop_pairs.runs"
: >"$data/lua_pairs.runs"
for ((r = 0; r < 7; r++)); do
  run_zok loop >>"$data/loop_pairs.runs"
  "$measure" "$data/lua.out" "$lua" "$data/loop.lua" >>"$data/lua_pairs.runs"
done
loop_ratio_wall=$(paired_ratio wall_s "$data/loop_pairs.runs" "$data/lua_pairs.runs")
loop_ratio_cpu=$(paired_ratio user_s "$data/loop_pairs.runs" "$data/lua_pairs.runs")
echo "  in 7 runs in turns, the median of the pairs' ratios: wall ${loop_ratio_wall}x, cpu ${loop_ratio_cpu}x"
goals "wall ${loop_ratio_wall}x, cpu ${loop_ratio_cpu}x, medians of 7 pairs (goal: at most 3x)"
