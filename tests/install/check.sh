#!/usr/bin/env bash
# make install and make uninstall, into a folder of their own (DESTDIR), with the
# program given: the files land where they should, the manual page reads with man and
# without warnings from groff, and it names every long option of the program.
#
#   check.sh PROG
set -eu
prog=$1
root=$(cd "$(dirname "$0")/../.." && pwd)
dest=$(mktemp -d)
trap 'rm -rf "$dest"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

"$root/tools/install.sh" install "$dest" /opt/zok "$prog" >/dev/null
bin=$dest/opt/zok/bin/zok_dos
page=$dest/opt/zok/share/man/man6/zok_dos.6
quest=$dest/opt/zok/share/zok_dos/quest.qst
[ -x "$bin" ] || fail "no program at $bin"
cmp -s "$quest" "$root/examples/quest.qst" || fail "the bundled quest is not at $quest"
grep -q '/opt/zok/share/zok_dos/quest.qst' "$page" || fail "the manual does not name the installed quest"
grep -q '/usr/local' "$page" && fail "the manual still names /usr/local"
"$bin" --version | grep -q ZOK_DOS || fail "the installed program does not run"

# groff's warnings (-ww) would show a page that man renders badly.
if command -v groff >/dev/null; then
  warnings=$(groff -k -man -Tutf8 -ww -z "$page" 2>&1)
  [ -z "$warnings" ] || fail "groff: $warnings"
fi
if command -v man >/dev/null; then
  text=$(LANG=C.UTF-8 MANWIDTH=80 MANPAGER=cat man -l "$page" 2>&1) || fail "man -l: $text"
  for section in NAME SYNOPSIS OPTIONS "LONG OPTIONS" KEYS "SCRIPTED PLAY" ENVIRONMENT FILES \
                 "EXIT STATUS"; do
    grep -qx "$section" <<<"$text" || fail "the manual has no section $section"
  done
  # Every long option of the program's usage text, and every environment variable it
  # reads, is in the manual.
  for option in $("$prog" --help | grep -o -- '--[a-z-]*' | sort -u); do
    grep -qF -- "$option" <<<"$text" || fail "the manual does not name $option"
  done
  for variable in ZOK_CODING ZOK_DELAY ZOK_QS2_KEY NO_COLOR; do
    grep -q "$variable" <<<"$text" || fail "the manual does not name $variable"
  done
fi

"$root/tools/install.sh" uninstall "$dest" /opt/zok >/dev/null
left=$(find "$dest" -type f)
[ -z "$left" ] || fail "uninstall left $left"
echo "install and uninstall: the program, its manual page and the bundled quest"
