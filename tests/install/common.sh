# Checks shared by the install test (check.sh) and the package test (check_deb.sh);
# sourced by them.

fail() { echo "FAIL: $*"; exit 1; }

# lint_manual PAGE: mandoc finds nothing to say about the manual page, not even about
# its style (a date it cannot read, lines too long).
lint_manual() {
  command -v mandoc >/dev/null || fail "mandoc is not installed (tools/install-deps.sh installs it)"
  local notes
  notes=$(mandoc -Tlint "$1" 2>&1) || fail "mandoc -Tlint $1: $notes"
}

# check_docs DOCDIR: the README and the guide are there, and every link in them to a
# file of their own leads to a file that is there. The README's links into docs/ are
# left only for the documents for developers, which are not installed.
check_docs() {
  local doc link target
  for doc in README.md language.md; do
    [ -f "$1/$doc" ] || fail "no $doc in $1"
    for link in $(grep -o '](\([^)#:]*\)\(#[^)]*\)\?)' "$1/$doc" | sed 's/^](//; s/)$//; s/#.*//'); do
      [ -n "$link" ] || continue
      case "$doc:$link" in
        README.md:docs/*)
          [ -e "$1/${link#docs/}" ] && fail "README.md links $link, not the ${link#docs/} beside it"
          continue ;;
      esac
      target=$1/$link
      [ -e "$target" ] || fail "$doc links $link, which is not in $1"
    done
  done
}
