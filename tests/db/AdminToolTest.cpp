#include "db/Database.h"
#include "db/Password.h"
#include "db/Values.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

int runTool(const QStringList& args, const QByteArray& input = {})
{
    QProcess p;
    p.start(QStringLiteral(FERROW_ADMIN_TOOL), args);
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(60000);
    return p.exitCode();
}

} // namespace

// The login ignores blanks around a typed password, so the tool must not store one that has
// them: such an administrator could never log in.
TEST(AdminTool, RefusesPasswordsWithBlanksAroundThem)
{
    QTemporaryDir dir;
    const QString conn = "Driver=SQLite;Database=" + dir.filePath("f.db");
    ASSERT_EQ(runTool({"init", "--connection", conn}), 0);
    for (const char* password : {" secret\n", "secret \n", "\tsecret\n"})
        EXPECT_EQ(runTool({"add-admin", "boss", "--connection", conn}, password), 1) << password;
    ASSERT_EQ(runTool({"add-admin", "boss", "--connection", conn}, "secret\n"), 0);

    db::ConnectionSpec target;
    QString error;
    ASSERT_TRUE(db::parseConnectionString(conn, target, error));
    db::Database database;
    ASSERT_TRUE(database.open(target, error)) << error.toStdString();
    const QString stored = db::toText(database.scalar("SELECT Password FROM Employee WHERE Username = ?", {"boss"}));
    EXPECT_TRUE(db::verifyPassword(stored, "secret"));
    EXPECT_EQ(database.scalar("SELECT COUNT(*) FROM Employee").toInt(), 1);
}
