#!/bin/sh
# Installs or removes the program, its manual page and the bundled quest (make install,
# make uninstall).
#   install.sh install DESTDIR PREFIX PROGRAM
#   install.sh uninstall DESTDIR PREFIX
# The files go to DESTDIR PREFIX/bin/zok_dos, .../share/man/man6/zok_dos.6 and
# .../share/zok_dos/quest.qst; the manual names the bundled quest where it is installed.
set -e
mode=${1:-}
dest=${2:-}
prefix=${3:-}
root=$(cd "$(dirname "$0")/.." && pwd)
if [ -z "$prefix" ] || { [ "$mode" != install ] && [ "$mode" != uninstall ]; }; then
  echo "usage: $0 install|uninstall DESTDIR PREFIX [PROGRAM]" >&2
  exit 2
fi
bin=$dest$prefix/bin/zok_dos
man=$dest$prefix/share/man/man6/zok_dos.6
data=$dest$prefix/share/zok_dos
if [ "$mode" = install ]; then
  prog=${4:?the program to install}
  install -d "$dest$prefix/bin" "$dest$prefix/share/man/man6" "$data"
  install -m 755 "$prog" "$bin"
  sed "s|/usr/local/share/zok_dos|$prefix/share/zok_dos|g" "$root/docs/zok_dos.6" > "$man.new"
  chmod 644 "$man.new"
  mv "$man.new" "$man"
  install -m 644 "$root/examples/quest.qst" "$data/quest.qst"
  echo "installed $bin, $man and $data/quest.qst"
else
  rm -f "$bin" "$man" "$data/quest.qst"
  rmdir "$data" 2>/dev/null || true
  echo "removed $bin, $man and $data/quest.qst"
fi
