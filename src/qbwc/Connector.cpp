/*
 * Plays one Web Connector update against the service. HttpClient keeps a single socket, plain or
 * TLS depending on the URL scheme; ensureConnected opens it lazily, and it is reused across posts
 * until the server asks to close or a read fails. Conversation wraps each SOAP call, logs it and
 * keeps the first failure in ConnectorRun::error. runWebConnector drives a fixed order of calls:
 * the version checks, authenticate, then a loop that hands each qbXML request to the company
 * transport and returns its answer until the percentage ends the session.
 */
#include "qbwc/Connector.h"

#include "accounting/QbXml.h"
#include "qbwc/Soap.h"

#include <QElapsedTimer>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpSocket>
#include <QXmlStreamWriter>
#include <optional>

namespace ferrow::qbwc {

HttpClient::HttpClient(QUrl url, QList<QSslCertificate> trusted, int timeoutMs)
    : url_(std::move(url)), trusted_(std::move(trusted)), timeoutMs_(timeoutMs)
{
}

HttpClient::~HttpClient() = default;

void HttpClient::disconnect()
{
    // abort drops the connection at once without flushing, and reset frees the socket so the next
    // send reconnects.
    if (socket_) {
        socket_->abort();
        socket_.reset();
    }
}

bool HttpClient::ensureConnected(QString& error)
{
    // An open connection is reused. Anything else, including one the server has closed, is
    // discarded and replaced.
    if (socket_ && socket_->state() == QAbstractSocket::ConnectedState)
        return true;
    disconnect();
    // The URL's own port is used when it has one; otherwise 443 for https and 80 for anything
    // else.
    const quint16 port = quint16(url_.port(url_.scheme() == QLatin1String("https") ? 443 : 80));
    if (url_.scheme() == QLatin1String("https")) {
        auto ssl = std::make_unique<QSslSocket>();
        QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
        // These certificates are added to the default CA set, so both system-trusted certificates
        // and the given ones verify.
        conf.addCaCertificates(trusted_);
        ssl->setSslConfiguration(conf);
        if (!local_.isNull())
            ssl->bind(local_);
        ssl->connectToHostEncrypted(url_.host(), port);
        // Blocks until the TLS handshake ends or timeoutMs_ passes. The socket stays local until
        // it succeeds, so a failed one is destroyed on return.
        const bool ok = ssl->waitForEncrypted(timeoutMs_);
        if (!ok) {
            QStringList why;
            for (const QSslError& e : ssl->sslHandshakeErrors())
                why << e.errorString();
            error = QStringLiteral("No HTTPS connection to %1: %2")
                        .arg(url_.toString(QUrl::RemovePath), why.isEmpty() ? ssl->errorString() : why.join("; "));
            return false;
        }
        socket_ = std::move(ssl);
    } else {
        socket_ = std::make_unique<QTcpSocket>();
        if (!local_.isNull())
            socket_->bind(local_);
        socket_->connectToHost(url_.host(), port);
        if (!socket_->waitForConnected(timeoutMs_)) {
            error = QStringLiteral("No connection to %1: %2").arg(url_.toString(QUrl::RemovePath), socket_->errorString());
            disconnect();
            return false;
        }
    }
    // Disables Nagle's algorithm so that small SOAP requests go out without waiting.
    socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    return true;
}

bool HttpClient::send(const QByteArray& raw, QString* error)
{
    QString why;
    if (!ensureConnected(why)) {
        if (error)
            *error = why;
        return false;
    }
    // Sent at once; what the socket does not take yet is waited for below.
    socket_->write(raw);
    socket_->flush();
    while (socket_->bytesToWrite() > 0)
        if (!socket_->waitForBytesWritten(timeoutMs_))
            break;
    return true;
}

HttpClient::Reply HttpClient::read()
{
    Reply reply;
    // A read without a prior send, or after disconnect, has no socket to read from.
    if (!socket_) {
        reply.error = QStringLiteral("Nothing was sent.");
        return reply;
    }
    QByteArray buffer;
    QElapsedTimer clock;
    clock.start();
    // bodyStart stays -1 until the blank line that ends the headers is in the buffer. length
    // becomes the Content-Length, or 0 when that header is absent.
    qsizetype bodyStart = -1, length = -1;
    bool close = false;
    for (;;) {
        buffer += socket_->readAll();
        if (bodyStart < 0) {
            const qsizetype end = buffer.indexOf("\r\n\r\n");
            if (end >= 0) {
                const QList<QByteArray> lines = buffer.left(end).split('\n');
                // The status is the second space-separated word of the first line: "HTTP/1.1 200
                // OK" gives 200, and a line that cannot be parsed gives 0.
                const int status = lines.value(0).split(' ').value(1).toInt();
                // An interim 100 Continue is dropped together with its headers, and the loop looks
                // for the real response's headers in what follows.
                if (status == 100) {
                    buffer.remove(0, end + 4);
                    continue;
                }
                reply.status = status;
                length = 0;
                for (const QByteArray& line : lines) {
                    const QByteArray l = line.trimmed().toLower();
                    // "content-length:" is 15 characters long, so mid(15) is the value.
                    if (l.startsWith("content-length:"))
                        length = l.mid(15).trimmed().toLongLong();
                    else if (l.startsWith("connection:") && l.contains("close"))
                        close = true;
                }
                bodyStart = end + 4;
            }
        }
        if (bodyStart >= 0 && buffer.size() - bodyStart >= length) {
            reply.body = buffer.mid(bodyStart, length);
            // The server asked to close, so the socket is dropped and the next send opens a fresh
            // one.
            if (close)
                disconnect();
            return reply;
        }
        const qint64 left = timeoutMs_ - clock.elapsed();
        // A closed socket with nothing left buffered can deliver no more data, so the read fails
        // now instead of waiting out the timeout.
        if (socket_->state() != QAbstractSocket::ConnectedState && socket_->bytesAvailable() == 0) {
            reply.status = 0;
            reply.error = QStringLiteral("The service closed the connection without an answer.");
            disconnect();
            return reply;
        }
        // The wait is bounded by what is left of timeoutMs_, counted from the start of read and
        // not per chunk. Data that arrived although the wait failed is still consumed.
        if (left <= 0 || !socket_->waitForReadyRead(int(left))) {
            if (socket_->bytesAvailable() > 0)
                continue;
            reply.status = 0;
            reply.error = left <= 0 ? QStringLiteral("No answer came within %1 ms.").arg(timeoutMs_)
                                    : QStringLiteral("The connection ended without an answer: %1").arg(socket_->errorString());
            disconnect();
            return reply;
        }
    }
}

HttpClient::Reply HttpClient::exchange(const QByteArray& raw)
{
    Reply reply;
    if (!send(raw, &reply.error))
        return reply;
    return read();
}

HttpClient::Reply HttpClient::post(const QByteArray& soapAction, const QByteArray& body)
{
    const QByteArray path = url_.path(QUrl::FullyEncoded).isEmpty() ? QByteArray("/") : url_.path(QUrl::FullyEncoded).toUtf8();
    // Built by hand for one request on the kept-open connection: the SOAPAction is quoted, and
    // Content-Length counts the body's bytes.
    const QByteArray head = "POST " + path + " HTTP/1.1\r\nHost: " + url_.authority().toUtf8() +
                            "\r\nContent-Type: text/xml; charset=utf-8\r\nSOAPAction: \"" + soapAction +
                            "\"\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n";
    return exchange(head + body);
}

namespace {

// One conversation with the service.
class Conversation {
public:
    explicit Conversation(const ConnectorOptions& o, ConnectorRun& run)
        : client_(o.url, o.trusted, o.timeoutMs), run_(run)
    {
        // This must happen before any call, because the client binds only when it opens its
        // socket.
        client_.bindTo(o.localAddress);
    }

    // Calls method; the answer's values, or nothing with run.error set.
    std::optional<QStringList> call(const QString& method, const QList<QPair<QString, QString>>& params,
                                    const QString& shown = QString())
    {
        // The SOAPAction is the service namespace followed by the method name.
        const HttpClient::Reply reply =
            client_.post((soap::kServiceNs + method).toUtf8(), soap::call(method, params));
        // Status 0 means no HTTP answer came at all. Any status that did come, even an error, goes
        // on to SOAP parsing so that a fault's text reaches the log.
        if (reply.status == 0) {
            fail(QStringLiteral("%1: %2").arg(method, reply.error));
            return std::nullopt;
        }
        const std::variant<QStringList, soap::Fault> answer = soap::readAnswer(reply.body, method);
        if (const soap::Fault* f = std::get_if<soap::Fault>(&answer)) {
            fail(QStringLiteral("%1: HTTP %2, SOAP fault %3: %4").arg(method).arg(reply.status).arg(f->code, f->text));
            return std::nullopt;
        }
        const QStringList values = std::get<QStringList>(answer);
        // The parameters themselves are not logged; shown takes their place, so authenticate's
        // line carries the user name but not the password.
        run_.log << QStringLiteral("%1(%2) -> %3").arg(method, shown, values.join(QStringLiteral(", ")));
        return values;
    }

    void fail(const QString& why)
    {
        run_.log << why;
        // Only the first failure becomes run_.error; later ones, such as a failing
        // closeConnection, are logged only.
        if (run_.error.isEmpty())
            run_.error = why;
    }

private:
    HttpClient client_;
    ConnectorRun& run_;
};

// The first element's name of a qbXML request, for the log.
QString requestName(const QString& xml)
{
    // Takes the first tag after the '>' of the QBXMLMsgsRq opening tag and reads its letters and
    // digits: "<QBXMLMsgsRq onError=\"stopOnError\"><InvoiceAddRq>" gives "InvoiceAddRq".
    const qsizetype at = xml.indexOf(QStringLiteral("<QBXMLMsgsRq"));
    const qsizetype open = at < 0 ? -1 : xml.indexOf(u'<', xml.indexOf(u'>', at));
    if (open < 0)
        return QStringLiteral("?");
    qsizetype end = open + 1;
    while (end < xml.size() && (xml[end].isLetterOrNumber()))
        ++end;
    return xml.mid(open + 1, end - open - 1);
}

} // namespace

ConnectorRun runWebConnector(const ConnectorOptions& o)
{
    ConnectorRun run;
    Conversation c(o, run);
    if (!c.call(QStringLiteral("serverVersion"), {}))
        return run;
    const std::optional<QStringList> client =
        c.call(QStringLiteral("clientVersion"), {{QStringLiteral("strVersion"), QStringLiteral("2.3.0.215")}},
               QStringLiteral("2.3.0.215"));
    if (!client)
        return run;
    // An answer starting with "E:" or "O:" stops the update; any other answer lets it go on.
    if (client->value(0).startsWith(QStringLiteral("E:")) || client->value(0).startsWith(QStringLiteral("O:"))) {
        c.fail(QStringLiteral("The service refuses this version of the Web Connector: ") + client->value(0));
        return run;
    }
    const std::optional<QStringList> auth =
        c.call(QStringLiteral("authenticate"),
               {{QStringLiteral("strUserName"), o.userName}, {QStringLiteral("strPassword"), o.password}}, o.userName);
    if (!auth)
        return run;
    // authenticate returns the ticket as its first value and the company file or a status word as
    // its second.
    const QString ticket = auth->value(0);
    run.authenticated = auth->value(1);
    if (run.authenticated == QLatin1String("nvu")) {
        c.fail(QStringLiteral("Authentication failed: the user name or password is not valid."));
        return run;
    }
    // "none" and "busy" end the update with no error and no closeConnection.
    if (run.authenticated == QLatin1String("none") || run.authenticated == QLatin1String("busy"))
        return run;

    auto close = [&] {
        if (c.call(QStringLiteral("closeConnection"), {{QStringLiteral("ticket"), ticket}}))
            run.closed = true;
    };
    auto lastError = [&] {
        if (const std::optional<QStringList> e = c.call(QStringLiteral("getLastError"), {{QStringLiteral("ticket"), ticket}}))
            c.fail(e->value(0));
    };
    // A null company transport stands for QuickBooks failing to start. The service hears this
    // through connectionError with the cannot-start hresult, and fail is called here only when
    // that call succeeded; otherwise call has already recorded its own failure.
    if (!o.company) {
        if (c.call(QStringLiteral("connectionError"),
                   {{QStringLiteral("ticket"), ticket},
                    {QStringLiteral("hresult"), QLatin1String(kCannotStartHresult)},
                    {QStringLiteral("message"), QStringLiteral("Could not start QuickBooks.")}}))
            c.fail(QStringLiteral("QuickBooks could not be reached."));
        close();
        return run;
    }
    // Only the first sendRequestXML carries a HostQueryRs answer; later ones send an empty
    // strHCPResponse.
    bool first = true;
    for (;;) {
        // The first request of a session carries what the Web Connector learnt of QuickBooks.
        const QString hcp = first ? qb::response([](QXmlStreamWriter& w) {
            qb::startResponse(w, QStringLiteral("HostQueryRs"), QString(), qb::StatusOk, QStringLiteral("Status OK"));
            w.writeStartElement(QStringLiteral("HostRet"));
            qb::textElement(w, QStringLiteral("ProductName"), QStringLiteral("Company file of the simulated Web Connector"));
            w.writeEndElement();
            w.writeEndElement();
        })
                                  : QString();
        first = false;
        // The company file name sent is authenticate's second value, and the qbXML version is
        // fixed at US 13.0.
        const std::optional<QStringList> sent = c.call(
            QStringLiteral("sendRequestXML"),
            {{QStringLiteral("ticket"), ticket}, {QStringLiteral("strHCPResponse"), hcp},
             {QStringLiteral("strCompanyFileName"), run.authenticated}, {QStringLiteral("qbXMLCountry"), QStringLiteral("US")},
             {QStringLiteral("qbXMLMajorVers"), QStringLiteral("13")}, {QStringLiteral("qbXMLMinorVers"), QStringLiteral("0")}});
        if (!sent)
            return run;
        const QString request = sent->value(0);
        // An empty request ends the session. getLastError is asked for the reason, which becomes
        // the run's error, and then the connection is closed.
        if (request.isEmpty()) {
            lastError();
            close();
            return run;
        }
        // This replaces the line that call just logged, so the log names the request type instead
        // of showing the whole qbXML.
        run.log.last() = QStringLiteral("sendRequestXML() -> ") + requestName(request);
        QString response, hresult, message;
        try {
            response = o.company->process(request);
        } catch (const qb::QbError& e) {
            hresult = QLatin1String(kParseErrorHresult);
            message = QStringLiteral("QuickBooks found an error when parsing the provided XML text stream. ") + e.description();
        }
        // The request is counted whether or not the company file accepted it.
        ++run.requests;
        // Here the request has been carried out but its answer never reaches the service, and
        // closeConnection is not called. With vanishAfterRequests at 2, the run returns right
        // after the second request.
        if (o.vanishAfterRequests >= 0 && run.requests >= o.vanishAfterRequests) {
            run.log << QStringLiteral("(the Web Connector disappears)");
            return run;
        }
        const std::optional<QStringList> received =
            c.call(QStringLiteral("receiveResponseXML"),
                   {{QStringLiteral("ticket"), ticket}, {QStringLiteral("response"), response},
                    {QStringLiteral("hresult"), hresult}, {QStringLiteral("message"), message}},
                   hresult.isEmpty() ? QString() : hresult);
        if (!received)
            return run;
        const int percent = received->value(0).toInt();
        // A negative percentage is an error: its text is fetched, then the session is closed. At
        // 100 or more the session closes normally, and anything in between asks for the next
        // request.
        if (percent < 0) {
            lastError();
            close();
            return run;
        }
        if (percent >= 100) {
            close();
            return run;
        }
    }
}

} // namespace ferrow::qbwc
