#!/usr/bin/env bash
# The Debian package (make deb), unpacked with dpkg -x into a scratch root: it holds
# the program, its manual page, the documents and the bundled quest where Debian keeps
# them; its Depends names the package of every library the program loads; and the
# program plays the installed quest there as the end-to-end case
# bundled_quest_matches_and_restore expects, with the same transcript and the same
# saved game.
#
#   check_deb.sh DEB
set -eu
deb=$1
root=$(cd "$(dirname "$0")/../.." && pwd)
source "$root/tests/install/common.sh"
case_dir=$root/tests/e2e/bundled_quest_matches_and_restore
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
[ -f "$deb" ] || fail "no package at $deb (make deb builds it)"
r=$scratch/root
dpkg -x "$deb" "$r"

prog=$r/usr/games/zok_dos
data=$r/usr/share/games/zok_dos
docs=$r/usr/share/doc/zok-dos
for file in "$prog" "$r/usr/share/man/man6/zok_dos.6.gz" "$data/quest.qst" \
            "$docs/copyright" "$docs/changelog.gz"; do
  [ -f "$file" ] || fail "the package has no ${file#"$r"}"
done
[ -x "$prog" ] || fail "the program is not executable"
cmp -s "$data/quest.qst" "$root/examples/quest.qst" || fail "the bundled quest differs from examples/quest.qst"
[ -e "$data/installed-folders" ] && fail "the package holds the record of make install"
check_docs "$docs"

# The manual, as man reads it from the package: clean, naming the files where they are.
zcat "$r/usr/share/man/man6/zok_dos.6.gz" > "$scratch/zok_dos.6"
lint_manual "$scratch/zok_dos.6"
for path in /usr/share/games/zok_dos/quest.qst /usr/share/doc/zok-dos/language.md; do
  grep -qF "$path" "$scratch/zok_dos.6" || fail "the manual does not name $path"
  [ -e "$r$path" ] || fail "the manual names $path, which the package does not hold"
done
grep -q /usr/local "$scratch/zok_dos.6" && fail "the manual names /usr/local"

# Every library the program loads comes from a package that Depends names.
depends=$(dpkg-deb -f "$deb" Depends)
# The package names alone, one a line (no versions, no alternatives).
names=$(tr ',|' '\n\n' <<<"$depends" | sed 's/(.*//; s/ //g')
for library in $(ldd "$prog" | awk '$2 == "=>" { print $3 }'); do
  owner=$(dpkg -S "$library" 2>/dev/null || dpkg -S "$(readlink -f "$library")" 2>/dev/null) ||
    fail "no package holds $library"
  package=${owner%%:*}
  grep -qxF "$package" <<<"$names" || fail "Depends ($depends) lacks $package, for $library"
done
grep -q 'libncursesw6\|libtinfo6' <<<"$depends" || fail "Depends names no ncurses library: $depends"

# Scripted play of the installed quest in its installed folder, as the case plays it.
args=()
while IFS= read -r arg || [ -n "$arg" ]; do
  case "$arg" in
    --keys=keys) args+=("--keys=$case_dir/keys") ;;
    *) args+=("$arg") ;;
  esac
done < "$case_dir/args"
status=0
(cd "$data" && "$prog" "${args[@]}" > "$scratch/transcript.txt" 2> "$scratch/stderr.txt") || status=$?
[ "$status" = 0 ] || fail "playing the installed quest ended with status $status: $(cat "$scratch/stderr.txt")"
cmp -s "$scratch/transcript.txt" "$case_dir/expected.txt" ||
  fail "the transcript differs: $(diff -u "$case_dir/expected.txt" "$scratch/transcript.txt" | head -40)"
cmp -s "$data/quest.qsv" "$case_dir/expected_files/quest.qsv" || fail "the saved game differs"
echo "the package $(basename "$(readlink -f "$deb")"): its files, its Depends, and the installed quest played"
