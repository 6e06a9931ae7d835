#!/usr/bin/env bash
# Builds the Debian package of zok_dos with dpkg-buildpackage and debhelper
# (debian/), and checks it with lintian (make deb).
#   make_deb.sh OUT
# The package is built in a copy of the source tree, OUT/zok-dos, whose build folder
# (obj-*) is kept from one run to the next, so that a second run compiles only what
# has changed. The package and its .changes and .buildinfo files land in OUT, and
# OUT/zok-dos.deb links to the package. lintian's findings are shown; an error or a
# warning fails the run.
set -eu
out=${1:?the folder for the package}
root=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$out"
out=$(cd "$out" && pwd)
copy=$out/zok-dos
version=$(dpkg-parsechangelog -l "$root/debian/changelog" -S Version)
arch=$(dpkg --print-architecture)
deb=zok-dos_${version}_$arch.deb
changes=zok-dos_${version}_$arch.changes

# The copy is made anew but for its build folder. Files keep their times, so the
# build sees only what has changed. What a package build leaves in a tree (a build
# folder, debian/zok-dos, ...) is not copied.
mkdir -p "$copy"
find "$copy" -mindepth 1 -maxdepth 1 ! -name 'obj-*' -exec rm -rf {} +
tar -C "$root" --exclude=./build --exclude=./.git --exclude='./obj-*' \
    --exclude=./debian/zok-dos --exclude=./debian/.debhelper --exclude=./debian/files \
    --exclude='./debian/*.substvars' --exclude=./debian/debhelper-build-stamp \
    -cf - . | tar -C "$copy" -xf -

echo "building $out/$deb"
(cd "$copy" && "$root/tools/build.sh" --run "$out/build.log" "building the package" \
   dpkg-buildpackage -b -nc -us -uc --jobs="${JOBS:-2}")
ln -sf "$deb" "$out/zok-dos.deb"

# Informational and pedantic findings are shown too; they do not fail the run. (As
# root lintian says it would rather not be; that is all it says on standard error
# besides real trouble.)
echo "lintian $changes:"
if findings=$(lintian --fail-on error,warning --display-info --pedantic "$out/$changes" \
                2> >(grep -v 'running with root privileges' >&2)); then
  echo "${findings:-  no errors, no warnings, no notes}"
else
  echo "$findings"
  echo "lintian finds errors or warnings in $out/$changes" >&2
  exit 1
fi
