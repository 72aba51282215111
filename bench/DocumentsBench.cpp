// How the document store copes with a large firm, large files and many documents, each up to
// the paint that shows it where there is one:
//  - the document manager opened on a driver of the firm (as a Docs button opens it): at most
//    twice its statements natively plus two frames, however many drivers and vehicles the firm
//    has (--scale 16: over a million);
//  - the outline of an owner with 1,000 documents of 100 KB each, beside its SQL run natively;
//  - storing a large PDF and writing it out again, with the most memory the process held
//    meanwhile (at most kProcessMb, whatever the file's size: the file passes through in
//    slices) and how much of it the operation added; writing it out within twice the time of
//    reading the same bytes natively in the database's binary form and writing them to a file.
//
//   bench_documents                          a generated SQLite database in a temporary folder
//   bench_documents --db "Driver=...;..."    that database (its documents are left in it)
//   bench_documents --mb N --documents N     the size of the large file, the outline's length
//   bench_documents --small, --only TEXT, --runs N, --scale N   as bench_workspace
#include "Harness.h"

#include "app/Register.h"
#include "controls/ProgressDialog.h"
#include "core/Forms.h"
#include "core/Interfaces.h"
#include "core/modMain.h"
#include "data/Documents.h"
#include "db/Record.h"
#include "documents/frmDocManager.h"
#include "grid/FlexGrid.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <algorithm>
#include <cstdio>

namespace {

// The most the process may hold while a file of any size is stored or written out: it passes
// through in slices, so the process holds about what it held before (55 MB on SQLite, 95 MB on
// PostgreSQL beside a 100 MB file); holding the file once would take it past 150 MB.
constexpr double kProcessMb = 128;

// A PDF of the given size: a valid head and tail around one stream of random bytes, which no
// database compresses, written a megabyte at a time.
void writeLargePdf(const QString& path, qint64 bytes)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    const QByteArray head = "%PDF-1.4\n1 0 obj\n<< /Length " + QByteArray::number(bytes) + " >>\nstream\n";
    const QByteArray tail = "\nendstream\nendobj\ntrailer\n<< >>\n%%EOF\n";
    f.write(head);
    qint64 left = bytes - head.size() - tail.size();
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    while (left > 0) {
        const qint64 n = std::min<qint64>(left, chunk.size());
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(chunk.data()), chunk.size() / 4);
        f.write(chunk.constData(), n);
        left -= n;
    }
    f.write(tail);
}

} // namespace

int main(int argc, char** argv)
{
    bench::beforeApplication();
    QApplication app(argc, argv);
    qint64 megabytes = 100;
    int documents = 1000;
    bench::Setup setup;
    const bool started = setup.start(
        app.arguments(), "bench_documents",
        [&](const QStringList& args, int& i) {
            if (args[i] == "--mb" && i + 1 < args.size())
                megabytes = args[++i].toLongLong();
            else if (args[i] == "--documents" && i + 1 < args.size())
                documents = args[++i].toInt();
            else
                return false;
            return true;
        },
        "[--mb N] [--documents N]");
    if (!started)
        return setup.exitCode();
    db::Database& database = setup.database;
    bench::NativeConnection& native = *setup.native;
    modMain::SetUser(setup.firm.adminID, "admin", "Admin");
    modMain::DocumentFolder = setup.folder.filePath("documents");
    modMain::FilePreviewMaxSize = 1000000;
    app::registerForms();

    // The big contract's first driver holds the many documents, its second the large file.
    const qint64 big = setup.firm.bigContractID;
    const qint64 owner =
        database.scalar("SELECT MIN(ID) FROM Driver WHERE ContractID = ?", {big}).toLongLong();
    const qint64 driver =
        database.scalar("SELECT MIN(ID) FROM Driver WHERE ContractID = ? AND ID > ?", {big, owner}).toLongLong();
    const int held = database.scalar("SELECT COUNT(*) FROM DocumentMap WHERE MapType = 'Driver' AND MapID = ?", {owner})
                         .toInt();
    if (held < documents) {
        std::printf("  %d documents of 100 KB...\n", documents - held);
        std::fflush(stdout);
        const QByteArray blob(100 * 1000, 'x');
        QList<qint64> categories;
        {
            QSqlQuery q = database.query("SELECT ID FROM DocumentCategory ORDER BY ID");
            while (q.next())
                categories << q.value(0).toLongLong();
        }
        db::Transaction t(database, db::Access::LongChange);
        for (int i = held; i < documents; ++i) {
            const qint64 doc = db::insertRecord(database, "Documents",
                                                {{"Name", QStringLiteral("Scan %1").arg(i, 4, 10, QLatin1Char('0'))},
                                                 {"CategoryID", categories.at(i % categories.size())},
                                                 {"FileType", i % 3 ? "pdf" : "jpg"},
                                                 {"DocBlob", blob},
                                                 {"DocSize", blob.size()}});
            db::insertRecord(database, "DocumentMap", {{"ImageID", doc}, {"MapType", "Driver"}, {"MapID", owner}});
        }
        t.commit();
        if (database.dialect().isPostgres())
            database.exec("ANALYZE");
    }

    bench::Session s(setup, setup.firm.scale > 1
                                ? QStringLiteral("Document store, the firm %1 times over").arg(setup.firm.scale)
                                : QStringLiteral("Document store"));
    const int drivers = database.scalar("SELECT COUNT(*) FROM Driver").toInt();
    auto openOn = [&](qint64 id) {
        core::openDocuments(data::RecordKind::Driver, id);
        bench::show(forms::find<frmDocManager>());
    };
    const QString opening =
        QStringLiteral("open the document manager on one of %L1 drivers").arg(drivers);
    if (s.wanted(opening)) {
        const bench::Statements statements = bench::record(database, [&] { openOn(driver); });
        bench::closeWindows();
        const bench::Timing t = bench::timeBoth([&] { openOn(driver); }, [&] { native.replay(statements); },
                                                bench::closeWindows, s.options().runs);
        s.add(bench::Result{opening, 1, t.program, t.native, bench::Bound::Small});
    }
    bench::closeWindows();

    openOn(owner);
    auto* manager = forms::find<frmDocManager>();
    auto* tree = manager->findChild<ferrow::FlexGrid*>("fgTree");
    s.measure("outline of an owner's documents (100 KB each)", [&] { return tree->rows(); }, [&] {
        manager->FillDocumentTree();
        bench::paint();
    });
    bench::closeWindows();

    // --- one large file ----------------------------------------------------------------------------
    const qint64 bytes = megabytes * 1000 * 1000;
    const QString pdf = setup.folder.filePath("large.pdf");
    writeLargePdf(pdf, bytes);
    data::DocumentFields fields;
    fields.name = "large";
    fields.categoryID = database.scalar("SELECT ID FROM DocumentCategory WHERE Name = ?", {"Other"}).toLongLong();
    fields.fileType = "pdf";
    fields.filePath = pdf;
    qint64 id = 0;
    auto memory = [&s](const QString& doing, const bench::Peak& p) {
        s.add(bench::Result{"memory of the process while " + doing, 1, p.processMb, 0, bench::Bound::AtMost, kProcessMb,
                            "MB"});
        s.add(bench::Result{"of which " + doing + " added", 1, p.mb, 0, bench::Bound::None, 0, "MB"});
    };
    const QString storing = QStringLiteral("store a %1 MB PDF").arg(megabytes);
    const QString writing = QStringLiteral("write it out to the document folder");
    const QString copying = QStringLiteral("plain copy of the file (for comparison)");
    if (s.wanted(storing) || s.wanted(writing)) {
        // Each store replaces the document before: the database holds one large file at a time.
        auto store = [&] {
            if (id > 0)
                data::removeDocument(id, modMain::DocumentFolder, database);
            // With the progress the document manager shows, so its cost is in the figure.
            ferrow::ProgressDialog progress(QStringLiteral("Storing \"large\"..."));
            id = data::saveDocument(fields, "Driver", driver, "bench", QDateTime::currentDateTime(), database,
                                    progress.callback())
                     .id;
        };
        QList<double> times;
        bench::Peak most;
        for (int i = 0; i < 3; ++i) {
            const bench::Peak p = bench::measurePeak(store);
            times << p.ms;
            most.processMb = std::max(most.processMb, p.processMb);
            most.mb = std::max(most.mb, p.mb);
        }
        std::sort(times.begin(), times.end());
        s.add(bench::Result{storing, 1, times[1], 0, bench::Bound::None});
        memory("storing", most);

        QString written;
        auto writeOut = [&] {
            ferrow::ProgressDialog progress(QStringLiteral("Writing out \"large\"..."));
            written = data::extractDocument(id, modMain::DocumentFolder, database, progress.callback());
        };
        // Natively: the same bytes read in the database's binary form and written to a file
        // (PostgreSQL's in chunks as the program reads them; SQLite's whole).
        const QString nativeCopy = setup.folder.filePath("native.pdf");
        auto nativeOut = [&] {
            QFile out(nativeCopy);
            out.open(QIODevice::WriteOnly | QIODevice::Truncate);
            auto sink = [&](QByteArrayView chunk) { out.write(chunk.data(), chunk.size()); };
            if (database.dialect().isSQLite()) {
                native.readBinary({"SELECT DocBlob FROM Documents WHERE ID = ?", {id}}, sink);
                return;
            }
            constexpr qint64 kChunk = 2 * 1024 * 1024;
            for (qint64 offset = 0; offset < bytes; offset += kChunk)
                native.readBinary({"SELECT substr(DocBlob, ?, ?) FROM Documents WHERE ID = ?",
                                   {offset + 1, std::min(kChunk, bytes - offset), id}},
                                  sink);
        };
        const bench::Timing t = bench::timeBoth(writeOut, nativeOut, {}, 3, 0);
        if (QFile(written).size() != bytes || QFile(nativeCopy).size() != bytes) {
            std::fprintf(stderr, "the written-out copies have %lld and %lld bytes, not %lld\n", QFile(written).size(),
                         QFile(nativeCopy).size(), bytes);
            return 1;
        }
        s.add(bench::Result{writing, 1, t.program, t.native, bench::Bound::List});
        memory("writing it out", bench::measurePeak(writeOut));
        data::removeDocument(id, modMain::DocumentFolder, database);
    }
    if (s.wanted(copying)) {
        const double copy = bench::timeIt(
            [&] {
                QFile::remove(setup.folder.filePath("copy.pdf"));
                QFile::copy(pdf, setup.folder.filePath("copy.pdf"));
            },
            3);
        s.add(bench::Result{copying, 1, copy, 0, bench::Bound::None});
    }
    modMain::SetUser(0, "", "");
    return s.print();
}
