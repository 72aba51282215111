/*
 * Tests data::calendar::items, which lists dated entries for one user over a date range, together
 * with saveFilter, savedFilter and filterLists. The fixture adds employees 7 and 8, one customer,
 * and three contracts: one managed by 7, one managed by 8 with 7 as a specialist, and one managed
 * by 8 alone. Each test saves a filter for a user before reading items. lines() flattens each item
 * to "MM-dd description contract long-description" so whole results compare as one list, ordered
 * by date, then description, then contract.
 */
#include "data/Calendar.h"
#include "db/Record.h"
#include "support/db/TestDb.h"

#include <gtest/gtest.h>

using data::calendar::Item;
using testing_support::TestDb;

namespace {

class Calendar : public ::testing::Test {
protected:
    TestDb t;
    db::Database& d = t.db();
    // The default user of 7 in filter() and lines() is me.
    const qint64 me = 7, other = 8;

    void SetUp() override
    {
        // Both employees are active contract managers; their names (Last7, First7) are what
        // filterLists returns at the end.
        for (qint64 id : {me, other})
            d.exec("INSERT INTO Employee (ID, Username, LastName, FirstName, Inactive, ContractManager) VALUES (?, ?, ?, ?, 0, 1)",
                   {id, QString("u%1").arg(id), QString("Last%1").arg(id), QString("First%1").arg(id)});
        acme = db::insertRecord(d, "Customer", {{"Name", QString("Acme")}});
        mine = contract(me);
        served = contract(other);
        // served is managed by other, but listing me as its specialist makes it one of me's
        // contracts.
        d.exec("INSERT INTO ServiceContractSpecialist (ServiceContractID, EmployeeID) VALUES (?, ?)", {served, me});
        notMine = contract(other);
    }
    qint64 contract(qint64 manager)
    {
        return db::insertRecord(d, "ServiceContract", {{"CustomerID", acme}, {"ContractManagerID", manager}});
    }
    // The manager list of the saved filter is always left empty here.
    void filter(const QList<qint64>& contracts, const QList<qint64>& kinds, qint64 user = 7)
    {
        data::calendar::saveFilter(d, user, {contracts, kinds, {}});
    }
    // Eleven kind ids, the same count as the items list from filterLists.
    static QList<qint64> allKinds() { return {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}; }
    QStringList lines(const QDate& from, const QDate& to, qint64 user = 7)
    {
        QStringList out;
        QList<Item> got;
        // A DbError is reported as a test failure with the driver's text, and the result is then
        // empty rather than aborting the test.
        try {
            got = data::calendar::items(d, user, from, to);
        } catch (const db::DbError& e) {
            ADD_FAILURE() << e.driverText().toStdString();
        }
        for (const Item& i : got)
            out << QStringLiteral("%1 %2 %3 %4").arg(i.itemDate.toString("MM-dd"), i.itemDesc).arg(i.contractID).arg(i.longDesc);
        return out;
    }

    qint64 acme = 0, mine = 0, served = 0, notMine = 0;
};

TEST_F(Calendar, EachKindOnItsDateForTheUsersContractsOnly)
{
    const QDate day(2010, 12, 10);
    // Each contract gets a driver, yet notMine's never shows even though it is in the filter,
    // because me neither manages nor serves it.
    for (qint64 k : {mine, served, notMine})
        db::insertRecord(d, "Driver", {{"ContractID", k}, {"LastName", QString("Ray")}, {"FirstName", QString("Al")},
                                       {"DLExpire", day}, {"MVRExpire", day}, {"MCExpire", day.addDays(1)}});
    // A driver with no dates yields no lines at all.
    db::insertRecord(d, "Driver", {{"ContractID", mine}, {"LastName", QString("Nul")}, {"FirstName", QString("Ann")}});
    const qint64 docType = db::insertRecord(d, "RegistrationDocType", {{"Name", QString("IRP")}});
    db::insertRecord(d, "RegistrationDoc", {{"ContractID", mine}, {"TypeID", docType}, {"ExpDate", day}});
    db::insertRecord(d, "Vehicle", {{"ContractID", served}, {"Unit", QString("T-12")}, {"TagExpiration", day}, {"PAIDue", day}});
    db::insertRecord(d, "Issues", {{"ContractID", mine}, {"Category", QString("Driver")}, {"Description", QString("Renew")},
                                   {"DueDate", day}});
    filter({mine, served, notMine}, allKinds());

    EXPECT_EQ(lines(day, day.addDays(1)),
              QStringList({QString("12-10 DL Expire %1 Ray, Al").arg(mine), QString("12-10 DL Expire %1 Ray, Al").arg(served),
                           QString("12-10 Issue Due %1 Driver - Renew").arg(mine),
                           QString("12-10 MVR Expire %1 Ray, Al").arg(mine), QString("12-10 MVR Expire %1 Ray, Al").arg(served),
                           QString("12-10 Reg. Doc. Expire %1 IRP").arg(mine),
                           QString("12-10 Vehicle PAI Due %1 T-12").arg(served),
                           QString("12-10 Vehicle Tag Expire %1 T-12").arg(served),
                           QString("12-11 MC Expire %1 Ray, Al").arg(mine), QString("12-11 MC Expire %1 Ray, Al").arg(served)}));

    // Kinds narrow it; no saved contract leaves birthdays and events; no filter, events only.
    filter({mine}, {3});
    // With kind 3 alone, only the DL Expire line remains from the full set above.
    EXPECT_EQ(lines(day, day), QStringList({QString("12-10 DL Expire %1 Ray, Al").arg(mine)}));
    db::insertRecord(d, "CalendarEvents", {{"EventDateStart", QDateTime(day, QTime(8, 0))},
                                           {"EventDateEnd", QDateTime(day, QTime(9, 0))}, {"Description", QString("Party")}});
    filter({}, allKinds());
    // Even with every kind selected, no saved contract leaves only the event, since no employee
    // here has a birth date.
    EXPECT_EQ(lines(day, day), QStringList({QString("12-10 Event 0 Party")}));
    filter({}, {});
    EXPECT_EQ(lines(day, day), QStringList({QString("12-10 Event 0 Party")}));
    // An Admin who neither manages nor serves a contract sees nothing of it either.
    filter({notMine}, allKinds(), me);
    // Admin rank does not widen the contracts a user sees.
    d.exec("UPDATE Employee SET UserTypeID = (SELECT ID FROM EmployeeType WHERE Name = 'Admin') WHERE ID = ?", {me});
    EXPECT_EQ(lines(day, day), QStringList({QString("12-10 Event 0 Party")}));
}

TEST_F(Calendar, ContactsAndEventsShowOnEveryDayTheySpan)
{
    const qint64 type = db::insertRecord(d, "CustomerContactType", {{"Name", QString("Visit")}});
    // The contact runs from 16:00 on the 10th to 09:00 on the 11th, so it appears on two days; the
    // conference runs from the 10th to the 12th and appears on three.
    db::insertRecord(d, "CustomerContact", {{"ContractID", mine}, {"ContactTypeID", type}, {"ShortDescription", QString("Audit")},
                                            {"StartTime", QDateTime(QDate(2010, 12, 10), QTime(16, 0))},
                                            {"EndTime", QDateTime(QDate(2010, 12, 11), QTime(9, 0))}});
    db::insertRecord(d, "CalendarEvents", {{"EventDateStart", QDateTime(QDate(2010, 12, 10), QTime(8, 0))},
                                           {"EventDateEnd", QDateTime(QDate(2010, 12, 12), QTime(9, 0))},
                                           {"Description", QString("Conference")}});
    filter({mine}, {1});
    // No table of dates is needed: any day, however far, is covered.
    d.exec("DELETE FROM DateRange");
    EXPECT_EQ(lines(QDate(2010, 12, 1), QDate(2010, 12, 31)),
              QStringList({QString("12-10 Client Contact %1 Visit - Audit").arg(mine), "12-10 Event 0 Conference",
                           QString("12-11 Client Contact %1 Visit - Audit").arg(mine), "12-11 Event 0 Conference",
                           "12-12 Event 0 Conference"}));
    // A one-day range inside a span still finds items that started earlier.
    EXPECT_EQ(lines(QDate(2010, 12, 11), QDate(2010, 12, 11)),
              QStringList({QString("12-11 Client Contact %1 Visit - Audit").arg(mine), "12-11 Event 0 Conference"}));
}

TEST_F(Calendar, BirthdaysFallOnTheirAnniversaryInAnyRange)
{
    const struct {
        const char* name;
        QDate dob;
    } staff[] = {{"NewYear", QDate(1980, 1, 2)}, {"Eve", QDate(1975, 12, 30)}, {"Leap", QDate(1984, 2, 29)},
                 {"Mid", QDate(1990, 1, 20)}};
    for (const auto& s : staff)
        db::insertRecord(d, "Employee", {{"LastName", QString(s.name)}, {"FirstName", QString("X")}, {"DOB", s.dob}});
    // An employee with no DOB never appears.
    db::insertRecord(d, "Employee", {{"LastName", QString("NoDob")}, {"FirstName", QString("X")}});
    // Kind 4 with no contracts gives birthdays only, here for user me.
    filter({}, {4});
    auto names = [&](const QDate& from, const QDate& to) {
        QStringList out;
        for (const Item& i : data::calendar::items(d, me, from, to))
            out << i.itemDate.toString(Qt::ISODate) + " " + i.longDesc;
        return out;
    };
    // Across the year end, into the next year.
    EXPECT_EQ(names(QDate(2010, 12, 28), QDate(2011, 1, 5)),
              QStringList({"2010-12-30 Eve, X", "2011-01-02 NewYear, X"}));
    // 15 January to 10 February: the day of month runs past the end's.
    EXPECT_EQ(names(QDate(2011, 1, 15), QDate(2011, 2, 10)), QStringList({"2011-01-20 Mid, X"}));
    // 29 February: on 28 February in other years, on the day in leap years.
    EXPECT_EQ(names(QDate(2011, 2, 1), QDate(2011, 3, 31)), QStringList({"2011-02-28 Leap, X"}));
    EXPECT_EQ(names(QDate(2012, 2, 29), QDate(2012, 2, 29)), QStringList({"2012-02-29 Leap, X"}));
    // From 2010-06-01 to 2012-01-31: Eve 2010-12-30, NewYear 2011-01-02, Mid 2011-01-20, Leap
    // 2011-02-28, Eve 2011-12-30, NewYear 2012-01-02 and Mid 2012-01-20, which makes 7; Leap's
    // 2012-02-29 lies past the end.
    EXPECT_EQ(names(QDate(2010, 6, 1), QDate(2012, 1, 31)).size(), 7);
}

TEST_F(Calendar, FiltersAreReplacedWholeAndReadBack)
{
    filter({mine, served}, {3, 5});
    data::calendar::saveFilter(d, other, {{notMine}, {1}, {other}});
    // The second save for me replaces {mine, served} and {3, 5} entirely, and other's filter stays
    // apart.
    data::calendar::saveFilter(d, me, {{served}, {5}, {me}});
    const data::calendar::SavedFilter mineNow = data::calendar::savedFilter(d, me);
    EXPECT_EQ(mineNow.contracts, QList<qint64>({served}));
    EXPECT_EQ(mineNow.items, QList<qint64>({5}));
    EXPECT_EQ(mineNow.managers, QList<qint64>({me}));
    EXPECT_EQ(data::calendar::savedFilter(d, other).contracts, QList<qint64>({notMine}));

    const data::calendar::FilterLists lists = data::calendar::filterLists(d);
    ASSERT_EQ(lists.contracts.size(), 3);
    // Contract names read "customer - id"; mine was created first and is listed first.
    EXPECT_EQ(lists.contracts[0].name, QString("Acme - %1").arg(mine));
    EXPECT_EQ(lists.items.size(), 11);
    // Only the two contract managers are offered as managers.
    EXPECT_EQ(lists.managers.size(), 2);
    EXPECT_EQ(lists.managers[0].name, "Last7, First7");
}

} // namespace
