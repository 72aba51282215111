#pragma once
// A Web Connector of our own, to try the service and test it without QuickBooks: it calls the
// service over HTTP(S) as the Web Connector does for one update (serverVersion, clientVersion,
// authenticate, then sendRequestXML / receiveResponseXML until the service says 100, then
// closeConnection; getLastError after an empty request or a negative percentage;
// connectionError when QuickBooks cannot be reached) and has a company file of its own carry
// out each request, as QuickBooks would.
#include "accounting/AccountingTransport.h"

#include <QByteArray>
#include <QEventLoop>
#include <QHostAddress>
#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <memory>
#include <optional>
#include <thread>

class QTcpSocket;

namespace ferrow::qbwc {

// A blocking HTTP/1.1 client on one connection, kept open between requests.
class HttpClient {
public:
    // trusted: certificates to trust besides the system's (a self-signed service certificate).
    explicit HttpClient(QUrl url, QList<QSslCertificate> trusted = {}, int timeoutMs = 30000);
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    struct Reply {
        int status = 0;          // 0: no answer came (error says why)
        QByteArray body;
        QString error;
    };
    // Connects from this local address (a machine with several; tests use other loopback ones).
    void bindTo(const QHostAddress& local) { local_ = local; }

    // A SOAP call: a POST of body with its SOAPAction.
    Reply post(const QByteArray& soapAction, const QByteArray& body);
    // Sends bytes as they are and reads one answer.
    Reply exchange(const QByteArray& raw);
    // Opens the connection (when it is not open) and writes bytes without waiting for anything.
    bool send(const QByteArray& raw, QString* error = nullptr);
    // Reads one answer to what was sent.
    Reply read();
    void disconnect();

private:
    QUrl url_;
    QList<QSslCertificate> trusted_;
    int timeoutMs_;
    QHostAddress local_;
    std::unique_ptr<QTcpSocket> socket_;
    bool ensureConnected(QString& error);
};

struct ConnectorOptions {
    QUrl url;
    QString userName, password;
    QList<QSslCertificate> trusted;
    // Carries out the requests, as QuickBooks does; null when QuickBooks cannot be reached.
    std::shared_ptr<qb::Transport> company;
    // Stops talking to the service after this many requests reached the company file, before
    // their answer goes back (a Web Connector that disappears); -1: never.
    int vanishAfterRequests = -1;
    int timeoutMs = 30000;
    QHostAddress localAddress;   // where it connects from; any when null
};

struct ConnectorRun {
    QStringList log;          // one line per call and its answer, as the Web Connector logs them
    QString authenticated;    // authenticate's second value: "" or a company file, "none", "nvu"
    int requests = 0;         // requests carried out by the company file
    QString error;            // what went wrong; empty when the update ended normally
    bool closed = false;      // closeConnection was called
};

// One update, as the Web Connector's "Update Selected" does it.
ConnectorRun runWebConnector(const ConnectorOptions& options);

// Runs f on a thread of its own while this thread's event loop goes on, and returns what f
// returns: a Web Connector played in the process of the service it calls (tests, benchmark).
template <class F> auto whileServing(F f) -> decltype(f())
{
    QEventLoop loop;
    std::optional<decltype(f())> result;
    std::thread t([&] {
        result = f();
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    t.join();
    return std::move(*result);
}

// The hresult and message the Web Connector passes on when QuickBooks cannot take a request.
inline constexpr const char* kParseErrorHresult = "0x80040400";
inline constexpr const char* kCannotStartHresult = "0x80040408";

} // namespace ferrow::qbwc
