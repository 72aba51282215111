#pragma once
#include <QString>

#include <functional>

namespace db {

// An Argon2id hash string of password (libsodium's crypto_pwhash_str).
QString hashPassword(const QString& password);
// True when stored is an Argon2id hash.
bool isPasswordHash(const QString& stored);
// Checks password against stored. A stored value that is not a hash is an older clear-text
// password: it matches when equal, and needsRehash is set so the caller replaces it.
bool verifyPassword(const QString& stored, const QString& password, bool* needsRehash = nullptr);

// Tells observer of every Argon2id verification the hash's settings, what sets its cost
// ("$argon2id$v=19$m=65536,t=2,p=1"); empty: nobody is told. Tests count the work a login
// check does with it; set it only while no other thread verifies.
void setHashCheckObserver(std::function<void(const QString& settings)> observer);

} // namespace db
