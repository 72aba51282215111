/*
 * Turns a failed PostgreSQL open into one sentence that says what to check, when the driver's text
 * shows the server could not be verified. Any other driver or failure gives an empty string, so
 * the caller keeps its own message. The driver's text is matched against four groups of libpq
 * phrases. The first group found picks the advice, in the order: no TLS, wrong name, unreadable
 * authority file, refused certificate. The sentence then names the host and port, gives the
 * advice, and ends with the driver's own text.
 */
#include "db/ServerVerification.h"

namespace db {

QString serverNotVerifiedMessage(const ConnectionSpec& target, const QString& openError)
{
    // Only PostgreSQL's texts are matched; for any other driver the result is empty at once.
    if (target.driver != DriverKind::PostgreSQL)
        return QString();
    // libpq's own texts (PostgreSQL 15), of the three ways a server fails to prove who it is.
    const bool noTls = openError.contains(QLatin1String("server does not support SSL"));
    const bool wrongName = openError.contains(QLatin1String("does not match host name"));
    const bool noAuthority = openError.contains(QLatin1String("root certificate file"));
    const bool refused = openError.contains(QLatin1String("certificate verify failed")) ||
                         openError.contains(QLatin1String("certificate revocation list"));
    // None matched: an ordinary failure, such as a wrong password, is left to the caller's own
    // text.
    if (!noTls && !wrongName && !noAuthority && !refused)
        return QString();
    // Shown only in the two authority-file cases; with no sslrootcert, the default path libpq
    // reads is named instead.
    const QString authority = target.sslRootCert.isEmpty() ? QStringLiteral("~/.postgresql/root.crt, as sslrootcert is not given")
                                                           : target.sslRootCert;
    QString check;
    // The checks run in this order, so a text matching two groups takes the first one's advice; a
    // text holding both "does not match host name" and "certificate verify failed" is told as a
    // wrong name.
    if (noTls)
        check = QStringLiteral("The server offered no encrypted connection: check that Host and Port name the firm's "
                               "database server and that its ssl setting is on.");
    else if (wrongName)
        check = QStringLiteral("Its certificate was not made for the name \"%1\": check that Host names the server as "
                               "its certificate does.")
                    .arg(target.host);
    else if (noAuthority)
        check = QStringLiteral("The certificate authority file named in sslrootcert (%1) cannot be read: check the "
                               "file's name and that this user may read it.")
                    .arg(authority);
    else
        check = QStringLiteral("Check that the certificate authority file named in sslrootcert (%1) is the one that "
                               "signed the server's certificate, and that Host names the server.")
                    .arg(authority);
    // section(": ", 1) keeps what follows the first ": " of the driver's text, and simplified()
    // folds libpq's line breaks into single spaces.
    return QStringLiteral("The database server %1:%2 could not be verified, so Ferrow did not connect to it and sent "
                          "it no password. %3 (PostgreSQL said: %4)")
        .arg(target.host)
        .arg(target.port)
        .arg(check, openError.section(QLatin1String(": "), 1).simplified());
}

} // namespace db
