#include "data/Documents.h"

#include "data/Changes.h"
#include "db/PrivateFolder.h"
#include "db/SqliteBlob.h"
#include "db/TextRows.h"
#include "db/Values.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>
#include <QSqlQuery>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace data {

DocumentError::DocumentError(const QString& message)
    : std::runtime_error(message.toStdString()), message_(message)
{
}

namespace {

// --- owner lists ---------------------------------------------------------------------------------

// One piece of an owner's shown text: the text put before it and the query column it shows.
struct Piece {
    const char* before;
    int column;
    bool isDate;
};

// The query of an owner kind, in its parts: the select list with its tables, the rows listed
// (empty: all) and their order. Column 0 is the owner's ID.
struct OwnerQuery {
    QString select;
    QString filter;
    QString order;
};

// One owner kind: the table its owners are rows of, its query and how a row is shown. The
// query receives the dialect's ordering of client names (case-insensitive, missing clients
// first).
struct OwnerKind {
    const char* kind;
    RecordKind recordKind;   // the kind of record its owners are
    const char* table;
    OwnerQuery (*query)(const db::Dialect& d);
    QList<Piece> pieces;
};

QString clientOrder(const db::Dialect& d) { return d.asc(d.ci("Customer.Name")); }

// Records kept under a contract: the client and the contract lead every shown text.
OwnerQuery underContract(const db::Dialect& d, const QString& table, const QString& columns, const QString& joins,
                         const QString& order)
{
    return {QStringLiteral("SELECT %1.ID, Customer.Name, ServiceContract.ID, %2 FROM %1 "
                           "LEFT JOIN ServiceContract ON %1.ContractID = ServiceContract.ID "
                           "LEFT JOIN Customer ON ServiceContract.CustomerID = Customer.ID%3")
                .arg(table, columns, joins.isEmpty() ? QString() : " " + joins),
            QString(),
            QStringLiteral("%1, %2, %3, %4.ID").arg(clientOrder(d), d.asc("ServiceContract.ID"), order, table)};
}

const QList<Piece> kClientContract = {{"", 1, false}, {" - ", 2, false}};
QList<Piece> clientContractThen(QList<Piece> more) { return kClientContract + more; }

const QList<OwnerKind>& ownerKinds()
{
    static const QList<OwnerKind> kinds = {
        {"Accident", RecordKind::Accident, "Accident",
         [](const db::Dialect& d) {
             return underContract(d, "Accident", "Accident.DriverName, Accident.AccidentDate", "",
                                  d.asc(d.ci("Accident.DriverName")) + ", " + d.asc("Accident.AccidentDate"));
         },
         clientContractThen({{" - ", 3, false}, {" - ", 4, true}})},
        {"Client Contact", RecordKind::Contact, "CustomerContact",
         [](const db::Dialect& d) {
             return underContract(d, "CustomerContact", "CustomerContact.StartTime, CustomerContactType.Name",
                                  "LEFT JOIN CustomerContactType ON CustomerContact.ContactTypeID = "
                                  "CustomerContactType.ID",
                                  d.desc("CustomerContact.StartTime"));
         },
         clientContractThen({{" - ", 3, true}, {" ", 4, false}})},
        {"Contract Note", RecordKind::Note, "ContractNote",
         [](const db::Dialect& d) {
             return underContract(d, "ContractNote", "ContractNote.NoteDate", "", d.desc("ContractNote.NoteDate"));
         },
         clientContractThen({{" - ", 3, true}})},
        {"Customer", RecordKind::Client, "Customer",
         [](const db::Dialect& d) {
             return OwnerQuery{"SELECT ID, Name FROM Customer", "InActive = 0", d.asc(d.ci("Name")) + ", ID"};
         },
         {{"", 1, false}}},
        {"Driver", RecordKind::Driver, "Driver",
         [](const db::Dialect& d) {
             return underContract(d, "Driver", "Driver.LastName, Driver.FirstName", "",
                                  d.asc(d.ci("Driver.LastName")) + ", " + d.asc(d.ci("Driver.FirstName")));
         },
         clientContractThen({{" - ", 3, false}, {", ", 4, false}})},
        {"Drug & Alcohol Test", RecordKind::DrugTest, "DrugAlcoholTest",
         [](const db::Dialect& d) {
             return underContract(d, "DrugAlcoholTest", "DrugAlcoholTest.DriverName, DrugAlcoholTest.TestDate", "",
                                  d.asc(d.ci("DrugAlcoholTest.DriverName")) + ", " +
                                      d.asc("DrugAlcoholTest.TestDate"));
         },
         clientContractThen({{" - ", 3, false}, {" - ", 4, true}})},
        {"Employee", RecordKind::Employee, "Employee",
         [](const db::Dialect& d) {
             return OwnerQuery{"SELECT ID, LastName, FirstName FROM Employee", "InActive = 0",
                               d.asc(d.ci("LastName")) + ", " + d.asc(d.ci("FirstName")) + ", ID"};
         },
         {{"", 1, false}, {", ", 2, false}}},
        // The workspace's invoices: client, invoice number and date, newest first per client.
        {"Invoice", RecordKind::Invoice, "Invoice",
         [](const db::Dialect& d) {
             return OwnerQuery{"SELECT Invoice.ID, Customer.Name, Invoice.ID, Invoice.InvoiceDate FROM Invoice "
                               "LEFT JOIN Customer ON Invoice.CustomerID = Customer.ID",
                               QString(), clientOrder(d) + ", " + d.desc("Invoice.InvoiceDate") + ", Invoice.ID"};
         },
         {{"", 1, false}, {" - ", 2, false}, {" - ", 3, true}}},
        {"Issue", RecordKind::Issue, "Issues",
         [](const db::Dialect& d) {
             return underContract(d, "Issues", "Issues.ItemDesc, Issues.ID", "", d.asc(d.ci("Issues.ItemDesc")));
         },
         clientContractThen({{" - ", 3, false}, {" - ", 4, false}})},
        {"Registration Document", RecordKind::RegDoc, "RegistrationDoc",
         [](const db::Dialect& d) {
             return underContract(d, "RegistrationDoc", "RegistrationDocType.Name, RegistrationDoc.ID",
                                  "LEFT JOIN RegistrationDocType ON RegistrationDoc.TypeID = RegistrationDocType.ID",
                                  d.asc(d.ci("RegistrationDocType.Name")));
         },
         clientContractThen({{" - ", 3, false}, {" - ", 4, false}})},
        {"Roadside Inspection", RecordKind::Inspection, "RoadsideInspection",
         [](const db::Dialect& d) {
             return underContract(d, "RoadsideInspection",
                                  "RoadsideInspection.DriverName, RoadsideInspection.InspectionDate", "",
                                  d.asc(d.ci("RoadsideInspection.DriverName")) + ", " +
                                      d.asc("RoadsideInspection.InspectionDate"));
         },
         clientContractThen({{" - ", 3, false}, {" - ", 4, true}})},
        {"Safety Score", RecordKind::SafetyScore, "SafetyScore",
         [](const db::Dialect& d) {
             return underContract(d, "SafetyScore", "SafetyScore.ScoreDate", "", d.desc("SafetyScore.ScoreDate"));
         },
         clientContractThen({{" - ", 3, true}})},
        {"Service Contract", RecordKind::Contract, "ServiceContract",
         [](const db::Dialect& d) {
             return OwnerQuery{"SELECT ServiceContract.ID, Customer.Name, ServiceContract.ID FROM ServiceContract "
                               "LEFT JOIN Customer ON ServiceContract.CustomerID = Customer.ID",
                               QString(), clientOrder(d) + ", ServiceContract.ID"};
         },
         kClientContract},
        {"Vehicle", RecordKind::Vehicle, "Vehicle",
         [](const db::Dialect& d) {
             return underContract(d, "Vehicle", "Vehicle.Unit", "", d.asc(d.ci("Vehicle.Unit")));
         },
         clientContractThen({{" - ", 3, false}})},
    };
    return kinds;
}

const OwnerKind* findOwnerKind(const QString& kind)
{
    const auto& kinds = ownerKinds();
    const auto it = std::find_if(kinds.begin(), kinds.end(),
                                 [&](const OwnerKind& o) { return kind == QString::fromUtf8(o.kind); });
    return it == kinds.end() ? nullptr : &*it;
}

// The owners a query of the kind reads, each with its shown text, in the query's order.
LookupList readOwners(db::Database& database, const OwnerKind& kind, const db::Sql& sql)
{
    LookupList owners;
    db::TextRows rows(database, sql);
    QString text;
    while (rows.next()) {
        text.clear();
        for (const Piece& p : kind.pieces) {
            text += QLatin1String(p.before);
            text += p.isDate ? db::formatDbDateText(rows.utf8(p.column)) : rows.text(p.column);
        }
        owners.append({rows.utf8(0).toLongLong(), text});
    }
    return owners;
}

// --- moving file contents -------------------------------------------------------------------------

// Large enough that a round trip per chunk costs little, small enough that the few copies a
// driver makes of one chunk stay far below the size of a large file.
constexpr qint64 kChunk = 2 * 1024 * 1024;

// The largest bytea value PostgreSQL builds: 1 GB less the length word.
constexpr qint64 kPostgresMaxBytes = 0x3FFFFFFF - 4;
// Room for the rest of a Documents row within SQLite's limit on the length of a row.
constexpr qint64 kSqliteRowMargin = 64 * 1024;

// Reads the next chunk of a file being stored; a file that shrinks or grows while it is read
// is refused rather than stored cut short.
QByteArray readChunk(QFile& file, qint64 offset, qint64 size)
{
    const qint64 want = std::min(kChunk, size - offset);
    QByteArray chunk(want, Qt::Uninitialized);
    const qint64 got = file.read(chunk.data(), want);
    if (got != want)
        throw DocumentError(QStringLiteral("The file \"%1\" could not be read completely: %2")
                                .arg(QDir::toNativeSeparators(file.fileName()),
                                     got < 0 ? file.errorString() : QStringLiteral("it changed while it was read.")));
    return chunk;
}

void checkWholeFileRead(QFile& file)
{
    char extra;
    if (file.read(&extra, 1) != 0)
        throw DocumentError(QStringLiteral("The file \"%1\" changed while it was read. It was not stored.")
                                .arg(QDir::toNativeSeparators(file.fileName())));
}

// Replaces the stored bytes of document id with the file's, chunk by chunk, telling progress
// after each one.
void storeFileContents(db::Database& database, qint64 id, QFile& file, qint64 size, const db::Progress& progress)
{
    db::step(progress, 0, size);
    if (database.dialect().isSQLite()) {
        // Room for the whole file first, then filled in place. The file's bytes are the row's last
        // value, so SQLite keeps that room as a zero-filled tail on disk instead of building it in
        // memory (while the row's version is 0 or 1, which take no bytes after it).
        database.exec("UPDATE Documents SET DocBlob = zeroblob(?) WHERE ID = ?", {size, id});
        if (size > 0) {
            db::SqliteBlob blob(database, "Documents", "DocBlob", id, true);
            for (qint64 offset = 0; offset < size;) {
                const QByteArray chunk = readChunk(file, offset, size);
                blob.write(chunk.constData(), chunk.size(), offset);
                offset += chunk.size();
                db::step(progress, offset, size);
            }
        }
        checkWholeFileRead(file);
        return;
    }
    // PostgreSQL: the driver would send one bytea value as a single escaped text several times
    // its size, so the file is gathered in a large object first and copied into the row by the
    // server. The large object lives only inside this transaction.
    if (size == 0) {
        database.exec("UPDATE Documents SET DocBlob = ''::bytea WHERE ID = ?", {id});
        checkWholeFileRead(file);
        return;
    }
    QVariant object;
    for (qint64 offset = 0; offset < size;) {
        const QByteArray chunk = readChunk(file, offset, size);
        if (offset == 0)
            object = database.scalar("SELECT lo_from_bytea(0, ?)", {chunk});
        else
            database.query("SELECT lo_put(?, ?, ?)", {object, offset, chunk});
        offset += chunk.size();
        db::step(progress, offset, size);
    }
    checkWholeFileRead(file);
    database.exec("UPDATE Documents SET DocBlob = lo_get(?) WHERE ID = ?", {object, id});
    database.query("SELECT lo_unlink(?)", {object});
}

// Passes the stored bytes of document id to sink, chunk by chunk.
template <class Sink> void readFileContents(db::Database& database, qint64 id, qint64 size, Sink&& sink)
{
    if (size <= 0)
        return;
    if (database.dialect().isSQLite()) {
        db::SqliteBlob blob(database, "Documents", "DocBlob", id, false);
        QByteArray chunk;
        for (qint64 offset = 0; offset < size;) {
            const qint64 n = std::min(kChunk, size - offset);
            chunk.resize(n);
            blob.read(chunk.data(), n, offset);
            sink(QByteArrayView(chunk));
            offset += n;
        }
        return;
    }
    // PostgreSQL: slices of the value, each as its bytes (not as escaped text).
    for (qint64 offset = 0; offset < size;) {
        const qint64 n = std::min(kChunk, size - offset);
        qint64 got = 0;
        db::TextRows::readBytes(database, {"SELECT substr(DocBlob, ?, ?) FROM Documents WHERE ID = ?", {offset + 1, n, id}},
                      [&](QByteArrayView chunk) {
                          got = chunk.size();
                          if (got == n)
                              sink(chunk);
                      });
        if (got != n)
            throw DocumentError("The stored document changed while it was read. Try again.");
        offset += n;
    }
}

QString groupedThousands(qint64 n)
{
    QString digits = QString::number(n);
    for (int i = int(digits.size()) - 3; i > 0; i -= 3)
        digits.insert(i, QLatin1Char(','));
    return digits;
}

QString kilobytes(qint64 bytes)
{
    // Thousands of bytes, rounded half up as the size column always showed them.
    return groupedThousands((std::max<qint64>(bytes, 0) + 500) / 1000) + "K";
}

} // namespace

// --- owners -------------------------------------------------------------------------------------

QString documentOwnerKind(RecordKind kind)
{
    for (const OwnerKind& o : ownerKinds())
        if (o.recordKind == kind)
            return QString::fromUtf8(o.kind);
    return QString();
}

const QStringList& documentOwnerKinds()
{
    static const QStringList kinds = [] {
        QStringList k;
        for (const OwnerKind& o : ownerKinds())
            k << QString::fromUtf8(o.kind);
        return k;
    }();
    return kinds;
}

LookupList documentOwners(const QString& kind, db::Database& database)
{
    const OwnerKind* owner = findOwnerKind(kind);
    if (!owner)
        return {};
    const OwnerQuery q = owner->query(database.dialect());
    return readOwners(database, *owner,
                      db::Sql(q.select + (q.filter.isEmpty() ? QString() : " WHERE " + q.filter) + " ORDER BY " + q.order));
}

std::optional<LookupItem> documentOwner(const QString& kind, qint64 ownerID, db::Database& database)
{
    const OwnerKind* owner = findOwnerKind(kind);
    if (!owner)
        return std::nullopt;
    const OwnerQuery q = owner->query(database.dialect());
    const LookupList found = readOwners(
        database, *owner,
        db::Sql(q.select + " WHERE " + (q.filter.isEmpty() ? QString() : q.filter + " AND ") + owner->table + ".ID = ?",
                {ownerID}));
    if (found.isEmpty())
        return std::nullopt;
    return found.first();
}

LookupList documentCategories(db::Database& database)
{
    return readLookup(database, db::Sql("SELECT ID, Name FROM DocumentCategory ORDER BY " +
                                        database.dialect().asc(database.dialect().ci("Name")) + ", ID"));
}

db::Sql ownerDocumentsQuery(const QString& kind, qint64 ownerID, const db::Dialect& d)
{
    return db::Sql(
        "SELECT Documents.ID, Documents.Name, DocumentCategory.Name, DocumentCategory.ID, Documents.FileType, "
        "Documents.DocSize, DocumentMap.ID "
        "FROM Documents INNER JOIN DocumentMap ON Documents.ID = DocumentMap.ImageID "
        "LEFT JOIN DocumentCategory ON Documents.CategoryID = DocumentCategory.ID "
        "WHERE DocumentMap.MapType = ? AND DocumentMap.MapID = ? ORDER BY " +
            d.asc(d.ci("DocumentCategory.Name")) + ", " + d.asc(d.ci("Documents.Name")) + ", " +
            d.asc("Documents.FileType") + ", Documents.ID",
        {kind, ownerID});
}

QList<OwnerDocument> ownerDocuments(const QString& kind, qint64 ownerID, db::Database& database)
{
    // An owner may hold thousands of documents: read without a QVariant per value.
    db::TextRows rows(database, ownerDocumentsQuery(kind, ownerID, database.dialect()));
    QList<OwnerDocument> documents;
    while (rows.next()) {
        OwnerDocument doc;
        doc.id = rows.utf8(0).toLongLong();
        doc.name = rows.text(1);
        doc.categoryName = rows.text(2);
        doc.categoryID = rows.utf8(3).toLongLong();
        doc.fileType = rows.text(4);
        doc.size = rows.utf8(5).toLongLong();
        doc.mapID = rows.utf8(6).toLongLong();
        documents.append(doc);
    }
    return documents;
}

int documentVersion(qint64 id, db::Database& database) { return db::recordVersion(database, "Documents", id); }

std::optional<DocumentFields> storedDocument(qint64 id, db::Database& database)
{
    QSqlQuery q =
        database.query("SELECT Name, CategoryID, FileType, RowVersion FROM Documents WHERE ID = ?", {id});
    if (!q.next())
        return std::nullopt;
    DocumentFields fields;
    fields.id = id;
    fields.name = db::toText(q.value(0));
    fields.categoryID = db::toId(q.value(1));
    fields.fileType = db::toText(q.value(2));
    fields.rowVersion = q.value(3).toInt();
    return fields;
}

// --- rules and texts ------------------------------------------------------------------------------

QString documentSizeText(qint64 bytes) { return kilobytes(bytes); }

QString largeFileQuestion(qint64 bytes)
{
    return "This file is " + kilobytes(bytes) + ", are you sure you want to download it?";
}

bool previewOnSelection(qint64 size, const QString& fileType, qint64 previewMaxSize)
{
    static const QStringList kShown = {"jpg", "bmp", "pdf", "tif"};
    return size < previewMaxSize && kShown.contains(fileType);
}

bool confirmBeforeOpening(qint64 size, qint64 previewMaxSize) { return size > previewMaxSize; }

FileNameParts documentFileNameParts(const QString& path)
{
    // Both separators count, so a path typed or dropped in either form names the same file.
    const qsizetype slash = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    const QString fileName = path.mid(slash + 1);
    const qsizetype firstDot = fileName.indexOf(QLatin1Char('.'));
    const qsizetype lastDot = fileName.lastIndexOf(QLatin1Char('.'));
    FileNameParts parts;
    parts.name = firstDot < 0 ? fileName : fileName.left(firstDot);
    parts.type = lastDot < 0 ? QString() : storedFileType(fileName.mid(lastDot + 1));
    return parts;
}

QString storedFileType(const QString& type)
{
    // Only letters and digits: the type becomes part of a file name in the document folder,
    // so it can never name a folder or climb out of it.
    QString clean;
    for (const QChar c : type.trimmed().toLower())
        if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')))
            clean += c;
    return clean;
}

bool opensWithoutAsking(const QString& fileType)
{
    // Only plain documents and pictures: whatever else the desktop opens a file with may run it
    // or a script in it (html, svg, jnlp, documents with macros, programs, a file without a type).
    static const QSet<QString> kPlain = {
        "pdf", "txt", "csv", "rtf", "odt", "ods", "odp", "odg", "doc", "docx", "xls", "xlsx", "ppt", "pptx",
        "png", "jpg", "jpeg", "gif", "bmp", "tif", "tiff", "pcx", "wbm", "wbmp", "psd"};
    return kPlain.contains(storedFileType(fileType));
}

// --- storing and removing ---------------------------------------------------------------------------

qint64 maxDocumentSize(db::Database& database)
{
    qint64 limit = kPostgresMaxBytes;
    if (database.dialect().isSQLite())
        limit = db::sqliteMaxLength(database) - kSqliteRowMargin;
    // DocSize is a 32-bit column.
    return std::min<qint64>(limit, std::numeric_limits<qint32>::max());
}

DocumentSaveResult saveDocument(const DocumentFields& fields, const QString& ownerKind, qint64 ownerID,
                                const QString& userName, const QDateTime& now, db::Database& database,
                                const db::Progress& progress)
{
    QFile file(fields.filePath);
    qint64 size = 0;
    const bool withFile = !fields.filePath.isEmpty();
    if (withFile) {
        if (!file.open(QIODevice::ReadOnly))
            throw DocumentError(QStringLiteral("The file \"%1\" could not be read: %2")
                                    .arg(QDir::toNativeSeparators(fields.filePath), file.errorString()));
        size = file.size();
        const qint64 limit = maxDocumentSize(database);
        if (size > limit)
            throw DocumentError(QStringLiteral("The file is %1; the database holds documents of at most %2. "
                                               "It was not stored.")
                                    .arg(kilobytes(size), kilobytes(limit)));
    } else if (fields.id <= 0) {
        throw DocumentError("Choose a file to store.");
    }

    const QString type = storedFileType(fields.fileType);
    // A large file's bytes may rightly take longer than the lock wait to store.
    db::Transaction transaction(database, withFile ? db::Access::LongChange : db::Access::Change);
    DocumentSaveResult result;
    if (fields.id <= 0) {
        result.id = db::insertRecord(database, "Documents",
                                     {{"Name", fields.name},
                                      {"CategoryID", db::idOrNull(fields.categoryID)},
                                      {"FileType", type},
                                      {"DocSize", size},
                                      {"EnteredDate", now},
                                      {"EnteredBy", userName}});
    } else {
        result.id = fields.id;
        db::Fields changes = {{"Name", fields.name}, {"CategoryID", db::idOrNull(fields.categoryID)}, {"FileType", type}};
        if (withFile)
            changes << qMakePair(QStringLiteral("DocSize"), QVariant(size));
        // A new file is a change of the document, whatever its name and size.
        result.outcome = db::updateRecord(database, "Documents", fields.id, fields.rowVersion, changes, nullptr,
                                          [&] { return withFile; });
        if (result.outcome != db::SaveOutcome::Saved)
            return result;
    }
    if (withFile)
        storeFileContents(database, result.id, file, size, progress);

    const QVariant link = database.scalar(
        "SELECT ID FROM DocumentMap WHERE ImageID = ? AND MapType = ? AND MapID = ? LIMIT 1", {result.id, ownerKind, ownerID});
    if (!link.isValid())
        db::insertRecord(database, "DocumentMap",
                         {{"EnteredDate", now},
                          {"EnteredBy", userName},
                          {"ImageID", result.id},
                          {"MapType", ownerKind},
                          {"MapID", ownerID}});
    announceSaved(transaction, RecordKind::Document, 0, {result.id});
    transaction.commit();
    return result;
}

// --- writing a stored document out ---------------------------------------------------------------

namespace {
// The folder, and any folder above it that is missing, made readable by the user only: other
// users of the computer have no business listing the firm's documents. One that exists is
// judged where it is opened (OpenedFolder).
bool makePrivateFolder(const QString& path)
{
    const QFileInfo folder(QDir::cleanPath(QDir(path).absolutePath()));
    if (folder.exists() || folder.isSymLink())
        return true;
    const QString parent = folder.path();
    if (parent != folder.filePath() && !makePrivateFolder(parent))
        return false;
    return QDir().mkdir(folder.filePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner) ||
           QFileInfo(folder.filePath()).isDir();
}

// The document folder, opened as itself (a link there is not followed) and judged as opened: the
// folder judged is the one written in, whatever is renamed meanwhile. Only a folder of the
// user's that no other account may enter will do: in any other, someone else could plant a link
// or a file at a copy's name and have the user write the document over a file of his own, or
// read the firm's documents.
class OpenedFolder {
public:
    explicit OpenedFolder(const QString& path) : path_(QDir::cleanPath(QDir(path).absolutePath()))
    {
        fd_ = ::open(QFile::encodeName(path_).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        struct stat st {};
        if (fd_ < 0 || ::fstat(fd_, &st) != 0)
            access_ = db::folderAccess(path_);
        else
            access_ = db::folderAccess(st);
        if (access_ == db::FolderAccess::Private && fd_ < 0)
            access_ = db::FolderAccess::Missing;
    }
    ~OpenedFolder()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    OpenedFolder(const OpenedFolder&) = delete;
    OpenedFolder& operator=(const OpenedFolder&) = delete;

    bool usable() const { return access_ == db::FolderAccess::Private; }
    int fd() const { return fd_; }

    // Why nothing is written here, in a sentence.
    QString refusal() const
    {
        const QString why = db::folderAccessText(QDir::toNativeSeparators(path_), access_);
        switch (access_) {
        case db::FolderAccess::OpenToOthers:
            return QStringLiteral("The document folder %1, so the document was not written out there and is not "
                                  "shown. Close the folder to them (chmod 700) or name a folder of your own in "
                                  "config.txt.")
                .arg(why);
        default:
            return QStringLiteral("The document folder %1, so the document was not written out there and is not "
                                  "shown. Name a folder of your own in config.txt (each account needs its own).")
                .arg(why);
        }
    }

private:
    QString path_;
    int fd_ = -1;
    db::FolderAccess access_ = db::FolderAccess::Missing;
};

// A file of the folder's, created by us under a fresh name (never one found there) and removed
// again unless it is renamed into place.
class NewFileIn {
public:
    NewFileIn(int folder, const QByteArray& name) : folder_(folder)
    {
        for (int attempt = 0; fd_ < 0 && attempt < 100; ++attempt) {
            name_ = '.' + name + '.' + QByteArray::number(QRandomGenerator::system()->generate64(), 36);
            fd_ = ::openat(folder_, name_.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            error_ = fd_ < 0 ? errno : 0;
            if (error_ != 0 && error_ != EEXIST)
                break;
        }
        created_ = fd_ >= 0;
    }
    ~NewFileIn()
    {
        if (fd_ >= 0)
            ::close(fd_);
        if (created_)
            ::unlinkat(folder_, name_.constData(), 0);
    }
    NewFileIn(const NewFileIn&) = delete;
    NewFileIn& operator=(const NewFileIn&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    QString errorString() const { return qt_error_string(error_); }

    bool write(const char* data, qint64 size)
    {
        while (size > 0) {
            const ssize_t n = ::write(fd_, data, size_t(size));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                error_ = n < 0 ? errno : ENOSPC;
                return false;
            }
            data += n;
            size -= n;
        }
        return true;
    }

    // Closes the file and puts it at name, in place of whatever was there: a link there is
    // replaced, never followed, and so is a file of another's.
    bool placeAs(const QByteArray& name)
    {
        const int fd = std::exchange(fd_, -1);
        if (::close(fd) != 0 || ::renameat(folder_, name_.constData(), folder_, name.constData()) != 0) {
            error_ = errno;
            return false;
        }
        created_ = false;
        return true;
    }

private:
    int folder_;
    int fd_ = -1;
    int error_ = 0;
    bool created_ = false; // and not yet renamed into place
    QByteArray name_;
};
} // namespace

bool removeDocument(qint64 id, const QString& documentFolder, db::Database& database)
{
    db::Transaction transaction(database);
    const QVariant type = database.scalar("SELECT FileType FROM Documents WHERE ID = ?", {id});
    const bool existed = database.exec("DELETE FROM Documents WHERE ID = ?", {id}) > 0;
    database.exec("DELETE FROM DocumentMap WHERE ImageID = ?", {id});
    if (existed)
        announceDeleted(transaction, RecordKind::Document, 0, {id});
    transaction.commit();
    // Its written-out copy goes with it, so no file of a removed document stays readable; only
    // from a folder of the user's own, where a copy is ever written.
    if (existed && !documentFolder.trimmed().isEmpty()) {
        const OpenedFolder folder(documentFolder);
        if (folder.usable())
            ::unlinkat(folder.fd(),
                       QFile::encodeName(QFileInfo(extractedDocumentPath(documentFolder, id, db::toText(type))).fileName())
                           .constData(),
                       0);
    }
    return existed;
}

QString extractedDocumentPath(const QString& documentFolder, qint64 id, const QString& fileType)
{
    const QString type = storedFileType(fileType);
    return QDir(documentFolder).filePath(type.isEmpty() ? QString::number(id) : QStringLiteral("%1.%2").arg(id).arg(type));
}

qint64 documentSize(qint64 id, db::Database& database)
{
    const QVariant size = database.scalar("SELECT DocSize FROM Documents WHERE ID = ?", {id});
    return size.isValid() ? db::toId(size) : -1;
}

QString extractDocument(qint64 id, const QString& documentFolder, db::Database& database, const db::Progress& progress)
{
    // One snapshot for the whole read, so a file another user replaces meanwhile is written out
    // either as it was or as it is, never as a mix of both; it only reads, so it holds off no
    // writer while a large file streams out.
    db::Transaction snapshot(database, db::Access::Snapshot);
    QSqlQuery q = database.query(
        "SELECT FileType, " + QString(database.dialect().isSQLite() ? "length(DocBlob)" : "octet_length(DocBlob)") +
            " FROM Documents WHERE ID = ?",
        {id});
    if (!q.next())
        throw DocumentError("This document no longer exists; another user may have removed it.");
    const QString type = db::toText(q.value(0));
    const qint64 size = db::toId(q.value(1));
    q.finish();

    if (documentFolder.trimmed().isEmpty())
        throw DocumentError("No document folder is set in config.txt, so the document cannot be shown.");
    if (!makePrivateFolder(documentFolder))
        throw DocumentError(QStringLiteral("The document folder \"%1\" could not be created.")
                                .arg(QDir::toNativeSeparators(documentFolder)));
    const OpenedFolder folder(documentFolder);
    if (!folder.usable())
        throw DocumentError(folder.refusal());

    const QString path = extractedDocumentPath(documentFolder, id, type);
    const QByteArray name = QFile::encodeName(QFileInfo(path).fileName());
    // Written under another name and renamed when complete: a cancel or a failure leaves no
    // part of it, and an earlier copy stays whole. Other users of the computer have no business
    // reading the firm's documents: the file is the user's alone.
    NewFileIn out(folder.fd(), name);
    auto failed = [&] {
        return DocumentError(QStringLiteral("The document could not be written to \"%1\": %2")
                                 .arg(QDir::toNativeSeparators(path), out.errorString()));
    };
    if (!out.isOpen())
        throw failed();
    qint64 written = 0;
    db::step(progress, 0, size);
    readFileContents(database, id, size, [&](QByteArrayView chunk) {
        if (!out.write(chunk.data(), chunk.size()))
            throw failed();
        written += chunk.size();
        db::step(progress, written, size);
    });
    if (!out.placeAs(name))
        throw failed();
    snapshot.commit();
    return path;
}

} // namespace data
