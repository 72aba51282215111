#pragma once
// A client with a contract and the rows the record tests need around it.
#include "db/Record.h"
#include "support/db/TestDb.h"

#include <QDateTime>

namespace records_fixture {

inline const QDateTime kNow(QDate(2024, 3, 5), QTime(9, 30, 15));

inline qint64 addRow(db::Database& d, const QString& table, const db::Fields& fields)
{
    return db::insertRecord(d, table, fields);
}

inline qint64 addContract(db::Database& d, const QString& customer = "Acme Hauling")
{
    const qint64 customerID = addRow(d, "Customer", {{"Name", customer}, {"InActive", 0}});
    return addRow(d, "ServiceContract", {{"CustomerID", customerID}, {"Status", QString("Active")}});
}

inline qint64 addLookup(db::Database& d, const QString& table, const QString& name)
{
    return addRow(d, table, {{"Name", name}});
}

// Makes every write of a task line whose notes are "fail" fail in the database itself.
inline void failTaskLinesNotedFail(testing_support::TestDb& t)
{
    db::Database& d = t.ownerDb();
    if (t.isPostgres()) {
        d.exec("CREATE FUNCTION fail_task_line() RETURNS trigger AS $$ BEGIN IF NEW.Notes = 'fail' "
               "THEN RAISE EXCEPTION 'injected failure'; END IF; RETURN NEW; END $$ LANGUAGE plpgsql");
        d.exec("CREATE TRIGGER fail_task_line BEFORE INSERT OR UPDATE ON CustomerContactTask "
               "FOR EACH ROW EXECUTE FUNCTION fail_task_line()");
        return;
    }
    for (const char* event : {"INSERT", "UPDATE"})
        d.exec(QStringLiteral("CREATE TRIGGER fail_task_line_%1 BEFORE %1 ON CustomerContactTask "
                              "WHEN NEW.Notes = 'fail' BEGIN SELECT RAISE(ABORT, 'injected failure'); END")
                   .arg(QLatin1String(event)));
}

} // namespace records_fixture
