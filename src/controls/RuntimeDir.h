#pragma once
#include <QString>

namespace ferrow {

// Qt keeps per-user runtime files in XDG_RUNTIME_DIR and complains on every start when a bare
// terminal session has none. When it is unset, this points it at a private folder of our own
// (created readable by the user only) and returns that folder; otherwise returns the set one.
QString ensureRuntimeDir();

} // namespace ferrow
