#!/usr/bin/env bash
# .ci/checks refuses the source when a window is opened by a class name written at the call, a
# signal is connected by name or a window announces a change, and passes source that does none. Each case runs on a
# copy of the script in a repository of one file.
#   tests/scripts/ci-checks.sh SOURCE_DIR
set -euo pipefail
root="$1"
tmp="$(mktemp -d /tmp/ferrow-ci-checks.XXXXXX)"
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

# check EXPECTED LINE: the verdict of .ci/checks on a source file holding LINE.
check() {
  local expected="$1" line="$2" repo
  repo="$(mktemp -d "$tmp/repo.XXXXXX")"
  mkdir -p "$repo/.ci" "$repo/src/calendar"
  cp "$root/.ci/checks" "$repo/.ci/checks"
  printf 'void f()\n{\n    %s\n}\n' "$line" >"$repo/src/calendar/Probe.cpp"
  git -C "$repo" init -q
  git -C "$repo" add -A
  if "$repo/.ci/checks" >"$repo/out" 2>&1; then verdict=pass; else verdict=fail; fi
  [ "$verdict" = "$expected" ] || { cat "$repo/out" >&2; fail "expected $expected on: $line"; }
  if [ "$verdict" = fail ]; then
    grep -qF "$line" "$repo/out" || { cat "$repo/out" >&2; fail "the offending line is not named: $line"; }
  fi
}

check fail 'auto* w = core::open<core::ContractWorkspace>("frmContractEntry");'
check fail 'auto* e = core::openAs<core::RecordEditor>(QStringLiteral("frmVehicleEntry"));'
check fail 'connect(action, SIGNAL(triggered()), this, SLOT(About_Click()));'
check fail 'data::announceSaved(transaction, data::RecordKind::CalendarEvent, 0, {id});'
check pass 'auto* e = core::open<core::CalendarEventEditor>();'
check pass 'auto* e = core::openRecordEditor(data::RecordKind::Vehicle);'
check pass 'core::openDocuments(data::RecordKind::Vehicle, id);'
check pass 'connect(action, &QAction::triggered, this, [this] { menuItemChosen(name); });'
echo "ci-checks: ok"
