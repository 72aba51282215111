#include "accounting/AccountingTransport.h"

#include "accounting/QbCompanyFile.h"
#include "accounting/QbXml.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTimer>

namespace ferrow::qb {

namespace {

// Settings that could not be used: every request reports why.
class UnusableTransport : public Transport {
public:
    explicit UnusableTransport(QString why) : why_(std::move(why)) {}
    QString process(const QString&) override { throw QbError(SystemNotAvailable, why_); }

private:
    QString why_;
};

} // namespace

HttpTransport::HttpTransport(QUrl url, int timeoutMs) : url_(std::move(url)), timeoutMs_(timeoutMs) {}

QString HttpTransport::process(const QString& requestXml)
{
    QNetworkAccessManager manager;
    QNetworkRequest request(url_);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/xml; charset=utf-8"));
    request.setTransferTimeout(timeoutMs_);
    QNetworkReply* reply = manager.post(request, requestXml.toUtf8());
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The call completes inside the handler that made it, as every accounting call does; the
    // user's clicks and keys wait until it is over, so a second run cannot start meanwhile.
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    const QByteArray body = reply->readAll();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QNetworkReply::NetworkError error = reply->error();
    const QString errorText = reply->errorString();
    reply->deleteLater();
    const QString where = url_.toString(QUrl::RemoveUserInfo);
    if (error != QNetworkReply::NoError && status == 0)
        throw QbError(SystemNotAvailable,
                      QStringLiteral("The accounting endpoint %1 could not be reached: %2").arg(where, errorText));
    if (status < 200 || status > 299)
        throw QbError(SystemNotAvailable,
                      QStringLiteral("The accounting endpoint %1 answered HTTP %2.").arg(where).arg(status));
    return QString::fromUtf8(body);
}

QString accountingSettingsFileName()
{
    return QStringLiteral("accounting.txt");
}

AccountingSettings parseAccountingSettings(const QString& text, const QString& folder,
                                           const QString& defaultCompanyFile)
{
    AccountingSettings s;
    s.companyFile = defaultCompanyFile;
    const QDir base(folder);
    bool transportGiven = false;
    const QStringList lines = text.split(QRegularExpression("\r\n|\n|\r"));
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QString where = QStringLiteral("%1, line %2").arg(accountingSettingsFileName()).arg(i + 1);
        const int eq = line.indexOf('=');
        if (eq <= 0) {
            s.error = where + ": a line must read Key=Value.";
            return s;
        }
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        if (key.compare("Transport", Qt::CaseInsensitive) == 0) {
            transportGiven = true;
            if (value.compare("CompanyFile", Qt::CaseInsensitive) == 0)
                s.kind = AccountingSettings::CompanyFile;
            else if (value.compare("HTTP", Qt::CaseInsensitive) == 0)
                s.kind = AccountingSettings::Http;
            else {
                s.error = where + ": Transport must be CompanyFile or HTTP.";
                return s;
            }
        } else if (key.compare("CompanyFile", Qt::CaseInsensitive) == 0) {
            if (value.isEmpty()) {
                s.error = where + ": CompanyFile names no file.";
                return s;
            }
            s.companyFile = QDir::cleanPath(base.absoluteFilePath(value));
        } else if (key.compare("URL", Qt::CaseInsensitive) == 0) {
            s.url = QUrl(value, QUrl::StrictMode);
            if (!s.url.isValid() || (s.url.scheme() != "http" && s.url.scheme() != "https") || s.url.host().isEmpty()) {
                s.error = where + ": URL must be an http or https address.";
                return s;
            }
        } else {
            s.error = where + QStringLiteral(": unknown key \"%1\".").arg(key);
            return s;
        }
    }
    if (!transportGiven && !s.url.isEmpty())
        s.kind = AccountingSettings::Http;
    if (s.kind == AccountingSettings::Http && s.url.isEmpty())
        s.error = accountingSettingsFileName() + ": the HTTP transport needs a URL.";
    return s;
}

AccountingSettings readAccountingSettings(const QString& folder, const QString& defaultCompanyFile)
{
    QFile file(QDir(folder).filePath(accountingSettingsFileName()));
    if (!file.exists()) {
        AccountingSettings s;
        s.companyFile = defaultCompanyFile;
        return s;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        AccountingSettings s;
        s.error = QStringLiteral("%1 cannot be read: %2").arg(QDir::toNativeSeparators(file.fileName()), file.errorString());
        return s;
    }
    return parseAccountingSettings(QString::fromUtf8(file.readAll()), folder, defaultCompanyFile);
}

std::shared_ptr<Transport> openTransport(const AccountingSettings& settings)
{
    if (!settings.error.isEmpty())
        return std::make_shared<UnusableTransport>(settings.error);
    if (settings.kind == AccountingSettings::Http)
        return std::make_shared<HttpTransport>(settings.url);
    return std::make_shared<CompanyFile>(settings.companyFile);
}

} // namespace ferrow::qb
