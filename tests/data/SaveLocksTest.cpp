// Saves beside other sessions: a lock held past the wait is told as busy and writes nothing, and
// a save that changes no value leaves the record's version, so no other copy's form goes stale.
#include "RecordsFixture.h"
#include "data/Clients.h"
#include "data/Contacts.h"
#include "data/EmployeeTime.h"
#include "data/Records.h"
#include "db/Values.h"

#include <functional>
#include <gtest/gtest.h>

using namespace records_fixture;
using testing_support::TestDb;

namespace {

// One kind of record as a window saves it: added on the test's own connection, then loaded and
// saved by "ann" through any connection, with one value of its own (or of a child row) set.
struct Saver {
    const char* name;
    const char* table;
    std::function<qint64(db::Database&)> add;
    std::function<db::SaveOutcome(db::Database&, qint64 id, const QString& value)> save;
    std::function<QString(db::Database&, qint64 id)> stored;
};

const QString kFirst = QStringLiteral("first");

QList<Saver> savers()
{
    Saver vehicle{"vehicle", "Vehicle",
                  [](db::Database& d) {
                      return addRow(d, "Vehicle", {{"ContractID", addContract(d)}, {"Unit", kFirst}});
                  },
                  [](db::Database& d, qint64 id, const QString& unit) {
                      data::ContractRecord r = *data::readRecord("Vehicle", id, d);
                      r.values["Unit"] = unit;
                      return data::writeRecord("Vehicle", r, "ann", kNow, d);
                  },
                  [](db::Database& d, qint64 id) { return db::toText(d.scalar("SELECT Unit FROM Vehicle WHERE ID = ?", {id})); }};

    // The client's row never changes here: only its price does, a row of its own.
    const auto priceOf = [](const QString& value) { return value == kFirst ? 5.0 : 6.0; };
    Saver clientPrice{"client price", "Customer",
                      [](db::Database& d) {
                          const qint64 task = addLookup(d, "ContactTaskType", "Audit");
                          data::Client c;
                          c.name = "Acme Freight";
                          c.typeID = addLookup(d, "CustomerType", "Carrier");
                          return data::saveClient(c, {{task, 5.0}}, "jsmith", kNow, d).id;
                      },
                      [priceOf](db::Database& d, qint64 id, const QString& value) {
                          const qint64 task = db::toId(d.scalar("SELECT TaskID FROM CustomerPricing WHERE CustomerID = ?", {id}));
                          return data::saveClient(*data::loadClient(id, d), {{task, priceOf(value)}}, "ann", kNow, d)
                              .outcome;
                      },
                      [](db::Database& d, qint64 id) {
                          return db::toDouble(d.scalar("SELECT Price FROM CustomerPricing WHERE CustomerID = ?", {id})) == 5.0
                              ? kFirst
                              : QStringLiteral("changed");
                      }};

    // The contact's row never changes here: only the notes of its task line do.
    Saver contactLine{"contact task line", "CustomerContact",
                      [](db::Database& d) {
                          data::ContractRecord c;
                          c.contractID = addContract(d);
                          c.values = {{"ShortDescription", QString("Review")}};
                          data::ContactTaskLine line;
                          line.taskID = addLookup(d, "ContactTaskType", "Call");
                          line.qty = 1;
                          line.notes = kFirst;
                          data::saveContact(c, {line}, {}, "jsmith", kNow, d);
                          return c.id;
                      },
                      [](db::Database& d, qint64 id, const QString& notes) {
                          data::ContractRecord c = *data::readRecord(data::kContactTable, id, d);
                          QList<data::ContactTaskLine> lines = data::loadContactTasks(id, d);
                          lines[0].notes = notes;
                          return data::saveContact(c, lines, {}, "ann", kNow, d).outcome;
                      },
                      [](db::Database& d, qint64 id) {
                          return db::toText(d.scalar("SELECT Notes FROM CustomerContactTask WHERE ContactID = ?", {id}));
                      }};

    Saver timeEntry{"time entry", "EmployeeTime",
                    [](db::Database& d) {
                        data::TimeEntry e;
                        e.employeeId = addRow(d, "Employee", {{"LastName", QString("Brandt")}, {"Username", QString("tbrandt")}, {"Inactive", 0}});
                        e.tranDate = kNow.date();
                        e.hours = 2;
                        e.description = kFirst;
                        return data::saveTimeEntry(e, "jsmith", kNow, d).id;
                    },
                    [](db::Database& d, qint64 id, const QString& description) {
                        data::TimeEntry e = *data::loadTimeEntry(id, d);
                        e.description = description;
                        const data::TimeEntrySaveResult r = data::saveTimeEntry(e, "ann", kNow, d);
                        // The window saves the same entry again with the version it is given.
                        EXPECT_TRUE(r.outcome != db::SaveOutcome::Saved ||
                                    r.rowVersion == db::recordVersion(d, "EmployeeTime", id));
                        return r.outcome;
                    },
                    [](db::Database& d, qint64 id) {
                        return db::toText(d.scalar("SELECT Description FROM EmployeeTime WHERE ID = ?", {id}));
                    }};
    return {vehicle, clientPrice, contactLine, timeEntry};
}

bool saysBusyAndNothingSaved(const QString& message)
{
    return message.contains("busy", Qt::CaseInsensitive) && message.contains("nothing was saved", Qt::CaseInsensitive);
}

} // namespace

TEST(SaveLocks, ALockHeldPastTheWaitIsBusyWritesNothingAndASaveAfterItsReleaseStores)
{
    for (const Saver& s : savers()) {
        SCOPED_TRACE(s.name);
        TestDb t;
        const qint64 id = s.add(t.db());
        const int version = db::recordVersion(t.db(), s.table, id);
        // Another user's session holds the row (and, on SQLite, the file's write lock) ...
        const std::unique_ptr<db::Database> holder = t.openSecond();
        // ... while this one waits for about a second at most.
        const std::unique_ptr<db::Database> saving = t.openSecond(1000);
        holder->begin();
        holder->exec(QStringLiteral("UPDATE %1 SET RowVersion = RowVersion WHERE ID = ?").arg(s.table), {id});
        try {
            s.save(*saving, id, "changed");
            ADD_FAILURE() << "saved while another session held the lock";
        } catch (const db::DbError& e) {
            EXPECT_TRUE(e.busy()) << e.driverText().toStdString();
            EXPECT_TRUE(saysBusyAndNothingSaved(e.message())) << e.message().toStdString();
        }
        holder->rollback();
        EXPECT_EQ(s.stored(t.db(), id), kFirst);
        EXPECT_EQ(db::recordVersion(t.db(), s.table, id), version);

        EXPECT_EQ(s.save(*saving, id, "changed"), db::SaveOutcome::Saved);
        EXPECT_EQ(s.stored(t.db(), id), "changed");
        EXPECT_EQ(db::recordVersion(t.db(), s.table, id), version + 1);
    }
}

TEST(SaveLocks, ASaveOfUnchangedValuesKeepsTheVersionAndTheNextChangeRaisesItByOne)
{
    for (const Saver& s : savers()) {
        SCOPED_TRACE(s.name);
        TestDb t;
        db::Database& d = t.db();
        const qint64 id = s.add(d);
        const int version = db::recordVersion(d, s.table, id);

        // Save pressed twice without typing: another user's form opened before stays current,
        // and the edit stamp is written all the same.
        EXPECT_EQ(s.save(d, id, kFirst), db::SaveOutcome::Saved);
        EXPECT_EQ(s.save(d, id, kFirst), db::SaveOutcome::Saved);
        EXPECT_EQ(db::recordVersion(d, s.table, id), version);
        EXPECT_EQ(db::toText(d.scalar(QStringLiteral("SELECT EditedBy FROM %1 WHERE ID = ?").arg(s.table), {id})), "ann");

        EXPECT_EQ(s.save(d, id, "changed"), db::SaveOutcome::Saved);
        EXPECT_EQ(s.stored(d, id), "changed");
        EXPECT_EQ(db::recordVersion(d, s.table, id), version + 1);
        EXPECT_EQ(s.save(d, id, "changed"), db::SaveOutcome::Saved);
        EXPECT_EQ(db::recordVersion(d, s.table, id), version + 1);
    }
}

TEST(SaveLocks, AFormLoadedBeforeAnUnchangedSaveStillSavesItsChange)
{
    TestDb t;
    db::Database& d = t.db();
    const qint64 id = addRow(d, "Vehicle", {{"ContractID", addContract(d)}, {"Unit", kFirst}});
    data::ContractRecord other = *data::readRecord("Vehicle", id, d);
    data::ContractRecord mine = *data::readRecord("Vehicle", id, d);
    ASSERT_EQ(data::writeRecord("Vehicle", mine, "ann", kNow, d), db::SaveOutcome::Saved);
    other.values["Unit"] = QString("T-9");
    EXPECT_EQ(data::writeRecord("Vehicle", other, "bob", kNow, d), db::SaveOutcome::Saved);
    // The change made there is the real one: the first form is stale now.
    mine.values["Unit"] = QString("T-1");
    EXPECT_EQ(data::writeRecord("Vehicle", mine, "ann", kNow, d), db::SaveOutcome::ChangedElsewhere);
    EXPECT_EQ(db::toText(d.scalar("SELECT Unit FROM Vehicle WHERE ID = ?", {id})), "T-9");
}
