// The demo firm as its administrator sees it: scripts/run adds "admin" first, then loads the
// demo, and logging in as admin shows the calendar's contract items and a report template.
#include "Demo.h"
#include "data/Calendar.h"
#include "data/OnsiteReports.h"
#include "db/Password.h"
#include "db/Record.h"
#include "support/db/TestDb.h"

#include <QDate>
#include <QSet>
#include <gtest/gtest.h>

using testing_support::TestDb;

namespace {

qint64 addAdministrator(db::Database& d)
{
    // As ferrow-admin add-admin adds him.
    return db::insertRecord(d, "Employee",
                            {{"FirstName", "System"}, {"LastName", "Administrator"}, {"Username", "admin"},
                             {"Password", db::hashPassword("secret")},
                             {"UserTypeID", d.scalar("SELECT ID FROM EmployeeType WHERE Name = ?", {"Admin"})},
                             {"Inactive", 0}, {"ContractManager", 0}, {"ContractSpecialist", 0}});
}

QSet<QString> contractItemKinds(db::Database& d, qint64 user)
{
    QSet<QString> kinds;
    const QDate today = QDate::currentDate();
    for (const data::calendar::Item& item : data::calendar::items(d, user, today.addDays(-60), today.addDays(60)))
        if (item.contractID != 0)
            kinds.insert(item.itemDesc);
    return kinds;
}

} // namespace

TEST(DemoFirm, TheAdministratorAddedFirstSeesCalendarItemsAndHisTemplate)
{
    TestDb t;
    db::Database& d = t.db();
    const qint64 admin = addAdministrator(d);
    demo::loadDemo(d, false);

    const QSet<QString> kinds = contractItemKinds(d, admin);
    for (const char* kind : {"Client Contact", "DL Expire", "Issue Due", "Vehicle PAI Due", "Reg. Doc. Expire"})
        EXPECT_TRUE(kinds.contains(kind)) << kind;
    EXPECT_TRUE(d.scalar("SELECT ContractSpecialist FROM Employee WHERE ID = ?", {admin}).toInt() == 1)
        << "the workspace lists him among the specialists";

    // His own template, which a new onsite report is made from.
    const std::optional<data::OnsiteReportTemplate> own = data::readOwnTemplate(admin, d);
    ASSERT_TRUE(own.has_value());
    EXPECT_TRUE(own->reportData.contains("[VEHICLE_ISSUES]"));

    // A forced reload takes him in again, once.
    demo::loadDemo(d, true);
    EXPECT_EQ(contractItemKinds(d, admin), kinds);
    EXPECT_EQ(d.scalar("SELECT COUNT(*) FROM OnsiteContractTemplate WHERE UserID = ?", {admin}).toInt(), 1);
}

// Without an administrator, user 1 (the template editor's starting point) still has one.
TEST(DemoFirm, UserOneHasATemplate)
{
    TestDb t;
    db::Database& d = t.db();
    demo::loadDemo(d, false);
    const std::optional<data::OnsiteReportTemplate> first = data::readOwnTemplate(data::kTemplateStartingUser, d);
    ASSERT_TRUE(first.has_value());
    EXPECT_FALSE(first->reportData.isEmpty());
}

// The demo holds no date a record does not have: a vehicle in service has no out-of-service
// date, a driver still employed no termination date, a driver without a passport no expiry.
TEST(DemoFirm, DatesOnlyWhereTheRecordHasTheFact)
{
    TestDb t;
    db::Database& d = t.db();
    demo::loadDemo(d, false);
    const struct {
        const char* what;
        const char* sql;
    } cases[] = {
        {"in service with a not-in-service date",
         "SELECT COUNT(*) FROM Vehicle WHERE NotInService = 0 AND NotInServiceDate IS NOT NULL"},
        {"employed with a termination date", "SELECT COUNT(*) FROM Driver WHERE Terminated = 0 AND TermDate IS NOT NULL"},
        {"no passport but a passport expiry",
         "SELECT COUNT(*) FROM Driver WHERE COALESCE(PassportNo, '') = '' AND PassportExpiration IS NOT NULL"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(d.scalar(c.sql).toInt(), 0) << c.what;
    EXPECT_GT(d.scalar("SELECT COUNT(*) FROM Vehicle WHERE NotInService <> 0 AND NotInServiceDate IS NOT NULL").toInt(), 0);
}
