#!/usr/bin/env bash
# Builds the Debian package from the build folder and checks its name, its contents (the
# programs a firm runs and nothing else, the Web Connector service's unit, the documents), the
# runtime dependencies it declares, and that a build for the package builds only what it packs.
#   tests/install/package.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build="$1"
source="$2"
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
built="$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/version/cpack-version.cmake")"
[ "$(dpkg-deb -f "$deb" Version)" = "$built" ] || fail "the package's version is not the build's ($built)"

depends="$(dpkg-deb -f "$deb" Depends)"
# Linked (found by dpkg-shlibdeps) and loaded at run time (named by us).
for p in libqt6core6 libqt6gui6 libqt6widgets6 libqt6sql6 libqt6printsupport6 libqt6network6 \
         libqt6sql6-sqlite libqt6sql6-psql qt6-image-formats-plugins libpoppler-qt6-3 libhunspell-1.7-0 \
         hunspell-en-us libsodium23 libpq5 libsqlite3-0; do
  grep -Eq "(^|, )$p( \(|,|$)" <<<"$depends" || fail "Depends lacks $p: $depends"
done

contents="$(dpkg-deb -c "$deb")"
doc=./usr/share/doc/ferrow
for f in ./usr/bin/ferrow ./usr/bin/ferrow-admin ./usr/bin/ferrow-qbwc ./usr/share/applications/ferrow.desktop \
         ./usr/share/icons/hicolor/48x48/apps/ferrow.png ./usr/share/icons/hicolor/scalable/apps/ferrow.svg \
         ./usr/lib/systemd/system/ferrow-qbwc.service $doc/copyright $doc/changelog.gz $doc/README.md \
         $doc/docs/ADMINISTRATION.md; do
  grep -q " $f\$" <<<"$contents" || fail "the package lacks $f"
done
programs="$(awk '$6 ~ /^\.\/usr\/bin\/./ {print $6}' <<<"$contents" | sort | tr '\n' ' ')"
[ "$programs" = "./usr/bin/ferrow ./usr/bin/ferrow-admin ./usr/bin/ferrow-qbwc " ] ||
  fail "the package holds other programs than the three a firm runs: $programs"
! grep -Eq 'bench|test_|qbwc-sim' <<<"$contents" || fail "the package holds a benchmark, test or the simulator"

root="$tmp/root"
dpkg-deb -x "$deb" "$root"
head -n 1 "$root/$doc/copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "the copyright file is not machine-readable"
logged="$(zcat "$root/$doc/changelog.gz" | head -n 1)"
[[ "$logged" = "ferrow ($(dpkg-deb -f "$deb" Version)) "* ]] || fail "the changelog's last entry is not this version: $logged"
dpkg-deb -e "$deb" "$tmp/control"
for script in postinst prerm postrm; do
  [ -x "$tmp/control/$script" ] && sh -n "$tmp/control/$script" || fail "the package's $script is missing or broken"
done
grep -q 'adduser --system' "$tmp/control/postinst" || fail "postinst makes no user for the service"

# The unit as systemd reads it (its program found where the package put it), where systemd is.
if command -v systemd-analyze >/dev/null; then
  sed "s#/usr/bin/ferrow-qbwc#$root/usr/bin/ferrow-qbwc#" "$root/usr/lib/systemd/system/ferrow-qbwc.service" \
    >"$tmp/ferrow-qbwc.service"
  systemd-analyze verify "$tmp/ferrow-qbwc.service" >"$tmp/verify.log" 2>&1 || { cat "$tmp/verify.log" >&2; fail "systemd-analyze verify"; }
fi

# A build for the package (no tests) builds no benchmark, test or simulator.
cmake -S "$source" -B "$tmp/release" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
built="$(ninja -C "$tmp/release" -t query all | sed -n 's/^ *//p' | grep -E 'bench|tests/|test_|qbwc-sim' || true)"
[ -z "$built" ] || fail "the package's build builds what it does not pack: $built"
echo "$(basename "$deb"): Depends: $depends"
