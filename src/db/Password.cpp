/*
 * Hashes and checks passwords with libsodium's Argon2 routines, setting the library up once, at
 * first use, through ensureSodium. verifyPassword hands a stored value that starts with an Argon2
 * prefix to libsodium. Any other stored value counts as clear text that must match exactly, and a
 * match is flagged for rehashing. A process-wide observer, when set, is given the settings part of
 * each hash checked before the check runs.
 */
#include "db/Password.h"
#include "db/Database.h"

#include <sodium.h>

namespace db {

namespace {
// A function-local static, so one observer is shared by every thread; hence the rule to set it
// only while no verification runs.
std::function<void(const QString&)>& hashCheckObserver()
{
    static std::function<void(const QString&)> observer;
    return observer;
}

void ensureSodium()
{
    // sodium_init runs at the first call only and its result is kept, so a failed start throws at
    // this and every later call.
    static const int ok = sodium_init();
    if (ok < 0)
        throw DbError("The password library could not be initialised");
}
} // namespace

QString hashPassword(const QString& password)
{
    ensureSodium();
    const QByteArray utf8 = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, utf8.constData(), static_cast<unsigned long long>(utf8.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw DbError("Out of memory while hashing a password");
    // crypto_pwhash_str writes NUL-terminated ASCII into out, so reading it as Latin-1 up to the
    // NUL loses nothing.
    return QString::fromLatin1(out);
}

bool isPasswordHash(const QString& stored)
{
    // Either Argon2 prefix sends the value to libsodium; anything else, the empty string included,
    // is treated as clear text by verifyPassword.
    return stored.startsWith(QLatin1String("$argon2id$")) || stored.startsWith(QLatin1String("$argon2i$"));
}

bool verifyPassword(const QString& stored, const QString& password, bool* needsRehash)
{
    ensureSodium();
    if (needsRehash)
        *needsRehash = false;
    if (isPasswordHash(stored)) {
        if (hashCheckObserver())
            hashCheckObserver()(stored.section(QLatin1Char('$'), 0, 3));
        const QByteArray h = stored.toLatin1();
        const QByteArray p = password.toUtf8();
        return crypto_pwhash_str_verify(h.constData(), p.constData(),
                                        static_cast<unsigned long long>(p.size())) == 0;
    }
    // An empty stored value matches nothing, not even an empty password.
    const bool match = !stored.isEmpty() && stored == password;
    if (match && needsRehash)
        *needsRehash = true;
    return match;
}

void setHashCheckObserver(std::function<void(const QString& settings)> observer)
{
    hashCheckObserver() = std::move(observer);
}

} // namespace db
