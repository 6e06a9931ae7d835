#!/usr/bin/env bash
# Runs the benchmarks: loading generated quests of 1, 10 and 100 MB beside iconv(3)
# converting the same files in the same process, then the iconv command itself on
# those files, and prints the figures side by side.
# Usage: bench/run.sh BUILD_DIR [benchmark options]   (make bench passes build/bench)
set -euo pipefail
build=${1:-build/bench}
shift || true
bin="$build/bench/zok_source_bench"
if [ ! -x "$bin" ]; then
  echo "no benchmark binary at $bin (configure with -DZOK_BENCH=ON)" >&2
  exit 1
fi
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
