// Long lists read through the database's own client: every kind of value reads as the program
// reads it through Qt, with its values bound, whichever way the rows come.
#include "db/Database.h"
#include "db/Record.h"
#include "db/Schema.h"
#include "db/TextRows.h"
#include "db/Values.h"
#include "support/TestDb.h"

#include <gtest/gtest.h>

using testing_support::TestDb;

namespace {

class TextRowsTest : public ::testing::Test {
protected:
    TestDb t{false};
    void SetUp() override
    {
        using db::schema::Type;
        const db::schema::Table scratch{"Scratch",
                                        {{"ID", Type::Id},
                                         {"Name", Type::Text, 50},
                                         {"Amount", Type::Double},
                                         {"Flag", Type::Bit},
                                         {"Day", Type::Date},
                                         {"Stamp", Type::DateTime}},
                                        {}};
        for (const QString& s : db::schema::createStatements(scratch, t.db().dialect()))
            t.db().exec(s);
    }
    qint64 row(const db::Fields& fields) { return db::insertRecord(t.db(), "Scratch", fields); }

    // Every value of the first row, as TextRows gives them ("<null>" for NULL).
    QStringList firstRow(const db::Sql& sql)
    {
        db::TextRows rows(t.db(), sql);
        QStringList out;
        if (!rows.next())
            return out;
        for (int c = 0; c < rows.columnCount(); ++c) {
            const QByteArrayView v = rows.utf8(c);
            out << (v.isNull() ? QStringLiteral("<null>") : QString::fromUtf8(v));
            EXPECT_EQ(v.isNull(), rows.isNull(c));
        }
        return out;
    }
};

TEST_F(TextRowsTest, ValuesReadAsTheProgramReadsThem)
{
    const QString awkward = "O'Hara \"quoted\" ? back\\slash Zoë 日本";
    row({{"Name", awkward}, {"Amount", 72.5}, {"Flag", 1}, {"Day", QDate(2010, 12, 1)},
         {"Stamp", QDateTime(QDate(2010, 1, 2), QTime(8, 0))}});
    row({{"Name", ""}, {"Amount", 80.0}, {"Flag", 0}});
    row({{"Name", QVariant()}, {"Amount", 0.1}});

    struct Case {
        const char* what;
        qint64 id;
        QStringList values;   // ID, Name, Amount, Flag, Day
    };
    const Case cases[] = {
        {"text, a number with decimals, a date", 1, {"1", awkward, "72.5", "1", "2010-12-01"}},
        {"empty text, a whole number kept as a floating-point one", 2, {"2", "", "80", "0", "<null>"}},
        {"NULLs, a number binary cannot hold exactly", 3, {"3", "<null>", "0.1", "<null>", "<null>"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(firstRow({"SELECT ID, Name, Amount, Flag, Day FROM Scratch WHERE ID = ?", {c.id}}), c.values);
        // The same as db::toText shows Qt's value.
        QSqlQuery q = t.db().query("SELECT ID, Name, Amount, Flag FROM Scratch WHERE ID = ?", {c.id});
        ASSERT_TRUE(q.next());
        for (int i = 0; i < 4; ++i)
            if (c.values[i] != "<null>")
                EXPECT_EQ(db::toText(q.value(i)), c.values[i]) << "column " << i;
    }
    // A date and time reads as ISO text the program's date display takes.
    const QStringList stamp = firstRow({"SELECT Stamp FROM Scratch WHERE ID = ?", {1}});
    ASSERT_EQ(stamp.size(), 1);
    EXPECT_EQ(db::formatDbDateText(stamp[0].toUtf8()), "1/2/2010 8:00:00 AM");

    // A number kept as one until it is shown; text stays text.
    db::TextRows rows(t.db(), {"SELECT Amount, Name FROM Scratch ORDER BY ID"});
    ASSERT_TRUE(rows.next());
    const db::TextRows::Value amount = rows.value(0);
    EXPECT_EQ(amount.isNumber ? db::TextRows::numberText(amount.number) : amount.utf8.toByteArray(), "72.5");
    EXPECT_FALSE(rows.value(1).isNumber);
    EXPECT_EQ(rows.indexOf("name"), 1);
    EXPECT_EQ(rows.indexOf("Nothing"), -1);

    // A whole number read as one: an ID beyond 32 bits, NULL and text that is none read as 0.
    db::TextRows ids(t.db(), {"SELECT ID, ID + 5000000000, Day, Name FROM Scratch ORDER BY ID"});
    ASSERT_TRUE(ids.next());
    EXPECT_EQ(ids.integer(0), 1);
    EXPECT_EQ(ids.integer(1), 5000000001);
    EXPECT_EQ(ids.integer(3), 0);
    ASSERT_TRUE(ids.next());
    EXPECT_EQ(ids.integer(2), 0);
}

TEST_F(TextRowsTest, BoundValuesSelectTheRowsAQuotedMarkIsText)
{
    for (int i = 1; i <= 5; ++i)
        row({{"Name", QString("n%1?").arg(i)}, {"Day", QDate(2010, 1, i)}, {"Amount", i * 1.5}});
    db::TextRows rows(t.db(), {"SELECT Name, '?' AS Mark FROM Scratch WHERE Day >= ? AND Amount < ? AND Name <> ? "
                               "ORDER BY ID",
                               {QDate(2010, 1, 2), 7.0, QString("n3?")}});
    QStringList names;
    while (rows.next()) {
        names << rows.text(0);
        EXPECT_EQ(rows.text(1), "?");
    }
    EXPECT_EQ(names, QStringList({"n2?", "n4?"}));
    EXPECT_FALSE(rows.next()) << "the end stays the end";
}

TEST_F(TextRowsTest, ReadingWhileAnotherQueryIsOpenGivesTheSameRows)
{
    // On PostgreSQL the connection is then still busy with the other query's rows: the rows
    // come through Qt's driver instead, alike.
    for (int i = 1; i <= 300; ++i)
        row({{"Name", QString::number(i)}, {"Amount", i / 4.0}});
    QSqlQuery outer = t.db().query("SELECT ID FROM Scratch ORDER BY ID");
    ASSERT_TRUE(outer.next());
    db::TextRows rows(t.db(), {"SELECT Name, Amount, Day FROM Scratch WHERE ID > ? ORDER BY ID", {298}});
    QStringList values;
    while (rows.next())
        values << rows.text(0) << rows.text(1) << (rows.isNull(2) ? "<null>" : "?");
    EXPECT_EQ(values, QStringList({"299", "74.75", "<null>", "300", "75", "<null>"}));
}

TEST_F(TextRowsTest, AFailingStatementIsReportedAndLogged)
{
    QList<db::LoggedStatement> log;
    t.db().setStatementLog(&log);
    try {
        db::TextRows rows(t.db(), {"SELECT Nothing FROM Scratch WHERE ID = ?", {1}});
        while (rows.next()) {
        }
        ADD_FAILURE() << "no error";
    } catch (const db::DbError& e) {
        EXPECT_FALSE(e.message().contains("SELECT"));
        EXPECT_FALSE(e.driverText().isEmpty());
    }
    t.db().setStatementLog(nullptr);
    ASSERT_EQ(log.size(), 1);
    EXPECT_EQ(log[0].sql.params, QVariantList({1}));
    // The connection goes on working.
    row({{"Name", "after"}});
    EXPECT_EQ(firstRow({"SELECT Name FROM Scratch"}), QStringList({"after"}));
}

} // namespace
