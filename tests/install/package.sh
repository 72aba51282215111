#!/usr/bin/env bash
# Builds the Debian package from the build folder and checks its name, its contents and the
# runtime dependencies it declares.
#   tests/install/package.sh BUILD_DIR
set -euo pipefail
build="$1"
tmp="$(mktemp -d /tmp/ferrow-package.XXXXXX)"
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$tmp" >"$tmp/cpack.log" 2>&1 || { cat "$tmp/cpack.log" >&2; fail "cpack"; }
arch="$(dpkg --print-architecture)"
debs=("$tmp"/ferrow_*_"$arch".deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "no ferrow_<version>_$arch.deb in: $(ls "$tmp")"
deb="${debs[0]}"
[ "$(dpkg-deb -f "$deb" Package)" = ferrow ] || fail "the package is not called ferrow"
[ "$(dpkg-deb -f "$deb" Architecture)" = "$arch" ] || fail "the package is not for $arch"
[[ "$(basename "$deb")" = "ferrow_$(dpkg-deb -f "$deb" Version)_$arch.deb" ]] || fail "the file name is not ferrow_<version>_<arch>.deb"

depends="$(dpkg-deb -f "$deb" Depends)"
# Linked (found by dpkg-shlibdeps) and loaded at run time (named by us).
for p in libqt6core6 libqt6gui6 libqt6widgets6 libqt6sql6 libqt6printsupport6 libqt6network6 \
         libqt6sql6-sqlite libqt6sql6-psql qt6-image-formats-plugins libpoppler-qt6-3 libhunspell-1.7-0 \
         hunspell-en-us libsodium23 libpq5 libsqlite3-0; do
  grep -Eq "(^|, )$p( \(|,|$)" <<<"$depends" || fail "Depends lacks $p: $depends"
done

contents="$(dpkg-deb -c "$deb")"
for f in ./usr/bin/ferrow ./usr/bin/ferrow-admin ./usr/share/applications/ferrow.desktop \
         ./usr/share/icons/hicolor/48x48/apps/ferrow.png ./usr/share/icons/hicolor/scalable/apps/ferrow.svg; do
  grep -q " $f\$" <<<"$contents" || fail "the package lacks $f"
done
echo "$(basename "$deb"): Depends: $depends"
