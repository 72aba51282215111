// How the document store copes with large files and with many documents:
//  - storing a large PDF and writing it out again: the time, beside a plain copy of the same
//    file on the same disk, and the most memory the program held above what it held before
//    (at most 1.5 times the file);
//  - the outline of an owner with 1,000 documents of 100 KB each: the manager's outline filled,
//    beside its SQL read natively.
//
//   bench_documents                          a new SQLite database in a temporary folder
//   bench_documents --db "Driver=...;..."    that database (its documents are left in it)
//   bench_documents --mb N --documents N     the size of the large file, the outline's length
#include "Harness.h"

#include "core/modMain.h"
#include "data/Documents.h"
#include "db/Record.h"
#include "documents/frmDocManager.h"
#include "grid/FlexGrid.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <malloc.h>

namespace {

constexpr int kRuns = 3;
constexpr double kMemoryBound = 1.5;   // peak memory above the start, per byte of the file

// A value of /proc/self/status in kB ("VmRSS", "VmHWM").
qint64 statusKb(const char* key)
{
    QFile f("/proc/self/status");
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray prefix = QByteArray(key) + ":";
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

struct Measure {
    double ms = 0;
    double peakMb = 0;   // the most resident memory above the level before the run
};

// One run: the peak resident size is reset first, so the peak read after is this run's own.
Measure measure(const std::function<void()>& run)
{
    // Memory an earlier run freed is handed back first, so it cannot hide this run's own use.
    malloc_trim(0);
    QFile reset("/proc/self/clear_refs");
    if (reset.open(QIODevice::WriteOnly))
        reset.write("5");
    reset.close();
    const qint64 before = statusKb("VmRSS");
    QElapsedTimer t;
    t.start();
    run();
    Measure m;
    m.ms = t.nsecsElapsed() / 1e6;
    m.peakMb = (statusKb("VmHWM") - before) / 1024.0;
    return m;
}

// The median time and the largest peak of kRuns runs.
Measure repeat(const std::function<void()>& run)
{
    QList<Measure> runs;
    for (int i = 0; i < kRuns; ++i)
        runs << measure(run);
    std::sort(runs.begin(), runs.end(), [](const Measure& a, const Measure& b) { return a.ms < b.ms; });
    Measure m = runs[kRuns / 2];
    for (const Measure& r : runs)
        m.peakMb = std::max(m.peakMb, r.peakMb);
    return m;
}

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
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    QString connection;
    qint64 megabytes = 100;
    int documents = 1000;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == "--db" && i + 1 < args.size())
            connection = args[++i];
        else if (args[i] == "--mb" && i + 1 < args.size())
            megabytes = args[++i].toLongLong();
        else if (args[i] == "--documents" && i + 1 < args.size())
            documents = args[++i].toInt();
        else {
            std::fprintf(stderr, "usage: bench_documents [--db CONNECTION] [--mb N] [--documents N]\n");
            return 2;
        }
    }
    QTemporaryDir tmp;
    db::Database database;
    db::ConnectionSpec target;
    if (!bench::openDatabase(connection, tmp.path(), database, target))
        return 1;
    bench::NativeConnection native(target);
    if (!native.ok()) {
        std::fprintf(stderr, "%s\n", qPrintable(native.error()));
        return 1;
    }
    modMain::SetUser(1, "bench", "Admin");
    modMain::DocumentFolder = tmp.filePath("documents");
    modMain::FilePreviewMaxSize = 1000000;

    const qint64 customer = db::insertRecord(database, "Customer", {{"Name", "Bench Freight"}, {"InActive", 0}});
    const qint64 contract = db::insertRecord(database, "ServiceContract", {{"CustomerID", customer}});
    const qint64 driver = db::insertRecord(database, "Driver", {{"ContractID", contract}, {"LastName", "Bench"}});

    // --- an owner with many documents (timed before the large file churns the disk cache) ---------
    const qint64 owner = db::insertRecord(database, "Driver", {{"ContractID", contract}, {"LastName", "Many"}});
    {
        const QByteArray blob(100 * 1000, 'x');
        const QList<QVariantList> cats = [&] {
            QList<QVariantList> ids;
            QSqlQuery q = database.query("SELECT ID FROM DocumentCategory");
            while (q.next())
                ids << QVariantList{q.value(0)};
            return ids;
        }();
        db::Transaction t(database);
        for (int i = 0; i < documents; ++i) {
            const qint64 doc = db::insertRecord(database, "Documents",
                                                {{"Name", QStringLiteral("Scan %1").arg(i, 4, 10, QLatin1Char('0'))},
                                                 {"CategoryID", cats.at(i % cats.size()).at(0)},
                                                 {"FileType", i % 3 ? "pdf" : "jpg"},
                                                 {"DocBlob", blob},
                                                 {"DocSize", blob.size()}});
            db::insertRecord(database, "DocumentMap", {{"ImageID", doc}, {"MapType", "Driver"}, {"MapID", owner}});
        }
        t.commit();
    }
    if (database.dialect().isPostgres())
        database.exec("ANALYZE");
    frmDocManager manager;
    manager.SetType("Driver");
    manager.SetID(owner);
    auto* tree = manager.findChild<ferrow::FlexGrid*>("fgTree");
    bench::Report report("Document manager");
    const double fill = bench::timeIt([&] { manager.FillDocumentTree(); });
    const double bare = bench::timeIt([&] { native.read(data::ownerDocumentsQuery("Driver", owner, database.dialect())); });
    report.add("outline of an owner's documents (100 KB each)", tree->rows(), fill, bare);

    // --- one large file ----------------------------------------------------------------------------
    const qint64 bytes = megabytes * 1000 * 1000;
    const QString pdf = tmp.filePath("large.pdf");
    writeLargePdf(pdf, bytes);
    data::DocumentFields fields;
    fields.name = "large";
    fields.categoryID = database.scalar("SELECT ID FROM DocumentCategory WHERE Name = ?", {"Other"}).toLongLong();
    fields.fileType = "pdf";
    fields.filePath = pdf;
    qint64 id = 0;
    const Measure store = repeat([&] {
        id = data::saveDocument(fields, "Driver", driver, "bench", QDateTime::currentDateTime(), database).id;
    });
    QString written;
    const Measure extract = repeat([&] { written = data::extractDocument(id, modMain::DocumentFolder, database); });
    if (QFile(written).size() != bytes) {
        std::fprintf(stderr, "the written-out copy has %lld bytes, not %lld\n", QFile(written).size(), bytes);
        return 1;
    }
    const Measure copy = repeat([&] {
        QFile::remove(tmp.filePath("copy.pdf"));
        QFile::copy(pdf, tmp.filePath("copy.pdf"));
    });

    std::printf("\nA file of %lld MB\n\n%-44s %10s %14s %16s\n", megabytes, "operation", "ms", "peak MB above",
                "peak / file size");
    const double fileMb = bytes / 1048576.0;
    bool memoryWithin = true;
    auto line = [&](const char* what, const Measure& m, bool bounded) {
        const double ratio = m.peakMb / fileMb;
        std::printf("%-44s %10.0f %14.1f %16.2f\n", what, m.ms, m.peakMb, ratio);
        memoryWithin = memoryWithin && (!bounded || ratio <= kMemoryBound);
    };
    line("store the file", store, true);
    line("write the stored file out", extract, true);
    line("plain copy of the file (reference)", copy, false);

    int code = report.print();
    if (!memoryWithin) {
        std::printf("Storing or writing out the file took more than %.1f times its size in memory.\n", kMemoryBound);
        code = 1;
    }
    db::setCurrent(nullptr);
    return code;
}
