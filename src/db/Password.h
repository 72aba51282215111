#pragma once
#include <QString>

namespace db {

// An Argon2id hash string of password (libsodium's crypto_pwhash_str).
QString hashPassword(const QString& password);
// True when stored is an Argon2id hash.
bool isPasswordHash(const QString& stored);
// Checks password against stored. A stored value that is not a hash is an older clear-text
// password: it matches when equal, and needsRehash is set so the caller replaces it.
bool verifyPassword(const QString& stored, const QString& password, bool* needsRehash = nullptr);

} // namespace db
