#pragma once
// The queries of the contract reports: the records of one kind kept under a contract -- the
// very rows the workspace's list of that kind holds (data/ContractRecords.h), in the report's
// own order -- each row carrying the contract's and its client's header columns. A contract
// without records of that kind gives one row (the header) with empty record columns; an ID
// without a contract gives none. Every value is bound.
#include "db/Database.h"

#include <QString>

namespace data::reports {

db::Sql contractVehicleReport(qint64 contractID, const db::Dialect& dialect);
db::Sql contractDriverReport(qint64 contractID, const db::Dialect& dialect);
db::Sql contractAccidentReport(qint64 contractID, const db::Dialect& dialect);
db::Sql contractInspectionsReport(qint64 contractID, const db::Dialect& dialect);
db::Sql contractDrugTestsReport(qint64 contractID, const db::Dialect& dialect);
db::Sql contractRegistrationDocsReport(qint64 contractID, const db::Dialect& dialect);
db::Sql contractSafetyScoresReport(qint64 contractID, const db::Dialect& dialect);
// One row per task line, newest contact first; a contact without task lines gives one row.
db::Sql contractContactsReport(qint64 contractID, const db::Dialect& dialect);
db::Sql contractNotesReport(qint64 contractID, const db::Dialect& dialect);
db::Sql contractIssuesReport(qint64 contractID, const db::Dialect& dialect);

// The contract's and client's columns every contract report (and the client contact report)
// begins with, as a select list ending in ", ": the contract as SC, the client as C.
QString contractHeaderColumns();
// The four audit columns of the table aliased alias.
QString auditColumns(const QString& alias);

} // namespace data::reports
