#!/usr/bin/env bash
# Runs the fuzz targets built by `make fuzz` (or any build of fuzz/CMakeLists.txt).
#
#   fuzz/run.sh BUILD_DIR TARGET SECONDS [libFuzzer options]
#       fuzzes TARGET (load, front_end, game, twins, check_play, key_script, explore) for SECONDS, starting from the
#       committed corpus fuzz/corpus/TARGET (for twins, fuzz/corpus/game too); new inputs go to BUILD_DIR/work/TARGET, inputs that
#       find a fault to BUILD_DIR/artifacts/TARGET/, the log to BUILD_DIR/TARGET.log.
#   fuzz/run.sh BUILD_DIR merge TARGET
#       minimises the committed corpus together with BUILD_DIR/work/TARGET into a new
#       fuzz/corpus/TARGET (libFuzzer's -merge=1, keeping every edge of coverage but not
#       every hit count, so that the committed corpus stays a few hundred inputs).
#
# A fault found: keep the input under fuzz/regressions/TARGET/, fix it, and the tests
# replay it from then on (ctest -R fuzz_replay).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:?usage: run.sh BUILD_DIR TARGET SECONDS | run.sh BUILD_DIR merge TARGET}
build=$(cd "$build" && pwd)
common=(-rss_limit_mb=2048 -timeout=10 -max_len=8192)

if [ "${2:-}" = merge ]; then
  target=${3:?target}
  bin="$build/zok_fuzz_$target"
  mkdir -p "$build/work/$target" "$root/fuzz/corpus/$target"
  fresh=$(mktemp -d)
  "$bin" -merge=1 -use_counters=0 "${common[@]}" "$fresh" "$root/fuzz/corpus/$target" "$build/work/$target" \
    2>&1 | tail -3
  rm -rf "$root/fuzz/corpus/$target"
  mv "$fresh" "$root/fuzz/corpus/$target"
  chmod 755 "$root/fuzz/corpus/$target"
  echo "fuzz/corpus/$target: $(ls "$root/fuzz/corpus/$target" | wc -l) inputs"
  exit 0
fi

target=${2:?target}
seconds=${3:?seconds}
shift 3
bin="$build/zok_fuzz_$target"
[ -x "$bin" ] || { echo "no fuzz target at $bin (make fuzz builds it)" >&2; exit 1; }
mkdir -p "$build/work/$target" "$build/artifacts/$target"
seeds=()
[ -d "$root/fuzz/corpus/$target" ] && seeds+=("$root/fuzz/corpus/$target")
# The twins target takes whole games as the game target does, and more.
[ "$target" = twins ] && seeds+=("$root/fuzz/corpus/game")
[ -d "$root/fuzz/regressions/$target" ] && seeds+=("$root/fuzz/regressions/$target")
# Sanitizer reports end the run; leaks are reported too.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
"$bin" "${common[@]}" -max_total_time="$seconds" -dict="$root/fuzz/$target.dict" \
  -artifact_prefix="$build/artifacts/$target/" -print_final_stats=1 "$@" \
  "$build/work/$target" "${seeds[@]}" 2>&1 | tee "$build/$target.log" | grep -E '^#[0-9]+.*(NEW|pulse|DONE)|ERROR|SUMMARY|stat::' | tail -40
