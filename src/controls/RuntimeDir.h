#pragma once
#include <QString>

namespace ferrow {

// Qt keeps per-user runtime files in XDG_RUNTIME_DIR and complains on every start when a bare
// terminal session has none. When it is unset, this points it at a private folder of our own
// (created readable by the user only) and returns that folder; otherwise returns the set one.
QString ensureRuntimeDir();

// A folder only the real user (getuid()) can reach: the session's XDG_RUNTIME_DIR when it is
// his and closed to everyone else, else the private folder of our own (made when missing).
// Empty when neither is to be had (another account made ours first); whyNone then names our
// folder and what is wrong with it. What no other account may create or hold (the single-copy
// lock) lives here.
QString privateRuntimeDir(QString* whyNone = nullptr);

} // namespace ferrow
