#!/usr/bin/env bash
# make install and make uninstall, into a folder of their own (DESTDIR), with the
# program given: the files land where they should, the documents with links that
# work, the manual page reads with man and without a note from mandoc or a warning
# from groff, and it names every long option of the program. uninstall removes what
# install put there, and the folders it made, but no folder that was there before.
#
#   check.sh PROG
set -eu
prog=$1
root=$(cd "$(dirname "$0")/../.." && pwd)
source "$root/tests/install/common.sh"
dest=$(mktemp -d)
trap 'rm -rf "$dest"' EXIT

# The manual page as it stands in the source tree.
lint_manual "$root/docs/zok_dos.6"

"$root/tools/install.sh" install "$dest" /opt/zok "$prog" >/dev/null
bin=$dest/opt/zok/bin/zok_dos
page=$dest/opt/zok/share/man/man6/zok_dos.6
quest=$dest/opt/zok/share/zok_dos/quest.qst
docs=$dest/opt/zok/share/doc/zok_dos
[ -x "$bin" ] || fail "no program at $bin"
cmp -s "$quest" "$root/examples/quest.qst" || fail "the bundled quest is not at $quest"
cmp -s "$docs/language.md" "$root/docs/language.md" || fail "the guide is not in $docs"
check_docs "$docs"
grep -q '/opt/zok/share/zok_dos/quest.qst' "$page" || fail "the manual does not name the installed quest"
grep -q '/opt/zok/share/doc/zok_dos/language.md' "$page" || fail "the manual does not name the installed guide"
grep -q '/usr/local' "$page" && fail "the manual still names /usr/local"
lint_manual "$page"
"$bin" --version | grep -q ZOK_DOS || fail "the installed program does not run"

# groff's warnings (-ww) would show a page that man renders badly.
if command -v groff >/dev/null; then
  warnings=$(groff -k -man -Tutf8 -ww -z "$page" 2>&1)
  [ -z "$warnings" ] || fail "groff: $warnings"
fi
if command -v man >/dev/null; then
  text=$(LANG=C.UTF-8 MANWIDTH=80 MANPAGER=cat man -l "$page" 2>&1) || fail "man -l: $text"
  for section in NAME SYNOPSIS OPTIONS "LONG OPTIONS" KEYS "SCRIPTED PLAY" ENVIRONMENT FILES \
                 "EXIT STATUS" "SEE ALSO"; do
    grep -qx "$section" <<<"$text" || fail "the manual has no section $section"
  done
  # Every long option of the program's usage text, and every environment variable it
  # reads, is in the manual.
  for option in $("$prog" --help | grep -o -- '--[a-z-]*' | sort -u); do
    grep -qF -- "$option" <<<"$text" || fail "the manual does not name $option"
  done
  for variable in ZOK_CODING ZOK_DELAY ZOK_QS2_KEY ZOK_CHECK_THREADS NO_COLOR; do
    grep -q "$variable" <<<"$text" || fail "the manual does not name $variable"
  done
fi

# Installed twice (an update), then removed: nothing is left, not even a folder.
"$root/tools/install.sh" install "$dest" /opt/zok "$prog" >/dev/null
"$root/tools/install.sh" uninstall "$dest" /opt/zok >/dev/null
left=$(find "$dest" -mindepth 1)
[ -z "$left" ] || fail "uninstall left $left"

# Into folders that were there before: they stay, with what others put in them.
mkdir -p "$dest/usr/bin" "$dest/usr/share/doc/other" "$dest/usr/share/man/man6"
"$root/tools/install.sh" install "$dest" /usr "$prog" >/dev/null
"$root/tools/install.sh" uninstall "$dest" /usr >/dev/null
left=$(cd "$dest" && find . -mindepth 1 | sort | tr '\n' ' ')
want="./usr ./usr/bin ./usr/share ./usr/share/doc ./usr/share/doc/other ./usr/share/man ./usr/share/man/man6 "
[ "$left" = "$want" ] || fail "uninstall from /usr left $left, expected $want"
echo "install and uninstall: the program, its manual page, the documents and the bundled quest"
