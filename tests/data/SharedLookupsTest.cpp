// The shared look-ups: names, task prices and accounting items, and the accounting ID write.
#include "data/SharedLookups.h"
#include "support/db/TestDb.h"

#include <QSqlQuery>
#include <gtest/gtest.h>

using testing_support::TestDb;

namespace {

TEST(SharedLookups, CustomerAndEmployeeNames)
{
    TestDb t;
    db::Database& d = t.db();
    d.exec("INSERT INTO Customer (ID, Name) VALUES (?, ?), (?, NULL)", {5, "Big Rig Co", 6});
    d.exec("INSERT INTO Employee (ID, FirstName, LastName) VALUES (?, ?, ?), (?, NULL, ?)", {8, "Ann", "Lee", 9, "Bo"});
    EXPECT_EQ(data::customerName(5, d), "Big Rig Co");
    // A NULL name, an unknown ID and ID 0 all give an empty string.
    EXPECT_EQ(data::customerName(6, d), "");
    EXPECT_EQ(data::customerName(77, d), "");
    EXPECT_EQ(data::customerName(0, d), "");
    // Names come back as "Last, First".
    EXPECT_EQ(data::employeeName(8, d), "Lee, Ann");
    // A NULL first name still leaves the comma and the space.
    EXPECT_EQ(data::employeeName(9, d), "Bo, ");
    EXPECT_EQ(data::employeeName(77, d), "");
    EXPECT_EQ(data::employeeName(0, d), "");
}

// Customer 10's pricing row sets 0.0 and still wins over the task's 25.0; customer 11's row has a
// NULL price and also yields 0.0. Customer 12 has no row, so it falls back to BillableAmount 25.0.
TEST(SharedLookups, TaskPriceClientRowWinsEvenAtZero)
{
    TestDb t;
    db::Database& d = t.db();
    d.exec("INSERT INTO ContactTaskType (ID, Name, BillableAmount, QBItemName) VALUES "
           "(?, ?, ?, ?), (?, ?, ?, NULL), (?, ?, NULL, ?)",
           {1, "Audit", 25.0, "AUDIT", 2, "Visit", 40.0, 3, "Call", ""});
    d.exec("INSERT INTO CustomerPricing (CustomerID, TaskID, Price) VALUES (?, ?, ?), (?, ?, NULL)", {10, 1, 0.0, 11, 1});
    struct Case {
        qint64 customer, task;
        double price;
    };
    // Task 3 has a NULL BillableAmount and task 99 does not exist; both price at 0.0.
    for (const Case& c : {Case{10, 1, 0.0}, Case{11, 1, 0.0}, Case{12, 1, 25.0}, Case{10, 2, 40.0}, Case{10, 3, 0.0},
                          Case{10, 99, 0.0}})
        EXPECT_EQ(data::taskPrice(c.task, c.customer, d), c.price) << c.customer << "/" << c.task;
    EXPECT_EQ(data::taskQBItemName(1, d), "AUDIT");
    // A NULL item name, an empty one (task 3) and a missing task (99) all read as "NA".
    EXPECT_EQ(data::taskQBItemName(2, d), "NA");
    EXPECT_EQ(data::taskQBItemName(3, d), "NA");
    EXPECT_EQ(data::taskQBItemName(99, d), "NA");
}

// Invoice 2 is the control row: it must keep its empty QBID, its "Yes" and version 0.
TEST(SharedLookups, UpdateInvoiceQBIDMarksOnlyThatInvoice)
{
    TestDb t;
    db::Database& d = t.db();
    d.exec("INSERT INTO Invoice (ID, QBID, NeedsUpdated) VALUES (?, ?, ?), (?, ?, ?)", {1, "", "Yes", 2, "", "Yes"});
    // The apostrophe in the ID checks that the value is stored exactly as given.
    data::updateInvoiceQBID(1, "TX-1'2", QString(), d);
    QSqlQuery q = d.query("SELECT ID, QBID, NeedsUpdated, RowVersion FROM Invoice ORDER BY ID");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(1).toString(), "TX-1'2");
    // The write clears NeedsUpdated to NULL, not to an empty string.
    EXPECT_TRUE(q.value(2).isNull());
    EXPECT_EQ(q.value(3).toInt(), 1) << "another copy's loaded invoice no longer saves over it";
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(1).toString(), "");
    EXPECT_EQ(q.value(2).toString(), "Yes");
    EXPECT_EQ(q.value(3).toInt(), 0);
}

} // namespace
