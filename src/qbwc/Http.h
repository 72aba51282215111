#pragma once
// A small HTTP/1.1 server for the Web Connector service: HTTPS with TLS sockets of its own,
// plain HTTP (which the service allows on a loopback address only) without. Requests carry a
// Content-Length (no chunked bodies); an "Expect: 100-continue" is answered before the body is
// read. Every limit is enforced while reading, so no client can make the service hold more than
// one body of the largest allowed size or keep a connection open longer than the time limits:
// a larger body gets 413 before it is read, a request that does not arrive in time gets 408, and
// both close the connection.
//
// The server stays open to the Web Connector whoever else connects. It takes connections from
// the listening socket itself, one at a time (Qt's TLS server keeps connections in handshake in
// a queue of its own and stops taking new ones when thirty are there, so thirty handshakes
// aborted at once closed it for good). The handshake, the request's head and its body each have
// a time limit, and one address holds a few connections at most. When the table is full, a
// newcomer takes the place of a connection that gives way: first one that has done nothing new
// for a moment (a handshake, a request trickling in, an idle keep-alive), else one kept busy but
// open a long time; of those, one from the address holding the most, and of those the one that
// has done least lately. A connection doing something new, or whose request the handler has, is
// not given away, so every handshake and request that progresses completes however many
// newcomers wait; while none gives way the newcomers wait in the system's backlog, in the order
// they came, and a flood from many addresses slows each of them rather than shutting any one out.
//
// The handler runs on the server's thread and may answer later (the service checks passwords
// on a thread of its own): the connection reads nothing more until the answer is given.
#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QSocketNotifier;
class QSslConfiguration;
class QTcpServer;
class QTimer;
class QTcpSocket;

namespace ferrow::qbwc {

struct HttpRequest {
    QByteArray method;   // "POST", "GET", ...
    QByteArray target;   // the path and query as sent
    QList<QPair<QByteArray, QByteArray>> headers;   // names in lower case
    QByteArray body;
    QHostAddress peer;   // the client's address (an IPv4 one as such, never mapped into IPv6)

    // The value of the first header of that (lower-case) name; empty when there is none.
    QByteArray header(const QByteArray& lowerName) const;
};

struct HttpResponse {
    int status = 200;
    QByteArray contentType = "text/xml; charset=utf-8";
    QByteArray body;
    bool close = false;   // close the connection after this answer
};

QByteArray httpReason(int status);

struct HttpLimits {
    qsizetype maxHeaderBytes = 16 * 1024;
    qsizetype maxBodyBytes = 8 * 1024 * 1024;
    int handshakeTimeoutMs = 10000;   // the TLS handshake, from the connection's start
    int headerTimeoutMs = 10000;      // the request line and headers, from the request's first byte
    int bodyTimeoutMs = 60000;        // the body, from the end of the headers
    int idleTimeoutMs = 30000;        // a kept-alive connection waiting for its next request
    int maxConnections = 32;          // open at once, handshakes included
    int maxConnectionsPerAddress = 4; // from one address (the Web Connector uses one or two)
    int giveWayAfterMs = 1000;        // doing nothing new this long, a connection may give its place
    int busyGiveWayAfterMs = 30000;   // open this long, a busy one may too
    int listenBacklog = 256;          // connections the system holds until the server takes them
};

class HttpServer : public QObject {
    Q_OBJECT
public:
    // Gives the answer to one request; called once, on the server's thread, at once or later.
    // Harmless when the connection has gone meanwhile.
    using Reply = std::function<void(HttpResponse)>;
    using Handler = std::function<void(const HttpRequest&, Reply)>;
    // The answer to a request refused before it reached the handler (400, 408, 411, 413, 431):
    // the service words it as its protocol does. Without one the text goes as plain text.
    using Refusal = std::function<HttpResponse(int status, const QString& text)>;

    explicit HttpServer(Handler handler, HttpLimits limits = {}, Refusal refusal = {}, QObject* parent = nullptr);
    ~HttpServer() override;

    // Listens with TLS when tls is given, else plain HTTP. Port 0 takes a free port.
    bool listen(const QHostAddress& address, quint16 port, const QSslConfiguration* tls, QString* error);
    quint16 port() const;
    int openConnections() const { return int(connections_.size()); }

private:
    class Connection;
    Handler handler_;
    HttpLimits limits_;
    Refusal refusal_;
    std::unique_ptr<QTcpServer> server_;
    std::unique_ptr<QSocketNotifier> incoming_;   // the listening socket, read by acceptWaiting
    std::unique_ptr<QTimer> room_;               // wakes the waiting newcomers when one gives way
    bool waiting_ = false;                       // newcomers wait in the backlog for room
    std::unique_ptr<QSslConfiguration> tls_;
    QSet<Connection*> connections_;
    QHash<QHostAddress, int> perAddress_;
    QElapsedTimer clock_;

    void acceptWaiting();
    void waitForRoom();
    void roomMayHaveCome();
    void take(int descriptor);
    Connection* givingWay(const QHostAddress& newcomer) const;
    void dropped(Connection* c);
    HttpResponse refusal(int status, const QString& text) const;
};

} // namespace ferrow::qbwc
