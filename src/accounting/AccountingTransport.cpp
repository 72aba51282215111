/*
 * Turns the accounting settings file into a Transport that qbXML requests are sent over.
 * readAccountingSettings reads the file that was found and hands its text to
 * parseAccountingSettings, which reads Key=Value lines into AccountingSettings. openTransport then
 * builds an HTTP transport or a company-file transport from those settings, or one that refuses
 * every request with the settings error. HttpTransport::process writes the HTTP request head and
 * runs one Exchange in a local event loop. It maps each failure to QbError along with whether the
 * request may have reached the endpoint. cancel works through abort_, which points at the live
 * exchange only while process runs.
 */
#include "accounting/AccountingTransport.h"

#include "accounting/QbCompanyFile.h"
#include "accounting/QbXml.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QRegularExpression>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>

namespace ferrow::qb {

namespace {

// Settings that could not be used: every request reports why.
class UnusableTransport : public Transport {
public:
    explicit UnusableTransport(QString why) : why_(std::move(why)) {}
    // Each request raises SystemNotAvailable with the stored reason, so a settings problem shows
    // up when the first request is sent.
    QString process(const QString&) override { throw QbError(SystemNotAvailable, why_); }

private:
    QString why_;
};

} // namespace

namespace {

// One HTTP exchange: connect, write the request once, read the answer as it arrives. Written
// over a plain socket rather than QNetworkAccessManager, which posts a request again by itself
// when a connection closes before any answer, and so would add an invoice twice.
class Exchange : public QObject {
public:
    Exchange(const QUrl& url, const HttpLimits& limits, QByteArray request)
        : url_(url), limits_(limits), request_(std::move(request))
    {
    }

    // Stays 0 until a final (non-1xx) status line has been read.
    int status = 0;
    QByteArray body;
    QString failure;        // empty when a whole answer arrived
    // Set when the request is written, which happens only once the connection (or TLS handshake)
    // is ready; it does not prove any bytes arrived.
    bool written = false;   // the request may have reached the endpoint

    // Blocks in its own event loop until finish or fail sets done_; afterwards no signal can reach
    // this object.
    void run()
    {
        const bool tls = url_.scheme() == QLatin1String("https");
        // The socket is a child of this exchange, so it is deleted along with it.
        QTcpSocket* socket = tls ? new QSslSocket(this) : new QTcpSocket(this);
        socket_ = socket;
        connect(socket, &QTcpSocket::readyRead, this, [this] { progress(); read(); });
        connect(socket, &QTcpSocket::bytesWritten, this, [this] { progress(); });
        connect(socket, &QTcpSocket::disconnected, this, [this] { closed(); });
        // A remote close goes to closed(), so an answer framed by the close can still complete;
        // any other error fails, worded by whether the request was written.
        connect(socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
            if (e == QAbstractSocket::RemoteHostClosedError)
                closed();
            else
                fail(written ? QStringLiteral("the connection failed: %1").arg(socket_->errorString())
                             : QStringLiteral("could not be reached: %1").arg(socket_->errorString()));
        });
        // Falls back to 443 or 80 when the URL names no port.
        const quint16 port = quint16(url_.port(tls ? 443 : 80));
        if (tls) {
            auto* ssl = static_cast<QSslSocket*>(socket);
            // Over TLS the request is written only after the handshake, not on plain connect.
            connect(ssl, &QSslSocket::encrypted, this, [this] { send(); });
            ssl->connectToHostEncrypted(url_.host(), port);
        } else {
            connect(socket, &QTcpSocket::connected, this, [this] { send(); });
            socket->connectToHost(url_.host(), port);
        }
        // Two timers: idle_ is restarted on every read or write; total_ runs once from the start.
        idle_.setSingleShot(true);
        connect(&idle_, &QTimer::timeout, this, [this] {
            fail(QStringLiteral("sent nothing for %1 seconds").arg(seconds(limits_.idleMs)));
        });
        idle_.start(limits_.idleMs);
        total_.setSingleShot(true);
        connect(&total_, &QTimer::timeout, this, [this] {
            fail(QStringLiteral("did not answer within %1 seconds").arg(seconds(limits_.totalMs)));
        });
        total_.start(limits_.totalMs);
        // Skips the loop when a signal already ended the exchange, since a quit before exec would
        // not stop it.
        if (!done_)
            loop_.exec();
        idle_.stop();
        total_.stop();
        // Disconnecting before abort keeps abort's own disconnected or error signals from calling
        // back into this exchange.
        socket->disconnect(this);
        socket->abort();
    }

    // Lets cancel end a running exchange; as with any fail, only the first reason is kept.
    void abort(const QString& why) { fail(why); }

private:
    QUrl url_;
    HttpLimits limits_;
    QByteArray request_;
    QTcpSocket* socket_ = nullptr;
    QEventLoop loop_;
    QTimer idle_, total_;
    bool done_ = false;

    // What has come so far, and what is still to come.
    QByteArray buffer_;
    bool headerRead_ = false;
    enum class Framing { Length, Chunked, UntilClose } framing_ = Framing::UntilClose;
    // Counts the bytes still owed: of the whole body for Length, of the current chunk for Chunked.
    qint64 remaining_ = 0;      // bytes of the body (Length) or of the current chunk (Chunked)
    bool inChunkData_ = false;

    // Rounds up, so 1500 ms reads "2" and 1000 ms reads "1".
    static QString seconds(int ms) { return QString::number((ms + 999) / 1000); }

    // Once done_ is set, the idle timer is no longer restarted.
    void progress()
    {
        if (!done_)
            idle_.start(limits_.idleMs);
    }

    // Idempotent: only the first call quits the loop.
    void finish()
    {
        if (done_)
            return;
        done_ = true;
        loop_.quit();
    }

    // The first failure wins; a later timeout or close cannot overwrite it.
    void fail(const QString& why)
    {
        if (done_)
            return;
        failure = why;
        finish();
    }

    void send()
    {
        // Marked before the write, so even a partial write counts as having possibly reached the
        // endpoint.
        written = true;
        socket_->write(request_);
    }

    void closed()
    {
        if (done_)
            return;
        // Bytes may arrive together with the close, so they are parsed first; a complete Length or
        // chunked body then finishes normally.
        read();
        if (done_)
            return;
        // A close counts as success only when the header was read and the answer had no length and
        // was not chunked.
        if (headerRead_ && framing_ == Framing::UntilClose) {
            finish();
            return;
        }
        fail(written ? QStringLiteral("closed the connection before its answer was complete")
                     : QStringLiteral("could not be reached: the connection was closed"));
    }

    // Limits the running total of the body: with a 1 MB limit (1048576), a body of 1000000 bytes
    // plus a part of 100000 fails.
    bool take(const QByteArray& data)
    {
        if (body.size() + data.size() > limits_.maxAnswerBytes) {
            fail(QStringLiteral("sent an answer larger than %1").arg(sizeText(limits_.maxAnswerBytes)));
            return false;
        }
        body += data;
        return true;
    }

    // 1048576 gives "1 MB"; 1500 gives "1500 bytes".
    static QString sizeText(qint64 bytes)
    {
        if (bytes % (1024 * 1024) == 0)
            return QStringLiteral("%1 MB").arg(bytes / (1024 * 1024));
        return QStringLiteral("%1 bytes").arg(bytes);
    }

    void read()
    {
        while (!done_ && socket_->bytesAvailable() > 0) {
            // Reads at most 64 KiB per pass and loops while more is waiting, so the header and
            // body may arrive in one read.
            buffer_ += socket_->read(64 * 1024);
            if (!headerRead_ && !readHeader())
                return;
            if (headerRead_)
                readBody();
        }
    }

    // True once the header has been read (or the exchange has failed on it).
    bool readHeader()
    {
        // Loops because an interim 1xx answer and the final one can sit in the same buffer.
        for (;;) {
            const qsizetype end = buffer_.indexOf("\r\n\r\n");
            if (end < 0) {
                // A header with no blank line after 64 KiB is rejected rather than buffered
                // without end.
                if (buffer_.size() > 64 * 1024)
                    fail(QStringLiteral("sent an answer that is not HTTP"));
                return false;
            }
            const QList<QByteArray> lines = buffer_.left(end).split('\n');
            buffer_.remove(0, end + 4);
            // "HTTP/1.1 200 OK" splits into "HTTP/1.1", "200" and "OK"; the code is the second
            // part.
            const QList<QByteArray> statusLine = lines.first().trimmed().split(' ');
            bool ok = false;
            const int code = statusLine.size() >= 2 ? statusLine[1].toInt(&ok) : 0;
            if (!statusLine.first().startsWith("HTTP/1.") || !ok || code < 100 || code > 999) {
                fail(QStringLiteral("sent an answer that is not HTTP"));
                return false;
            }
            // An interim answer ("100 Continue") is followed by the real one.
            if (code < 200)
                continue;
            status = code;
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const QByteArray line = lines[i].trimmed();
                const qsizetype colon = line.indexOf(':');
                if (colon <= 0)
                    continue;
                const QByteArray name = line.left(colon).trimmed().toLower();
                const QByteArray value = line.mid(colon + 1).trimmed();
                // Chunked wins whichever header comes first: a later Content-Length is skipped,
                // and a later Transfer-Encoding overrides an earlier length.
                if (name == "transfer-encoding" && value.toLower().contains("chunked")) {
                    framing_ = Framing::Chunked;
                } else if (name == "content-length" && framing_ != Framing::Chunked) {
                    bool lengthOk = false;
                    remaining_ = value.toLongLong(&lengthOk);
                    if (!lengthOk || remaining_ < 0) {
                        fail(QStringLiteral("sent an answer that is not HTTP"));
                        return false;
                    }
                    framing_ = Framing::Length;
                }
            }
            headerRead_ = true;
            // A declared length over the limit fails before any body is read; true still reports
            // that the header was handled.
            if (framing_ == Framing::Length && remaining_ > limits_.maxAnswerBytes) {
                fail(QStringLiteral("sent an answer larger than %1").arg(sizeText(limits_.maxAnswerBytes)));
                return true;
            }
            // A zero Content-Length completes at once, since no body bytes will follow to trigger
            // finish.
            if (framing_ == Framing::Length && remaining_ == 0)
                finish();
            return true;
        }
    }

    void readBody()
    {
        if (framing_ == Framing::UntilClose) {
            // The whole buffer is body; the end comes only from closed().
            take(buffer_);
            buffer_.clear();
            return;
        }
        if (framing_ == Framing::Length) {
            // Takes at most the bytes still owed, leaving any extra in buffer_.
            const QByteArray part = buffer_.left(remaining_);
            buffer_.remove(0, part.size());
            remaining_ -= part.size();
            if (take(part) && remaining_ == 0)
                finish();
            return;
        }
        // Alternates between taking remaining_ bytes of chunk data (inChunkData_) and reading
        // CRLF-ended lines.
        while (!done_) {
            if (inChunkData_) {
                const QByteArray part = buffer_.left(remaining_);
                buffer_.remove(0, part.size());
                remaining_ -= part.size();
                if (!take(part) || remaining_ > 0)
                    return;
                inChunkData_ = false;
            }
            // The line after a chunk's data, then the next chunk's size line.
            const qsizetype eol = buffer_.indexOf("\r\n");
            if (eol < 0) {
                // A size line with no CRLF after 1024 bytes is rejected.
                if (buffer_.size() > 1024)
                    fail(QStringLiteral("sent an answer that is not HTTP"));
                return;
            }
            const QByteArray line = buffer_.left(eol).trimmed();
            buffer_.remove(0, eol + 2);
            // The empty line that ends each chunk's data is skipped before the next size line.
            if (line.isEmpty())
                continue;
            bool ok = false;
            // Hexadecimal size with any extension after ';' dropped: "1a;x=y" gives 26.
            const qint64 size = line.split(';').first().trimmed().toLongLong(&ok, 16);
            if (!ok || size < 0) {
                fail(QStringLiteral("sent an answer that is not HTTP"));
                return;
            }
            // The zero-size chunk ends the body; trailer lines after it are not read.
            if (size == 0) {
                finish();
                return;
            }
            // Checked against the size the chunk declares, before any of its data is taken.
            if (body.size() + size > limits_.maxAnswerBytes) {
                fail(QStringLiteral("sent an answer larger than %1").arg(sizeText(limits_.maxAnswerBytes)));
                return;
            }
            remaining_ = size;
            inChunkData_ = true;
        }
    }
};

} // namespace

HttpTransport::HttpTransport(QUrl url, HttpLimits limits) : url_(std::move(url)), limits_(limits) {}

// The flag stops the next process call; abort_ ends the exchange under way, if there is one.
void HttpTransport::cancel()
{
    cancelled_ = true;
    if (abort_)
        abort_();
}

QString HttpTransport::process(const QString& requestXml)
{
    // The URL without user info, so error messages never show the credentials.
    const QString where = url_.toString(QUrl::RemoveUserInfo);
    if (cancelled_)
        throw QbError(SystemNotAvailable, QStringLiteral("The run was cancelled."));
    const QByteArray payload = requestXml.toUtf8();
    // The request target is the encoded path plus its query; an empty path becomes "/".
    QByteArray target = url_.path(QUrl::FullyEncoded).toUtf8();
    if (target.isEmpty())
        target = "/";
    if (url_.hasQuery())
        target += '?' + url_.query(QUrl::FullyEncoded).toUtf8();
    // Connection: close lets an answer with no length or chunked framing end with the connection.
    QByteArray head = "POST " + target + " HTTP/1.1\r\nHost: " +
                      url_.adjusted(QUrl::RemoveUserInfo).authority(QUrl::FullyEncoded).toUtf8() +
                      "\r\nContent-Type: application/xml; charset=utf-8\r\nContent-Length: " +
                      QByteArray::number(payload.size()) + "\r\nConnection: close\r\n";
    if (!url_.userName().isEmpty())
        head += "Authorization: Basic " + (url_.userName() + ':' + url_.password()).toUtf8().toBase64() + "\r\n";
    Exchange exchange(url_, limits_, head + "\r\n" + payload);
    // Captures the local exchange by reference, so it is cleared as soon as run returns.
    abort_ = [&exchange] { exchange.abort(QStringLiteral("cancelled")); };
    exchange.run();
    abort_ = nullptr;
    // A cancel outranks any other outcome; like the failure below, it passes whether the request
    // was written.
    if (cancelled_)
        throw QbError(SystemNotAvailable, QStringLiteral("The run was cancelled."), exchange.written);
    if (!exchange.failure.isEmpty())
        throw QbError(SystemNotAvailable, QStringLiteral("The accounting endpoint %1 %2.").arg(where, exchange.failure),
                      exchange.written);
    // A non-2xx status means the endpoint received the request, so true is passed.
    if (exchange.status < 200 || exchange.status > 299)
        throw QbError(SystemNotAvailable,
                      QStringLiteral("The accounting endpoint %1 answered HTTP %2.").arg(where).arg(exchange.status), true);
    return QString::fromUtf8(exchange.body);
}

QString accountingSettingsFileName()
{
    return QStringLiteral("accounting.txt");
}

namespace {

// The numbers accounting.txt may set, with their bounds.
struct NumberKey {
    const char* name;
    qint64 least, most;
    void (*apply)(HttpLimits&, qint64);
};

// Values are given in seconds and MB: IdleTimeout=30 gives 30000 ms; MaxAnswerMB=8 gives 8388608
// bytes.
const NumberKey kNumberKeys[] = {
    {"IdleTimeout", 1, 3600, [](HttpLimits& l, qint64 n) { l.idleMs = int(n * 1000); }},
    {"RequestTimeout", 1, 86400, [](HttpLimits& l, qint64 n) { l.totalMs = int(n * 1000); }},
    {"MaxAnswerMB", 1, 1024, [](HttpLimits& l, qint64 n) { l.maxAnswerBytes = n * 1024 * 1024; }},
};

const NumberKey* numberKey(const QString& key)
{
    // Key names match without regard to case.
    for (const NumberKey& k : kNumberKeys)
        if (key.compare(QLatin1String(k.name), Qt::CaseInsensitive) == 0)
            return &k;
    return nullptr;
}

} // namespace

// Starts from the defaults; the first bad line returns with an error naming that line, and the
// lines after it are not read.
AccountingSettings parseAccountingSettings(const QString& text, const QString& folder,
                                           const QString& defaultCompanyFile)
{
    AccountingSettings s;
    s.companyFile = defaultCompanyFile;
    const QDir base(folder);
    bool transportGiven = false;
    // Accepts CRLF, LF or CR line endings.
    const QStringList lines = text.split(QRegularExpression("\r\n|\n|\r"));
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        // Line numbers count from 1 and include blank and comment lines, so they match an editor's
        // numbering.
        const QString where = QStringLiteral("%1, line %2").arg(accountingSettingsFileName()).arg(i + 1);
        const int eq = line.indexOf('=');
        // Rejects a line with no '=' and a line whose key is empty ("=x").
        if (eq <= 0) {
            s.error = where + ": a line must read Key=Value.";
            return s;
        }
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        if (key.compare("Transport", Qt::CaseInsensitive) == 0) {
            transportGiven = true;
            if (value.compare("CompanyFile", Qt::CaseInsensitive) == 0)
                s.kind = AccountingSettings::CompanyFile;
            else if (value.compare("HTTP", Qt::CaseInsensitive) == 0)
                s.kind = AccountingSettings::Http;
            else if (value.compare("WebConnector", Qt::CaseInsensitive) == 0)
                s.kind = AccountingSettings::WebConnector;
            else {
                s.error = where + ": Transport must be CompanyFile, HTTP or WebConnector.";
                return s;
            }
        } else if (key.compare("CompanyFile", Qt::CaseInsensitive) == 0) {
            if (value.isEmpty()) {
                s.error = where + ": CompanyFile names no file.";
                return s;
            }
            // A relative path is resolved against the folder that holds the settings file.
            s.companyFile = QDir::cleanPath(base.absoluteFilePath(value));
        } else if (key.compare("URL", Qt::CaseInsensitive) == 0) {
            s.url = QUrl(value, QUrl::StrictMode);
            if (!s.url.isValid() || (s.url.scheme() != "http" && s.url.scheme() != "https") || s.url.host().isEmpty()) {
                s.error = where + ": URL must be an http or https address.";
                return s;
            }
            // What goes there is the firm's invoices and customers, and the URL's user name and
            // password as Basic credentials: in clear only to this computer itself.
            const bool loopback = s.url.host() == QLatin1String("localhost") || QHostAddress(s.url.host()).isLoopback();
            if (s.url.scheme() == QLatin1String("http") && !loopback) {
                s.error = where + QStringLiteral(": URL must be an https address for %1: plain http, which anyone on the "
                                                 "network can read, goes to this computer only (localhost).")
                                      .arg(s.url.host());
                return s;
            }
        } else if (key.compare("QBXMLVersion", Qt::CaseInsensitive) == 0) {
            if (!isQbxmlVersion(value)) {
                s.error = where + ": QBXMLVersion must be a version number such as 13.0 or 16.0.";
                return s;
            }
            s.qbxmlVersion = value;
        } else if (const NumberKey* number = numberKey(key)) {
            bool ok = false;
            const qint64 n = value.toLongLong(&ok);
            // ok is tested first, so front() never runs on empty text; the digit test rejects a
            // signed value such as "+5".
            if (!ok || n < number->least || n > number->most || !value.front().isDigit()) {
                s.error = where + QStringLiteral(": %1 must be a whole number from %2 to %3.")
                                      .arg(number->name)
                                      .arg(number->least)
                                      .arg(number->most);
                return s;
            }
            number->apply(s.limits, n);
        } else {
            s.error = where + QStringLiteral(": unknown key \"%1\".").arg(key);
            return s;
        }
    }
    // A URL with no Transport line implies HTTP; an explicit Transport is kept even when a URL is
    // given.
    if (!transportGiven && !s.url.isEmpty())
        s.kind = AccountingSettings::Http;
    if (s.kind == AccountingSettings::Http && s.url.isEmpty())
        s.error = accountingSettingsFileName() + ": the HTTP transport needs a URL.";
    return s;
}

AccountingSettings readAccountingSettings(const db::SettingsFile& found, const QString& defaultCompanyFile)
{
    if (found.path.isEmpty()) {
        AccountingSettings s;
        s.companyFile = defaultCompanyFile;
        s.notSetUp = true;
        QStringList places;
        for (const QString& path : found.searched)
            places << QLatin1Char('"') + QDir::toNativeSeparators(path) + QLatin1Char('"');
        // Three places read "a", "b" and "c"; one place reads as itself; none gives empty text.
        const QString looked = places.size() > 1 ? places.mid(0, places.size() - 1).join(QStringLiteral(", ")) +
                                                       QStringLiteral(" and ") + places.last()
                                                 : places.value(0);
        s.error = QStringLiteral("The accounting package is not set up: Ferrow looked for %1 in %2 and found none, so "
                                 "nothing was sent to it. Write %1 in one of those folders, naming where the invoices "
                                 "go (a company file, a qbXML endpoint or the QuickBooks Web Connector), as the section "
                                 "\"The accounting package (QB Sync)\" of the administrator's guide shows "
                                 "(/usr/share/doc/ferrow/docs/ADMINISTRATION.md).")
                      .arg(accountingSettingsFileName(), looked);
        return s;
    }
    QFile file(found.path);
    // An unreadable file still records its path together with the error.
    if (!file.open(QIODevice::ReadOnly)) {
        AccountingSettings s;
        s.path = found.path;
        s.error = QStringLiteral("%1 cannot be read: %2").arg(QDir::toNativeSeparators(file.fileName()), file.errorString());
        return s;
    }
    AccountingSettings s = parseAccountingSettings(QString::fromUtf8(file.readAll()),
                                                   QFileInfo(found.path).absolutePath(), defaultCompanyFile);
    s.path = found.path;
    return s;
}

// Callers always get a transport; any settings error is raised only when a request is sent.
std::shared_ptr<Transport> openTransport(const AccountingSettings& settings)
{
    if (!settings.error.isEmpty())
        return std::make_shared<UnusableTransport>(settings.error);
    // Runs for the Web Connector are queued by the window and carried out by the service over
    // a transport of its own; nothing is sent from here.
    if (settings.kind == AccountingSettings::WebConnector)
        return std::make_shared<UnusableTransport>(
            QStringLiteral("%1 names the QuickBooks Web Connector: runs are queued for the Web Connector service, "
                           "not sent from this program.")
                .arg(accountingSettingsFileName()));
    std::shared_ptr<Transport> transport;
    if (settings.kind == AccountingSettings::Http)
        transport = std::make_shared<HttpTransport>(settings.url, settings.limits);
    else
        transport = std::make_shared<CompanyFile>(settings.companyFile);
    // The configured qbXML version is passed to both the HTTP and the company-file transport.
    transport->setQbxmlVersion(settings.qbxmlVersion);
    return transport;
}

} // namespace ferrow::qb
