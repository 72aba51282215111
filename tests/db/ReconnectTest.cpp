#include "db/Database.h"
#include "support/db/TestDb.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using testing_support::TestDb;

namespace {

bool pg(const QStringList& args, QString* out = nullptr)
{
    QProcess p;
    p.start(QStringLiteral(FERROW_SOURCE_DIR "/scripts/pg"), args);
    if (!p.waitForFinished(120000) || p.exitCode() != 0)
        return false;
    if (out)
        *out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    return true;
}

// A PostgreSQL server of this test's own, so it can be restarted without disturbing the
// other tests that share the suite's server.
class OwnServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!testing_support::testingPostgres())
            GTEST_SKIP() << "a server restart only happens on PostgreSQL";
        dir_ = QDir::tempPath() + QStringLiteral("/ferrow-restart-%1").arg(QCoreApplication::applicationPid());
        // Beside the suite's server on a chosen port, or on a free one scripts/pg finds.
        QStringList start = {"start", dir_};
        bool chosen = false;
        const int suitePort = qEnvironmentVariableIntValue("FERROW_TEST_PG_PORT", &chosen);
        if (chosen)
            start << QString::number(suitePort + 1);
        QString conn;
        ASSERT_TRUE(pg(start, &conn)) << "could not start a server";
        QString error;
        ASSERT_TRUE(db::parseConnectionString(conn, spec_, error));
        ASSERT_TRUE(database_.open(spec_, error)) << error.toStdString();
        database_.exec("CREATE TABLE t (ID INTEGER PRIMARY KEY, Name TEXT)");
    }
    void TearDown() override
    {
        database_.close();
        if (!dir_.isEmpty())
            pg({"stop", dir_});
    }
    void restartServer() { ASSERT_TRUE(pg({"restart", dir_})); }

    QString dir_;
    db::ConnectionSpec spec_;
    db::Database database_;
};

} // namespace

TEST_F(OwnServer, ARestartCostsOneActionAndTheNextOneWorks)
{
    database_.exec("INSERT INTO t VALUES (?, ?)", {1, QString("before")});
    restartServer();
    try {
        database_.exec("INSERT INTO t VALUES (?, ?)", {2, QString("lost")});
        FAIL() << "the broken connection went unnoticed";
    } catch (const db::DbError& e) {
        EXPECT_TRUE(e.connectionLost());
        EXPECT_FALSE(e.message().contains("INSERT"));
        EXPECT_TRUE(e.message().contains("do it again")) << e.message().toStdString();
    }
    // Repeating the action works on the reopened connection.
    database_.exec("INSERT INTO t VALUES (?, ?)", {2, QString("again")});
    EXPECT_EQ(database_.scalar("SELECT COUNT(*) FROM t").toInt(), 2);
    EXPECT_GE(database_.reconnectCount(), 1);
}

TEST_F(OwnServer, ATransactionCutByARestartWritesNothing)
{
    try {
        db::Transaction tx(database_);
        database_.exec("INSERT INTO t VALUES (?, ?)", {1, QString("first half")});
        restartServer();
        database_.exec("INSERT INTO t VALUES (?, ?)", {2, QString("second half")});
        tx.commit();
        FAIL() << "a change cut in two was reported as saved";
    } catch (const db::DbError& e) {
        EXPECT_TRUE(e.connectionLost());
    }
    EXPECT_FALSE(database_.inTransaction());
    EXPECT_EQ(database_.scalar("SELECT COUNT(*) FROM t").toInt(), 0);
}

// What the user sees is a plain sentence; the log gets the statement and the driver's text
// but never a bound value; a NUL in text is refused on both databases before it is sent.
TEST(DatabaseErrors, PlainMessageLoggedStatementNoValuesNoNul)
{
    TestDb t;
    QTemporaryDir dir;
    const QString log = dir.filePath("ferrow.log");
    db::setErrorLogPath(log);
    t.db().exec("CREATE TABLE u (ID INTEGER PRIMARY KEY, Name TEXT NOT NULL UNIQUE)");
    t.db().exec("INSERT INTO u VALUES (?, ?)", {1, QString("Secret-Name-1")});
    try {
        t.db().exec("INSERT INTO u VALUES (?, ?)", {2, QString("Secret-Name-1")});
        FAIL();
    } catch (const db::DbError& e) {
        EXPECT_FALSE(e.connectionLost());
        EXPECT_FALSE(e.message().contains("INSERT"));
        EXPECT_FALSE(e.message().contains("Secret"));
    }
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString logged = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(logged.contains("INSERT INTO u VALUES (?, ?)"));
    EXPECT_FALSE(logged.contains("Secret-Name-1")) << logged.toStdString();

    EXPECT_THROW(t.db().exec("INSERT INTO u VALUES (?, ?)", {3, QString("a") + QChar(0) + "b"}), db::DbError);
    EXPECT_EQ(t.db().scalar("SELECT COUNT(*) FROM u").toInt(), 1);
    db::setErrorLogPath(QString());
}
