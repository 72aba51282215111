#!/usr/bin/env bash
# Installs Ferrow into a temporary prefix, checks what lands where, and starts the installed
# program the way the desktop menu does (its entry's Exec line, config.txt in the user's
# folder): it must reach its login window. The installed program reads config.txt beside itself
# first, but never writes a file there, even where it may write; its start check never waits for
# a click.
#   tests/install/install.sh BUILD_DIR
set -euo pipefail
build="$1"
tmp="$(mktemp -d /tmp/ferrow-install.XXXXXX)"
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

prefix="$tmp/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
for f in bin/ferrow bin/ferrow-admin share/applications/ferrow.desktop share/icons/hicolor/scalable/apps/ferrow.svg; do
  [ -f "$prefix/$f" ] || fail "$f was not installed"
done
for size in 16 24 32 48 64 128 256; do
  png="$prefix/share/icons/hicolor/${size}x${size}/apps/ferrow.png"
  [ -f "$png" ] || fail "no ${size}x${size} icon"
  [ "$(identify -format '%wx%h' "$png")" = "${size}x${size}" ] || fail "the ${size}x${size} icon has another size"
done

# Each program reports the version the build worked out (the package's too).
built="$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/version/cpack-version.cmake")"
[ -n "$built" ] || fail "the build worked out no version"
for program in ferrow ferrow-admin ferrow-qbwc; do
  line="$(env -u DISPLAY "$prefix/bin/$program" --version)" || fail "$program --version failed: $line"
  [[ "$line" = "$program $built" || "$line" = "$program $built (built outside a git checkout"* ]] ||
    fail "$program --version says \"$line\"; the build's version is $built"
done

entry="$prefix/share/applications/ferrow.desktop"
grep -qx 'Type=Application' "$entry" || fail "the desktop entry is no application"
grep -qx 'Icon=ferrow' "$entry" || fail "the desktop entry does not name the icon"
grep -Eqx 'Categories=(.*;)?Office;(.*;)?' "$entry" || fail "the desktop entry is not in the Office category"
exec_line="$(sed -n 's/^Exec=//p' "$entry")"
[ -n "$exec_line" ] || fail "the desktop entry has no Exec line"

# A firm's workstation: config.txt in ~/.config/ferrow, the database made by ferrow-admin.
home="$tmp/home"
mkdir -p "$home/.config/ferrow" "$tmp/documents"
config="$home/.config/ferrow/config.txt"
printf 'Ferrow\nDatabase, "Driver=SQLite;Database=%s"\nDocuments, "%s"\n' "$tmp/ferrow.db" "$tmp/documents" >"$config"
"$prefix/bin/ferrow-admin" init --config "$config" >/dev/null
printf 'secret\n' | "$prefix/bin/ferrow-admin" add-admin admin --config "$config" >/dev/null
"$prefix/bin/ferrow-admin" demo --config "$config" >/dev/null

start() {
  (cd "$tmp" && env -u XDG_CONFIG_HOME -u XDG_STATE_HOME -u XDG_CACHE_HOME HOME="$home" PATH="$prefix/bin:$PATH" \
     QT_QPA_PLATFORM=offscreen FERROW_START_CHECK=1 $exec_line 2>&1)
}
programs="$(ls "$prefix/bin")"
out="$(start)" || fail "the installed program did not start: $out"
grep -q "the login window is shown" <<<"$out" || fail "no login window: $out"
# Settings beside the program come first: this config.txt names a database that is not there.
printf 'Ferrow\nDatabase, "Driver=SQLite;Database=%s"\nDocuments, "%s"\n' "$tmp/missing.db" "$tmp" >"$prefix/bin/config.txt"
if out="$(start)"; then fail "the config.txt beside the program was not read: $out"; fi
grep -qF "$tmp/missing.db" <<<"$out" || fail "the start did not name the database of the config.txt beside it: $out"
rm "$prefix/bin/config.txt"

# A database statement that fails is logged in the user's state folder, not beside the program.
cp "$config" "$tmp/config.good"
head -c 4096 /dev/urandom >"$tmp/garbage.db"
printf 'Ferrow\nDatabase, "Driver=SQLite;Database=%s"\nDocuments, "%s"\n' "$tmp/garbage.db" "$tmp/documents" >"$config"
if out="$(start)"; then fail "started on a file that is no database: $out"; fi
[ -s "$home/.local/state/ferrow/ferrow.log" ] || fail "the failed statement was not logged in ~/.local/state/ferrow: $out"
[ "$(ls "$prefix/bin")" = "$programs" ] || fail "files were written beside the installed program: $(ls "$prefix/bin")"

# With a display, a start check whose database cannot be reached says so and ends; it shows no
# message box. (The limit only ends a start that hangs.)
printf 'Ferrow\nDatabase, "Driver=PostgreSQL;Host=127.0.0.1;Port=1;Database=ferrow;User=ferrow"\nDocuments, "%s"\n' \
  "$tmp/documents" >"$config"
rc=0
out="$(cd "$tmp" && env -u XDG_CONFIG_HOME HOME="$home" FERROW_START_CHECK=1 \
        timeout 300 xvfb-run -a -s "-screen 0 1366x768x24" env QT_QPA_PLATFORM=xcb "$prefix/bin/ferrow" 2>&1)" || rc=$?
[ "$rc" -ne 124 ] || fail "the start check with a display waited instead of ending"
[ "$rc" -ne 0 ] || fail "the start check passed without its database: $out"
grep -q "Ferrow cannot start: .*127.0.0.1" <<<"$out" || fail "the start check did not say why: $out"
cp "$tmp/config.good" "$config"

# Without any config.txt it says where it looked.
rm "$config"
if out="$(start)"; then fail "started without a config.txt"; fi
grep -qF "$home/.config/ferrow/config.txt" <<<"$out" || fail "the message does not name the user's folder: $out"
grep -qF "/etc/ferrow/config.txt" <<<"$out" || fail "the message does not name /etc/ferrow: $out"
grep -qF "\"$prefix/bin/config.txt\", \"$home/.config/ferrow/config.txt\", \"/etc/ferrow/config.txt\"" <<<"$out" ||
  fail "the message does not name the program's own folder, the user's and the machine's, in that order: $out"
echo "Installed into $prefix and started from the desktop entry."
