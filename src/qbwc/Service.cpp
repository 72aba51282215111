#include "qbwc/Service.h"

#include "accounting/XmlLimits.h"
#include "db/Password.h"
#include "qbwc/Soap.h"

#include <QRandomGenerator>
#include <limits>
#include <QXmlStreamReader>
#include <sodium.h>

#ifndef FERROW_VERSION
#define FERROW_VERSION "0"
#endif

namespace ferrow::qbwc {

namespace {

const QString kUnknownTicket = QStringLiteral(
    "This session is unknown to the service or has ended; the Web Connector starts a new one at its next update.");
const QString kResumes = QStringLiteral(" The run resumes at the Web Connector's next update.");

QString newTicket()
{
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    QString t;
    for (quint32 w : words)
        t += QStringLiteral("%1").arg(w, 8, 16, QLatin1Char('0'));
    return t;
}

QString withCode(const QString& message, const QString& hresult)
{
    const QString text = message.trimmed().isEmpty() ? QStringLiteral("no message") : message.trimmed();
    return hresult.isEmpty() ? text : QStringLiteral("%1 (%2)").arg(text, hresult);
}

HttpResponse soapAnswer(const QByteArray& body)
{
    HttpResponse r;
    r.body = body;
    return r;
}

HttpResponse soapFault(int status, const soap::Fault& f)
{
    HttpResponse r;
    r.status = status;
    r.body = soap::fault(f);
    return r;
}

int intParam(const soap::Call& call, const QString& name)
{
    return call.param(name).trimmed().toInt();
}

} // namespace

QString qbxmlResponseProblem(const QString& xml)
{
    constexpr int kMaxDepth = 64;
    if (soap::isPlainDocument(xml, QStringLiteral("QBXML"), QStringLiteral("QBXMLMsgsRs"), kMaxDepth))
        return QString();
    // Counted before Qt's reader takes it, so no answer costs more than its length; the depth
    // is judged below, in the words the Web Connector's log shows.
    qb::XmlLimits limits;
    limits.maxDepth = std::numeric_limits<int>::max();
    if (const QString tooMuch = qb::xmlShapeProblem(xml, limits); !tooMuch.isEmpty())
        return QStringLiteral("QuickBooks' answer was refused: %1.").arg(tooMuch);
    QXmlStreamReader r(xml);
    int depth = 0;
    bool root = false, messages = false;
    while (!r.atEnd()) {
        switch (r.readNext()) {
        case QXmlStreamReader::DTD:
            return QStringLiteral("QuickBooks' answer holds a document type declaration.");
        case QXmlStreamReader::StartElement:
            if (++depth > kMaxDepth)
                return QStringLiteral("QuickBooks' answer is nested deeper than %1 levels.").arg(kMaxDepth);
            if (depth == 1)
                root = r.name() == QLatin1String("QBXML");
            if (depth == 2 && r.name() == QLatin1String("QBXMLMsgsRs"))
                messages = true;
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        default:
            break;
        }
    }
    if (r.hasError())
        return QStringLiteral("QuickBooks' answer could not be read: %1 (line %2).").arg(r.errorString()).arg(r.lineNumber());
    if (!root || !messages)
        return QStringLiteral("QuickBooks' answer is not a qbXML response.");
    return QString();
}

WebConnectorService::WebConnectorService(Credentials credentials, RequestSource& source, QString companyFile)
    : credentials_(std::move(credentials)), source_(source), companyFile_(std::move(companyFile))
{
    if (sodium_init() < 0)
        throw std::runtime_error("The password library could not be initialised");
    digestKey_.resize(crypto_generichash_KEYBYTES);
    randombytes_buf(digestKey_.data(), size_t(digestKey_.size()));
}

WebConnectorService::~WebConnectorService()
{
    endSessions(QStringLiteral("The Web Connector service stopped."));
}

HttpResponse WebConnectorService::refusal(int status, const QString& text)
{
    return soapFault(status, {status >= 500 ? QStringLiteral("Server") : QStringLiteral("Client"), text});
}

HttpResponse WebConnectorService::handle(const HttpRequest& request)
{
    if (request.method == "GET") {
        // The .qwc file's support address: the Web Connector wants it on the service's host.
        HttpResponse r;
        r.contentType = "text/plain; charset=utf-8";
        r.body = "Ferrow's QuickBooks Web Connector service.\n"
                 "Add the .qwc file made by \"ferrow-admin qwc\" to the Web Connector on the QuickBooks machine;\n"
                 "see \"Connecting QuickBooks Desktop\" in Ferrow's README.\n";
        return r;
    }
    if (request.method != "POST")
        return soapFault(405, {QStringLiteral("Client"), QStringLiteral("The service answers SOAP calls sent by POST.")});

    const std::variant<soap::Call, soap::Fault> read = soap::readCall(request.body);
    if (const soap::Fault* f = std::get_if<soap::Fault>(&read))
        return soapFault(500, *f);
    const soap::Call& call = std::get<soap::Call>(read);
    const QString& m = call.method;
    if (m == QLatin1String("serverVersion"))
        return soapAnswer(soap::result(m, serverVersion()));
    if (m == QLatin1String("clientVersion"))
        return soapAnswer(soap::result(m, clientVersion(call.param("strVersion"))));
    if (m == QLatin1String("authenticate"))
        return soapAnswer(soap::result(m, authenticate(call.param("strUserName"), call.param("strPassword"))));
    if (m == QLatin1String("sendRequestXML"))
        return soapAnswer(soap::result(
            m, sendRequestXML(call.param("ticket"), call.param("strHCPResponse"), call.param("strCompanyFileName"),
                              call.param("qbXMLCountry"), intParam(call, "qbXMLMajorVers"),
                              intParam(call, "qbXMLMinorVers"))));
    if (m == QLatin1String("receiveResponseXML"))
        return soapAnswer(soap::result(m, QString::number(receiveResponseXML(call.param("ticket"), call.param("response"),
                                                                              call.param("hresult"),
                                                                              call.param("message")))));
    if (m == QLatin1String("connectionError"))
        return soapAnswer(
            soap::result(m, connectionError(call.param("ticket"), call.param("hresult"), call.param("message"))));
    if (m == QLatin1String("getLastError"))
        return soapAnswer(soap::result(m, getLastError(call.param("ticket"))));
    if (m == QLatin1String("closeConnection"))
        return soapAnswer(soap::result(m, closeConnection(call.param("ticket"))));
    return soapFault(500, {QStringLiteral("Client"), QStringLiteral("The service has no method %1.").arg(m)});
}

QString WebConnectorService::serverVersion() const
{
    return QStringLiteral("Ferrow " FERROW_VERSION);
}

QString WebConnectorService::clientVersion(const QString&) const
{
    // Every version of the Web Connector that speaks this protocol will do.
    return QString();
}

QStringList WebConnectorService::authenticate(const QString& userName, const QString& password)
{
    if (!checkCredentials(userName, password))
        return {newTicket(), QStringLiteral("nvu")};
    // One Web Connector talks to the service: a new session means the older ones are over.
    endSessions(QStringLiteral("A newer session of the Web Connector took over."));
    if (!source_.hasWork(companyFile_))
        return {newTicket(), QStringLiteral("none")};
    auto s = std::make_shared<Session>();
    s->job = source_.open(companyFile_);
    if (!s->job->begin()) {
        s->job->close(QStringLiteral("There was nothing to send."));
        return {newTicket(), QStringLiteral("none")};
    }
    const QString ticket = newTicket();
    sessions_.insert(ticket, s);
    return {ticket, companyFile_};
}

QString WebConnectorService::sendRequestXML(const QString& ticket, const QString&, const QString&, const QString&,
                                            int, int)
{
    const std::shared_ptr<Session> s = session(ticket);
    if (!s)
        return QString();
    if (s->awaitingResponse) {
        // Handing out another request now could repeat or skip one whose outcome is unknown.
        s->awaitingResponse = false;
        s->lastError = QStringLiteral("The Web Connector asked for a new request before answering the last one.") +
                       kResumes;
        s->job->close(s->lastError);
        return QString();
    }
    const QString request = s->job->nextRequest();
    if (request.isEmpty()) {
        s->lastError = s->job->lastError();
        return QString();
    }
    s->awaitingResponse = true;
    return request;
}

int WebConnectorService::receiveResponseXML(const QString& ticket, const QString& response, const QString& hresult,
                                            const QString& message)
{
    const std::shared_ptr<Session> s = session(ticket);
    if (!s)
        return -1;
    if (!s->awaitingResponse) {
        s->lastError = QStringLiteral("QuickBooks' answer came for a request this service did not send; it was set "
                                      "aside and nothing was changed.");
        return -1;
    }
    s->awaitingResponse = false;
    if (!hresult.trimmed().isEmpty()) {
        s->lastError = QStringLiteral("QuickBooks could not carry out the request: ") + withCode(message, hresult) +
                       '.' + kResumes;
        s->job->takeFailure(s->lastError);
        return -1;
    }
    const QString problem = qbxmlResponseProblem(response);
    if (!problem.isEmpty()) {
        s->lastError = problem + kResumes;
        s->job->takeFailure(s->lastError);
        return -1;
    }
    if (!s->job->takeResponse(response)) {
        s->lastError = s->job->lastError();
        return -1;
    }
    return qBound(0, s->job->percentDone(), 100);
}

QString WebConnectorService::connectionError(const QString& ticket, const QString& hresult, const QString& message)
{
    if (const std::shared_ptr<Session> s = session(ticket)) {
        s->lastError = QStringLiteral("QuickBooks could not be reached: ") + withCode(message, hresult) + '.' + kResumes;
        s->job->connectionError(s->lastError);
    }
    // No other company file to try.
    return QStringLiteral("done");
}

QString WebConnectorService::getLastError(const QString& ticket)
{
    const std::shared_ptr<Session> s = session(ticket);
    if (!s)
        return kUnknownTicket;
    const QString e = s->lastError.isEmpty() ? s->job->lastError() : s->lastError;
    return e.isEmpty() ? QStringLiteral("No error.") : e;
}

QString WebConnectorService::closeConnection(const QString& ticket)
{
    const std::shared_ptr<Session> s = sessions_.take(ticket);
    if (!s)
        return QStringLiteral("The session had already ended.");
    s->job->close(QStringLiteral("The Web Connector closed the session.") + kResumes);
    return QStringLiteral("OK");
}

bool WebConnectorService::checkCredentials(const QString& userName, const QString& password)
{
    const QByteArray d = digest(userName, password);
    if (!verified_.isEmpty() && sodium_memcmp(d.constData(), verified_.constData(), size_t(d.size())) == 0)
        return true;
    // Only a hash is accepted: a password kept in clear is never compared.
    const bool ok = db::isPasswordHash(credentials_.passwordHash) &&
                    db::verifyPassword(credentials_.passwordHash, password) && userName == credentials_.userName;
    if (ok)
        verified_ = d;
    return ok;
}

QByteArray WebConnectorService::digest(const QString& userName, const QString& password) const
{
    const QByteArray text = userName.toUtf8() + '\0' + password.toUtf8();
    QByteArray out(crypto_generichash_BYTES, '\0');
    crypto_generichash(reinterpret_cast<unsigned char*>(out.data()), size_t(out.size()),
                       reinterpret_cast<const unsigned char*>(text.constData()), size_t(text.size()),
                       reinterpret_cast<const unsigned char*>(digestKey_.constData()), size_t(digestKey_.size()));
    return out;
}

std::shared_ptr<WebConnectorService::Session> WebConnectorService::session(const QString& ticket) const
{
    return sessions_.value(ticket);
}

void WebConnectorService::endSessions(const QString& why)
{
    const auto all = std::exchange(sessions_, {});
    for (const auto& s : all)
        s->job->close(why + kResumes);
}

} // namespace ferrow::qbwc
