/*
 * Tests the on-site report data functions: building the report placeholders from a date, a company
 * address and one contract's open issues; choosing which template a user edits; and saving
 * templates and reports. Each test opens its own TestDb. Issues and one template are inserted with
 * plain SQL, while saved templates and reports go through the data functions, which fill in their
 * ids. Saves follow one rule throughout: a copy read before another copy's save is refused with
 * ChangedElsewhere and writes nothing, and a report whose row is gone gets DeletedElsewhere.
 */
#include "data/OnsiteReports.h"
#include "support/db/TestDb.h"

#include <gtest/gtest.h>

using testing_support::TestDb;

namespace {

// Inserts an issue row with plain SQL. itemDesc is a QVariant so a test can store NULL as well as
// text, and priority defaults to Medium.
void addIssue(db::Database& d, qint64 contract, const QString& category, const QString& status, const QDate& date,
              const QVariant& itemDesc, const QString& description, const QString& priority = "Medium")
{
    d.exec("INSERT INTO Issues (ContractID, Category, Status, IssueDate, ItemDesc, Description, Priority) "
           "VALUES (?, ?, ?, ?, ?, ?, ?)",
           {contract, category, status, date, itemDesc, description, priority});
}

// Flattens placeholders into tag=text| pairs in list order, so one string comparison checks both
// the order of the tags and each text.
std::string placeholderText(const QList<data::Placeholder>& placeholders)
{
    QString out;
    for (const data::Placeholder& p : placeholders)
        out += p.tag + "=" + p.text + "|";
    return out.toStdString();
}

TEST(OnsiteReports, PlaceholdersHoldTheDateTheCompanyAndEachKindsOpenIssues)
{
    TestDb t;
    db::Database& d = t.db();
    // Contract 7 is the one reported, so the issue added under contract 8 must not appear.
    const qint64 contract = 7;
    // Same item description together, the oldest first, whatever order they were entered in.
    addIssue(d, contract, "Vehicle", "Open", QDate(2024, 3, 5), "T-12 Tractor", "Brakes worn");
    addIssue(d, contract, "Vehicle", "Open", QDate(2024, 1, 9), "B-3 Box truck", "Tag expired");
    addIssue(d, contract, "Vehicle", "Open", QDate(2024, 2, 1), "T-12 Tractor", "Annual inspection due");
    // Closed issues are left out even when they are older than the open ones.
    addIssue(d, contract, "Vehicle", "Closed", QDate(2024, 1, 1), "T-12 Tractor", "Closed: not listed");
    // NULL and empty item descriptions both print as empty parentheses, and braces and backslashes
    // pass into the text unchanged.
    addIssue(d, contract, "Driver", "Open", QDate(2024, 4, 1), QVariant(), "Medical card {missing} \\par");
    addIssue(d, contract, "Driver", "Open", QDate(2024, 4, 2), "", "Log book");
    addIssue(d, contract, "Registration Document", "Open", QDate(2024, 5, 6), "IFTA", "Renew");
    addIssue(d, contract, "Drug & Alcohol Test", "Open", QDate(2024, 6, 7), "Smith, Jo", "Random test");
    // Safety Score has no placeholder, so its issue never shows. Accident and Roadside Inspection
    // get placeholders that stay empty here.
    addIssue(d, contract, "Safety Score", "Open", QDate(2024, 1, 1), "Score", "Never listed");
    addIssue(d, contract + 1, "Accident", "Open", QDate(2024, 1, 1), "Other contract", "Never listed");

    const data::CompanyAddress company{"Safe Fleet LLC", "12 Main St", "Dayton", "OH", "45402"};
    const QList<data::Placeholder> placeholders =
        data::reportPlaceholders(QDate(2024, 7, 4), company, data::openIssuesForReport(contract, d));
    // Dates print as month/day/year without leading zeros, every line ends in CRLF, and the
    // category placeholders come in this fixed order, not the order the issues were inserted.
    EXPECT_EQ(placeholderText(placeholders),
              "[CURRENT_DATE]=7/4/2024|"
              "[COMP_CONTACT_INFO]=Safe Fleet LLC\r\n12 Main St\r\nDayton, OH 45402\r\n|"
              "[VEHICLE_ISSUES]=* 1/9/2024 - (B-3 Box truck) Tag expired\r\n"
              "* 2/1/2024 - (T-12 Tractor) Annual inspection due\r\n"
              "* 3/5/2024 - (T-12 Tractor) Brakes worn\r\n|"
              "[DRIVER_ISSUES]=* 4/1/2024 - () Medical card {missing} \\par\r\n"
              "* 4/2/2024 - () Log book\r\n|"
              "[ACCIDENT_ISSUES]=|"
              "[ROADSIDE_INSPECTION_ISSUES]=|"
              "[DRUG_AND_ALCOHOL_ISSUES]=* 6/7/2024 - (Smith, Jo) Random test\r\n|"
              "[REGISTRATION_DOCUMENT_ISSUES]=* 5/6/2024 - (IFTA) Renew\r\n|");

    // Empty company settings keep the block's three lines, the comma and the blank.
    EXPECT_EQ(data::reportPlaceholders(QDate(2024, 7, 4), {}, {}).at(1).text.toStdString(), "\r\n\r\n,  \r\n");
}

// The editor falls back in order: the user's own row, else another user's row marked borrowed,
// else an empty template with id 0.
TEST(OnsiteReports, TemplateEditorStartsFromTheUsersOwnThenUserOnesThenNothing)
{
    TestDb t;
    db::Database& d = t.db();
    // Nobody has a template: an empty one, not a failure.
    data::OnsiteReportTemplate none = data::templateToEdit(5, d);
    EXPECT_TRUE(none.reportData.isEmpty());
    EXPECT_EQ(none.id, 0);

    // Another user's template, inserted directly; user 5 has none yet.
    d.exec("INSERT INTO OnsiteContractTemplate (UserID, ReportData) VALUES (?, ?)", {1, QString("{\\rtf1 start}")});
    data::OnsiteReportTemplate borrowed = data::templateToEdit(5, d);
    EXPECT_EQ(borrowed.reportData, "{\\rtf1 start}");
    EXPECT_TRUE(borrowed.borrowed);
    // New reports are made from the user's own template only.
    EXPECT_FALSE(data::readOwnTemplate(5, d).has_value());

    // The first save adds the user's own row; user 1's stays as it was.
    borrowed.reportData = "{\\rtf1 mine}";
    // Saving the borrowed template inserts a new row for user 5 and writes its id back into the
    // record, so the next save updates that row.
    ASSERT_EQ(data::saveTemplate(borrowed, 5, d), db::SaveOutcome::Saved);
    EXPECT_GT(borrowed.id, 0);
    EXPECT_EQ(data::readOwnTemplate(5, d)->reportData, "{\\rtf1 mine}");
    EXPECT_EQ(data::readOwnTemplate(1, d)->reportData, "{\\rtf1 start}");
    EXPECT_EQ(data::templateToEdit(5, d).reportData, "{\\rtf1 mine}");

    // A later save updates the same row.
    borrowed.reportData = "{\\rtf1 mine again}";
    ASSERT_EQ(data::saveTemplate(borrowed, 5, d), db::SaveOutcome::Saved);
    // One row for user 5 after two saves shows that the second save updated rather than inserted.
    EXPECT_EQ(d.scalar("SELECT COUNT(*) FROM OnsiteContractTemplate WHERE UserID = ?", {5}).toInt(), 1);
    EXPECT_EQ(data::readOwnTemplate(5, d)->reportData, "{\\rtf1 mine again}");
}

// Both editors start from the empty template with id 0. The first save creates the row, so the
// second, still holding the state from before it, is refused.
TEST(OnsiteReports, ASaveOverAnotherCopysChangeWritesNothing)
{
    TestDb t;
    db::Database& d = t.db();
    // Two copies of one user's template editor, both opened before either saved.
    data::OnsiteReportTemplate first = data::templateToEdit(5, d);
    data::OnsiteReportTemplate second = data::templateToEdit(5, d);
    first.reportData = "first";
    ASSERT_EQ(data::saveTemplate(first, 5, d), db::SaveOutcome::Saved);
    second.reportData = "second";
    EXPECT_EQ(data::saveTemplate(second, 5, d), db::SaveOutcome::ChangedElsewhere);
    // A fresh read carries the current state, but once the first copy saves again that read is
    // stale as well.
    data::OnsiteReportTemplate reread = data::templateToEdit(5, d);
    EXPECT_EQ(reread.reportData, "first");
    first.reportData = "first again";
    ASSERT_EQ(data::saveTemplate(first, 5, d), db::SaveOutcome::Saved);
    reread.reportData = "stale";
    EXPECT_EQ(data::saveTemplate(reread, 5, d), db::SaveOutcome::ChangedElsewhere);
    EXPECT_EQ(data::readOwnTemplate(5, d)->reportData, "first again");

    // Reports alike, and a report another copy deleted is not written again.
    data::OnsiteContract report;
    // The same rule applies to on-site reports. saveOnsiteContract fills report.id, which is used
    // below to read the row back.
    report.contractID = 7;
    report.reportDate = QDate(2024, 7, 4);
    report.reportData = "{\\rtf1 text}";
    report.notes = "visit";
    const QDateTime now(QDate(2024, 7, 4), QTime(9, 30));
    ASSERT_EQ(data::saveOnsiteContract(report, "jdoe", now, d), db::SaveOutcome::Saved);
    data::OnsiteContract other = *data::readOnsiteContract(report.id, d);
    EXPECT_EQ(other.contractID, 7);
    EXPECT_EQ(other.reportDate, QDate(2024, 7, 4));
    EXPECT_EQ(other.reportData, "{\\rtf1 text}");
    EXPECT_EQ(other.notes, "visit");
    EXPECT_EQ(other.enteredBy, "jdoe");
    EXPECT_EQ(other.enteredDate, now);
    report.notes = "second visit";
    // A second save by a different user a minute later keeps the entered stamps and sets the
    // edited-by name.
    ASSERT_EQ(data::saveOnsiteContract(report, "kim", now.addSecs(60), d), db::SaveOutcome::Saved);
    other.notes = "stale";
    // This copy was read before that save, so its state is stale and the save is refused.
    EXPECT_EQ(data::saveOnsiteContract(other, "lee", now, d), db::SaveOutcome::ChangedElsewhere);
    const data::OnsiteContract stored = *data::readOnsiteContract(report.id, d);
    EXPECT_EQ(stored.notes, "second visit");
    EXPECT_EQ(stored.enteredBy, "jdoe");
    EXPECT_EQ(stored.editedBy, "kim");
    EXPECT_EQ(d.scalar("SELECT COUNT(*) FROM OnsiteContract").toInt(), 1);

    // Removing the row behind the report's back makes the next save report DeletedElsewhere
    // instead of inserting it again.
    d.exec("DELETE FROM OnsiteContract WHERE ID = ?", {report.id});
    EXPECT_EQ(data::saveOnsiteContract(report, "kim", now, d), db::SaveOutcome::DeletedElsewhere);
    EXPECT_EQ(d.scalar("SELECT COUNT(*) FROM OnsiteContract").toInt(), 0);
}

} // namespace
