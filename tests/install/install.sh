#!/usr/bin/env bash
# Installs Ferrow into a temporary prefix, checks what lands where, and starts the installed
# program the way the desktop menu does (its entry's Exec line, config.txt in the user's
# folder): it must reach its login window.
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
  (cd "$tmp" && env -u XDG_CONFIG_HOME HOME="$home" PATH="$prefix/bin:$PATH" QT_QPA_PLATFORM=offscreen \
     FERROW_START_CHECK=1 $exec_line 2>&1)
}
out="$(start)" || fail "the installed program did not start: $out"
grep -q "the login window is shown" <<<"$out" || fail "no login window: $out"

# Without any config.txt it says where it looked.
rm "$config"
if out="$(start)"; then fail "started without a config.txt"; fi
grep -qF "$home/.config/ferrow/config.txt" <<<"$out" || fail "the message does not name the user's folder: $out"
grep -qF "/etc/ferrow/config.txt" <<<"$out" || fail "the message does not name /etc/ferrow: $out"
echo "Installed into $prefix and started from the desktop entry."
