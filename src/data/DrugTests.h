#pragma once
// Drug and alcohol tests of a contract's drivers (DrugAlcoholTest). The driver's name is
// stored beside its ID as it was listed at the save; grids, reports and billing show that
// copy.
#include "data/ContractRecord.h"
#include "data/Lookup.h"

#include <QDate>
#include <optional>

namespace data {

struct DrugTest {
    RecordKey key;
    qint64 contractID = 0;
    qint64 driverID = 0;
    QString driverName;
    qint64 testTypeID = 0;
    QDate testDate;
    QString notes;
    bool positive = false;
    bool billable = false;
    qint64 invoiceID = 0;   // set by billing; never written here
    AuditTrail audit;
};

// The test types by name; types of equal names in the order of their IDs.
LookupList drugTestTypes(db::Database& database = db::current());

// The contract's drivers as "Last, First Middle" (a missing part adds nothing, the joining
// texts stay), by last, first and middle name, then ID.
LookupList contractDrivers(qint64 contractID, db::Database& database = db::current());

std::optional<DrugTest> loadDrugTest(qint64 id, db::Database& database = db::current());

// Writes every column but InvoiceID (a new test when test.key.id is 0).
db::SaveOutcome saveDrugTest(DrugTest& test, const QString& userName, const QDateTime& now,
                             db::Database& database = db::current());

} // namespace data
