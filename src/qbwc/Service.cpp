#include "qbwc/Service.h"

#include "accounting/XmlLimits.h"
#include "qbwc/RunQueueSource.h"
#include "qbwc/Soap.h"
#include "version/Version.h"

#include <QRandomGenerator>
#include <limits>
#include <QXmlStreamReader>
#include <sodium.h>

namespace ferrow::qbwc {

namespace {

const QString kUnknownTicket = QStringLiteral(
    "This session is unknown to the service or has ended; the Web Connector starts a new one at its next update.");
const QString kResumes = QStringLiteral(" The run resumes at the Web Connector's next update.");

// A name as the log shows it: quoted, without characters that could fake a line of its own.
QString shown(const QString& name)
{
    QString out = name.left(64);
    for (QChar& c : out)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || c == u'"')
            c = u'?';
    return u'"' + out + (name.size() > 64 ? QStringLiteral("...\"") : QStringLiteral("\""));
}

QString shown(const QHostAddress& address)
{
    return address.isNull() ? QStringLiteral("an unknown address") : address.toString();
}

// What the Web Connector is told when the firm's database fails the service. A full disk or a
// read-only database is told in the database layer's words; the log is named only when the
// details could be written there.
QString databaseTrouble(const db::DbError& e)
{
    const QString again = QStringLiteral("the Web Connector's next update tries again.");
    if (e.connectionLost())
        return QStringLiteral("The service cannot reach Ferrow's database just now; ") + again;
    if (e.planned())
        return e.message() + QStringLiteral(" The service's request was not carried out; ") + again;
    return QStringLiteral("Ferrow's database could not carry out what the service asked of it%1; ")
               .arg(e.logged() ? QStringLiteral(" (the details are in the service's log file ferrow.log)") : QString()) +
           again;
}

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

WebConnectorService::WebConnectorService(Credentials credentials, RequestSource& source, ServiceOptions options)
    : credentials_(std::move(credentials)),
      source_(source),
      options_(std::move(options)),
      guard_(options_.clock),
      checks_(&context_)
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

void WebConnectorService::handle(const HttpRequest& request, const HttpServer::Reply& reply)
{
    if (request.method == "GET") {
        // The .qwc file's support address: the Web Connector wants it on the service's host.
        HttpResponse r;
        r.contentType = "text/plain; charset=utf-8";
        r.body = "Ferrow's QuickBooks Web Connector service.\n"
                 "Add the .qwc file made by \"ferrow-admin qwc\" to the Web Connector on the QuickBooks machine;\n"
                 "see \"Connecting QuickBooks Desktop\" in Ferrow's administrator's guide\n"
                 "(/usr/share/doc/ferrow/docs/ADMINISTRATION.md).\n";
        return reply(r);
    }
    if (request.method != "POST")
        return reply(soapFault(405, {QStringLiteral("Client"), QStringLiteral("The service answers SOAP calls sent by POST.")}));

    const std::variant<soap::Call, soap::Fault> read = soap::readCall(request.body);
    if (const soap::Fault* f = std::get_if<soap::Fault>(&read))
        return reply(soapFault(500, *f));
    const soap::Call& call = std::get<soap::Call>(read);
    // The SOAP action names the method too: a message that says one thing in its header and
    // another in its body is not taken at its word either way.
    QByteArray action = request.header("soapaction").trimmed();
    if (action.size() >= 2 && action.startsWith('"') && action.endsWith('"'))
        action = action.mid(1, action.size() - 2);
    if (!action.isEmpty() && QString::fromUtf8(action) != soap::kServiceNs + call.method)
        return reply(soapFault(500, {QStringLiteral("Client"),
                                     QStringLiteral("The SOAPAction header (%1) does not name the method the message "
                                                    "calls (%2).")
                                         .arg(QString::fromUtf8(action.left(200)), call.method)}));

    const QString& m = call.method;
    // What heals by itself (a lock another user or program holds, the service's own earlier
    // database session still holding the queue) sends the Web Connector away to come back later:
    // authenticate answers "busy"; an update under way ends with the reason for getLastError, and
    // what it was doing resumes with the next one.
    const QString ticket = call.param("ticket");
    const auto later = [this, m, ticket, reply](const QString& why, const Answer& busy) {
        log(QStringLiteral("%1 put off: %2 The Web Connector is told to come back later.").arg(m, why));
        if (busy)
            return busy({newTicket(), QStringLiteral("busy")});
        if (const std::shared_ptr<Session> s = session(ticket)) {
            s->awaitingResponse = false;
            s->lastError = why + kResumes;
            s->job->close(s->lastError);
        }
        reply(soapAnswer(soap::result(m, m == QLatin1String("receiveResponseXML") ? QStringLiteral("-1") : QString())));
    };
    // A failure of the firm's database, or another service holding its queue, is told in words
    // for the Web Connector's log.
    const auto guarded = [this, m, reply, later](const std::function<void()>& work, const Answer& busy = {}) {
        try {
            work();
        } catch (const ComeBackLater& e) {
            later(e.why(), busy);
        } catch (const db::DbError& e) {
            if (e.busy())
                return later(ComeBackLater::databaseBusy().why(), busy);
            // The statement and the driver's text are in ferrow.log already, when it could be written.
            log(QStringLiteral("%1 failed: %2").arg(m, databaseTrouble(e)));
            reply(soapFault(500, {QStringLiteral("Server"), databaseTrouble(e)}));
        } catch (const QueueHeldElsewhere& e) {
            log(QStringLiteral("%1 refused: %2").arg(m, e.why()));
            reply(soapFault(500, {QStringLiteral("Server"), e.why()}));
        } catch (const std::exception& e) {
            // Also after a password check, where nothing further up would catch it.
            const QString what = QString::fromLocal8Bit(e.what());
            log(QStringLiteral("%1 failed: %2").arg(m, what));
            reply(soapFault(500, {QStringLiteral("Server"), QStringLiteral("The service failed: ") + what}));
        }
    };
    if (m == QLatin1String("authenticate")) {
        const QHostAddress peer = request.peer;
        const QString userName = call.param("strUserName");
        const Answer answer = [reply, m](const QStringList& values) { reply(soapAnswer(soap::result(m, values))); };
        // Answered once the password is checked; what follows a login that passed is guarded
        // where it runs.
        authenticate(peer, userName, call.param("strPassword"), answer, [this, peer, userName, answer, guarded] {
            guarded([&] { admit(peer, userName, answer); }, answer);
        });
        return;
    }
    guarded([&] { reply(dispatch(call)); });
}

HttpResponse WebConnectorService::dispatch(const soap::Call& call)
{
    const QString& m = call.method;
    if (m == QLatin1String("serverVersion"))
        return soapAnswer(soap::result(m, QStringLiteral("Ferrow ") + QLatin1String(ferrow::version())));
    // Every version of the Web Connector that speaks this protocol will do.
    if (m == QLatin1String("clientVersion"))
        return soapAnswer(soap::result(m, QString()));
    if (m == QLatin1String("sendRequestXML"))
        return soapAnswer(soap::result(m, sendRequestXML(call.param("ticket"))));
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

void WebConnectorService::authenticate(const QHostAddress& peer, const QString& userName, const QString& password,
                                       const Answer& refuse, const std::function<void()>& admitted)
{
    const Answer& answer = refuse;
    // Held back after failures from this address, unchecked: a guesser's next try costs nothing
    // and tells nothing. It is told to come back later, never "nvu": that answer tells the firm
    // its password is wrong, and the address may be the Web Connector's own.
    if (const qint64 wait = guard_.waitMs(peer); wait > 0) {
        log(QStringLiteral("login of %1 from %2 held back: logins from this address failed before; the next is "
                           "checked in %3 s")
                .arg(shown(userName), shown(peer))
                .arg((wait + 999) / 1000));
        return answer({newTicket(), QStringLiteral("busy")});
    }
    const QByteArray d = digest(userName, password);
    if (!verified_.isEmpty() && sodium_memcmp(d.constData(), verified_.constData(), size_t(d.size())) == 0) {
        guard_.succeeded(peer);
        return admitted();
    }
    // Every name pays the same check against the one hash, so an unknown name costs what a
    // wrong password does and the answer says nothing of which names exist.
    const bool queued = checks_.submit(credentials_.passwordHash, password,
                                       [this, peer, userName, d, answer, admitted](bool matches) {
                                           if (!matches || userName != credentials_.userName) {
                                               guard_.failed(peer);
                                               log(QStringLiteral("login refused for %1 from %2: wrong user name or "
                                                                  "password")
                                                       .arg(shown(userName), shown(peer)));
                                               return answer({newTicket(), QStringLiteral("nvu")});
                                           }
                                           verified_ = d;
                                           guard_.succeeded(peer);
                                           admitted();
                                       });
    if (!queued) {
        log(QStringLiteral("login of %1 from %2 put off: other logins are being checked")
                .arg(shown(userName), shown(peer)));
        answer({newTicket(), QStringLiteral("busy")});
    }
}

void WebConnectorService::admit(const QHostAddress& peer, const QString& userName, const Answer& answer)
{
    const QString who = QStringLiteral("update by %1 from %2").arg(shown(userName), shown(peer));
    // A request on its way to QuickBooks may still be carried out: the session that sent it keeps
    // its run, and the newcomer comes back later.
    for (const auto& s : std::as_const(sessions_)) {
        if (s->awaitingResponse && now() - s->requestOutSince < options_.requestOutMs) {
            log(who + QStringLiteral(": told to come back later; the update from %1 waits for QuickBooks' answer")
                          .arg(shown(s->peer)));
            return answer({newTicket(), QStringLiteral("busy")});
        }
    }
    // One Web Connector talks to the service: a new session means the older ones are over.
    endSessions(QStringLiteral("A newer session of the Web Connector took over."));
    if (!source_.hasWork(options_.companyFile)) {
        log(who + QStringLiteral(": nothing to do"));
        return answer({newTicket(), QStringLiteral("none")});
    }
    auto s = std::make_shared<Session>();
    s->user = userName;
    s->peer = peer;
    s->job = source_.open(options_.companyFile);
    if (!s->job->begin()) {
        s->job->close(QStringLiteral("There was nothing to send."));
        log(who + QStringLiteral(": nothing to do"));
        return answer({newTicket(), QStringLiteral("none")});
    }
    const QString ticket = newTicket();
    sessions_.insert(ticket, s);
    answer({ticket, options_.companyFile});
}

QString WebConnectorService::sendRequestXML(const QString& ticket)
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
    s->requestOutSince = now();
    ++s->requests;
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
    ended(*s, s->lastError.isEmpty() ? QStringLiteral("closed by the Web Connector")
                                     : QStringLiteral("closed by the Web Connector after: ") + s->lastError);
    return QStringLiteral("OK");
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
    for (const auto& s : all) {
        s->job->close(why + kResumes);
        ended(*s, why);
    }
}

void WebConnectorService::ended(const Session& s, const QString& how)
{
    const QString done = s.job->outcome();
    log(QStringLiteral("update by %1 from %2: %3 request%4%5; %6")
            .arg(shown(s.user), shown(s.peer))
            .arg(s.requests)
            .arg(s.requests == 1 ? QString() : QStringLiteral("s"),
                 done.isEmpty() ? QString() : QStringLiteral("; ") + done, how));
}

void WebConnectorService::log(const QString& line) const
{
    if (options_.log)
        options_.log(line);
}

qint64 WebConnectorService::now() const
{
    return guard_.now();
}

} // namespace ferrow::qbwc
