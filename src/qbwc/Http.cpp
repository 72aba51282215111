#include "qbwc/Http.h"

#include <QElapsedTimer>
#include <QSslConfiguration>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTimer>

namespace ferrow::qbwc {

QByteArray HttpRequest::header(const QByteArray& lowerName) const
{
    for (const auto& h : headers)
        if (h.first == lowerName)
            return h.second;
    return QByteArray();
}

QByteArray httpReason(int status)
{
    switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 411: return "Length Required";
    case 413: return "Payload Too Large";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

namespace {

bool isToken(const QByteArray& s)
{
    if (s.isEmpty())
        return false;
    for (char c : s)
        if (c <= 32 || c >= 127 || QByteArrayView("()<>@,;:\\\"/[]?={}").contains(c))
            return false;
    return true;
}

} // namespace

// One client connection: reads requests one after the other, each within the limits, and
// writes the handler's answers in order.
class HttpServer::Connection : public QObject {
public:
    Connection(HttpServer& server, QTcpSocket* socket) : QObject(&server), server_(server), socket_(socket)
    {
        socket_->setParent(this);
        // Qt buffers what arrives between two reads; bounded, a fast sender cannot fill memory
        // faster than the limits below are checked.
        socket_->setReadBufferSize(256 * 1024);
        // Answers are small and awaited one by one.
        socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        timer_.setSingleShot(true);
        connect(&timer_, &QTimer::timeout, this, [this] { timedOut(); });
        connect(socket_, &QTcpSocket::readyRead, this, [this] { read(); });
        connect(socket_, &QTcpSocket::disconnected, this, [this] { server_.dropped(this); });
        timer_.start(server_.limits_.idleTimeoutMs);
        if (socket_->bytesAvailable() > 0)
            read();
    }

private:
    enum class Phase { Idle, Head, Body, Closing };

    HttpServer& server_;
    QTcpSocket* socket_;
    QTimer timer_;
    QByteArray buffer_;
    Phase phase_ = Phase::Idle;
    HttpRequest request_;
    qsizetype bodyLength_ = 0;
    bool keepAlive_ = true;
    QElapsedTimer started_;

    const HttpLimits& limits() const { return server_.limits_; }

    void read()
    {
        if (phase_ == Phase::Closing) {
            socket_->readAll();
            return;
        }
        buffer_ += socket_->readAll();
        for (;;) {
            if (phase_ == Phase::Idle) {
                if (buffer_.isEmpty())
                    return;
                phase_ = Phase::Head;
                started_.start();
                timer_.start(limits().headerTimeoutMs);
            }
            if (phase_ == Phase::Head) {
                const qsizetype end = buffer_.indexOf("\r\n\r\n");
                if ((end < 0 && buffer_.size() > limits().maxHeaderBytes) || end > limits().maxHeaderBytes)
                    return refuse(431, QStringLiteral("The request's headers are larger than the service accepts."));
                if (end < 0)
                    return;
                const QByteArray head = buffer_.left(end);
                buffer_.remove(0, end + 4);
                if (!readHead(head))
                    return;
                phase_ = Phase::Body;
                timer_.start(int(qMax<qint64>(1, limits().requestTimeoutMs - started_.elapsed())));
                if (bodyLength_ > buffer_.size() &&
                    request_.header("expect").toLower() == "100-continue")
                    socket_->write("HTTP/1.1 100 Continue\r\n\r\n");
            }
            if (phase_ == Phase::Body) {
                if (buffer_.size() < bodyLength_)
                    return;
                request_.body = buffer_.left(bodyLength_);
                buffer_.remove(0, bodyLength_);
                timer_.stop();
                HttpResponse answer;
                try {
                    answer = server_.handler_(request_);
                } catch (const std::exception& e) {
                    answer = server_.refusal(500, QString::fromLocal8Bit(e.what()));
                }
                request_ = HttpRequest();
                send(answer);
                if (phase_ == Phase::Closing)
                    return;
                phase_ = Phase::Idle;
                timer_.start(limits().idleTimeoutMs);
            }
        }
    }

    // The request line and the headers; false when the request was refused.
    bool readHead(const QByteArray& head)
    {
        const QList<QByteArray> lines = head.split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        if (first.size() != 3 || !isToken(first[0]) || first[1].isEmpty() || !first[2].startsWith("HTTP/1.")) {
            refuse(400, QStringLiteral("The request line could not be read."));
            return false;
        }
        request_.method = first[0];
        request_.target = first[1];
        keepAlive_ = first[2] == "HTTP/1.1";
        QByteArray length;
        for (int i = 1; i < lines.size(); ++i) {
            QByteArray line = lines[i];
            if (line.endsWith('\r'))
                line.chop(1);
            const qsizetype colon = line.indexOf(':');
            const QByteArray name = line.left(colon).toLower();
            if (colon <= 0 || !isToken(name)) {
                refuse(400, QStringLiteral("A header line could not be read."));
                return false;
            }
            const QByteArray value = line.mid(colon + 1).trimmed();
            request_.headers.append({name, value});
            if (name == "content-length") {
                if (!length.isNull() && length != value) {
                    refuse(400, QStringLiteral("The request gives two different lengths."));
                    return false;
                }
                length = value;
            } else if (name == "transfer-encoding") {
                refuse(411, QStringLiteral("The request must give its length (Content-Length)."));
                return false;
            } else if (name == "connection" && value.toLower() == "close") {
                keepAlive_ = false;
            }
        }
        bodyLength_ = 0;
        if (!length.isNull()) {
            bool ok = length.size() <= 18;
            for (char c : length)
                ok = ok && c >= '0' && c <= '9';
            if (!ok || length.isEmpty()) {
                refuse(400, QStringLiteral("The request's length could not be read."));
                return false;
            }
            bodyLength_ = length.toLongLong();
        } else if (request_.method == "POST") {
            refuse(411, QStringLiteral("The request must give its length (Content-Length)."));
            return false;
        }
        if (bodyLength_ > limits().maxBodyBytes) {
            refuse(413, QStringLiteral("The request is larger than the service accepts (%1 MB at most).")
                            .arg(limits().maxBodyBytes / (1024 * 1024)));
            return false;
        }
        return true;
    }

    void send(const HttpResponse& r)
    {
        const bool close = r.close || !keepAlive_;
        QByteArray out = "HTTP/1.1 " + QByteArray::number(r.status) + ' ' + httpReason(r.status) +
                         "\r\nContent-Type: " + r.contentType + "\r\nContent-Length: " +
                         QByteArray::number(r.body.size()) + "\r\n";
        if (close)
            out += "Connection: close\r\n";
        out += "\r\n";
        // One write: a head and a body written apart wait for each other's acknowledgement.
        // Sent now rather than at the event loop's next turn: the client is waiting for it.
        socket_->write(out + r.body);
        socket_->flush();
        if (close) {
            phase_ = Phase::Closing;
            timer_.stop();
            buffer_.clear();
            socket_->disconnectFromHost();
        }
    }

    void refuse(int status, const QString& text)
    {
        HttpResponse r = server_.refusal(status, text);
        r.close = true;
        send(r);
    }

    void timedOut()
    {
        if (phase_ == Phase::Idle) {
            phase_ = Phase::Closing;
            socket_->disconnectFromHost();
            return;
        }
        if (phase_ != Phase::Closing)
            refuse(408, QStringLiteral("The request did not arrive within the service's time limit."));
    }
};

HttpServer::HttpServer(Handler handler, HttpLimits limits, Refusal refusal, QObject* parent)
    : QObject(parent), handler_(std::move(handler)), limits_(limits), refusal_(std::move(refusal))
{
}

HttpServer::~HttpServer()
{
    // The connections are children of this object and go with it; the server first, so no
    // connection arrives meanwhile.
    server_.reset();
}

bool HttpServer::listen(const QHostAddress& address, quint16 port, const QSslConfiguration* tls, QString* error)
{
    if (tls) {
        auto ssl = std::make_unique<QSslServer>();
        ssl->setSslConfiguration(*tls);
        ssl->setHandshakeTimeout(limits_.handshakeTimeoutMs);
        server_ = std::move(ssl);
    } else {
        server_ = std::make_unique<QTcpServer>();
    }
    connect(server_.get(), &QTcpServer::pendingConnectionAvailable, this, [this] { accept(); });
    if (!server_->listen(address, port)) {
        if (error)
            *error = server_->errorString();
        return false;
    }
    return true;
}

quint16 HttpServer::port() const
{
    return server_ ? server_->serverPort() : 0;
}

HttpResponse HttpServer::refusal(int status, const QString& text) const
{
    if (refusal_)
        return refusal_(status, text);
    HttpResponse r;
    r.status = status;
    r.contentType = "text/plain; charset=utf-8";
    r.body = text.toUtf8() + '\n';
    return r;
}

void HttpServer::accept()
{
    while (QTcpSocket* socket = server_->nextPendingConnection()) {
        if (connections_.size() >= limits_.maxConnections) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connections_.insert(new Connection(*this, socket));
    }
}

void HttpServer::dropped(Connection* c)
{
    if (connections_.remove(c))
        c->deleteLater();
}

} // namespace ferrow::qbwc
