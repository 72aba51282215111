// The shared database is reached over TLS that proves the server: with sslmode=verify-full the
// program connects to a server whose certificate the firm's authority signed for the name it
// dials, refuses any other before sending a password, and says so in a plain sentence.
#include "db/ConnectionString.h"
#include "db/Database.h"
#include "support/db/StandInServer.h"
#include "support/db/TestDb.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

constexpr const char* kPassword = "S3cret-firm-pw";

// Runs openssl in folder; false (with its output) when it fails.
bool openssl(const QString& folder, const QStringList& args, QString& output)
{
    QProcess p;
    p.setWorkingDirectory(folder);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("openssl"), args);
    p.waitForFinished(120000);
    output = QString::fromUtf8(p.readAll());
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The firm's small authority ("firm ca.crt", a name with a blank as a folder of the firm may
// have), another one ("other ca.crt"), and a server certificate for the name localhost alone
// signed by the firm's (server.crt, server.key).
void makeCertificates(const QString& folder)
{
    QString out;
    const QStringList key = {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
    for (const char* ca : {"firm ca", "other ca"})
        ASSERT_TRUE(openssl(folder, QStringList{"req", "-x509"} + key +
                                        QStringList{"-days", "2", "-subj", QStringLiteral("/CN=%1").arg(ca), "-keyout",
                                                    QStringLiteral("%1.key").arg(ca), "-out", QStringLiteral("%1.crt").arg(ca)},
                            out))
            << out.toStdString();
    ASSERT_TRUE(openssl(folder, QStringList{"req"} + key + QStringList{"-subj", "/CN=localhost", "-keyout", "server.key", "-out", "server.csr"},
                        out))
        << out.toStdString();
    QFile names(QDir(folder).filePath("names.ext"));
    ASSERT_TRUE(names.open(QIODevice::WriteOnly));
    names.write("subjectAltName=DNS:localhost\n");
    names.close();
    ASSERT_TRUE(openssl(folder, {"x509", "-req", "-in", "server.csr", "-CA", "firm ca.crt", "-CAkey", "firm ca.key",
                                 "-CAcreateserial", "-days", "2", "-extfile", "names.ext", "-out", "server.crt"},
                        out))
        << out.toStdString();
}

db::ConnectionSpec parsed(const QString& text)
{
    db::ConnectionSpec target;
    QString error;
    EXPECT_TRUE(db::parseConnectionString(text, target, error)) << error.toStdString();
    return target;
}

int runAdmin(const QStringList& args, QString& errors)
{
    QProcess p;
    p.start(QStringLiteral(FERROW_ADMIN_TOOL), args);
    p.closeWriteChannel();
    p.waitForFinished(120000);
    errors = QString::fromUtf8(p.readAllStandardError());
    return p.exitCode();
}

} // namespace

// A stand-in at the server's address declines TLS and asks for the password in clear: under
// libpq's default it gets it (which is why the guide asks for verify-full), under every mode
// that requires TLS it gets nothing, not even the startup message, and the program and
// ferrow-admin say the server could not be verified.
TEST(ServerVerification, AStandInThatDeclinesTlsAndAsksForThePasswordGetsNothing)
{
    QTemporaryDir folder;
    QFile authority(folder.filePath("firm ca.crt"));
    ASSERT_TRUE(authority.open(QIODevice::WriteOnly));
    authority.close();
    const struct {
        const char* what;
        QString tls;
        bool passwordSent;
    } cases[] = {
        {"libpq's default (TLS when offered)", "", true},
        {"verify-full", ";sslmode=verify-full;sslrootcert=" + authority.fileName(), false},
        {"verify-ca", ";sslmode=verify-ca;sslrootcert=" + authority.fileName(), false},
        {"require", ";sslmode=require", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testing_support::StandInServer standIn;
        const QString text = QStringLiteral("Driver=PostgreSQL;Host=127.0.0.1;Port=%1;Database=ferrow;User=ferrow;"
                                            "Password=%2%3")
                                 .arg(standIn.port())
                                 .arg(QLatin1String(kPassword), c.tls);
        const db::ConnectionSpec target = parsed(text);
        db::Database database;
        QString error;
        EXPECT_FALSE(database.open(target, error));
        EXPECT_GE(standIn.connections(), 1);
        if (c.passwordSent) {
            EXPECT_EQ(standIn.passwords().toStdString(), kPassword);
            continue;
        }
        EXPECT_EQ(standIn.startups(), 0);
        EXPECT_TRUE(standIn.passwords().isEmpty()) << standIn.passwords().toStdString();
        const QString& told = error;
        EXPECT_TRUE(told.contains("The database server 127.0.0.1:" + QString::number(standIn.port()) +
                                  " could not be verified"))
            << error.toStdString();
        EXPECT_FALSE(told.contains(kPassword));

        QString errors;
        EXPECT_EQ(runAdmin({"init", "--connection", text}, errors), 1);
        EXPECT_TRUE(errors.contains("could not be verified")) << errors.toStdString();
        EXPECT_TRUE(standIn.passwords().isEmpty());
    }
}

// On a server with TLS whose certificate the firm's authority made for the name localhost:
// verify-full with that authority connects, encrypted; another authority, or dialling the
// server by a name its certificate does not carry, is refused with the sentence that says what
// to check.
TEST(ServerVerification, VerifyFullConnectsWithTheFirmsAuthorityAndRefusesAnyOther)
{
    if (!testing_support::testingPostgres())
        GTEST_SKIP() << "a server with TLS is started on PostgreSQL runs";
    QTemporaryDir folder;
    makeCertificates(folder.path());
    if (HasFatalFailure())
        return;
    testing_support::OwnPostgresServer server(QStringLiteral("ferrow-tls"));
    server.setTls(folder.path());
    ASSERT_TRUE(server.start()) << "could not start a server with TLS";
    const db::ConnectionSpec plain = parsed(server.connection());

    const struct {
        const char* what;
        const char* host;
        const char* authority;
        const char* check;   // empty: connects
    } cases[] = {
        {"the firm's authority and the certificate's name", "localhost", "firm ca.crt", ""},
        {"another authority", "localhost", "other ca.crt", "certificate authority file named in sslrootcert"},
        {"a name the certificate does not carry", "127.0.0.1", "firm ca.crt", "Host names the server"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const db::ConnectionSpec target =
            parsed(QStringLiteral("Driver=PostgreSQL;Host=%1;Port=%2;Database=%3;User=%4;sslmode=verify-full;"
                                  "sslrootcert=%5")
                       .arg(QLatin1String(c.host))
                       .arg(plain.port)
                       .arg(plain.database, plain.user, folder.filePath(QLatin1String(c.authority))));
        db::Database database;
        QString error;
        const bool opened = database.open(target, error);
        if (QString(c.check).isEmpty()) {
            ASSERT_TRUE(opened) << error.toStdString();
            EXPECT_TRUE(database.scalar("SELECT ssl FROM pg_stat_ssl WHERE pid = pg_backend_pid()").toBool());
            continue;
        }
        EXPECT_FALSE(opened);
        const QString& told = error;
        EXPECT_TRUE(told.contains("could not be verified")) << error.toStdString();
        EXPECT_TRUE(told.contains(QLatin1String(c.check))) << told.toStdString();
    }
}
