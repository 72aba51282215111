#include "viewer/PageRenderer.h"

#include <QCoreApplication>
#include <QFile>
#include <QImageReader>
#include <QtEndian>
#include <QMetaObject>
#include <QObject>

#include <poppler-qt6.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace ferrow::viewer {

namespace {

// Qt's image readers refuse a picture that would take more than their allocation limit as
// 32-bit pixels, whatever its depth (128 MB in Qt 6.4: a 600-dpi Letter scan even at 1 bit a
// pixel). The viewer keeps its own, truer count, so the limit is raised far enough not to
// refuse first what that count allows (and no further: it still guards every other reader).
constexpr int kReaderLimitMb = 1024;
// A band of a page scaled down is converted to 32 bits on its own, about this much at once.
constexpr qint64 kBandBytes = qint64(16) << 20;

void raiseReaderLimit()
{
    static const bool raised = [] {
        if (QImageReader::allocationLimit() > 0 && QImageReader::allocationLimit() < kReaderLimitMb)
            QImageReader::setAllocationLimit(kReaderLimitMb);
        return true;
    }();
    Q_UNUSED(raised);
}

bool isGrey(const QImage& image)
{
    switch (image.format()) {
    case QImage::Format_Grayscale8:
    case QImage::Format_Grayscale16:
        return true;
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
    case QImage::Format_Indexed8: {
        const QList<QRgb> colours = image.colorTable();
        return std::all_of(colours.begin(), colours.end(), [](QRgb c) { return qIsGray(c); });
    }
    default:
        return false;
    }
}

} // namespace

qint64 area(const QSize& size) { return qint64(size.width()) * size.height(); }

QSize fitPixels(const QSize& size, qint64 maxPixels)
{
    if (area(size) <= maxPixels)
        return size;
    const double scale = std::sqrt(double(maxPixels) / double(area(size)));
    return {std::max(1, int(size.width() * scale)), std::max(1, int(size.height() * scale))};
}

qint64 imageBytes(const QSize& size, QImage::Format format)
{
    const int bits = format == QImage::Format_Invalid ? 32 : QImage::toPixelFormat(format).bitsPerPixel();
    return (qint64(size.width()) * bits + 7) / 8 * size.height();
}

DecodePlan planDecode(QImageReader& reader)
{
    raiseReaderLimit();
    DecodePlan plan;
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (!size.isValid())
        return plan; // said by no header: decoded, and the decoded page is held to the budget
    plan.natural = size;
    if (reader.transformation() & QImageIOHandler::TransformationRotate90)
        plan.natural.transpose();
    const QImage::Format format = reader.imageFormat();
    const qint64 readerLimit = qint64(QImageReader::allocationLimit()) << 20;
    // What the reader allocates must pass its own limit too.
    auto fits = [&](const QSize& at, qint64 bytes) {
        return imageBytes(at, format) <= bytes && (readerLimit <= 0 || area(at) * 4 <= readerLimit);
    };
    if (reader.supportsOption(QImageIOHandler::ScaledSize)) {
        // The reader decodes at a half, a quarter or an eighth of the size as cheaply as whole
        // (a JPEG's does): the largest of those a page may be kept at. A size of exactly that
        // fraction is decoded so, without a further scaling of the page.
        for (const int f : {1, 2, 4, 8}) {
            const QSize at(std::max(1, size.width() / f), std::max(1, size.height() / f));
            if (fits(at, kMaxPageBytes)) {
                if (f > 1)
                    reader.setScaledSize(at);
                return plan;
            }
        }
        // Larger still: decoded at an eighth, which the reader then scales down to a page.
        const QSize eighth(std::max(1, size.width() / 8), std::max(1, size.height() / 8));
        if (fits(eighth, kMaxDecodeBytes)) {
            reader.setScaledSize(fitPixels(size, area(size) * kMaxPageBytes / imageBytes(size, format)));
            return plan;
        }
        plan.tooLarge = true;
        return plan;
    }
    // Decoded whole, then scaled down where it is larger than a page may be kept.
    plan.tooLarge = !fits(size, kMaxDecodeBytes);
    return plan;
}

bool bmpHoldsItsRows(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(34);
    if (head.size() < 26 || !head.startsWith("BM"))
        return true;
    auto u16 = [&head](int at) { return qFromLittleEndian<quint16>(head.constData() + at); };
    auto u32 = [&head](int at) { return qFromLittleEndian<quint32>(head.constData() + at); };
    const quint32 pixelsAt = u32(10), headerSize = u32(14);
    qint64 width = 0, height = 0, bits = 0;
    if (headerSize == 12) { // the oldest header: 16-bit sizes
        width = u16(18), height = u16(20), bits = u16(24);
    } else if (headerSize >= 40 && head.size() >= 34) {
        width = qint32(u32(18)), height = qint32(u32(22)), bits = u16(28);
        const quint32 compression = u32(30);
        if (compression != 0 && compression != 3 && compression != 6)
            return true; // run-length coded: how long it is, the rows alone tell
    } else {
        return true;
    }
    const qint64 rowBytes = (std::abs(width) * bits + 31) / 32 * 4;
    return qint64(pixelsAt) + rowBytes * std::abs(height) <= file.size();
}

QImage decodePicture(const QString& path, const QByteArray& format, int page, bool* tooLarge)
{
    QImageReader reader(path, format);
    if (page > 0 && !reader.jumpToImage(page))
        return {};
    const DecodePlan plan = planDecode(reader);
    if (plan.tooLarge) {
        if (tooLarge)
            *tooLarge = true;
        return {};
    }
    QImage image = reader.read();
    if (image.isNull())
        return {};
    if (imageBytes(image.size(), image.format()) > kMaxPageBytes)
        image = scaledDown(image, fitPixels(image.size(), kMaxPageBytes / (isGrey(image) ? 1 : 4)));
    return image;
}

QImage scaledDown(const QImage& source, const QSize& to)
{
    if (source.isNull() || to.isEmpty())
        return {};
    const bool grey = isGrey(source);
    const QImage::Format wide = source.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    QImage out(to, grey ? QImage::Format_Grayscale8 : wide);
    if (out.isNull())
        return {};
    // The source rows under each band of output rows, converted to 32 bits (what the smooth
    // scaling works on) and scaled down to the band.
    const double k = double(source.height()) / to.height();
    const int bandRows =
        std::max(1, int(double(kBandBytes) / (qint64(source.width()) * 4) / std::max(1.0, k)));
    for (int oy = 0; oy < to.height(); oy += bandRows) {
        const int rows = std::min(bandRows, to.height() - oy);
        const int y0 = std::clamp(int(std::floor(oy * k)), 0, source.height() - 1);
        const int y1 = std::clamp(int(std::ceil((oy + rows) * k)), y0 + 1, source.height());
        QImage band = source.copy(0, y0, source.width(), y1 - y0).convertToFormat(wide);
        band = band.scaled(to.width(), rows, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (grey)
            band.convertTo(QImage::Format_Grayscale8);
        if (band.isNull())
            return {};
        const qsizetype line = std::min(out.bytesPerLine(), band.bytesPerLine());
        for (int r = 0; r < rows; ++r)
            std::memcpy(out.scanLine(oy + r), band.constScanLine(r), size_t(line));
    }
    return out;
}

bool RenderJob::same(const RenderJob& o) const
{
    return kind == o.kind && page == o.page && scale == o.scale && part == o.part && size == o.size &&
           fromKey == o.fromKey;
}

RenderJob RenderJob::pdfPage(int page, double scale)
{
    RenderJob job;
    job.page = page;
    job.scale = scale;
    return job;
}

RenderJob RenderJob::pdfPart(int page, double scale, const QRect& part)
{
    RenderJob job = pdfPage(page, scale);
    job.kind = PdfPart;
    job.part = part;
    return job;
}

RenderJob RenderJob::picture(int page)
{
    RenderJob job;
    job.kind = Picture;
    job.page = page;
    return job;
}

RenderJob RenderJob::scaled(int page, const QImage& from, const QSize& size)
{
    RenderJob job = picture(page);
    job.kind = Scale;
    job.from = from;
    job.fromKey = from.cacheKey();
    job.size = size;
    return job;
}

// --- the thread ----------------------------------------------------------------------------------

namespace {

// The drawing threads still running: the application stops them and waits for them as it
// ends (a viewer it never destroyed included), so that none is inside poppler while the
// program's statics go.
struct Running {
    std::mutex m;
    std::condition_variable done;
    int count = 0;
    std::vector<std::weak_ptr<PageRenderer::State>> states;
};

Running& running()
{
    static Running* r = new Running; // never destroyed: a thread may end after the statics go
    return *r;
}

void stop(PageRenderer::State& s);

void stopAndWaitForThreads()
{
    Running& r = running();
    std::vector<std::weak_ptr<PageRenderer::State>> states;
    {
        std::lock_guard lock(r.m);
        states.swap(r.states);
    }
    for (const std::weak_ptr<PageRenderer::State>& weak : states)
        if (const std::shared_ptr<PageRenderer::State> s = weak.lock())
            stop(*s);
    std::unique_lock lock(r.m);
    r.done.wait(lock, [&] { return r.count == 0; });
}

bool shouldAbort(const QVariant& payload)
{
    return reinterpret_cast<const std::atomic<bool>*>(payload.value<quintptr>())->load();
}

} // namespace

struct PageRenderer::State {
    QObject* receiver = nullptr; // alive while `stop` is not set
    Deliver deliver;
    mutable std::mutex m;
    std::condition_variable changed;
    bool stop = false;
    // The file, and the how-manieth it is: a result for an earlier one is dropped.
    quint64 file = 0;
    QString path;
    bool pdf = false;
    int pdfPages = 0;
    QByteArray format;
    QList<RenderJob> queue;
    std::optional<RenderJob> current;
    QList<RenderJob> arriving;      // done, their results on their way to the viewer
    // Set when the job under way is no longer wanted: poppler stops at its next check, and
    // the result is dropped.
    std::atomic<bool> abort{false};
};

namespace {

std::unique_ptr<Poppler::Document> loadPdf(const QString& path, int pages)
{
    std::unique_ptr<Poppler::Document> doc = Poppler::Document::load(path);
    // The viewer read the file's pages from a document of its own: one that reads otherwise
    // now (the file changed in between) draws nothing rather than another file's pages.
    if (!doc || doc->isLocked() || doc->numPages() != pages)
        return nullptr;
    doc->setRenderHint(Poppler::Document::Antialiasing);
    doc->setRenderHint(Poppler::Document::TextAntialiasing);
    return doc;
}

QImage renderPdf(Poppler::Document& doc, const RenderJob& job, std::atomic<bool>& abort)
{
    const std::unique_ptr<Poppler::Page> page = doc.page(job.page);
    if (!page)
        return {};
    const double dpi = kScreenDpi * job.scale;
    const QRect part = job.kind == RenderJob::PdfPart ? job.part : QRect(-1, -1, -1, -1);
    return page->renderToImage(dpi, dpi, part.x(), part.y(), part.width(), part.height(), Poppler::Page::Rotate0,
                               nullptr, nullptr, shouldAbort, QVariant::fromValue(quintptr(&abort)));
}

void work(const std::shared_ptr<PageRenderer::State>& s);

void stop(PageRenderer::State& s)
{
    std::lock_guard lock(s.m);
    s.stop = true;
    s.abort = true;
    s.queue.clear();
    s.changed.notify_all();
}

} // namespace

PageRenderer::PageRenderer(QObject* receiver, Deliver deliver) : s_(std::make_shared<State>())
{
    s_->receiver = receiver;
    s_->deliver = std::move(deliver);
    static const bool waits = [] {
        if (QCoreApplication::instance())
            qAddPostRoutine(stopAndWaitForThreads);
        return true;
    }();
    Q_UNUSED(waits);
    {
        std::lock_guard lock(running().m);
        ++running().count;
        std::erase_if(running().states, [](const std::weak_ptr<State>& w) { return w.expired(); });
        running().states.push_back(s_);
    }
    std::thread(work, s_).detach();
}

PageRenderer::~PageRenderer() { stop(*s_); }

void PageRenderer::open(const QString& path, bool pdf, int pdfPages, const QByteArray& format)
{
    std::lock_guard lock(s_->m);
    ++s_->file;
    s_->arriving.clear(); // for the file before: dropped as they arrive
    s_->path = path;
    s_->pdf = pdf;
    s_->pdfPages = pdfPages;
    s_->format = format;
    s_->queue.clear();
    if (s_->current)
        s_->abort = true;
    s_->changed.notify_all();
}

void PageRenderer::close() { open(QString(), false, 0, QByteArray()); }

void PageRenderer::want(const QList<RenderJob>& jobs)
{
    std::lock_guard lock(s_->m);
    s_->queue.clear();
    // What is done and on its way is not made again.
    for (const RenderJob& job : jobs)
        if (std::none_of(s_->arriving.begin(), s_->arriving.end(), [&](const RenderJob& a) { return a.same(job); }))
            s_->queue << job;
    if (s_->current) {
        const auto under = std::find_if(s_->queue.begin(), s_->queue.end(),
                                        [&](const RenderJob& j) { return j.same(*s_->current); });
        // Still wanted: it goes on (unless it was already told to stop: then it is made again).
        if (under != s_->queue.end() && !s_->abort)
            s_->queue.erase(under);
        else
            s_->abort = true;
    }
    s_->changed.notify_all();
}

bool PageRenderer::busy() const
{
    std::lock_guard lock(s_->m);
    return s_->current.has_value() || !s_->queue.isEmpty() || !s_->arriving.isEmpty();
}

void PageRenderer::idle()
{
    std::unique_lock lock(s_->m);
    s_->queue.clear();
    if (s_->current)
        s_->abort = true;
    s_->changed.wait(lock, [&] { return !s_->current; });
}

namespace {

void work(const std::shared_ptr<PageRenderer::State>& s)
{
    std::unique_ptr<Poppler::Document> doc;
    quint64 docFile = 0;
    std::unique_lock lock(s->m);
    for (;;) {
        s->changed.wait(lock, [&] { return s->stop || !s->queue.isEmpty() || (doc && docFile != s->file); });
        if (s->stop)
            break;
        if (doc && docFile != s->file) {
            // Another file: the document of the last one goes at once, not with the next job.
            lock.unlock();
            doc.reset();
            lock.lock();
            continue;
        }
        RenderJob job = s->queue.takeFirst();
        s->current = job;
        s->abort = false;
        const quint64 file = s->file;
        const QString path = s->path;
        const bool pdf = s->pdf;
        const int pages = s->pdfPages;
        const QByteArray format = s->format;
        lock.unlock();

        RenderResult result;
        if (pdf) {
            if (docFile != file) {
                doc.reset();
                doc = loadPdf(path, pages);
                docFile = file;
            }
            if (doc)
                result.image = renderPdf(*doc, job, s->abort);
        } else if (job.kind == RenderJob::Picture) {
            result.image = decodePicture(path, format, job.page, &result.tooLarge);
        } else if (job.kind == RenderJob::Scale) {
            result.image = scaledDown(job.from, job.size);
        }
        job.from = QImage(); // the page it was made from is the viewer's to let go
        result.job = job;

        lock.lock();
        s->current.reset();
        if (!s->stop && !s->abort && s->file == file) {
            s->arriving << result.job;
            QMetaObject::invokeMethod(
                s->receiver,
                [s, result, file] {
                    bool current = false;
                    {
                        std::lock_guard arrived(s->m);
                        const auto at = std::find_if(s->arriving.begin(), s->arriving.end(),
                                                     [&](const RenderJob& a) { return a.same(result.job); });
                        if (at != s->arriving.end())
                            s->arriving.erase(at);
                        // A result for the file shown before is dropped.
                        current = !s->stop && s->file == file;
                    }
                    if (current)
                        s->deliver(result);
                },
                Qt::QueuedConnection);
        }
        s->changed.notify_all();
    }
    lock.unlock();
    doc.reset();
    std::lock_guard done(running().m);
    --running().count;
    running().done.notify_all();
}

} // namespace

} // namespace ferrow::viewer
