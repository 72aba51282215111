/*
 * Tests saving a customer contact together with its task lines, and the look-ups its form offers.
 * Each test builds a ContactFixture, whose test database holds one contract, one active employee,
 * one contact type and two task types. contact() and line() make unsaved records, and save() hands
 * them to data::saveContact with a fixed user and kNow. A save takes the contact, the lines to
 * write and the IDs of stored lines to remove. The tests check that a save either writes all of
 * that or, on a conflict or an error, none of it, and that a failed save leaves the in-memory
 * record's ID and version unchanged.
 */
#include "RecordsFixture.h"
#include "data/Contacts.h"

#include <QHash>
#include <gtest/gtest.h>

using namespace records_fixture;
using testing_support::TestDb;

namespace {

// Members are initialized in declaration order, so t must come before d, and d before the rows
// added through it; any other order would use the database before it exists.
struct ContactFixture {
    TestDb t;
    db::Database& d = t.db();
    qint64 contract = addContract(d);
    // Inactive is 0, so this employee counts as active; the last test expects him second, as
    // "Brandt, Tom".
    qint64 employee = addRow(d, "Employee", {{"LastName", QString("Brandt")}, {"FirstName", QString("Tom")}, {"Inactive", 0}});
    qint64 type = addLookup(d, "CustomerContactType", "Phone");
    // The two task type names are chosen so that loadContactTasks, which orders by task type name,
    // puts Audit lines before Call lines.
    qint64 audit = addLookup(d, "ContactTaskType", "Audit");
    qint64 call = addLookup(d, "ContactTaskType", "Call");

    // Returns a contact with no ID yet, so saving it inserts a row. It runs from 14:05:30 to
    // 14:20:30 on one day and leaves Description unset, which reads back as an empty string.
    data::ContractRecord contact()
    {
        data::ContractRecord c;
        c.contractID = contract;
        c.values = {{"EmployeeID", employee},
                    {"StartTime", QDateTime(QDate(2024, 3, 5), QTime(14, 5, 30))},
                    {"EndTime", QDateTime(QDate(2024, 3, 5), QTime(14, 20, 30))},
                    {"TravelTime", 1.5},
                    {"ContactTypeID", type},
                    {"ShortDescription", QString("Quarterly review")},
                    {"Status", QString("Open")}};
        return c;
    }
    // Reads the contact back from the database rather than from the in-memory record, so
    // assertions see what was stored; the result is dereferenced, so only IDs of saved contacts
    // are passed.
    data::ContractRecord stored(qint64 id) { return *data::readRecord(data::kContactTable, id, d); }
    // Builds a line without an ID, so saving it inserts a row; qty is always 1.5, and a price left
    // empty is stored as NULL, not 0.
    static data::ContactTaskLine line(qint64 task, const QString& notes, std::optional<double> price = {})
    {
        data::ContactTaskLine l;
        l.taskID = task;
        l.qty = 1.5;
        l.notes = notes;
        l.price = price;
        return l;
    }
    // The table name is joined into the SQL, so only the test's own table names are passed here.
    int count(const QString& table) { return d.scalar("SELECT COUNT(*) FROM " + table).toInt(); }
    // Takes the record by reference because a successful save writes the new ID and version back
    // into it; a failed or refused save leaves both as they were, which the later tests check.
    // removed holds IDs of stored lines to delete.
    data::ContactSaveResult save(data::ContractRecord& c, const QList<data::ContactTaskLine>& lines,
                                 const QList<qint64>& removed = {})
    {
        return data::saveContact(c, lines, removed, "jsmith", kNow, d);
    }
};

} // namespace

TEST(Contacts, ContactAndLinesRoundTripAndASecondSaveUpdates)
{
    ContactFixture f;
    data::ContractRecord c = f.contact();
    // An explicit price of 0 must be kept apart from no price at all.
    data::ContactTaskLine priced = f.line(f.call, "priced", 0.0);
    priced.category = "Vehicle";
    priced.itemDesc = "T-12";
    priced.complete = true;
    // The lines are given Call first and Audit second; the load below returns them the other way
    // round.
    const QList<data::ContactTaskLine> lines = {priced, f.line(f.audit, "no price")};
    const data::ContactSaveResult r = f.save(c, lines);
    ASSERT_EQ(r.outcome, db::SaveOutcome::Saved);
    ASSERT_GT(c.id, 0);
    // lineIDs holds one ID per given line, in the order the lines were passed.
    ASSERT_EQ(r.lineIDs.size(), 2);

    const data::ContractRecord back = f.stored(c.id);
    EXPECT_EQ(back.values["StartTime"].toDateTime(), QDateTime(QDate(2024, 3, 5), QTime(14, 5, 30)));
    EXPECT_EQ(back.values["TravelTime"].toDouble(), 1.5);
    EXPECT_EQ(back.values["Description"].toString(), "");

    // Ordered by task type name: Audit before Call.
    const QList<data::ContactTaskLine> stored = data::loadContactTasks(c.id, f.d);
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(stored[0].taskName, "Audit");
    EXPECT_FALSE(stored[0].price.has_value());     // an empty price is NULL, not 0
    EXPECT_EQ(stored[1].taskName, "Call");
    EXPECT_EQ(stored[1].price, std::optional<double>(0.0));
    EXPECT_EQ(stored[1].qty, 1.5);
    EXPECT_EQ(stored[1].itemDesc, "T-12");
    EXPECT_TRUE(stored[1].complete);
    // Checks the column itself, not only what loadContactTasks makes of it.
    EXPECT_TRUE(f.d.scalar("SELECT Price FROM CustomerContactTask WHERE Notes = 'no price'").isNull());

    // Saving again with the IDs read back updates instead of inserting.
    QList<data::ContactTaskLine> again = lines;
    // With their IDs set, both lines become updates, so the returned IDs must match the first ones
    // and the row count stays at 2.
    again[0].id = r.lineIDs[0];
    again[1].id = r.lineIDs[1];
    again[1].notes = "changed";
    const data::ContactSaveResult r2 = f.save(c, again);
    ASSERT_EQ(r2.outcome, db::SaveOutcome::Saved);
    EXPECT_EQ(r2.lineIDs, r.lineIDs);
    EXPECT_EQ(f.count("CustomerContactTask"), 2);
    // The contact already has an ID, so the second save updates its row instead of adding another.
    EXPECT_EQ(f.count("CustomerContact"), 1);
    EXPECT_EQ(f.d.scalar("SELECT Notes FROM CustomerContactTask WHERE ID = ?", {r.lineIDs[1]}).toString(), "changed");
}

TEST(Contacts, QueuedRemovalsGoAfterTheLinesButABilledLineStays)
{
    ContactFixture f;
    data::ContractRecord c = f.contact();
    // Saves three new lines; the third then gets an InvoiceID, as if billing marked it after the
    // form was loaded.
    const data::ContactSaveResult r =
        f.save(c, {f.line(f.audit, "keep"), f.line(f.audit, "remove"), f.line(f.call, "billed")});
    // Billing marked the third line after the contact was opened.
    f.d.exec("UPDATE CustomerContactTask SET InvoiceID = 9 WHERE ID = ?", {r.lineIDs[2]});

    data::ContactTaskLine kept = f.line(f.audit, "keep");
    kept.id = r.lineIDs[0];
    // Updates the first line and queues the other two for removal; the unbilled one is deleted,
    // the billed one stays, and its ID comes back in billedKept.
    const data::ContactSaveResult r2 = f.save(c, {kept}, {r.lineIDs[1], r.lineIDs[2]});
    ASSERT_EQ(r2.outcome, db::SaveOutcome::Saved);
    EXPECT_EQ(r2.billedKept, QList<qint64>{r.lineIDs[2]});
    const QList<data::ContactTaskLine> left = data::loadContactTasks(c.id, f.d);
    ASSERT_EQ(left.size(), 2);
    EXPECT_EQ(left[0].notes, "keep");
    // The remaining Call line sorts after the Audit line, so it is at index 1.
    EXPECT_EQ(left[1].invoiceID, 9);

    // An update of a billed line leaves its invoice alone.
    data::ContactTaskLine billed = left[1];
    billed.notes = "billed, changed";
    // Clearing invoiceID in memory must not clear it in the table, because an update leaves
    // InvoiceID as stored.
    billed.invoiceID = 0;
    ASSERT_EQ(f.save(c, {kept, billed}).outcome, db::SaveOutcome::Saved);
    EXPECT_EQ(f.d.scalar("SELECT InvoiceID FROM CustomerContactTask WHERE ID = ?", {billed.id}).toInt(), 9);
}

TEST(Contacts, AFailureOnTheThirdLineWritesNothingAtAll)
{
    ContactFixture f;
    // After this call, writing a line whose notes are "fail" throws db::DbError; the expectations
    // below rely on that.
    failTaskLinesNotedFail(f.t);
    const QList<data::ContactTaskLine> lines = {f.line(f.audit, "one"), f.line(f.audit, "two"),
                                                f.line(f.audit, "fail")};
    // A new contact: not even the contact row stays, and the record still has no ID.
    data::ContractRecord fresh = f.contact();
    // The third line fails after the contact row and two lines were written; all of it is rolled
    // back and the error propagates.
    EXPECT_THROW(f.save(fresh, lines), db::DbError);
    EXPECT_EQ(fresh.id, 0);
    EXPECT_EQ(f.count("CustomerContact"), 0);
    EXPECT_EQ(f.count("CustomerContactTask"), 0);

    // A stored contact: its change, its lines and its queued removal all stay undone.
    data::ContractRecord c = f.contact();
    const data::ContactSaveResult r = f.save(c, {f.line(f.audit, "one"), f.line(f.audit, "two")});
    // Taken after a successful save, so it is the version the stored row has.
    const int version = c.version;
    c.values["ShortDescription"] = QString("changed");
    data::ContactTaskLine one = f.line(f.audit, "one, changed");
    one.id = r.lineIDs[0];
    // One update, one insert, a failing insert and a queued removal go in a single save, and the
    // throw must undo every one of them.
    EXPECT_THROW(f.save(c, {one, f.line(f.call, "new"), f.line(f.call, "fail")}, {r.lineIDs[1]}), db::DbError);
    // The version stays as it was before the failed save; otherwise the retry below would be taken
    // for a save over another copy's change.
    EXPECT_EQ(c.version, version);
    EXPECT_EQ(f.stored(c.id).values["ShortDescription"].toString(), "Quarterly review");
    EXPECT_EQ(f.stored(c.id).version, version);
    const QList<data::ContactTaskLine> left = data::loadContactTasks(c.id, f.d);
    ASSERT_EQ(left.size(), 2);
    EXPECT_EQ(left[0].notes, "one");
    EXPECT_EQ(left[1].notes, "two");

    // Once the failure is gone the same save goes through.
    EXPECT_EQ(f.save(c, {one, f.line(f.call, "new")}, {r.lineIDs[1]}).outcome, db::SaveOutcome::Saved);
    EXPECT_EQ(f.count("CustomerContactTask"), 2);
}

TEST(Contacts, AContactAnotherCopyChangedWritesNoLines)
{
    ContactFixture f;
    data::ContractRecord c = f.contact();
    // A save with no lines only gives the contact an ID and a version.
    f.save(c, {});
    // Acts as another copy's change: it edits the only contact row and raises RowVersion, so
    // c.version no longer matches.
    f.d.exec("UPDATE CustomerContact SET Location = 'elsewhere', RowVersion = RowVersion + 1");
    const int version = c.version;
    // The conflict is reported as an outcome, not thrown, and it is found before the line is
    // written.
    EXPECT_EQ(f.save(c, {f.line(f.audit, "x")}).outcome, db::SaveOutcome::ChangedElsewhere);
    EXPECT_EQ(c.version, version);
    EXPECT_EQ(f.count("CustomerContactTask"), 0);
}

// Stored lines are rewritten many to a statement on a server: every one of a contact with more
// lines than one statement holds is written as given, a NULL price stays NULL, and a line that
// another copy removed meanwhile fails the whole save.
TEST(Contacts, ManyStoredLinesAreRewrittenAndALineRemovedElsewhereFailsTheSave)
{
    ContactFixture f;
    data::ContractRecord c = f.contact();
    QList<data::ContactTaskLine> lines;
    // Saves 1200 lines, more than one rewrite statement holds, all with price 10.
    for (int i = 0; i < 1200; ++i)
        lines << f.line(f.audit, QStringLiteral("line %1").arg(i), 10.0);
    const data::ContactSaveResult first = f.save(c, lines);
    ASSERT_EQ(first.outcome, db::SaveOutcome::Saved);
    for (int i = 0; i < lines.size(); ++i) {
        lines[i].id = first.lineIDs[i];
        lines[i].notes = QStringLiteral("changed %1").arg(i);
        // Odd indexes are marked complete. Every third price is NULL: i = 0 and i = 3 get none, i
        // = 1 gets 1.25 and i = 2 gets 2.25.
        lines[i].complete = i % 2 == 1;
        lines[i].price = i % 3 == 0 ? std::optional<double>() : std::optional<double>(i + 0.25);
    }
    ASSERT_EQ(f.save(c, lines).outcome, db::SaveOutcome::Saved);
    // Keys the loaded lines by ID so the comparison does not depend on load order.
    QHash<qint64, data::ContactTaskLine> byId;
    for (const data::ContactTaskLine& l : data::loadContactTasks(c.id, f.d))
        byId.insert(l.id, l);
    ASSERT_EQ(byId.size(), lines.size());
    for (const data::ContactTaskLine& l : lines) {
        const data::ContactTaskLine& got = byId.value(l.id);
        EXPECT_EQ(got.notes, l.notes);
        EXPECT_EQ(got.complete, l.complete) << l.notes.toStdString();
        EXPECT_EQ(got.price, l.price) << l.notes.toStdString();
    }

    f.d.exec("DELETE FROM CustomerContactTask WHERE ID = ?", {lines[1000].id});
    lines[0].notes = "not written";
    EXPECT_EQ(f.save(c, lines).outcome, db::SaveOutcome::ChangedElsewhere);
    EXPECT_EQ(f.d.scalar("SELECT Notes FROM CustomerContactTask WHERE ID = ?", {lines[0].id}).toString(), "changed 0");
}

TEST(Contacts, ItemTextsPerCategoryForTheContractOnly)
{
    ContactFixture f;
    // Adds a second contract; its driver must not show up among this contract's items.
    const qint64 other = addContract(f.d, "Other");
    const qint64 c = f.contract;
    addRow(f.d, "Accident", {{"ContractID", c}, {"DriverName", QString("Young, Ann ")}, {"AccidentDate", QDate(2024, 2, 1)}});
    // Lowercase "adams" sorts before "Young" without regard to case, and its missing date leaves
    // only the separator: "adams, Bo  - ".
    addRow(f.d, "Accident", {{"ContractID", c}, {"DriverName", QString("adams, Bo ")}, {"AccidentDate", QVariant()}});
    addRow(f.d, "Driver", {{"ContractID", c}, {"LastName", QString("Young")}, {"FirstName", QString("Ann")}});
    addRow(f.d, "Driver", {{"ContractID", other}, {"LastName", QString("Else")}, {"FirstName", QString("X")}});
    addRow(f.d, "DrugAlcoholTest", {{"ContractID", c}, {"DriverName", QString("Young, Ann ")}, {"TestDate", QDate(2023, 12, 24)}});
    const qint64 issue = addRow(f.d, "Issues", {{"ContractID", c}, {"ItemDesc", QString("Brakes")}});
    const qint64 title = addLookup(f.d, "RegistrationDocType", "Title");
    const qint64 doc = addRow(f.d, "RegistrationDoc", {{"ContractID", c}, {"TypeID", title}});
    addRow(f.d, "RoadsideInspection", {{"ContractID", c}, {"DriverName", QString("Young, Ann ")}, {"InspectionDate", QDate(2024, 1, 2)}});
    addRow(f.d, "SafetyScore", {{"ContractID", c}, {"ScoreDate", QDate(2023, 6, 30)}});
    addRow(f.d, "SafetyScore", {{"ContractID", c}, {"ScoreDate", QDate(2024, 6, 30)}});
    addRow(f.d, "Vehicle", {{"ContractID", c}, {"Unit", QString("T-12")}});
    addRow(f.d, "Vehicle", {{"ContractID", c}, {"Unit", QString("a-7")}});

    // Accident, Drug & Alcohol Test and Roadside Inspection items are the stored driver name, " -
    // " and the date as month/day/year, so the trailing space in "Young, Ann " gives two spaces
    // before the dash. Issue and Registration Document items end with the row's ID; Safety Scores
    // come newest first, and Vehicles sort by unit without regard to case.
    const struct {
        const char* category;
        QStringList items;
    } cases[] = {
        {"Accident", {"adams, Bo  - ", "Young, Ann  - 2/1/2024"}},
        {"Driver", {"Young, Ann"}},
        {"Drug & Alcohol Test", {"Young, Ann  - 12/24/2023"}},
        {"Issue", {"Brakes - " + QString::number(issue)}},
        {"Registration Document", {"Title - " + QString::number(doc)}},
        {"Roadside Inspection", {"Young, Ann  - 1/2/2024"}},
        {"Safety Score", {"6/30/2024", "6/30/2023"}},
        {"Vehicle", {"a-7", "T-12"}},
        {"", {}},
        {"Invoice", {}},
    };
    QStringList categories;
    for (const auto& k : cases) {
        EXPECT_EQ(data::taskItems(k.category, c, f.d), k.items) << k.category;
        // *k.category is false only for the empty name. Every category except the empty one and
        // Invoice is collected in table order, so taskCategories must return exactly those, in
        // that order.
        if (*k.category && QString(k.category) != "Invoice")
            categories << k.category;
    }
    EXPECT_EQ(data::taskCategories(), categories);
    // Contract 0 has no rows, so even a known category yields nothing.
    EXPECT_TRUE(data::taskItems("Vehicle", 0, f.d).isEmpty());
}

TEST(Contacts, EmployeesOfferedAreTheActiveOnes)
{
    ContactFixture f;
    // Inactive is 1, so Adams must be left out.
    addRow(f.d, "Employee", {{"LastName", QString("Adams")}, {"FirstName", QString("Al")}, {"Inactive", 1}});
    const qint64 early = addRow(f.d, "Employee", {{"LastName", QString("adler")}, {"FirstName", QString("Zoe")}, {"Inactive", 0}});
    // Only Adler and Brandt are active; "adler" sorts before "Brandt" without regard to case, and
    // names read "Last, First".
    const data::LookupList active = data::activeEmployees(f.d);
    ASSERT_EQ(active.size(), 2);
    EXPECT_EQ(active[0].id, early);
    EXPECT_EQ(active[1].name, "Brandt, Tom");
}
