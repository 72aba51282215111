/*
 * Writes and reads the QBWCXML document that registers the service with the Web Connector, and
 * checks the values that go into it. writeQwc and readQwc are inverses over the same element
 * names: each text field becomes one element, the poll interval sits inside Scheduler, and
 * IsReadOnly holds "true" or "false". isWebConnectorUrl guards AppURL, and newGuid makes owner and
 * file IDs in the upper-case, braced form that isGuid accepts.
 */
#include "qbwc/Qwc.h"

#include "qbwc/Soap.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <QUuid>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace ferrow::qbwc {

QString writeQwc(const QwcFile& q)
{
    QString out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(2);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("QBWCXML"));
    // The array fixes the order the elements are written in; every value goes through
    // soap::xmlSafe first.
    const QPair<const char*, QString> fields[] = {
        {"AppName", q.appName},       {"AppID", q.appId},           {"AppURL", q.appUrl},
        {"AppDescription", q.appDescription}, {"AppSupport", q.appSupport}, {"UserName", q.userName},
        {"OwnerID", q.ownerId},       {"FileID", q.fileId},         {"QBType", q.qbType}};
    for (const auto& f : fields)
        w.writeTextElement(QLatin1String(f.first), soap::xmlSafe(f.second));
    w.writeStartElement(QStringLiteral("Scheduler"));
    w.writeTextElement(QStringLiteral("RunEveryNMinutes"), QString::number(q.runEveryMinutes));
    w.writeEndElement();
    w.writeTextElement(QStringLiteral("IsReadOnly"), q.readOnly ? QStringLiteral("true") : QStringLiteral("false"));
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

bool readQwc(const QString& text, QwcFile& q, QString& error)
{
    QXmlStreamReader r(text);
    if (!r.readNextStartElement() || r.name() != QLatin1String("QBWCXML")) {
        error = QStringLiteral("The file is not a .qwc file (no QBWCXML element).");
        return false;
    }
    // q is reset only once the root element is found, so a non-QBWCXML text leaves it untouched;
    // elements the file lacks keep QwcFile's defaults, e.g. qbType "QBFS" and runEveryMinutes 5.
    q = QwcFile();
    while (r.readNextStartElement()) {
        const QString name = r.name().toString();
        if (name == QLatin1String("Scheduler")) {
            while (r.readNextStartElement()) {
                if (r.name() == QLatin1String("RunEveryNMinutes"))
                    q.runEveryMinutes = r.readElementText().trimmed().toInt();
                else
                    r.skipCurrentElement();
            }
            // The inner loop has already consumed Scheduler's end element, so the generic read
            // below must not run.
            continue;
        }
        // Unknown elements are read here and dropped; IsReadOnly counts as true only for exactly
        // "true", so "True" reads as false.
        const QString value = r.readElementText(QXmlStreamReader::SkipChildElements).trimmed();
        if (name == QLatin1String("AppName")) q.appName = value;
        else if (name == QLatin1String("AppID")) q.appId = value;
        else if (name == QLatin1String("AppURL")) q.appUrl = value;
        else if (name == QLatin1String("AppDescription")) q.appDescription = value;
        else if (name == QLatin1String("AppSupport")) q.appSupport = value;
        else if (name == QLatin1String("UserName")) q.userName = value;
        else if (name == QLatin1String("OwnerID")) q.ownerId = value;
        else if (name == QLatin1String("FileID")) q.fileId = value;
        else if (name == QLatin1String("QBType")) q.qbType = value;
        else if (name == QLatin1String("IsReadOnly")) q.readOnly = value == QLatin1String("true");
    }
    // On a syntax error q keeps whatever fields were read before it.
    if (r.hasError()) {
        error = QStringLiteral("The .qwc file could not be read: %1 (line %2).").arg(r.errorString()).arg(r.lineNumber());
        return false;
    }
    return true;
}

bool isWebConnectorUrl(const QUrl& url, QString& error)
{
    const bool loopback = url.host() == QLatin1String("localhost") || QHostAddress(url.host()).isLoopback();
    if (!url.isValid() || url.host().isEmpty() ||
        !(url.scheme() == QLatin1String("https") || (url.scheme() == QLatin1String("http") && loopback))) {
        error = QStringLiteral("The Web Connector calls an https address (http only on the machine itself): %1")
                    .arg(url.toString());
        return false;
    }
    return true;
}

QString newGuid()
{
    // The upper-casing makes the result match isGuid's upper-case-only pattern.
    return QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
}

bool isGuid(const QString& text)
{
    static const QRegularExpression guid(
        QStringLiteral("^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$"));
    return guid.match(text).hasMatch();
}

} // namespace ferrow::qbwc
