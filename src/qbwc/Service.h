#pragma once
// The Web Connector's side of the conversation, as the Web Connector expects it: serverVersion
// and clientVersion, authenticate (a ticket, or "nvu" for a wrong user name or password, or
// "none" when there is nothing to do), then sendRequestXML / receiveResponseXML until the
// percentage reaches 100, connectionError when QuickBooks cannot be reached, getLastError after
// anything that went wrong, and closeConnection. Each authenticated session with work has a
// ticket of its own (random, 128 bits) and a job from the request source; a newer session
// takes over from older ones, since one Web Connector talks to the service.
//
// Anything the Web Connector sends that does not fit gets a clear answer and changes nothing
// already done: a SOAP message that cannot be read a SOAP fault, an unknown ticket an empty
// request or a negative percentage whose getLastError says so, an answer to a request never
// sent or a qbXML answer that cannot be read a negative percentage (the job resumes later).
#include "qbwc/Http.h"
#include "qbwc/RequestSource.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>

namespace ferrow::qbwc {

struct Credentials {
    QString userName;
    QString passwordHash;   // an Argon2id string (libsodium)
};

class WebConnectorService {
public:
    // companyFile: the company file the Web Connector is to open ("" for the one open).
    WebConnectorService(Credentials credentials, RequestSource& source, QString companyFile = QString());
    // Closes every session: what they were doing resumes with a later one.
    ~WebConnectorService();
    WebConnectorService(const WebConnectorService&) = delete;
    WebConnectorService& operator=(const WebConnectorService&) = delete;

    // A request as the HTTP server hands it over: a SOAP call by POST, the support page by GET.
    HttpResponse handle(const HttpRequest& request);
    // A request refused before it was read whole, as a SOAP fault with the HTTP status kept.
    static HttpResponse refusal(int status, const QString& text);

    QString serverVersion() const;
    QString clientVersion(const QString& version) const;
    QStringList authenticate(const QString& userName, const QString& password);
    QString sendRequestXML(const QString& ticket, const QString& hcpResponse, const QString& companyFile,
                           const QString& country, int majorVersion, int minorVersion);
    int receiveResponseXML(const QString& ticket, const QString& response, const QString& hresult,
                           const QString& message);
    QString connectionError(const QString& ticket, const QString& hresult, const QString& message);
    QString getLastError(const QString& ticket);
    QString closeConnection(const QString& ticket);

    int sessionCount() const { return int(sessions_.size()); }

private:
    struct Session {
        std::unique_ptr<Job> job;
        bool awaitingResponse = false;   // a request went out and its answer has not come
        QString lastError;
    };

    Credentials credentials_;
    RequestSource& source_;
    QString companyFile_;
    QHash<QString, std::shared_ptr<Session>> sessions_;
    // A keyed digest of the last user name and password that passed the Argon2id check, so the
    // Web Connector's regular authenticate costs microseconds instead of the hash's tenth of a
    // second; the key is random and lives only in this process. A wrong password always pays
    // the full check.
    QByteArray digestKey_;
    QByteArray verified_;

    bool checkCredentials(const QString& userName, const QString& password);
    QByteArray digest(const QString& userName, const QString& password) const;
    std::shared_ptr<Session> session(const QString& ticket) const;
    void endSessions(const QString& why);
};

// Why a qbXML answer cannot be taken: not well-formed, not a qbXML response, or nested deeper
// than any answer is. Empty when it can.
QString qbxmlResponseProblem(const QString& xml);

} // namespace ferrow::qbwc
