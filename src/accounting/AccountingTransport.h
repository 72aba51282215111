#pragma once
// Where the accounting components' qbXML goes: the local company file (the default) or an
// HTTP endpoint that speaks qbXML. The choice is read from the components' own settings file
// beside the executable ("accounting.txt"), never from config.txt.
#include <QString>
#include <QUrl>
#include <memory>

namespace ferrow::qb {

// Takes one request message and returns the response message. Raises QbError when no answer
// can be had (SystemNotAvailable), never for what the answer says.
class Transport {
public:
    virtual ~Transport() = default;
    virtual QString process(const QString& requestXml) = 0;
};

// Posts each request to a qbXML endpoint and reads the answer from the reply's body. Waits for
// the reply without letting the user act on the windows meanwhile.
class HttpTransport : public Transport {
public:
    explicit HttpTransport(QUrl url, int timeoutMs = 30000);
    QString process(const QString& requestXml) override;
    const QUrl& url() const { return url_; }

private:
    QUrl url_;
    int timeoutMs_;
};

// What accounting.txt says. Lines "Key=Value"; blank lines and lines starting with "#" are
// skipped. Keys: Transport (CompanyFile or HTTP), CompanyFile (a path; relative to the
// executable's folder), URL (the endpoint, http or https).
struct AccountingSettings {
    enum Kind { CompanyFile, Http };
    Kind kind = CompanyFile;
    QString companyFile;   // absolute
    QUrl url;
    QString error;         // not empty when the file could not be used; names the line
};

QString accountingSettingsFileName();   // "accounting.txt"

// Reads accounting.txt from folder; without the file, the local company file
// defaultCompanyFile is used.
AccountingSettings readAccountingSettings(const QString& folder, const QString& defaultCompanyFile);
// Parses the text of a settings file (relative paths against folder).
AccountingSettings parseAccountingSettings(const QString& text, const QString& folder,
                                           const QString& defaultCompanyFile);

// The transport the settings name. Settings with an error give a transport that raises that
// error on every request, so the first operation reports it where its result is shown.
std::shared_ptr<Transport> openTransport(const AccountingSettings& settings);

} // namespace ferrow::qb
