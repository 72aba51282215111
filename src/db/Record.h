#pragma once
// Writing one record: insert with the new ID read back, and an update that refuses to
// overwrite a row another copy of the program changed or deleted since it was loaded.
#include "db/Database.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

namespace db {

using Fields = QList<QPair<QString, QVariant>>;

enum class SaveOutcome { Saved, ChangedElsewhere, DeletedElsewhere };

// Inserts a row and returns its new ID. Table and column names come from the program,
// never from the user; values are bound.
qint64 insertRecord(Database& database, const QString& table, const Fields& fields);

// The row's current version, or -1 when the row does not exist.
int recordVersion(Database& database, const QString& table, qint64 id);

// Updates the row if it still has loadedVersion, and bumps its version. Writes nothing and
// says why when another copy changed or deleted it meanwhile.
SaveOutcome updateRecord(Database& database, const QString& table, qint64 id, int loadedVersion,
                         const Fields& fields);

// Deletes the row; false when it was already gone.
bool deleteRecord(Database& database, const QString& table, qint64 id);

// The message shown when a save wrote nothing.
QString saveConflictMessage(SaveOutcome outcome);
QString saveConflictTitle();

} // namespace db
