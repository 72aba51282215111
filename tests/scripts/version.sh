#!/usr/bin/env bash
# A build's version rises with every commit: one tree built before and after a commit gives
# versions that dpkg orders so, each named by the package's changelog; the same tree without git
# gives the release version and says so; a build with no new commit rewrites nothing. Runs on a
# copy of the source tree (as it is, committed or not) in a repository of its own.
#   tests/scripts/version.sh SOURCE_DIR
set -euo pipefail
source="$1"
tmp="$(mktemp -d /tmp/ferrow-version.XXXXXX)"
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

mkdir "$tmp/src"
tar -C "$source" --exclude=./.git --exclude='./build*' --exclude=./data -cf - . | tar -C "$tmp/src" -xf -
release="$(sed -n 's/^project(Ferrow VERSION \([0-9.]*\) .*/\1/p' "$tmp/src/CMakeLists.txt")"
[ -n "$release" ] || fail "no release version in CMakeLists.txt"
b="$tmp/build"
version() { sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$b/version/cpack-version.cmake"; }
build() { cmake --build "$b" --target ferrow_version_files ferrow_changelog >"$tmp/build.log" 2>&1 || { cat "$tmp/build.log" >&2; fail "the build"; }; }
logged() { zcat "$b/changelog.gz" | head -n 1; }

# Unpacked, without git: the release version, and the configure says why.
out="$(cmake -S "$tmp/src" -B "$b" -G Ninja -DBUILD_TESTING=OFF 2>&1)" || { echo "$out" >&2; fail "configure"; }
grep -q "Ferrow version $release: built outside a git checkout" <<<"$out" || fail "the configure does not say the version falls back: $out"
build
[ "$(version)" = "$release" ] || fail "without git the version is $(version), not $release"
grep -q "built outside a git checkout" "$b/version/Version.cpp" || fail "--version would not say the version falls back"
[ "$(logged)" = "ferrow ($release) unstable; urgency=medium" ] || fail "the changelog does not name $release: $(logged)"

# committed N: a commit, a build without configuring again, and its version, the Nth commit's,
# above the one before and named by the programs and the changelog.
committed() {
  git -C "$tmp/src" -c user.name=Test -c user.email=test@ferrow.invalid commit -q --allow-empty -m "commit $1"
  build
  local v
  v="$(version)"
  [[ "$v" =~ ^$release\+git$1\.[0-9a-f]{7}$ ]] || fail "commit $1 builds version $v"
  dpkg --compare-versions "$v" gt "$last" || fail "$v is not above $last"
  [ "$(logged)" = "ferrow ($v) unstable; urgency=medium" ] || fail "the changelog does not name $v: $(logged)"
  grep -qF "\"$v\"" "$b/version/Version.cpp" || fail "the programs do not print $v"
  last="$v"
}

# The same tree committed, then built again without configuring: the commit's version.
last="$release"
git -C "$tmp/src" init -q
git -C "$tmp/src" add -A
committed 1
first="$last"

# Nothing new: nothing is written, so nothing is compiled again.
stamp="$(stat -c %y "$b/version/Version.cpp" "$b/changelog.gz")"
sleep 1
build
[ "$(stat -c %y "$b/version/Version.cpp" "$b/changelog.gz")" = "$stamp" ] || fail "a build without a new commit rewrote the version"

# A later commit: a higher version.
committed 2
echo "version: $release, then $first, then $last"
