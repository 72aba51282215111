#pragma once
// Where the accounting components' qbXML goes: a company file of our own or an HTTP endpoint
// that speaks qbXML. The choice is read from the components' own settings file beside the
// executable or in the settings folders ("accounting.txt"), never from config.txt; without that
// file it goes nowhere.
#include "accounting/QbXml.h"
#include "db/ConfigFile.h"

#include <QString>
#include <QUrl>
#include <functional>
#include <memory>

namespace ferrow::qb {

// Takes one request message and returns the response message. Raises QbError when no answer
// can be had (SystemNotAvailable), never for what the answer says; when the request may have
// reached the package before that, the error says the outcome is unknown.
class Transport {
public:
    virtual ~Transport() = default;
    virtual QString process(const QString& requestXml) = 0;
    // Ends the request under way, if any, and refuses every later one until resume(): a run
    // the user cancelled stops at its next request.
    virtual void cancel() {}
    virtual void resume() {}

    // The qbXML version the requests sent this way declare: the newest the package at the other
    // end understands, as accounting.txt says.
    QString qbxmlVersion() const { return qbxmlVersion_; }
    void setQbxmlVersion(const QString& version) { qbxmlVersion_ = version; }

private:
    QString qbxmlVersion_ = kDefaultQbxmlVersion;
};

// How long an HTTP request may take and how large its answer may be.
struct HttpLimits {
    int idleMs = 30000;                       // no byte either way for this long
    int totalMs = 120000;                     // the whole request, from connecting to the last byte
    qint64 maxAnswerBytes = 4 * 1024 * 1024;  // the answer's body
};

// Posts each request to a qbXML endpoint (http or https) and reads the answer from the
// reply's body. One connection per request, and a request is never sent twice: a connection
// that closes without an answer is reported, with the outcome unknown, and it is for the run
// to find out what the package did. The answer is read as it arrives and given up as soon as
// it exceeds maxAnswerBytes. While it waits, the thread's events are served, so a Cancel
// can end it.
class HttpTransport : public Transport {
public:
    explicit HttpTransport(QUrl url, HttpLimits limits = {});
    QString process(const QString& requestXml) override;
    void cancel() override;
    void resume() override { cancelled_ = false; }
    const QUrl& url() const { return url_; }
    const HttpLimits& limits() const { return limits_; }

private:
    QUrl url_;
    HttpLimits limits_;
    bool cancelled_ = false;
    std::function<void()> abort_;   // ends the request under way
};

// What accounting.txt says. Lines "Key=Value"; blank lines and lines starting with "#" are
// skipped. Keys: Transport (CompanyFile, HTTP or WebConnector), CompanyFile (a path; relative to
// the folder of accounting.txt), URL (the endpoint, http or https), IdleTimeout and
// RequestTimeout (whole seconds an HTTP request may go without a byte, and may take in all),
// MaxAnswerMB (the largest answer read, in megabytes), QBXMLVersion (the version the requests
// declare, such as 13.0). With WebConnector nothing is sent from the workstation: the runs are
// queued in the database for the Web Connector service, which carries them to QuickBooks.
struct AccountingSettings {
    enum Kind { CompanyFile, Http, WebConnector };
    Kind kind = CompanyFile;
    QString companyFile;   // absolute
    QUrl url;
    HttpLimits limits;
    QString qbxmlVersion = kDefaultQbxmlVersion;
    QString path;          // the accounting.txt read; empty when none was found
    // There is no accounting.txt: nothing may be sent anywhere, and error says how to set it up.
    bool notSetUp = false;
    QString error;         // not empty when the file could not be used; names the line
};

QString accountingSettingsFileName();   // "accounting.txt"

// Reads the accounting.txt a search found (db::findSettingsFile: beside the executable, then the
// user's and the machine's settings folders). When the search found none the package is not set
// up, and the error names every place looked: a guess at where invoices should go could mark
// them sent while they reached no real books.
AccountingSettings readAccountingSettings(const db::SettingsFile& found, const QString& defaultCompanyFile);
// Parses the text of a settings file (relative paths against folder).
AccountingSettings parseAccountingSettings(const QString& text, const QString& folder,
                                           const QString& defaultCompanyFile);

// The transport the settings name. Settings with an error give a transport that raises that
// error on every request, so the first operation reports it where its result is shown.
std::shared_ptr<Transport> openTransport(const AccountingSettings& settings);

} // namespace ferrow::qb
