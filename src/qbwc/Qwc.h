#pragma once
// The .qwc file that registers a web service with the Web Connector: a QBWCXML document naming
// the application, the service's address (AppURL) and support page (AppSupport, on the same
// host), the user name the Web Connector authenticates with, the owner and file GUIDs, the kind
// of QuickBooks (QBFS: QuickBooks Financial Software), how often the Web Connector calls by
// itself, and whether the application only reads.
#include <QString>
#include <QUrl>

namespace ferrow::qbwc {

struct QwcFile {
    QString appName = QStringLiteral("Ferrow");
    QString appId;
    QString appUrl;
    QString appDescription = QStringLiteral("Sends Ferrow's invoices, their changes and deletions to QuickBooks.");
    QString appSupport;
    QString userName;
    QString ownerId, fileId;   // GUIDs in braces
    QString qbType = QStringLiteral("QBFS");
    int runEveryMinutes = 5;
    bool readOnly = false;
};

QString writeQwc(const QwcFile& qwc);
// Reads the elements back (the simulated Web Connector reads AppURL and UserName as the Web
// Connector does); false with error when the text is no QBWCXML document.
bool readQwc(const QString& text, QwcFile& qwc, QString& error);

// The Web Connector calls https addresses only, and http on the machine itself.
bool isWebConnectorUrl(const QUrl& url, QString& error);
// A new GUID as the Web Connector writes them: upper case, in braces.
QString newGuid();
bool isGuid(const QString& text);

} // namespace ferrow::qbwc
