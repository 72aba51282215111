#include "qbwc/Http.h"

#include <QPointer>
#include <QSocketNotifier>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpServer>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <sys/socket.h>
#include <tuple>
#include <unistd.h>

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

// One client connection: its TLS handshake, then requests one after the other, each within the
// limits, the handler's answers written in order.
class HttpServer::Connection : public QObject {
public:
    Connection(HttpServer& server, QTcpSocket* socket, QHostAddress peer, bool tls)
        : QObject(&server), server_(server), socket_(socket), peer_(std::move(peer)), opened_(server.clock_.elapsed()),
          since_(opened_)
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
        connect(socket_, &QAbstractSocket::errorOccurred, this, [this] {
            // A handshake that failed, or a connection the peer broke: nothing more comes.
            if (phase_ == Phase::Handshake || socket_->state() != QAbstractSocket::ConnectedState)
                drop();
        });
        if (tls) {
            auto* ssl = static_cast<QSslSocket*>(socket_);
            connect(ssl, &QSslSocket::encrypted, this, [this] {
                enter(Phase::Idle);
                timer_.start(limits().idleTimeoutMs);
                read();
            });
            phase_ = Phase::Handshake;
            timer_.start(limits().handshakeTimeoutMs);
            ssl->startServerEncryption();
        } else {
            timer_.start(limits().idleTimeoutMs);
            if (socket_->bytesAvailable() > 0)
                read();
        }
    }

    const QHostAddress& peer() const { return peer_; }
    qint64 opened() const { return opened_; }
    // Since when it has done nothing new: in its state since then (a request arriving: since it
    // last brought kProgressBytes more).
    qint64 since() const { return since_; }

    enum class GivesWay { No, Busy, Stalled };
    // Whether it may give its place to a newcomer: never while the handler has its request
    // (whose answer would be lost); once it has done nothing new for a moment; and, busy as it
    // may be, once it has been open a long time, so that connections kept busy cannot hold the
    // table for good.
    GivesWay givesWay(qint64 now) const
    {
        if (phase_ == Phase::Handling || phase_ == Phase::Gone)
            return GivesWay::No;
        if (now - since_ >= limits().giveWayAfterMs)
            return GivesWay::Stalled;
        if (now - opened_ >= limits().busyGiveWayAfterMs)
            return GivesWay::Busy;
        return GivesWay::No;
    }
    // When it will give way, as it is now.
    qint64 givesWayAt() const { return std::min(since_ + limits().giveWayAfterMs, opened_ + limits().busyGiveWayAfterMs); }

    // Closed by the server: at once, without a word.
    void drop()
    {
        if (phase_ == Phase::Gone)
            return;
        phase_ = Phase::Gone;
        timer_.stop();
        socket_->abort();
        server_.dropped(this);
    }

private:
    enum class Phase { Handshake, Idle, Head, Body, Handling, Closing, Gone };

    HttpServer& server_;
    QTcpSocket* socket_;
    const QHostAddress peer_;
    const qint64 opened_;
    qint64 since_;
    qsizetype progress_ = 0;   // bytes of the request since since_
    QTimer timer_;
    QByteArray buffer_;
    Phase phase_ = Phase::Idle;
    HttpRequest request_;
    qsizetype bodyLength_ = 0;
    bool keepAlive_ = true;
    bool reading_ = false;
    quint64 requests_ = 0;

    const HttpLimits& limits() const { return server_.limits_; }

    // A request that brings this much within a moment is arriving, not trickling.
    static constexpr qsizetype kProgressBytes = 64 * 1024;

    void enter(Phase phase)
    {
        phase_ = phase;
        since_ = server_.clock_.elapsed();
        progress_ = 0;
    }

    void arrived(qsizetype bytes)
    {
        progress_ += bytes;
        if (progress_ >= kProgressBytes) {
            since_ = server_.clock_.elapsed();
            progress_ = 0;
        }
    }

    void read()
    {
        // Called again by an answer the handler gave at once: the loop below goes on.
        if (reading_)
            return;
        reading_ = true;
        readRequests();
        reading_ = false;
    }

    void readRequests()
    {
        for (;;) {
            switch (phase_) {
            case Phase::Handshake:
            case Phase::Handling:
                // Nothing is read meanwhile: what the client sends waits in the socket.
                return;
            case Phase::Closing:
            case Phase::Gone:
                socket_->readAll();
                return;
            case Phase::Idle:
                buffer_ += socket_->readAll();
                if (buffer_.isEmpty())
                    return;
                enter(Phase::Head);
                timer_.start(limits().headerTimeoutMs);
                break;
            case Phase::Head: {
                buffer_ += socket_->readAll();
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
                timer_.start(limits().bodyTimeoutMs);
                if (bodyLength_ > buffer_.size() && request_.header("expect").toLower() == "100-continue")
                    socket_->write("HTTP/1.1 100 Continue\r\n\r\n");
                break;
            }
            case Phase::Body: {
                const QByteArray more = socket_->read(qMax<qint64>(0, bodyLength_ - buffer_.size()));
                buffer_ += more;
                arrived(more.size());
                if (buffer_.size() < bodyLength_)
                    return;
                request_.body = buffer_.left(bodyLength_);
                buffer_.remove(0, bodyLength_);
                request_.peer = peer_;
                timer_.stop();
                enter(Phase::Handling);
                handle(std::exchange(request_, HttpRequest()));
                break;
            }
            }
        }
    }

    void handle(const HttpRequest& request)
    {
        const quint64 number = ++requests_;
        QPointer<Connection> self(this);
        Reply reply = [self, number](HttpResponse answer) {
            if (self && self->phase_ == Phase::Handling && self->requests_ == number)
                self->answered(answer);
        };
        try {
            server_.handler_(request, reply);
        } catch (const std::exception& e) {
            reply(server_.refusal(500, QString::fromLocal8Bit(e.what())));
        }
    }

    void answered(const HttpResponse& answer)
    {
        send(answer);
        // Its request no longer holds its place.
        server_.roomMayHaveCome();
        if (phase_ != Phase::Handling)
            return;
        enter(Phase::Idle);
        timer_.start(limits().idleTimeoutMs);
        // The next request may be here already.
        read();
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
            enter(Phase::Closing);
            buffer_.clear();
            // A client that does not take the answer is not waited for beyond the idle limit.
            timer_.start(limits().idleTimeoutMs);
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
        switch (phase_) {
        case Phase::Head:
        case Phase::Body:
            refuse(408, QStringLiteral("The request did not arrive within the service's time limit."));
            break;
        case Phase::Idle:
            enter(Phase::Closing);
            timer_.start(limits().idleTimeoutMs);
            socket_->disconnectFromHost();
            break;
        case Phase::Handshake:
        case Phase::Closing:
            drop();
            break;
        case Phase::Handling:
        case Phase::Gone:
            break;
        }
    }
};

HttpServer::HttpServer(Handler handler, HttpLimits limits, Refusal refusal, QObject* parent)
    : QObject(parent), handler_(std::move(handler)), limits_(limits), refusal_(std::move(refusal))
{
}

HttpServer::~HttpServer()
{
    // The connections are children of this object and go with it; the listener first, so no
    // connection arrives meanwhile.
    incoming_.reset();
    server_.reset();
}

bool HttpServer::listen(const QHostAddress& address, quint16 port, const QSslConfiguration* tls, QString* error)
{
    tls_ = tls ? std::make_unique<QSslConfiguration>(*tls) : nullptr;
    clock_.start();
    server_ = std::make_unique<QTcpServer>();
    server_->setListenBacklogSize(limits_.listenBacklog);
    if (!server_->listen(address, port)) {
        if (error)
            *error = server_->errorString();
        return false;
    }
    // Qt's server takes every connection waiting whenever one arrives; the service takes one
    // only when it has room for it, and leaves the others in the backlog, in their order.
    server_->pauseAccepting();
    incoming_ = std::make_unique<QSocketNotifier>(server_->socketDescriptor(), QSocketNotifier::Read);
    connect(incoming_.get(), &QSocketNotifier::activated, this, [this] { acceptWaiting(); });
    room_ = std::make_unique<QTimer>();
    room_->setSingleShot(true);
    connect(room_.get(), &QTimer::timeout, this, [this] { roomMayHaveCome(); });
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

void HttpServer::acceptWaiting()
{
    while (incoming_) {
        if (connections_.size() >= limits_.maxConnections && !givingWay(QHostAddress()))
            return waitForRoom();
        const int descriptor = ::accept4(int(server_->socketDescriptor()), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (descriptor >= 0) {
            take(descriptor);
            continue;
        }
        if (errno == EINTR || errno == ECONNABORTED)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            // No file descriptor to take it with: tried again a moment later, when connections
            // have closed, rather than at once and for ever.
            incoming_->setEnabled(false);
            QTimer::singleShot(1000, this, [this] {
                if (incoming_ && !waiting_)
                    incoming_->setEnabled(true);
            });
        }
        return;
    }
}

void HttpServer::waitForRoom()
{
    waiting_ = true;
    incoming_->setEnabled(false);
    // Woken when a connection goes, when a request is answered, or when the first of the others
    // gives way.
    std::optional<qint64> first;
    for (Connection* c : std::as_const(connections_))
        if (c->givesWay(c->givesWayAt()) != Connection::GivesWay::No && (!first || c->givesWayAt() < *first))
            first = c->givesWayAt();
    if (first)
        room_->start(int(std::max<qint64>(1, *first - clock_.elapsed())));
}

void HttpServer::roomMayHaveCome()
{
    if (!waiting_ || !incoming_)
        return;
    waiting_ = false;
    room_->stop();
    // The notifier tells again at once while a newcomer waits; acceptWaiting decides.
    incoming_->setEnabled(true);
}

void HttpServer::take(int descriptor)
{
    std::unique_ptr<QTcpSocket> socket = tls_ ? std::make_unique<QSslSocket>() : std::make_unique<QTcpSocket>();
    if (tls_)
        static_cast<QSslSocket*>(socket.get())->setSslConfiguration(*tls_);
    if (!socket->setSocketDescriptor(descriptor)) {
        ::close(descriptor);
        return;
    }
    QHostAddress peer = socket->peerAddress();
    bool mapped = false;
    const quint32 v4 = peer.toIPv4Address(&mapped);
    if (mapped)
        peer = QHostAddress(v4);
    // Closed at once: a client with its share of connections.
    if (perAddress_.value(peer) >= limits_.maxConnectionsPerAddress) {
        socket->abort();
        return;
    }
    if (connections_.size() >= limits_.maxConnections) {
        // acceptWaiting took it because one gives way.
        Connection* c = givingWay(peer);
        if (!c) {
            socket->abort();
            return;
        }
        c->drop();
    }
    ++perAddress_[peer];
    connections_.insert(new Connection(*this, socket.release(), peer, tls_ != nullptr));
}

HttpServer::Connection* HttpServer::givingWay(const QHostAddress& newcomer) const
{
    // First one that has done nothing new for a moment, then one open a long time; of those,
    // one from the address holding the most (the newcomer counted with its own), and of those
    // the one that has done nothing new the longest, or, busy, has been open the longest.
    const qint64 now = clock_.elapsed();
    Connection* chosen = nullptr;
    std::tuple<Connection::GivesWay, int, qint64> chosenRank;
    for (Connection* c : std::as_const(connections_)) {
        const Connection::GivesWay way = c->givesWay(now);
        if (way == Connection::GivesWay::No)
            continue;
        const int held = perAddress_.value(c->peer()) + (c->peer() == newcomer ? 1 : 0);
        const std::tuple rank(way, held, -(way == Connection::GivesWay::Stalled ? c->since() : c->opened()));
        if (!chosen || rank > chosenRank) {
            chosen = c;
            chosenRank = rank;
        }
    }
    return chosen;
}

void HttpServer::dropped(Connection* c)
{
    if (!connections_.remove(c))
        return;
    const auto it = perAddress_.find(c->peer());
    if (it != perAddress_.end() && --*it <= 0)
        perAddress_.erase(it);
    c->deleteLater();
    roomMayHaveCome();
}

} // namespace ferrow::qbwc
