// Employees' time: saving time entries, the lists the time windows offer, and the worked-time
// query over time entries and client contacts with its filters, ranges, hours and order.
#include "data/EmployeeTime.h"
#include "data/TimeNavigator.h"
#include "db/Record.h"
#include "db/Values.h"
#include "support/db/TestDb.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <gtest/gtest.h>

using testing_support::TestDb;

namespace {

// A fixed audit time written into every entry the fixture adds; the rows show it in their Entered
// column.
const QDateTime kNow(QDate(2010, 12, 2), QTime(15, 4, 5));
// Days around the start of December; Nov 30 and Dec 4 sit just outside the Dec 1 to Dec 3 range
// most cases use.
const QDate kDec1(2010, 12, 1), kDec2(2010, 12, 2), kDec3(2010, 12, 3), kDec4(2010, 12, 4), kNov30(2010, 11, 30);

// Builds three employees, two time types, a client with a contract, and a contract with no client;
// cy is inactive, so the active pick list leaves him out.
class EmployeeTime : public ::testing::Test {
protected:
    TestDb t;
    db::Database& d = t.db();
    qint64 ann = 0, bob = 0, cy = 0, work = 0, vacation = 0, acme = 0, acmeContract = 0, bareContract = 0;

    void SetUp() override
    {
        ann = employee("Avery", "Ann", "ann", false);
        bob = employee("baker", "Bob", "bob", false);
        cy = employee("Cole", "Cy", "cy", true);
        work = d.insert("INSERT INTO EmployeeTimeType (Name) VALUES ('Work') RETURNING ID");
        vacation = d.insert("INSERT INTO EmployeeTimeType (Name) VALUES ('Vacation') RETURNING ID");
        acme = db::insertRecord(d, "Customer", {{"Name", QString("Acme")}});
        acmeContract = db::insertRecord(d, "ServiceContract", {{"CustomerID", acme}, {"Status", QString("Active")}});
        // No CustomerID, so its label has an empty client part and the grid's contract column
        // stays empty for its contacts.
        bareContract = db::insertRecord(d, "ServiceContract", {{"Status", QString("Closed")}});
    }
    qint64 employee(const QString& last, const QString& first, const QString& user, bool inactive)
    {
        return d.insert("INSERT INTO Employee (LastName, FirstName, Username, Inactive) VALUES (?, ?, ?, ?) RETURNING ID",
                        {last, first, user, inactive ? 1 : 0});
    }
    qint64 entry(qint64 who, const QDate& day, double hours, qint64 type, const QString& text)
    {
        // Every entry gets the same audit, boss at kNow, so row texts can be checked exactly.
        return db::insertRecord(d, "EmployeeTime",
                                {{"EmployeeID", who}, {"TranDate", day}, {"Hours", hours}, {"TypeID", type},
                                 {"Description", text}, {"EnteredBy", QString("boss")}, {"EnteredDate", kNow}});
    }
    qint64 contact(qint64 who, qint64 contract, const QDateTime& start, const QDateTime& end, double travel,
                   const QString& text)
    {
        // Every contact is Void, and the grid still lists them.
        return db::insertRecord(d, "CustomerContact",
                                {{"EmployeeID", who}, {"ContractID", contract}, {"StartTime", start},
                                 {"EndTime", end}, {"TravelTime", travel}, {"ShortDescription", text},
                                 {"Status", QString("Void")}});
    }
    // The navigator's fixture: entries and contacts around the first three days of December.
    void fillMonthEdge()
    {
        entry(ann, kDec1, 8, work, "t1");
        entry(bob, kDec1, 4, vacation, "t2");
        entry(ann, kDec3, 2.5, work, "t3 is a description longer than thirty characters");
        // Entries on Nov 30 and Dec 4 fall outside a Dec 1 to Dec 3 range.
        entry(ann, kNov30, 1, work, "before");
        entry(bob, kDec4, 1, work, "after");
        contact(ann, acmeContract, {kDec1, {0, 0}}, {kDec1, {1, 30}}, 0.5, "c1");
        contact(bob, bareContract, {kDec2, {10, 0}}, {kDec2, {11, 0}}, 1, "c2");
        // Starts on Dec 3 and ends on Dec 4; it belongs to Dec 3 because the range goes by the
        // start.
        contact(ann, acmeContract, {kDec3, {23, 59, 59}}, {kDec4, {0, 30, 10}}, 0, "c3");
        contact(ann, acmeContract, {kDec4, {0, 0}}, {kDec4, {1, 0}}, 0, "next day");
        // Ends on Dec 1 but starts on Nov 30, so a range from Dec 1 leaves it out.
        contact(bob, acmeContract, {kNov30, {23, 59, 59}}, {kDec1, {0, 10}}, 0, "day before");
    }
    data::TimeGrid grid(const data::TimeFilter& f, data::TimeOrder order = data::TimeOrder::ByDate)
    {
        // The query text is built for the open database's dialect and then read into rows, totals
        // and record links.
        return data::readTimeGrid(data::timeRowsQuery(f, order, d.dialect()), d);
    }
    static QStringList descriptions(const data::TimeGrid& g)
    {
        QStringList out;
        // Only the description column, which names each row uniquely in these fixtures.
        for (const QStringList& r : g.rows)
            out << r[data::TimeColDescription];
        return out;
    }
};

TEST_F(EmployeeTime, EntriesAreAddedChangedOnceAndRemoved)
{
    data::TimeEntry e;
    e.employeeId = ann;
    e.tranDate = kDec2;
    e.hours = -1.25;   // kept as entered
    e.typeId = work;
    e.description = "Fixed O'Hara's logs";
    // The entry has no id yet, so the save adds a row and returns its ID and version.
    const data::TimeEntrySaveResult added = data::saveTimeEntry(e, "ann", kNow, d);
    ASSERT_GT(added.id, 0);
    std::optional<data::TimeEntry> loaded = data::loadTimeEntry(added.id, d);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->hours, -1.25);
    EXPECT_EQ(loaded->description, "Fixed O'Hara's logs");
    EXPECT_EQ(loaded->tranDate, kDec2);
    EXPECT_EQ(loaded->enteredBy, "ann");
    EXPECT_EQ(loaded->editedDate, kNow);
    // The version the save reports is the one that was stored.
    EXPECT_EQ(loaded->rowVersion, added.rowVersion);

    // The editor saves the same entry again with the version the first save left.
    e.id = added.id;
    // Carries the version from the first save; without it the second save would look like a
    // conflict.
    e.rowVersion = added.rowVersion;
    e.hours = 0;
    // Saved by another user a minute later: editedBy changes, while enteredBy stays.
    const data::TimeEntrySaveResult again = data::saveTimeEntry(e, "bob", kNow.addSecs(60), d);
    EXPECT_EQ(again.outcome, db::SaveOutcome::Saved);
    // Kept current so that the next save conflicts only with the outside change below.
    e.rowVersion = again.rowVersion;
    loaded = data::loadTimeEntry(added.id, d);
    EXPECT_EQ(loaded->hours, 0);
    EXPECT_EQ(loaded->enteredBy, "ann");
    EXPECT_EQ(loaded->editedBy, "bob");
    // The second save updated the row instead of adding one.
    EXPECT_EQ(d.scalar("SELECT COUNT(*) FROM EmployeeTime").toInt(), 1);

    // Another copy's change is not overwritten; a deleted entry is not written again.
    d.exec("UPDATE EmployeeTime SET Hours = 9, RowVersion = RowVersion + 1 WHERE ID = ?", {added.id});
    // The outside update bumped RowVersion past the one e holds, so this save writes nothing.
    EXPECT_EQ(data::saveTimeEntry(e, "ann", kNow, d).outcome, db::SaveOutcome::ChangedElsewhere);
    EXPECT_EQ(data::loadTimeEntry(added.id, d)->hours, 9);
    EXPECT_TRUE(data::deleteTimeEntry(added.id, d));
    EXPECT_FALSE(data::deleteTimeEntry(added.id, d));
    // The entry is gone; the save reports that and does not add it again.
    EXPECT_EQ(data::saveTimeEntry(e, "ann", kNow, d).outcome, db::SaveOutcome::DeletedElsewhere);
    EXPECT_EQ(d.scalar("SELECT COUNT(*) FROM EmployeeTime").toInt(), 0);
    EXPECT_FALSE(data::loadTimeEntry(added.id, d));
}

TEST_F(EmployeeTime, ListsOfferActiveEmployeesAndFindTheUserByExactName)
{
    // Same name as Ann with a higher ID; equal names list by ID, and inactive cy is left out.
    const qint64 ann2 = employee("Avery", "Ann", "ann2", false);
    const QList<data::EmployeeChoice> active = data::activeEmployeeChoices(d);
    QStringList names;
    for (const data::EmployeeChoice& c : active)
        names << c.name + "#" + QString::number(c.id);
    EXPECT_EQ(names, QStringList({"Avery, Ann#" + QString::number(ann), "Avery, Ann#" + QString::number(ann2),
                                  "baker, Bob#" + QString::number(bob)}));
    // choiceOfUser returns the index into the list, or -1 when no user name matches.
    EXPECT_EQ(data::choiceOfUser(active, "ann"), 0);
    EXPECT_EQ(data::choiceOfUser(active, "ann2"), 1);
    EXPECT_EQ(data::choiceOfUser(active, "ANN"), -1);   // user names are matched exactly
    EXPECT_EQ(data::choiceOfUser(active, ""), -1);

    // A lookup by ID finds an employee even when inactive, and marks him so.
    const std::optional<data::EmployeeChoice> inactive = data::employeeChoice(cy, d);
    ASSERT_TRUE(inactive);
    EXPECT_EQ(inactive->name, "Cole, Cy");
    EXPECT_TRUE(inactive->inactive);
    EXPECT_FALSE(data::employeeChoice(9999, d));

    QStringList types;
    for (const data::LookupItem& i : data::timeTypes(d))
        types << i.name;
    // Time types are listed by name.
    EXPECT_EQ(types, QStringList({"Vacation", "Work"}));

    QStringList contracts;
    for (const data::LookupItem& i : data::timeNavigatorContracts(d))
        contracts << i.name;
    // Labels are client name, " - ", contract ID; the clientless contract's label starts with a
    // space and sorts first, and the closed contract is offered too.
    EXPECT_EQ(contracts, QStringList({" - " + QString::number(bareContract), "Acme - " + QString::number(acmeContract)}));
}

TEST_F(EmployeeTime, FiltersAndRangesChooseTheRows)
{
    fillMonthEdge();
    // The full expected order, by start: c1 at midnight on Dec 1 comes ahead of that day's
    // entries, and c3 at 23:59:59 comes after the Dec 3 entry.
    const char* const kAll[] = {"c1", "t1", "t2", "c2", "t3 is a description longer than thirty characters", "c3"};
    struct Case {
        const char* name;
        data::TimeFilter filter;
        QStringList expected;
    } cases[] = {
        {"everything of three days", {kDec1, kDec3}, {kAll[0], kAll[1], kAll[2], kAll[3], kAll[4], kAll[5]}},
        {"one employee", {kDec1, kDec3, ann}, {"c1", "t1", kAll[4], "c3"}},
        {"a time type leaves out contacts", {kDec1, kDec3, 0, work}, {"t1", kAll[4]}},
        {"a contract leaves out entries", {kDec1, kDec3, 0, 0, acmeContract}, {"c1", "c3"}},
        {"type and contract", {kDec1, kDec3, 0, work, acmeContract}, {}},
        {"employee and contract", {kDec1, kDec3, bob, 0, bareContract}, {"c2"}},
        {"one day", {kDec2, kDec2}, {"c2"}},
        {"end before start", {kDec3, kDec1}, {}},
    };
    // Filter fields are start, end, employee, time type and contract, where 0 sets no limit; a
    // range ending before it starts is not swapped and yields nothing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const data::TimeGrid g = grid(c.filter);
        EXPECT_EQ(descriptions(g), c.expected);
        // A case that yields no rows must also bring both totals to zero.
        if (c.expected.isEmpty()) {
            EXPECT_EQ(g.hours, 0);
            EXPECT_EQ(g.travel, 0);
        }
    }
}

TEST_F(EmployeeTime, RowsShowHoursTravelNamesAndAudit)
{
    fillMonthEdge();
    // Gives c1 an entry audit and an empty edit audit, to check how both are shown.
    d.exec("UPDATE CustomerContact SET EnteredBy = 'ann', EnteredDate = ?, EditedBy = NULL WHERE ShortDescription = 'c1'",
           {QDateTime(kDec1, {9, 5, 0})});
    // Employee 9999 has no row; the contact is still listed, with an empty employee name.
    contact(9999, acmeContract, {kDec2, {8, 0, 50}}, {kDec2, {8, 1, 10}}, 0, "a stranger, one minute mark");
    // Ends half an hour before it starts, so its hours come out as -0.5, which stays in the total.
    contact(ann, acmeContract, {kDec3, {12, 0}}, {kDec3, {11, 30}}, 0, "ends before it starts");
    const data::TimeGrid g = grid({kDec1, kDec3});
    // The six fixture rows in range plus the two added here.
    ASSERT_EQ(g.rows.size(), 8);
    const QStringList c1 = g.rows[0];
    EXPECT_EQ(c1[data::TimeColTranType], "Contract");
    EXPECT_EQ(c1[data::TimeColDate], "2010-12-01 00:00:00");   // the grid shows it through its format
    EXPECT_EQ(c1[data::TimeColEmployee], "Avery, Ann");
    EXPECT_EQ(c1[data::TimeColHours], "1.5");   // 90 minutes
    EXPECT_EQ(c1[data::TimeColTravel], "0.5");
    EXPECT_EQ(c1[data::TimeColTypeContract], "Acme - " + QString::number(acmeContract));
    // Shown as user, " - ", then month/day/year with a 12-hour time.
    EXPECT_EQ(c1[data::TimeColEntered], "ann - 12/1/2010 9:05:00 AM");
    // A NULL editor and date still leave the separator.
    EXPECT_EQ(c1[data::TimeColEdited], " - ");

    const QStringList t1 = g.rows[1];
    EXPECT_EQ(t1[data::TimeColTranType], "Time");
    // Whole hours show without decimals, as 8.
    EXPECT_EQ(t1[data::TimeColHours], "8");
    EXPECT_EQ(t1[data::TimeColTravel], "0");
    EXPECT_EQ(t1[data::TimeColTypeContract], "Work");
    EXPECT_EQ(t1[data::TimeColEntered], "boss - 12/2/2010 3:04:05 PM");

    // By start, the 8:00:50 contact on Dec 2 comes before c2 at 10:00.
    const QStringList stranger = g.rows[3];
    EXPECT_EQ(stranger[data::TimeColDescription], "a stranger, one minute mark");
    EXPECT_EQ(stranger[data::TimeColEmployee], "");
    // Hours count the minute marks passed, one here, not the 20 seconds between the two times.
    EXPECT_NEAR(db::toDouble(stranger[data::TimeColHours]), 1 / 60.0, 1e-9);   // 8:00:50 to 8:01:10
    const QStringList c2 = g.rows[4];
    EXPECT_EQ(c2[data::TimeColTypeContract], "");   // the contract has no client
    EXPECT_EQ(c2[data::TimeColDate], "2010-12-02 10:00:00");
    // 23:59:59 to 00:30:10 passes 31 minute marks.
    EXPECT_EQ(g.rows[6][data::TimeColHours], "-0.5");
    // Row 6 is the contact that ends at 11:30 after a 12:00 start; row 7 is c3.
    EXPECT_NEAR(db::toDouble(g.rows[7][data::TimeColHours]), 31 / 60.0, 1e-9);

    // The sum of all eight rows' hours, the negative row included.
    EXPECT_DOUBLE_EQ(g.hours, 1.5 + 8 + 4 + 1 / 60.0 + 1 + 2.5 - 0.5 + 31 / 60.0);
    // Only contacts carry travel: c1's 0.5 and c2's 1.
    EXPECT_DOUBLE_EQ(g.travel, 0.5 + 1);

    // Each row names its record: the table by its kind, the row by its ID.
    ASSERT_EQ(g.records.size(), g.rows.size());
    // records runs parallel to rows, so a row's index finds the record to open.
    EXPECT_EQ(g.records[0].kind, data::TimeRecord::ClientContact);
    EXPECT_EQ(g.records[0].id, d.scalar("SELECT ID FROM CustomerContact WHERE ShortDescription = 'c1'").toLongLong());
    EXPECT_EQ(g.records[1].kind, data::TimeRecord::TimeEntry);
    // A time entry's TranID column holds its own ID.
    EXPECT_EQ(g.records[1].id, db::toId(g.rows[1][data::TimeColTranID]));
}

TEST_F(EmployeeTime, TheReportOrderGroupsByEmployee)
{
    fillMonthEdge();
    const data::TimeGrid g = grid({kDec1, kDec3}, data::TimeOrder::ByEmployee);
    QStringList order;
    // left(2) cuts t3's long description down to "t3".
    for (const QStringList& r : g.rows)
        order << r[data::TimeColEmployee] + ":" + r[data::TimeColDescription].left(2);
    // Names compare without regard to case; at the same moment a contact comes before an entry.
    EXPECT_EQ(order, QStringList({"Avery, Ann:c1", "Avery, Ann:t1", "Avery, Ann:t3", "Avery, Ann:c3", "baker, Bob:t2",
                                  "baker, Bob:c2"}));
}

} // namespace
