#!/bin/sh
# The Debian package as a user meets it: `cpack -G DEB` from the build tree makes
# it, dpkg installs it (its Depends checked against the packages this machine has),
# `kalmirox --version` runs from it, and dpkg removes it again. dpkg works in a
# root of the test's own, which starts with a copy of this machine's package
# database, so the machine's own /usr is never touched.
#
#   deb_test.sh BUILD_DIR VERSION
#
# Exits 77 (skipped) only where dpkg is not installed.
set -eu
build=$1
version=$2

if ! command -v dpkg >/dev/null 2>&1; then
  echo "skipped: dpkg is not installed, so there is no Debian package to test"
  exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
log=$work/log
fail() {
  echo "FAILED: $*"
  [ -s "$log" ] && grep -v "files list file for package" "$log" | tail -n 40
  exit 1
}

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$log" 2>&1 ||
  fail "cpack -G DEB did not make the package"
deb=$(ls "$work"/out/kalmirox_"$version"_*.deb 2>/dev/null) || fail "no kalmirox_${version}_*.deb"

# What the package holds and says of itself.
dpkg-deb -c "$deb" >"$work/contents"
for file in ./usr/bin/kalmirox ./usr/share/man/man1/kalmirox.1.gz \
  ./usr/share/doc/kalmirox/copyright ./usr/share/doc/kalmirox/changelog.gz; do
  grep -q " $file\$" "$work/contents" || fail "the package lacks $file"
done
for field in Package Version Maintainer Description Depends; do
  [ -n "$(dpkg-deb -f "$deb" "$field")" ] || fail "the control field $field is empty"
done
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the package's version is not $version"
dpkg-deb -f "$deb" Depends | grep -q 'libc6' || fail "Depends does not name the C library"
dpkg-deb --fsys-tarfile "$deb" | tar -xOf - ./usr/share/man/man1/kalmirox.1.gz | gzip -t ||
  fail "the manual page is no gzip file"

if command -v lintian >/dev/null 2>&1; then
  lintian --no-tag-display-limit "$deb" >"$work/lintian" 2>&1 || true
  if grep -q '^E: ' "$work/lintian"; then
    cat "$work/lintian"
    fail "lintian reports errors"
  fi
else
  echo "note: lintian is not installed; the package was not checked with it"
fi

# A root of the test's own, with this machine's package database in it.
root=$work/root
admin=$root/var/lib/dpkg
mkdir -p "$admin/info" "$admin/updates" "$admin/triggers"
cp /var/lib/dpkg/status "$admin/status"
: >"$admin/available"
in_root() {
  env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin dpkg --root="$root" --force-not-root \
    --log=/dev/null "$@" >"$log" 2>&1
}

in_root --install "$deb" || fail "dpkg --install (are the computed Depends installed?)"
shown=$("$root/usr/bin/kalmirox" --version) || fail "the installed kalmirox --version failed"
[ "$shown" = "kalmirox $version" ] || fail "the installed kalmirox says \"$shown\""
in_root --remove kalmirox || fail "dpkg --remove"
[ ! -e "$root/usr/bin/kalmirox" ] || fail "dpkg --remove left /usr/bin/kalmirox behind"
[ ! -e "$root/usr/share/man/man1/kalmirox.1.gz" ] || fail "dpkg --remove left the manual page"
echo "installed, ran \"$shown\" and removed $(basename "$deb")"
