#pragma once
// The document store: whole files kept in Documents, linked to the records they belong to
// through DocumentMap (the owner's kind and ID), grouped by DocumentCategory.
//
// Files travel between disk and database in chunks, so storing or writing out a document of
// many megabytes never holds the whole file in memory.
#include "data/Lookup.h"
#include "data/RecordKind.h"
#include "db/Database.h"
#include "db/Progress.h"
#include "db/Record.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <stdexcept>

namespace data {

// A document operation that could not be done, in a sentence the user can be shown.
class DocumentError : public std::runtime_error {
public:
    explicit DocumentError(const QString& message);
    QString message() const { return message_; }

private:
    QString message_;
};

// --- owners ------------------------------------------------------------------------------------

// The owner kinds (DocumentMap.MapType) in the order the document manager lists them.
const QStringList& documentOwnerKinds();
// The owner kind of a kind of record ("Customer" for a client, "Service Contract", "Roadside
// Inspection", ...); empty for a kind no document is kept for.
QString documentOwnerKind(RecordKind kind);
// The records of one kind as the owner list shows them: the owner's ID and its text, in list
// order. Empty for a text that is no owner kind.
LookupList documentOwners(const QString& kind, db::Database& database = db::current());
// The one record of that ID as the kind's owner list shows it; none when the list does not
// hold it (an inactive client, a record gone, a text that is no owner kind).
std::optional<LookupItem> documentOwner(const QString& kind, qint64 ownerID, db::Database& database = db::current());

// The document categories by name.
LookupList documentCategories(db::Database& database = db::current());

// --- one owner's documents ----------------------------------------------------------------------

struct OwnerDocument {
    qint64 id = 0;              // Documents.ID
    QString name;
    QString categoryName;       // empty when the document's category row is gone
    qint64 categoryID = 0;
    QString fileType;
    qint64 size = 0;            // bytes
    qint64 mapID = 0;           // the link to this owner
};

// The owner's documents by category name, then name, then type; a document without a category
// comes first. Reads no file contents.
QList<OwnerDocument> ownerDocuments(const QString& kind, qint64 ownerID, db::Database& database = db::current());
// The query ownerDocuments runs (for measuring it bare).
db::Sql ownerDocumentsQuery(const QString& kind, qint64 ownerID, const db::Dialect& dialect);
// The version of a stored document as it is now, for a later save's check (-1 when it is gone).
int documentVersion(qint64 id, db::Database& database = db::current());

// --- rules and texts ---------------------------------------------------------------------------

// A size as the outline shows it: thousands of bytes, "#,##0K" (1,234,567 bytes show 1,235K).
QString documentSizeText(qint64 bytes);
// "This file is 2,500K, are you sure you want to download it?"
QString largeFileQuestion(qint64 bytes);
// A stored document is shown on selection only when it is smaller than the preview limit and
// of a type the viewer is meant for.
bool previewOnSelection(qint64 size, const QString& fileType, qint64 previewMaxSize);
// Opening a document above the preview limit is confirmed first.
bool confirmBeforeOpening(qint64 size, qint64 previewMaxSize);

// The proposed name and the type of a file, both from its file name alone: "report.final.pdf"
// gives "report" and "pdf". The folders of the path never count.
struct FileNameParts {
    QString name;
    QString type;
};
FileNameParts documentFileNameParts(const QString& path);
// A file type as it is stored and used in file names: letters and digits only, lower case.
QString storedFileType(const QString& type);
// Plain document and picture types, which the desktop opens without running anything; any
// other type may run a program or a script when opened, so the user is asked first.
bool opensWithoutAsking(const QString& fileType);

// --- storing and removing -------------------------------------------------------------------------

struct DocumentFields {
    qint64 id = 0;              // 0: a new document
    int rowVersion = -1;        // the version read with a stored document
    QString name;
    qint64 categoryID = 0;
    QString fileType;
    QString filePath;           // a file to store; empty keeps the stored file
};

// A stored document's fields as they are now, with the version they were read at (no file
// path): what an editor shows of a document chosen from a list read earlier, so that another
// user's change since is shown and a save checks against the version shown. None when gone.
std::optional<DocumentFields> storedDocument(qint64 id, db::Database& database = db::current());

struct DocumentSaveResult {
    db::SaveOutcome outcome = db::SaveOutcome::Saved;
    qint64 id = 0;
};

// Writes the document (with the file's bytes when a path is given) and links it to the owner
// once, in one transaction. A stored document another copy changed or removed meanwhile writes
// nothing and the outcome says so. Throws DocumentError for a file that cannot be read or is
// larger than the database can hold. progress hears of each chunk of the file stored (bytes of
// the file's size); when it says stop, db::Cancelled is thrown and nothing at all is stored.
DocumentSaveResult saveDocument(const DocumentFields& fields, const QString& ownerKind, qint64 ownerID,
                                const QString& userName, const QDateTime& now,
                                db::Database& database = db::current(), const db::Progress& progress = {});

// The largest file this database can hold in a document.
qint64 maxDocumentSize(db::Database& database = db::current());

// Deletes the document and every link to it in one transaction, then its extracted copy in
// documentFolder. False when the document was already gone.
bool removeDocument(qint64 id, const QString& documentFolder, db::Database& database = db::current());

// --- writing a stored document out --------------------------------------------------------------

// Where a stored document is written out: the folder, the ID, a point and the type.
QString extractedDocumentPath(const QString& documentFolder, qint64 id, const QString& fileType);

// Writes the stored document to its file in documentFolder (created when missing), readable by
// the user only, and returns the path. The file is written under another name and renamed when
// complete, so a failure never leaves a half-written file or passes an older copy off as this
// one. Throws DocumentError. progress hears of each chunk written (bytes of the document's size);
// when it says stop, db::Cancelled is thrown and no file is written (an older copy stays as it was).
QString extractDocument(qint64 id, const QString& documentFolder, db::Database& database = db::current(),
                        const db::Progress& progress = {});
// The stored size of a document in bytes (-1 when it is gone), read without its contents.
qint64 documentSize(qint64 id, db::Database& database = db::current());

} // namespace data
