#pragma once
// Writing one record: insert with the new ID read back, and an update that refuses to
// overwrite a row another copy of the program changed or deleted since it was loaded.
#include "db/Database.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <functional>

namespace db {

using Fields = QList<QPair<QString, QVariant>>;

enum class SaveOutcome { Saved, ChangedElsewhere, DeletedElsewhere };

// Inserts a row and returns its new ID. Table and column names come from the program,
// never from the user; values are bound.
qint64 insertRecord(Database& database, const QString& table, const Fields& fields);

// The row's current version, or -1 when the row does not exist.
int recordVersion(Database& database, const QString& table, qint64 id);

// Updates the row if it still has loadedVersion. Writes nothing and says why when another copy
// changed or deleted it meanwhile. Its version rises by one only when a value written differs
// from the one stored (the edit stamp, EditedBy and EditedDate, aside) or when writeRest -- run
// after the row is written, to write what belongs to the record, such as its child rows --
// says it changed something: a save that changes nothing must not make another user's open
// form of the record stale. version, when given, receives the version the row holds after it.
SaveOutcome updateRecord(Database& database, const QString& table, qint64 id, int loadedVersion,
                         const Fields& fields, int* version = nullptr,
                         const std::function<bool()>& writeRest = {});

// Raises the row's version by one: something that belongs to it changed.
void raiseVersion(Database& database, const QString& table, qint64 id);

// What a query reads when made and again when asked: whether a save changed a record's child
// rows. Both reads go through the same conversions, so equal rows compare equal; order the
// query by the values, not by IDs a rewrite renews.
class RowsWatch {
public:
    RowsWatch(Database& database, Sql query);
    bool changed() const;

private:
    Database& db_;
    Sql query_;
    QList<QVariantList> before_;
};

// Deletes the row; false when it was already gone.
bool deleteRecord(Database& database, const QString& table, qint64 id);

// The message shown when a save wrote nothing.
QString saveConflictMessage(SaveOutcome outcome);
QString saveConflictTitle();
// What a record editor says when its save met a lock another user or program held past the
// wait (DbError::busy()): nothing was written, the form keeps the typing.
QString busyRecordMessage();

} // namespace db
