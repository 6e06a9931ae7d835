#!/usr/bin/env bash
# Configures and builds one CMake build folder for the make targets, in a few lines:
# what is being done and how far it has got, in per cent. The compiler's output goes
# to DIR/build.log (the configuration's to DIR/configure.log) and is shown whole when
# the step fails. A build with nothing to do prints nothing, so that `make play` starts
# the game at once.
#   build.sh DIR TARGET [CMAKE-ARGUMENT...]    TARGET "all" builds everything
#   build.sh --run LOG TITLE COMMAND...        any command whose output counts in per
#                                              cent ("[ 42%]" or "[5/12]" lines)
# CONFIGURE in the environment is the configure command (default cmake; the web
# player's is "emcmake cmake"), GENERATOR CMake's generator (default Ninja where it is
# installed). DIR is configured when it has no configuration yet or was configured
# with other arguments.
set -u

# Reads a build's output and shows its progress: on a terminal one line that counts up
# in place, elsewhere (a log) a line at each quarter.
show_progress() {
  local title=$1 tty=0 line pct last=-1 shown=0
  [ -t 1 ] && tty=1
  while IFS= read -r line; do
    # Ninja's look at the source folders before each build is no work done.
    [[ $line == *"Re-checking globbed directories"* ]] && continue
    if [[ $line =~ ^\[\ *([0-9]+)%\] ]]; then
      pct=$((10#${BASH_REMATCH[1]}))
    elif [[ $line =~ ^\[([0-9]+)/([0-9]+)\] ]]; then
      pct=$((100 * BASH_REMATCH[1] / BASH_REMATCH[2]))
    else
      continue
    fi
    if [ $tty = 1 ]; then
      [ "$pct" != "$last" ] && printf '\r%s: %3d%%' "$title" "$pct"
    elif [ $shown = 0 ] || [ $((pct / 25)) -gt $((last / 25)) ]; then
      printf '%s: %d%%\n' "$title" "$pct"
    fi
    last=$pct
    shown=1
  done
  if [ $tty = 1 ] && [ $shown = 1 ]; then printf '\n'; fi
}

# run LOG TITLE COMMAND...: runs COMMAND with its output in LOG and its progress shown;
# on failure shows LOG and returns the command's status.
run() {
  local log=$1 title=$2 status
  shift 2
  "$@" 2>&1 | tee "$log" | show_progress "$title"
  status=${PIPESTATUS[0]}
  if [ "$status" != 0 ]; then
    cat "$log"
    echo "$title: failed (exit status $status; the output above is in $log)" >&2
  fi
  return "$status"
}

if [ "${1:-}" = --run ]; then
  shift
  [ $# -ge 3 ] || { echo "usage: $0 --run LOG TITLE COMMAND..." >&2; exit 2; }
  run "$@"
  exit
fi

[ $# -ge 2 ] || { echo "usage: $0 DIR TARGET [CMAKE-ARGUMENT...]" >&2; exit 2; }
dir=$1
target=$2
shift 2
generator=${GENERATOR:-}
if [ -z "$generator" ]; then
  generator="Unix Makefiles"
  command -v ninja >/dev/null && generator=Ninja
fi
read -r -a configure <<<"${CONFIGURE:-cmake}"
wanted=$(printf '%s\n' "-G" "$generator" "$@")
mkdir -p "$dir"
if [ ! -f "$dir/CMakeCache.txt" ] || [ "$(cat "$dir/configure-args" 2>/dev/null)" != "$wanted" ]; then
  # A folder made with another generator cannot be switched: it is made anew.
  if [ -f "$dir/CMakeCache.txt" ] && ! grep -qx "CMAKE_GENERATOR:INTERNAL=$generator" "$dir/CMakeCache.txt"; then
    rm -rf "$dir/CMakeCache.txt" "$dir/CMakeFiles"
  fi
  echo "configuring $dir"
  rm -f "$dir/configure-args"
  run "$dir/configure.log" "configuring $dir" \
    "${configure[@]}" -S . -B "$dir" -G "$generator" "$@" || exit
  printf '%s\n' "$wanted" > "$dir/configure-args"
fi
title="building $dir"
[ "$target" != all ] && title="building $target in $dir"
run "$dir/build.log" "$title" cmake --build "$dir" -j"${JOBS:-2}" --target "$target"
