#pragma once
// The Web Connector's side of the conversation, as the Web Connector expects it: serverVersion
// and clientVersion, authenticate (a ticket, or "nvu" for a wrong user name or password, "none"
// when there is nothing to do, "busy" when it is to come back later), then sendRequestXML /
// receiveResponseXML until the percentage reaches 100, connectionError when QuickBooks cannot be
// reached, getLastError after anything that went wrong, and closeConnection. Each authenticated
// session with work has a ticket of its own (random, 128 bits) and a job from the request
// source; a newer session takes over from older ones, since one Web Connector talks to the
// service, except from one whose request is on its way to QuickBooks: that one keeps its run
// until the answer comes or its time limit has passed, and the newcomer is told "busy".
//
// Anything the Web Connector sends that does not fit gets a clear answer and changes nothing
// already done: a SOAP message that cannot be read a SOAP fault, an unknown ticket an empty
// request or a negative percentage whose getLastError says so, an answer to a request never
// sent or a qbXML answer that cannot be read a negative percentage (the job resumes later).
//
// Logins are checked off the service's thread and held back after failures (Logins.h). One line
// per update (who, from where, how many requests, how the runs ended) and one per refused login
// go to the log; never a password or a ticket.
#include "qbwc/Http.h"
#include "qbwc/Logins.h"
#include "qbwc/RequestSource.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace ferrow::qbwc {

namespace soap {
struct Call;
}

struct Credentials {
    QString userName;
    QString passwordHash;   // an Argon2id string (libsodium)
};

struct ServiceOptions {
    // The company file the Web Connector is to open ("" for the one open).
    QString companyFile;
    // How long a session keeps its run while a request it handed out is unanswered: QuickBooks
    // may carry the request out until then, so no other session may resume the run before.
    qint64 requestOutMs = 10 * 60 * 1000;
    // Where the lines about updates and refused logins go; nowhere when empty.
    std::function<void(const QString& line)> log;
    // The clock of the back-offs and of the time limit above (tests set their own).
    LoginGuard::Clock clock;
};

class WebConnectorService {
public:
    WebConnectorService(Credentials credentials, RequestSource& source, ServiceOptions options = {});
    // Closes every session: what they were doing resumes with a later one.
    ~WebConnectorService();
    WebConnectorService(const WebConnectorService&) = delete;
    WebConnectorService& operator=(const WebConnectorService&) = delete;

    // A request as the HTTP server hands it over: a SOAP call by POST, the support page by GET.
    // authenticate is answered once the password is checked; every other call at once.
    void handle(const HttpRequest& request, const HttpServer::Reply& reply);
    // A request refused before it was read whole, as a SOAP fault with the HTTP status kept.
    static HttpResponse refusal(int status, const QString& text);

    int sessionCount() const { return int(sessions_.size()); }
    // Password checks carried out (tests).
    int passwordChecks() const { return checks_.carriedOut(); }

private:
    struct Session {
        std::unique_ptr<Job> job;
        bool awaitingResponse = false;   // a request went out and its answer has not come
        qint64 requestOutSince = 0;
        QString lastError;
        QString user;
        QHostAddress peer;
        int requests = 0;                // requests handed to the Web Connector
    };
    using Answer = std::function<void(const QStringList&)>;

    Credentials credentials_;
    RequestSource& source_;
    ServiceOptions options_;
    QHash<QString, std::shared_ptr<Session>> sessions_;
    // A keyed digest of the last user name and password that passed the Argon2id check, so the
    // Web Connector's regular authenticate costs microseconds instead of the hash's tenth of a
    // second; the key is random and lives only in this process. A wrong password always pays
    // the full check.
    QByteArray digestKey_;
    QByteArray verified_;
    LoginGuard guard_;
    QObject context_;          // where checked passwords come back; before checks_, which it outlives
    PasswordChecks checks_;

    HttpResponse dispatch(const soap::Call& call);
    // Answers refuse with "nvu" or "busy", or calls admitted once the password has passed.
    void authenticate(const QHostAddress& peer, const QString& userName, const QString& password, const Answer& refuse,
                      const std::function<void()>& admitted);
    void admit(const QHostAddress& peer, const QString& userName, const Answer& answer);
    QString sendRequestXML(const QString& ticket);
    int receiveResponseXML(const QString& ticket, const QString& response, const QString& hresult,
                           const QString& message);
    QString connectionError(const QString& ticket, const QString& hresult, const QString& message);
    QString getLastError(const QString& ticket);
    QString closeConnection(const QString& ticket);

    QByteArray digest(const QString& userName, const QString& password) const;
    std::shared_ptr<Session> session(const QString& ticket) const;
    void endSessions(const QString& why);
    void ended(const Session& s, const QString& how);
    void log(const QString& line) const;
    qint64 now() const;
};

// Why a qbXML answer cannot be taken: not well-formed, not a qbXML response, nested deeper than
// any answer is, or beyond the bounds every XML the service reads is held to. Empty when it can.
QString qbxmlResponseProblem(const QString& xml);

} // namespace ferrow::qbwc
