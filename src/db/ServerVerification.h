#pragma once
// A connection refused because the database server could not be verified (sslmode=verify-ca or
// verify-full): told in a sentence that says what to check, in place of the driver's text.
#include "db/ConnectionString.h"

#include <QString>

namespace db {

// The sentence for a failed open whose message (the driver's, as Database::open puts it) says the server's
// certificate or name could not be verified, or that the server offered no TLS where the
// connection string asks for it; empty for any other failure. No password was sent: libpq
// verifies the server before it answers any request for one.
QString serverNotVerifiedMessage(const ConnectionSpec& target, const QString& openError);

} // namespace db
