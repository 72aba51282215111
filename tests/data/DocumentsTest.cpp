// The document store without windows: storing, replacing and removing files with their owner
// links, writing them out, the owner lists, and the rules and texts the manager shows.
#include "data/Documents.h"
#include "db/Record.h"
#include "db/Values.h"
#include "support/db/TestDb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

using testing_support::TestDb;

namespace {

// A fixed moment, so that the EnteredDate written on a save can be compared exactly; the rename
// further down passes kNow.addDays(3) to show that a later save keeps the first date.
const QDateTime kNow(QDate(2010, 12, 2), QTime(15, 4, 5));

// Bytes of every value, NUL included, in a pattern that shows a shifted or cut-short copy.
QByteArray pattern(qint64 size, int seed = 0)
{
    QByteArray b(size, Qt::Uninitialized);
    // The i*7 term alone would repeat every 256 bytes. The i/251 term shifts the run by one every
    // 251 bytes, so a copy moved by a multiple of 256 no longer matches. For example, i = 251 with
    // seed 0 gives (1757 + 1) & 0xFF = 222. The seed lets files of the same size differ.
    for (qint64 i = 0; i < size; ++i)
        b[i] = char((i * 7 + i / 251 + seed) & 0xFF);
    return b;
}

// Each test gets a fresh TestDb and its own temporary directory, and both are dropped when the
// test ends, so no test sees another's rows or files.
class Documents : public ::testing::Test {
protected:
    db::Database& d() { return t.db(); }

    // Writes the bytes into the test's temporary directory and returns the full path. A failed
    // open is recorded as a test failure, but the path is still returned. The QFile closes when
    // the function returns, so the bytes are on disk before any save reads them.
    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    static QByteArray readFile(const QString& path)
    {
        QFile f(path);
        // The marker makes a missing copy compare unequal even to pattern(0), which is empty;
        // returning an empty array would let a missing zero-byte copy pass.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
    }
    qint64 category(const QString& name)
    {
        // The category names used here are expected in a fresh TestDb. A name that is not there
        // yields a null value, which becomes 0.
        return d().scalar("SELECT ID FROM DocumentCategory WHERE Name = ?", {name}).toLongLong();
    }
    QByteArray storedBytes(qint64 id)
    {
        // Reads the blob column directly rather than through extractDocument, so the stored bytes
        // are checked without relying on the code under test.
        return d().scalar("SELECT DocBlob FROM Documents WHERE ID = ?", {id}).toByteArray();
    }
    int count(const QString& table) { return d().scalar("SELECT COUNT(*) FROM " + table).toInt(); }
    // The current row version; a save of an existing document must carry it, and a stale one gets
    // ChangedElsewhere, as ASaveOverAnotherCopysChangeOrRemovalWritesNothing shows.
    int version(qint64 id) { return db::recordVersion(d(), "Documents", id); }

    // The defaults (owner kind Driver, owner 7, user ann, time kNow) are the values the first test
    // checks in the Documents and DocumentMap rows.
    data::DocumentSaveResult save(data::DocumentFields f, const QString& kind = "Driver", qint64 owner = 7,
                                  const QString& user = "ann")
    {
        return data::saveDocument(f, kind, owner, user, kNow, d());
    }
    // A stored document's fields as the manager holds them after selecting it, without a file.
    data::DocumentFields stored(qint64 id, const QString& name, const QString& categoryName = "Photo")
    {
        // filePath is left empty, so a save of these fields changes the name and category but
        // keeps the stored bytes, as the first test checks.
        data::DocumentFields f;
        f.id = id;
        f.rowVersion = version(id);
        f.name = name;
        f.categoryID = category(categoryName);
        f.fileType = "pdf";
        return f;
    }
    data::DocumentFields newFile(const QString& path, const QString& name = "Licence", const QString& type = "pdf")
    {
        // No id is set, so saving these fields creates a new document rather than changing one.
        data::DocumentFields f;
        f.name = name;
        f.categoryID = category("Driver Qualification File");
        f.fileType = type;
        f.filePath = path;
        return f;
    }

    TestDb t;
    QTemporaryDir dir;
};

TEST_F(Documents, SavingANewFileStoresItOnceWithOneLinkAndSavingAgainKeepsBoth)
{
    const QByteArray bytes = pattern(5000);
    // The type is given as " PDF " and is read back below as "pdf", so the saved type is trimmed
    // and lowercased.
    const auto first = save(newFile(writeFile("licence.pdf", bytes), "Licence", " PDF "));
    ASSERT_EQ(first.outcome, db::SaveOutcome::Saved);
    QSqlQuery q = d().query("SELECT Name, FileType, DocSize, EnteredBy, EnteredDate, CategoryID FROM Documents "
                            "WHERE ID = ?",
                            {first.id});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "Licence");
    EXPECT_EQ(q.value(1).toString(), "pdf");
    // DocSize is the byte count of the file that was read, here 5000.
    EXPECT_EQ(q.value(2).toLongLong(), 5000);
    EXPECT_EQ(q.value(3).toString(), "ann");
    EXPECT_EQ(db::toDateTime(q.value(4)), kNow);
    EXPECT_EQ(q.value(5).toLongLong(), category("Driver Qualification File"));
    EXPECT_EQ(storedBytes(first.id), bytes);
    QSqlQuery link = d().query("SELECT ImageID, MapType, MapID, EnteredBy FROM DocumentMap");
    ASSERT_TRUE(link.next());
    EXPECT_EQ(link.value(0).toLongLong(), first.id);
    EXPECT_EQ(link.value(1).toString(), "Driver");
    EXPECT_EQ(link.value(2).toLongLong(), 7);
    EXPECT_EQ(link.value(3).toString(), "ann");
    // Exactly one link row, for owner Driver 7.
    EXPECT_FALSE(link.next());

    // Renamed and recategorised by someone else later, without a file: the same row, the file
    // and the first save's audit columns kept, no second link.
    data::DocumentFields again = stored(first.id, "CDL");
    // A different user and a later time: the checks below show that EnteredBy and EnteredDate
    // still hold the first save's values.
    const auto second = data::saveDocument(again, "Driver", 7, "bob", kNow.addDays(3), d());
    EXPECT_EQ(second.outcome, db::SaveOutcome::Saved);
    EXPECT_EQ(second.id, first.id);
    EXPECT_EQ(count("Documents"), 1);
    EXPECT_EQ(count("DocumentMap"), 1);
    EXPECT_EQ(d().scalar("SELECT Name FROM Documents").toString(), "CDL");
    EXPECT_EQ(d().scalar("SELECT EnteredBy FROM Documents").toString(), "ann");
    EXPECT_EQ(db::toDateTime(d().scalar("SELECT EnteredDate FROM Documents")), kNow);
    EXPECT_EQ(storedBytes(first.id), bytes);

    // The same document saved for a second owner gets a link of its own.
    again.rowVersion = version(first.id);
    // Uses the version read just above, after the rename's save. Saving the same document for
    // another owner adds a second link row and no second Documents row.
    save(again, "Service Contract", 3);
    EXPECT_EQ(count("DocumentMap"), 2);
    ASSERT_EQ(data::ownerDocuments("Service Contract", 3, d()).size(), 1);
    EXPECT_EQ(data::ownerDocuments("Driver", 7, d()).at(0).name, "CDL");
}

TEST_F(Documents, ReplacingTheFileReplacesBytesAndSize)
{
    const auto first = save(newFile(writeFile("a.jpg", pattern(300)), "Photo", "jpg"));
    data::DocumentFields f = newFile(writeFile("b.pdf", pattern(70000, 3)), "Photo", "pdf");
    f.id = first.id;
    f.rowVersion = version(first.id);
    ASSERT_EQ(save(f).outcome, db::SaveOutcome::Saved);
    // The 300-byte jpg is replaced by 70000 bytes from the second file, and its seed of 3 tells
    // the new content apart from the old.
    EXPECT_EQ(storedBytes(first.id), pattern(70000, 3));
    EXPECT_EQ(d().scalar("SELECT DocSize FROM Documents").toLongLong(), 70000);
    EXPECT_EQ(d().scalar("SELECT FileType FROM Documents").toString(), "pdf");
    EXPECT_EQ(count("DocumentMap"), 1);
}

TEST_F(Documents, FilesOfEverySizeRoundTrip)
{
    // Sizes around the chunk the store moves files in.
    const qint64 chunk = 2 * 1024 * 1024;
    // 0 and 1 test the edges, chunk-1 and chunk sit on the chunk boundary, and 2*chunk+17 leaves a
    // short last chunk. Each size uses its own seed, so one size's bytes cannot pass for
    // another's.
    for (qint64 size : {qint64(0), qint64(1), chunk - 1, chunk, 2 * chunk + 17}) {
        SCOPED_TRACE(size);
        const auto saved = save(newFile(writeFile("f.bin", pattern(size, int(size))), "F", "bin"));
        // Each save is a new document with a new ID, so each write-out gets its own file name in
        // "out".
        const QString path = data::extractDocument(saved.id, dir.filePath("out"), d());
        EXPECT_EQ(QFileInfo(path).size(), size);
        EXPECT_EQ(readFile(path), pattern(size, int(size)));
    }
}

// Storing a large file reports each chunk against the file's size; Cancel at any chunk rolls
// the whole change back: a new document leaves no row and no link, a replaced file keeps the
// stored bytes, size and name as they were.
TEST_F(Documents, ACancelledStoreWritesNothing)
{
    const qint64 chunk = 2 * 1024 * 1024;
    // With two full chunks and 5 bytes more, progress is reported four times: at 0, chunk, 2*chunk
    // and size.
    const qint64 size = 2 * chunk + 5;
    const QString big = writeFile("big.pdf", pattern(size, 4));
    // The document that must come through every cancelled attempt unchanged: 30 bytes, with the
    // default name "Licence".
    const auto old = save(newFile(writeFile("old.pdf", pattern(30))));
    for (int stopAt : {0, 1, 3}) {
        for (bool replace : {false, true}) {
            SCOPED_TRACE(QStringLiteral("stop at step %1, %2").arg(stopAt).arg(replace ? "replace" : "new").toStdString());
            data::DocumentFields f = newFile(big, "Big");
            if (replace) {
                f.id = old.id;
                f.rowVersion = version(old.id);
            }
            QList<qint64> seen;
            const db::Progress progress = [&](qint64 done, qint64 total) {
                EXPECT_EQ(total, size);
                seen << done;
                // Returns false on call number stopAt+1. With stopAt 0, the first report (done =
                // 0) cancels. With stopAt 3, the fourth report (done = size) cancels, after every
                // byte has been written, and the change must still roll back.
                return seen.size() <= stopAt;
            };
            EXPECT_THROW(data::saveDocument(f, "Driver", 7, "ann", kNow, d(), progress), db::Cancelled);
            // The callback is not called again after it returns false.
            EXPECT_EQ(seen.size(), stopAt + 1);
            EXPECT_EQ(count("Documents"), 1);
            EXPECT_EQ(count("DocumentMap"), 1);
            EXPECT_EQ(d().scalar("SELECT Name FROM Documents").toString(), "Licence");
            EXPECT_EQ(d().scalar("SELECT DocSize FROM Documents").toLongLong(), 30);
            EXPECT_EQ(storedBytes(old.id), pattern(30));
        }
    }
    // Let through, the same file is stored with every chunk reported, the last at its size.
    QList<qint64> seen;
    const auto saved = data::saveDocument(newFile(big, "Big"), "Driver", 7, "ann", kNow, d(), [&](qint64 done, qint64) {
        seen << done;
        return true;
    });
    // The reports cover the whole file, and the last one is the file size.
    EXPECT_EQ(seen, (QList<qint64>{0, chunk, 2 * chunk, size}));
    EXPECT_EQ(storedBytes(saved.id), pattern(size, 4));
}

// Cancel while writing a document out leaves no file of it: neither a part of it nor a
// leftover temporary file, and an earlier written-out copy stays whole.
TEST_F(Documents, ACancelledWriteOutLeavesNoFile)
{
    const qint64 size = 2 * 2 * 1024 * 1024 + 5;
    const auto doc = save(newFile(writeFile("big.pdf", pattern(size, 2))));
    const QString folder = dir.filePath("docs");
    auto stopAfter = [](int steps) {
        // The mutable counter is per callback. stopAfter(2) allows two reports and cancels on the
        // third; stopAfter(0) cancels on the first.
        return [steps, n = 0](qint64, qint64) mutable { return ++n <= steps; };
    };
    EXPECT_THROW(data::extractDocument(doc.id, folder, d(), stopAfter(2)), db::Cancelled);
    // Hidden files are listed too, so a dot-named temporary file left behind would be caught.
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files | QDir::Hidden).isEmpty());

    const QString path = data::extractDocument(doc.id, folder, d());
    data::DocumentFields f = newFile(writeFile("small.pdf", pattern(10, 1)));
    f.id = doc.id;
    f.rowVersion = version(doc.id);
    // The stored bytes become 10 bytes, so a cancelled write-out that still got through would
    // change the earlier copy.
    save(f);
    EXPECT_THROW(data::extractDocument(doc.id, folder, d(), stopAfter(0)), db::Cancelled);
    // Only the earlier copy is left, with its original bytes.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(path).fileName()});
    EXPECT_EQ(readFile(path), pattern(size, 2));
}

TEST_F(Documents, ASaveOverAnotherCopysChangeOrRemovalWritesNothing)
{
    const auto first = save(newFile(writeFile("a.pdf", pattern(10))));
    data::DocumentFields f = stored(first.id, "Mine");
    // Stands in for another session's save: the name changes and the version moves past the one
    // held in f.
    d().exec("UPDATE Documents SET Name = ?, RowVersion = RowVersion + 1", {"Theirs"});
    // Nothing is written: the name stays "Theirs" and, as the last check shows, no link is added
    // for Vehicle 5.
    EXPECT_EQ(save(f, "Vehicle", 5).outcome, db::SaveOutcome::ChangedElsewhere);
    EXPECT_EQ(d().scalar("SELECT Name FROM Documents").toString(), "Theirs");

    d().exec("DELETE FROM Documents");
    f.rowVersion = -1;
    // After the row is deleted, the save reports DeletedElsewhere and creates no row.
    EXPECT_EQ(save(f, "Vehicle", 5).outcome, db::SaveOutcome::DeletedElsewhere);
    EXPECT_EQ(count("Documents"), 0);
    EXPECT_EQ(count("DocumentMap"), 1) << "only the first save's link";
}

TEST_F(Documents, AFileTheDatabaseCannotHoldOrReadIsRefusedAndNothingWritten)
{
    // Sparse: as large as it says, without taking the disk space.
    const QString big = dir.filePath("huge.pdf");
    {
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // One byte more than maxDocumentSize reports for this database.
        ASSERT_TRUE(f.resize(data::maxDocumentSize(d()) + 1));
    }
    // One file too large and one that does not exist. Each must raise DocumentError with its own
    // sentence and leave both tables empty.
    for (const QString& path : {big, dir.filePath("missing.pdf")}) {
        SCOPED_TRACE(path.toStdString());
        try {
            save(newFile(path));
            ADD_FAILURE() << "stored";
        } catch (const data::DocumentError& e) {
            // The expected sentence is chosen by file name: the oversized file is "not stored" and
            // the missing one "could not be read".
            EXPECT_TRUE(e.message().contains(QFileInfo(path).fileName() == "huge.pdf" ? "It was not stored"
                                                                                      : "could not be read"))
                << e.message().toStdString();
        }
        EXPECT_EQ(count("Documents"), 0);
        EXPECT_EQ(count("DocumentMap"), 0);
    }
}

TEST_F(Documents, ADocumentAndItsLinkAreOneChange)
{
    // The link table is dropped through the owner connection, so the link insert fails after the
    // Documents row has been written.
    t.ownerDb().exec("DROP TABLE DocumentMap");
    EXPECT_THROW(save(newFile(writeFile("a.pdf", pattern(100)))), db::DbError);
    // The failed link insert takes the document row back with it.
    EXPECT_EQ(count("Documents"), 0);
}

TEST_F(Documents, RemovingDeletesEveryLinkAndTheWrittenOutCopy)
{
    const auto doc = save(newFile(writeFile("a.pdf", pattern(100))));
    // A second link for the same document, to Employee 2. Removing the document must delete both
    // links.
    save(stored(doc.id, "Licence"), "Employee", 2);
    // A second document whose link must survive the removal.
    const auto other = save(newFile(writeFile("b.pdf", pattern(50))));
    const QString folder = dir.filePath("docs");
    const QString copy = data::extractDocument(doc.id, folder, d());
    ASSERT_TRUE(QFile::exists(copy));

    EXPECT_TRUE(data::removeDocument(doc.id, folder, d()));
    EXPECT_FALSE(QFile::exists(copy));
    EXPECT_EQ(count("Documents"), 1);
    EXPECT_EQ(d().scalar("SELECT COUNT(*) FROM DocumentMap WHERE ImageID = ?", {doc.id}).toInt(), 0);
    EXPECT_EQ(d().scalar("SELECT COUNT(*) FROM DocumentMap WHERE ImageID = ?", {other.id}).toInt(), 1);
    // Removing it again returns false, since no document has that ID any more.
    EXPECT_FALSE(data::removeDocument(doc.id, folder, d()));
}

TEST_F(Documents, WritingOutCreatesTheFolderAndAFileOnlyTheUserCanRead)
{
    const auto doc = save(newFile(writeFile("a.pdf", pattern(4000))));
    const QString folder = dir.filePath("not/yet/there");
    const QString path = data::extractDocument(doc.id, folder, d());
    // The copy's name is the document ID followed by its type, as in "57.pdf".
    EXPECT_EQ(path, QDir(folder).filePath(QString::number(doc.id) + ".pdf"));
    EXPECT_EQ(readFile(path), pattern(4000));
    const QFile::Permissions p = QFile::permissions(path);
    EXPECT_TRUE(p & QFile::ReadOwner);
    // No group or other bit is set, so only the owner can read the copy.
    EXPECT_FALSE(p & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther)) << int(p);

    // A later write replaces the copy whole and leaves nothing else behind.
    data::DocumentFields f = newFile(writeFile("b.pdf", pattern(10, 9)));
    f.id = doc.id;
    f.rowVersion = version(doc.id);
    save(f);
    EXPECT_EQ(readFile(data::extractDocument(doc.id, folder, d())), pattern(10, 9));
    // Rewriting the copy replaces it with the new bytes and leaves no temporary file beside it.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 1);

    // Every folder it makes is the user's alone, so other users cannot list the documents; a
    // folder that was there already is left as it is.
    ASSERT_TRUE(QDir().mkdir(dir.filePath("shared")));
    // A folder that already exists with mode 0755; the write-out must leave its mode unchanged.
    ASSERT_EQ(::chmod(QFile::encodeName(dir.filePath("shared")).constData(), 0755), 0);
    const QString inShared = data::extractDocument(doc.id, dir.filePath("shared/docs"), d());
    // Every folder the write-out creates is 0700 and every copy is 0600, while the folder made
    // beforehand keeps its 0755.
    const struct {
        QString path;
        unsigned mode;
    } modes[] = {
        {dir.filePath("not"), 0700},        {dir.filePath("not/yet"), 0700}, {folder, 0700}, {path, 0600},
        {dir.filePath("shared"), 0755},     {dir.filePath("shared/docs"), 0700}, {inShared, 0600},
    };
    for (const auto& m : modes) {
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(m.path).constData(), &st), 0) << m.path.toStdString();
        EXPECT_EQ(st.st_mode & 0777, m.mode) << m.path.toStdString();
    }
}

// Another account that owns or shares the document folder can plant a link at a copy's name (to
// the user's own file, his database, his ~/.bashrc): a copy never goes through it. In a folder of
// the user's alone, whatever is at the copy's name is replaced by the copy; any other folder gets
// nothing, and the user a sentence naming it. The file the link leads to stays as it was.
TEST_F(Documents, WritingOutNeverGoesThroughALinkNorIntoAFolderOthersReach)
{
    const auto doc = save(newFile(writeFile("a.pdf", pattern(3000, 5))));
    const QString canary = writeFile("canary.txt", "the user's own file");
    // Only root can give a path to another account, so without root the cases fall back to modes
    // that show the same fault.
    const bool root = ::getuid() == 0;
    auto mode = [](const QString& path, mode_t m) { ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), m), 0); };
    // Root makes it another account's; without root, a folder anyone may write to shows the
    // same fault.
    auto othersOwn = [&](const QString& path) {
        if (root)
            ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
        else
            mode(path, 01777);
    };
    // The name every case plants its file or link at, which is also the name the copy would be
    // written to.
    const QString copyName = QString::number(doc.id) + ".pdf";
    struct Case {
        const char* what;
        std::function<void(const QString& folder)> plant; // in a folder made 0700 beforehand
        // An empty text means the copy must be written; otherwise the error must start with the
        // folder in quotes followed by this text.
        QString says;                                      // empty: the copy is written
    } cases[] = {
        {"a link at the copy's name, in the user's own folder",
         [&](const QString& f) { QFile::link(canary, QDir(f).filePath(copyName)); }, ""},
        {"a file not the user's own at the copy's name",
         [&](const QString& f) {
             const QString there = QDir(f).filePath(copyName);
             QFile(there).open(QIODevice::WriteOnly);
             if (root)
                 othersOwn(there);
             else
                 mode(there, 0444);
         },
         ""},
        {"a link, in a folder another account owns",
         [&](const QString& f) {
             QFile::link(canary, QDir(f).filePath(copyName));
             // Without root, this folder becomes 01777, so the expected sentence becomes "is open
             // to other accounts".
             othersOwn(f);
         },
         root ? "belongs to another account" : "is open to other accounts"},
        {"a link, in a folder shared with everyone",
         [&](const QString& f) {
             QFile::link(canary, QDir(f).filePath(copyName));
             mode(f, 01777);
         },
         "is open to other accounts"},
        {"a folder others may read", [&](const QString& f) { mode(f, 0755); }, "is open to other accounts"},
        {"a link as the folder, to a folder of the user's",
         [&](const QString& f) {
             const QString own = f + "-own";
             // The real folder is moved aside and the link takes its name, so the user owns what
             // the link leads to.
             ASSERT_TRUE(QDir().rename(f, own));
             QFile::link(own, f);
         },
         "is a link, not a folder"},
    };
    // Gives each case its own folder: docs1, docs2 and so on.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString folder = dir.filePath(QStringLiteral("docs%1").arg(++n));
        ASSERT_TRUE(QDir().mkdir(folder));
        // Each folder starts at 0700, so the planted change is the only fault in it.
        mode(folder, 0700);
        c.plant(folder);
        // Taken before the write-out, so a refused write-out can be shown to have added or removed
        // nothing. Hidden and System entries are listed as well.
        const QStringList before = QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
        try {
            const QString path = data::extractDocument(doc.id, folder, d());
            EXPECT_TRUE(c.says.isEmpty()) << "written";
            // A written copy is a plain file owned by the user and holds the document's bytes.
            EXPECT_FALSE(QFileInfo(path).isSymLink());
            EXPECT_EQ(QFileInfo(path).ownerId(), ::getuid());
            EXPECT_EQ(readFile(path), pattern(3000, 5));
            // It is the only entry left, so the planted link or file was replaced, not kept beside
            // it.
            EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
                      QStringList{copyName});
        } catch (const data::DocumentError& e) {
            EXPECT_FALSE(c.says.isEmpty()) << e.message().toStdString();
            EXPECT_TRUE(e.message().startsWith("The document folder \"" + folder + "\" " + c.says))
                << e.message().toStdString();
            EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
                      before);
            // Nothing was written through a folder link into the real folder behind it.
            EXPECT_FALSE(QFileInfo::exists(folder + "-own/" + copyName));
        }
        // Checked after every case: the file behind any link is never written.
        EXPECT_EQ(readFile(canary), QByteArray("the user's own file"));
    }
}

TEST_F(Documents, WritingOutFailsWithAReasonAndNoFile)
{
    const auto doc = save(newFile(writeFile("a.pdf", pattern(10))));
    const QString notAFolder = writeFile("plain-file", "x");
    struct Case {
        const char* what;
        qint64 id;
        QString folder;
        const char* says;
    } cases[] = {
        {"folder is a file", doc.id, notAFolder + "/docs", "could not be created"},
        {"no folder set", doc.id, "", "No document folder"},
        {"document removed", doc.id + 1000, dir.filePath("docs"), "no longer exists"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            data::extractDocument(c.id, c.folder, d());
            ADD_FAILURE() << "written";
        } catch (const data::DocumentError& e) {
            EXPECT_TRUE(e.message().contains(c.says)) << e.message().toStdString();
        }
    }
    // The missing document is found before any folder is made.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("docs")));
}

TEST_F(Documents, FileNamesAndTypesStayInsideTheDocumentFolder)
{
    struct Case {
        QString path;
        QString name, type;
    } cases[] = {
        {"C:\\Scans\\report.final.pdf", "report", "pdf"},
        {"/home/ann/scans.2010/licence.JPG", "licence", "jpg"},
        {"/tmp/README", "README", ""},
        {"/tmp/.profile", "", "profile"},
        {"/tmp/odd.p d-f", "odd", "pdf"},
        {"/tmp/up.pdf/..\\..", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const data::FileNameParts parts = data::documentFileNameParts(c.path);
        EXPECT_EQ(parts.name, c.name);
        EXPECT_EQ(parts.type, c.type);
    }
    // A stored type from anywhere names a file directly inside the folder.
    for (const QString& type : {QString("pdf"), QString("../../etc/passwd"), QString("/x"), QString("")}) {
        SCOPED_TRACE(type.toStdString());
        // Whatever the stored type holds, the result is a file directly inside /docs whose name
        // starts with the ID.
        const QString path = data::extractedDocumentPath("/docs", 57, type);
        EXPECT_EQ(QFileInfo(path).absolutePath(), "/docs");
        EXPECT_TRUE(QFileInfo(path).fileName().startsWith("57"));
    }
    EXPECT_EQ(data::extractedDocumentPath("/docs", 57, "PDF"), "/docs/57.pdf");
    // With an empty type there is no trailing dot.
    EXPECT_EQ(data::extractedDocumentPath("/docs", 57, ""), "/docs/57");
}

// Only plain documents and pictures open without the question: whatever else the desktop opens
// a file with may run a program or a script in it.
TEST_F(Documents, OnlyPlainDocumentsAndPicturesOpenWithoutAsking)
{
    // Case and surrounding spaces do not matter.
    for (const char* type : {"pdf", "PDF", "txt", "csv", "rtf", "odt", "ods", "odp", "doc", "docx", "xls", "xlsx",
                             "ppt", "pptx", "png", "jpg", "JPEG", "gif", "bmp", "tif", "tiff", " pdf "})
        EXPECT_TRUE(data::opensWithoutAsking(type)) << type;
    // Empty, unknown, web and script types, macro-enabled office types, and a name that only looks
    // like pdf are all refused.
    for (const char* type : {"", "html", "htm", "svg", "jnlp", "docm", "xlsm", "pptm", "dotm", "exe", "EXE", "sh",
                             "desktop", "js", "jar", "py", "lnk", "xyz", "pdf.exe"})
        EXPECT_FALSE(data::opensWithoutAsking(type)) << type;
}

TEST_F(Documents, SizeTextsPreviewRuleAndLargeFileQuestion)
{
    const QList<QPair<qint64, QString>> sizes = {
        {0, "0K"}, {499, "0K"}, {500, "1K"}, {999, "1K"}, {1234567, "1,235K"}, {2500000, "2,500K"}};
    for (const auto& s : sizes)
        EXPECT_EQ(data::documentSizeText(s.first), s.second) << s.first;
    EXPECT_EQ(data::largeFileQuestion(2500000), "This file is 2,500K, are you sure you want to download it?");

    struct Case {
        qint64 size;
        QString type;
        bool previewed;
        bool askedBeforeOpening;
    } cases[] = {
        {999, "jpg", true, false},   {1000, "jpg", false, false}, {1001, "jpg", false, true},
        {10, "pdf", true, false},    {10, "bmp", true, false},    {10, "tif", true, false},
        {10, "jpeg", false, false},  {10, "tiff", false, false},  {10, "png", false, false},
        {10, "docx", false, false},  {10, "JPG", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type.toStdString() + " " + std::to_string(c.size));
        EXPECT_EQ(data::previewOnSelection(c.size, c.type, 1000), c.previewed);
        EXPECT_EQ(data::confirmBeforeOpening(c.size, 1000), c.askedBeforeOpening);
    }
}

TEST_F(Documents, OwnerListsOfEveryKind)
{
    auto insert = [&](const QString& table, const db::Fields& f) { return db::insertRecord(d(), table, f); };
    const qint64 acme = insert("Customer", {{"Name", "Acme"}, {"InActive", 0}});
    // An inactive customer, left out of the Customer list.
    insert("Customer", {{"Name", "Zeta Gone"}, {"InActive", 1}});
    const qint64 c1 = insert("ServiceContract", {{"CustomerID", acme}});
    // A contract whose customer does not exist is still listed, with an empty customer name, which
    // sorts it before "Acme".
    const qint64 c2 = insert("ServiceContract", {{"CustomerID", 9999}});   // its client is gone
    const QString k1 = QString::number(c1), k2 = QString::number(c2);
    const QDate day(2010, 12, 2);
    const qint64 employee = insert("Employee", {{"LastName", "Lee"}, {"FirstName", "Ann"}, {"Inactive", 0}});
    // An inactive employee, left out of the Employee list.
    insert("Employee", {{"LastName", "Old"}, {"FirstName", "Hand"}, {"Inactive", 1}});
    const qint64 vehicle = insert("Vehicle", {{"ContractID", c1}, {"Unit", "T-12"}});
    const qint64 orphanVehicle = insert("Vehicle", {{"ContractID", c2}, {"Unit", "X-1"}});
    const qint64 driver = insert("Driver", {{"ContractID", c1}, {"LastName", "Diaz"}, {"FirstName", "Bo"}});
    const qint64 accident = insert("Accident", {{"ContractID", c1}, {"DriverName", "Bo Diaz"}, {"AccidentDate", day}});
    const qint64 inspection =
        insert("RoadsideInspection", {{"ContractID", c1}, {"DriverName", "Bo Diaz"}, {"InspectionDate", day}});
    const qint64 test = insert("DrugAlcoholTest", {{"ContractID", c1}, {"DriverName", "Bo Diaz"}, {"TestDate", day}});
    const qint64 docType = insert("RegistrationDocType", {{"Name", "IRP Cab Card"}});
    const qint64 regDoc = insert("RegistrationDoc", {{"ContractID", c1}, {"TypeID", docType}});
    // An older score. Scores are listed newest first, and dates print as month/day/year.
    const qint64 olderScore = insert("SafetyScore", {{"ContractID", c1}, {"ScoreDate", day.addDays(-30)}});
    const qint64 score = insert("SafetyScore", {{"ContractID", c1}, {"ScoreDate", day}});
    const qint64 contactType = insert("CustomerContactType", {{"Name", "Onsite Visit"}});
    const qint64 contact = insert("CustomerContact", {{"ContractID", c1}, {"ContactTypeID", contactType},
                                                      {"StartTime", QDateTime(day, QTime(15, 4, 5))}});
    const qint64 note = insert("ContractNote", {{"ContractID", c1}, {"NoteDate", day}});
    const qint64 issue = insert("Issues", {{"ContractID", c1}, {"ItemDesc", "Brake check"}, {"Category", "Vehicle"}});
    const qint64 invoice = insert("Invoice", {{"CustomerID", acme}, {"ContractID", c1}, {"InvoiceDate", day}});
    const QString n = QString::number(invoice);

    struct Case {
        QString kind;
        // Each label chains the customer, the contract ID and the record's own text. An invoice
        // shows its own number, and issues and registration documents end with their own ID.
        data::LookupList owners;
    } cases[] = {
        {"Accident", {{accident, "Acme - " + k1 + " - Bo Diaz - 12/2/2010"}}},
        {"Client Contact", {{contact, "Acme - " + k1 + " - 12/2/2010 3:04:05 PM Onsite Visit"}}},
        {"Contract Note", {{note, "Acme - " + k1 + " - 12/2/2010"}}},
        {"Customer", {{acme, "Acme"}}},
        {"Driver", {{driver, "Acme - " + k1 + " - Diaz, Bo"}}},
        {"Drug & Alcohol Test", {{test, "Acme - " + k1 + " - Bo Diaz - 12/2/2010"}}},
        {"Employee", {{employee, "Lee, Ann"}}},
        {"Invoice", {{invoice, "Acme - " + n + " - 12/2/2010"}}},
        {"Issue", {{issue, "Acme - " + k1 + " - Brake check - " + QString::number(issue)}}},
        {"Registration Document", {{regDoc, "Acme - " + k1 + " - IRP Cab Card - " + QString::number(regDoc)}}},
        {"Roadside Inspection", {{inspection, "Acme - " + k1 + " - Bo Diaz - 12/2/2010"}}},
        {"Safety Score", {{score, "Acme - " + k1 + " - 12/2/2010"}, {olderScore, "Acme - " + k1 + " - 11/2/2010"}}},
        {"Service Contract", {{c2, " - " + k2}, {c1, "Acme - " + k1}}},
        {"Vehicle", {{orphanVehicle, " - " + k2 + " - X-1"}, {vehicle, "Acme - " + k1 + " - T-12"}}},
    };
    QStringList kinds;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind.toStdString());
        kinds << c.kind;
        const data::LookupList owners = data::documentOwners(c.kind, d());
        ASSERT_EQ(owners.size(), c.owners.size());
        for (int i = 0; i < owners.size(); ++i) {
            EXPECT_EQ(owners[i].id, c.owners[i].id) << i;
            EXPECT_EQ(owners[i].name, c.owners[i].name) << i;
            // One owner read alone shows as the list shows it.
            const std::optional<data::LookupItem> alone = data::documentOwner(c.kind, c.owners[i].id, d());
            ASSERT_TRUE(alone.has_value()) << i;
            EXPECT_EQ(alone->name, c.owners[i].name) << i;
        }
    }
    // The cases follow the order documentOwnerKinds gives, so the list of kinds must match them in
    // order as well as in content.
    EXPECT_EQ(data::documentOwnerKinds(), kinds);
    // "Customers" is not a known kind, so the list is empty rather than an error.
    EXPECT_TRUE(data::documentOwners("Customers", d()).isEmpty());
    // What the list leaves out is not found alone either.
    const qint64 gone = d().scalar("SELECT ID FROM Customer WHERE Name = 'Zeta Gone'").toLongLong();
    const qint64 oldHand = d().scalar("SELECT ID FROM Employee WHERE LastName = 'Old'").toLongLong();
    // The inactive customer and the retired employee, an ID no driver has, and an unknown kind all
    // give no owner.
    EXPECT_FALSE(data::documentOwner("Customer", gone, d()).has_value());
    EXPECT_FALSE(data::documentOwner("Employee", oldHand, d()).has_value());
    EXPECT_FALSE(data::documentOwner("Driver", driver + 100, d()).has_value());
    EXPECT_FALSE(data::documentOwner("Customers", acme, d()).has_value());
}

} // namespace
