#!/bin/sh
# Installs or removes the program, its manual page, its documentation and the bundled
# quest (make install, make uninstall), or lays them out for a package (make deb).
#   install.sh install DESTDIR PREFIX PROGRAM
#   install.sh uninstall DESTDIR PREFIX
#   install.sh stage DESTDIR PREFIX PROGRAM
# The files go to DESTDIR PREFIX/bin/zok_dos, .../share/man/man6/zok_dos.6,
# .../share/zok_dos/quest.qst and .../share/doc/zok_dos/ (the README, the guide to the
# quest language and the pictures they show). BINDIR, DATADIR and DOCDIR in the
# environment put the program, the quest and the documentation elsewhere (the Debian
# package keeps them where Debian keeps games and a package's documents). The manual
# names the quest and the guide where they are installed, and the installed README
# links the guide beside it.
# install writes down the folders it had to make in DATADIR/installed-folders, and
# uninstall removes them again when they are empty; stage is install for a package,
# whose own tools keep track of its folders.
set -e
mode=${1:-}
dest=${2:-}
prefix=${3:-}
root=$(cd "$(dirname "$0")/.." && pwd)
case "$mode" in
  install|uninstall|stage) ;;
  *) mode= ;;
esac
if [ -z "$prefix" ] || [ -z "$mode" ]; then
  echo "usage: $0 install|uninstall|stage DESTDIR PREFIX [PROGRAM]" >&2
  exit 2
fi
bindir=${BINDIR:-$prefix/bin}
mandir=$prefix/share/man/man6
datadir=${DATADIR:-$prefix/share/zok_dos}
docdir=${DOCDIR:-$prefix/share/doc/zok_dos}
record=$dest$datadir/installed-folders

# The documents, as paths under docs/ of the source tree (README.md is the tree's own).
docs() {
  echo language.md
  echo web-player.png
  echo web-player-phone.png
  for picture in "$root"/docs/images/*.svg; do echo "images/${picture##*/}"; done
}

if [ "$mode" = uninstall ]; then
  rm -f "$dest$bindir/zok_dos" "$dest$mandir/zok_dos.6" "$dest$datadir/quest.qst" \
        "$dest$docdir/README.md"
  for doc in $(docs); do rm -f "$dest$docdir/$doc"; done
  # The folders install made, the deepest first.
  if [ -f "$record" ]; then
    folders=$(sort -r -u "$record")
    rm -f "$record"
    printf '%s\n' "$folders" | while IFS= read -r folder; do
      rmdir "$dest$folder" 2>/dev/null || true
    done
  fi
  echo "removed zok_dos from $dest$prefix"
  exit 0
fi

prog=${4:?the program to install}
# Every folder on the way to each place, noted when it does not exist yet.
made=
for place in "$bindir" "$mandir" "$datadir" "$docdir/images"; do
  folder=$place
  while [ -n "$folder" ] && [ "$folder" != / ] && [ ! -d "$dest$folder" ]; do
    made="$made$folder
"
    folder=$(dirname "$folder")
  done
done
install -d "$dest$bindir" "$dest$mandir" "$dest$datadir" "$dest$docdir/images"
if [ "$mode" = install ]; then
  [ -f "$record" ] && made="$made$(cat "$record")"
  printf '%s' "$made" | sed '/^$/d' | sort -u > "$record.new"
  mv "$record.new" "$record"
fi

install -m 755 "$prog" "$dest$bindir/zok_dos"
sed -e "s|/usr/local/share/doc/zok_dos|$docdir|g" -e "s|/usr/local/share/zok_dos|$datadir|g" \
  "$root/docs/zok_dos.6" > "$dest$mandir/zok_dos.6.new"
chmod 644 "$dest$mandir/zok_dos.6.new"
mv "$dest$mandir/zok_dos.6.new" "$dest$mandir/zok_dos.6"
install -m 644 "$root/examples/quest.qst" "$dest$datadir/quest.qst"
# The README's links into docs/ lead to the same files beside it.
sed -e 's|](docs/language\.md|](language.md|g' -e 's|](docs/images/|](images/|g' \
    -e 's|](docs/web-player\(-phone\)\{0,1\}\.png)|](web-player\1.png)|g' "$root/README.md" \
    > "$dest$docdir/README.md.new"
chmod 644 "$dest$docdir/README.md.new"
mv "$dest$docdir/README.md.new" "$dest$docdir/README.md"
for doc in $(docs); do install -m 644 "$root/docs/$doc" "$dest$docdir/$doc"; done
echo "installed $dest$bindir/zok_dos, $dest$mandir/zok_dos.6, $dest$datadir/quest.qst and $dest$docdir/"
