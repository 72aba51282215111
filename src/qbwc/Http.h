#pragma once
// A small HTTP/1.1 server for the Web Connector service: HTTPS through Qt's TLS server, plain
// HTTP through a TCP server (the service allows that on a loopback address only). Requests carry
// a Content-Length (no chunked bodies); an "Expect: 100-continue" is answered before the body is
// read. Every limit is enforced while reading, so no client can make the service hold more than
// one body of the largest allowed size or keep a connection open longer than the time limits:
// a larger body gets 413 before it is read, a request that does not arrive in time gets 408, and
// both close the connection. The handler runs on the server's thread, one request at a time.
#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>

class QSslConfiguration;
class QTcpServer;
class QTcpSocket;

namespace ferrow::qbwc {

struct HttpRequest {
    QByteArray method;   // "POST", "GET", ...
    QByteArray target;   // the path and query as sent
    QList<QPair<QByteArray, QByteArray>> headers;   // names in lower case
    QByteArray body;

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
    int headerTimeoutMs = 10000;    // the request line and headers, from the request's first byte
    int requestTimeoutMs = 60000;   // the whole request, from its first byte
    int idleTimeoutMs = 30000;      // a kept-alive connection waiting for its next request
    int handshakeTimeoutMs = 10000; // the TLS handshake
    int maxConnections = 32;        // further connections are closed at once
};

class HttpServer : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<HttpResponse(const HttpRequest&)>;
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
    QSet<Connection*> connections_;

    void accept();
    void dropped(Connection* c);
    HttpResponse refusal(int status, const QString& text) const;
};

} // namespace ferrow::qbwc
