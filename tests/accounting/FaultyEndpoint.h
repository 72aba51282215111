#pragma once
// A qbXML endpoint on the loopback address that serves a company file over HTTP and can play
// the faults of a real network after the package has taken a request: an error status, a
// connection dropped before or during the answer, an answer too slow or trickling, an HTML
// page, an answer without a usable transaction ID, nested too deep, far too large, or with a
// status that is not a plain number.
#include "accounting/AccountingTransport.h"
#include "accounting/QbXml.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <memory>

namespace qbsync_test {

enum class Fault {
    None,
    Http500,            // the package took it, the server then failed
    Http502,            // a gateway lost the package's answer
    DropBeforeAnswer,   // the connection closes with no answer at all
    DropDuringAnswer,   // half the answer, then the connection closes
    Slow,               // the answer comes long after the idle limit
    Trickle,            // one byte a second: never idle, never done
    HtmlPage,           // a proxy's error page with status 200
    NoTxnId,            // success without a TxnID
    HugeId,             // a TxnID of 100,000 characters
    Nested,             // elements nested 30,000 deep
    Huge,               // an answer of 300 MB, streamed
    StatusSpaced,       // statusCode=" 0 "
    StatusPlus,         // statusCode="+0"
    StatusMinus,        // statusCode="-0"
};

class FaultyEndpoint : public QObject {
public:
    explicit FaultyEndpoint(std::shared_ptr<ferrow::qb::Transport> company) : company_(std::move(company))
    {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = server_.nextPendingConnection()) {
                QObject::connect(s, &QTcpSocket::readyRead, this, [this, s] { read(s); });
                QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/qbxml").arg(server_.serverPort())); }

    int status = 200;                 // the HTTP status of every answer (200: the package's)
    Fault fault = Fault::None;        // played once, on the next request that adds a transaction
    bool dropEveryRequest = false;    // close every connection without an answer, unprocessed
    int slowMs = 10000;               // how late a Slow answer comes
    int trickleMs = 1000;             // one byte per this many milliseconds
    int posts = 0;                    // requests received whole
    int adds = 0;                     // of them, requests that add a transaction

private:
    QTcpServer server_;
    std::shared_ptr<ferrow::qb::Transport> company_;
    QHash<QTcpSocket*, QByteArray> pending_;

    static QByteArray header(int status, const char* type, qint64 length)
    {
        QByteArray h = "HTTP/1.1 " + QByteArray::number(status) + (status == 200 ? " OK" : " Server Error") +
                       "\r\nContent-Type: " + type + "\r\n";
        if (length >= 0)
            h += "Content-Length: " + QByteArray::number(length) + "\r\n";
        return h + "Connection: close\r\n\r\n";
    }

    static void answer(QTcpSocket* s, int status, const QByteArray& body, const char* type = "application/xml")
    {
        s->write(header(status, type, body.size()) + body);
        s->disconnectFromHost();
    }

    void read(QTcpSocket* s)
    {
        QByteArray& buffer = pending_[s];
        buffer += s->readAll();
        const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        qsizetype length = 0;
        for (const QByteArray& line : buffer.left(headerEnd).split('\n'))
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        if (buffer.size() < headerEnd + 4 + length)
            return;
        const QByteArray body = buffer.mid(headerEnd + 4, length);
        pending_.remove(s);
        ++posts;
        if (dropEveryRequest) {
            s->abort();
            return;
        }
        const bool isAdd = body.contains("<InvoiceAddRq") || body.contains("<CreditMemoAddRq");
        adds += isAdd ? 1 : 0;
        const Fault f = isAdd ? std::exchange(fault, Fault::None) : Fault::None;
        // The package takes the request first: every fault below comes after it.
        QByteArray xml;
        if (status == 200) {
            try {
                xml = company_->process(QString::fromUtf8(body)).toUtf8();
            } catch (const ferrow::qb::QbError&) {
            }
        }
        play(s, f, xml);
    }

    void play(QTcpSocket* s, Fault f, QByteArray xml)
    {
        static const QRegularExpression txnId("<TxnID>[^<]*</TxnID>");
        const QString text = QString::fromUtf8(xml);
        switch (f) {
        case Fault::None:
            answer(s, status, xml);
            return;
        case Fault::Http500:
            answer(s, 500, "<html><body><h1>Internal Server Error</h1></body></html>", "text/html");
            return;
        case Fault::Http502:
            answer(s, 502, "<html><body><h1>Bad Gateway</h1></body></html>", "text/html");
            return;
        case Fault::DropBeforeAnswer:
            s->abort();
            return;
        case Fault::DropDuringAnswer:
            s->write(header(200, "application/xml", xml.size()) + xml.left(xml.size() / 2));
            s->disconnectFromHost();
            return;
        case Fault::Slow: {
            QPointer<QTcpSocket> later(s);
            QTimer::singleShot(slowMs, this, [later, xml] {
                if (later)
                    answer(later, 200, xml);
            });
            return;
        }
        case Fault::Trickle: {
            auto bytes = std::make_shared<QByteArray>(header(200, "application/xml", xml.size()) + xml);
            auto* timer = new QTimer(this);
            QPointer<QTcpSocket> to(s);
            QObject::connect(timer, &QTimer::timeout, this, [timer, to, bytes] {
                if (!to || to->state() != QAbstractSocket::ConnectedState || bytes->isEmpty()) {
                    timer->deleteLater();
                    timer->stop();
                    return;
                }
                to->write(bytes->left(1));
                bytes->remove(0, 1);
            });
            timer->start(trickleMs);
            return;
        }
        case Fault::HtmlPage:
            answer(s, 200, "<html><head><title>Proxy Error</title></head><body><p>Try again later.<br></body></html>",
                   "text/html");
            return;
        case Fault::NoTxnId:
            answer(s, 200, QString(text).remove(txnId).toUtf8());
            return;
        case Fault::HugeId:
            answer(s, 200, QString(text).replace(txnId, "<TxnID>" + QString(100000, u'A') + "</TxnID>").toUtf8());
            return;
        case Fault::Nested: {
            const QString deep = QStringLiteral("<a>").repeated(30000) + QStringLiteral("</a>").repeated(30000);
            const qsizetype at = text.indexOf("</TxnID>") + 8;
            answer(s, 200, (text.left(at) + deep + text.mid(at)).toUtf8());
            return;
        }
        case Fault::Huge:
            stream(s, 300LL * 1024 * 1024);
            return;
        case Fault::StatusSpaced:
        case Fault::StatusPlus:
        case Fault::StatusMinus: {
            const char* loose = f == Fault::StatusSpaced ? "statusCode=\" 0 \"" : f == Fault::StatusPlus ? "statusCode=\"+0\""
                                                                                                       : "statusCode=\"-0\"";
            answer(s, 200, QString(text).replace("statusCode=\"0\"", loose).toUtf8());
            return;
        }
        }
    }

    // Writes `total` bytes of a well-formed beginning of an answer, made as the socket takes
    // them, never held whole; stops when the reader goes away.
    void stream(QTcpSocket* s, qint64 total)
    {
        s->write(header(200, "application/xml", -1) + "<?xml version=\"1.0\" ?><QBXML><QBXMLMsgsRs>");
        auto left = std::make_shared<qint64>(total);
        const QByteArray chunk = "<Pad>" + QByteArray(64 * 1024, 'x') + "</Pad>";
        auto more = [s, left, chunk] {
            while (*left > 0 && s->state() == QAbstractSocket::ConnectedState && s->bytesToWrite() < 1024 * 1024) {
                s->write(chunk);
                *left -= chunk.size();
            }
            if (*left <= 0 && s->state() == QAbstractSocket::ConnectedState)
                s->disconnectFromHost();
        };
        QObject::connect(s, &QTcpSocket::bytesWritten, s, more);
        more();
    }
};

} // namespace qbsync_test
