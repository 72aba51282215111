#include "qbwc/Soap.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <functional>

namespace ferrow::qbwc::soap {

namespace {

Fault clientFault(const QString& text)
{
    return {QStringLiteral("Client"), text};
}

QString readError(const QXmlStreamReader& r)
{
    return QStringLiteral("The SOAP message could not be read: %1 (line %2).").arg(r.errorString()).arg(r.lineNumber());
}

// Moves to the next start or end element; false at the end of the document, on an error or on
// a document type declaration, with fault set.
bool nextElement(QXmlStreamReader& r, Fault& fault)
{
    while (!r.atEnd()) {
        switch (r.readNext()) {
        case QXmlStreamReader::StartElement:
        case QXmlStreamReader::EndElement:
            return true;
        case QXmlStreamReader::DTD:
            fault = clientFault(QStringLiteral("A SOAP message may not hold a document type declaration."));
            return false;
        case QXmlStreamReader::Characters:
            if (!r.isWhitespace()) {
                fault = clientFault(QStringLiteral("The SOAP message holds text where an element belongs."));
                return false;
            }
            break;
        default:
            break;
        }
    }
    fault = clientFault(r.hasError() ? readError(r) : QStringLiteral("The SOAP message ends too early."));
    return false;
}

// Reads to the end of the document, so a message cut short or followed by rubbish is refused.
bool readToEnd(QXmlStreamReader& r, Fault& fault)
{
    while (!r.atEnd()) {
        if (r.readNext() == QXmlStreamReader::DTD) {
            fault = clientFault(QStringLiteral("A SOAP message may not hold a document type declaration."));
            return false;
        }
    }
    if (r.hasError()) {
        fault = clientFault(readError(r));
        return false;
    }
    return true;
}

// Opens the envelope and reads the body's first element (or its end, when it is empty).
bool openBody(QXmlStreamReader& r, Fault& fault)
{
    if (!nextElement(r, fault) || !r.isStartElement())
        return false;
    if (r.name() != QLatin1String("Envelope")) {
        fault = clientFault(QStringLiteral("The message is not a SOAP envelope."));
        return false;
    }
    if (r.namespaceUri() != kEnvelopeNs) {
        fault = {QStringLiteral("VersionMismatch"), QStringLiteral("The service speaks SOAP 1.1 (envelope namespace %1).")
                                                        .arg(kEnvelopeNs)};
        return false;
    }
    while (nextElement(r, fault)) {
        if (r.isEndElement())
            break;
        if (r.namespaceUri() == kEnvelopeNs && r.name() == QLatin1String("Body"))
            return nextElement(r, fault);
        if (r.namespaceUri() == kEnvelopeNs && r.name() == QLatin1String("Header")) {
            r.skipCurrentElement();
            continue;
        }
        break;
    }
    if (fault.text.isEmpty())
        fault = clientFault(QStringLiteral("The SOAP envelope holds no body."));
    return false;
}

// An envelope whose body holds what body writes: inside an element of the service's namespace
// when element is given.
QByteArray message(const QString& element, const std::function<void(QXmlStreamWriter&)>& body)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.writeStartDocument();
    w.writeNamespace(kEnvelopeNs, QStringLiteral("soap"));
    w.writeNamespace(QStringLiteral("http://www.w3.org/2001/XMLSchema-instance"), QStringLiteral("xsi"));
    w.writeNamespace(QStringLiteral("http://www.w3.org/2001/XMLSchema"), QStringLiteral("xsd"));
    w.writeStartElement(kEnvelopeNs, QStringLiteral("Envelope"));
    w.writeStartElement(kEnvelopeNs, QStringLiteral("Body"));
    if (!element.isEmpty()) {
        w.writeDefaultNamespace(kServiceNs);
        w.writeStartElement(kServiceNs, element);
    }
    body(w);
    w.writeEndDocument();
    return out;
}

} // namespace

QString xmlSafe(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if ((c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || c == 0xFFFE || c == 0xFFFF)
            continue;
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
                out += text[i];
                out += text[++i];
            }
            continue;
        }
        if (QChar::isLowSurrogate(c))
            continue;
        out += text[i];
    }
    return out;
}

std::variant<Call, Fault> readCall(const QByteArray& body)
{
    QXmlStreamReader r(body);
    Fault fault;
    if (!openBody(r, fault))
        return fault;
    if (r.isEndElement())
        return clientFault(QStringLiteral("The SOAP body names no method."));
    Call call;
    call.method = r.name().toString();
    if (r.namespaceUri() != kServiceNs)
        return clientFault(QStringLiteral("The method %1 is not one of the Web Connector's (namespace %2).")
                               .arg(call.method, kServiceNs));
    while (nextElement(r, fault)) {
        if (r.isEndElement())
            break;
        const QString name = r.name().toString();
        const QString value = r.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        if (r.hasError())
            return clientFault(QStringLiteral("The parameter %1 must hold text only.").arg(name));
        call.params.insert(name, value);
    }
    if (!fault.text.isEmpty())
        return fault;
    if (!readToEnd(r, fault))
        return fault;
    return call;
}

QByteArray result(const QString& method, const QString& value)
{
    return message(method + QStringLiteral("Response"), [&](QXmlStreamWriter& w) {
        w.writeTextElement(kServiceNs, method + QStringLiteral("Result"), xmlSafe(value));
    });
}

QByteArray result(const QString& method, const QStringList& values)
{
    return message(method + QStringLiteral("Response"), [&](QXmlStreamWriter& w) {
        w.writeStartElement(kServiceNs, method + QStringLiteral("Result"));
        for (const QString& v : values)
            w.writeTextElement(kServiceNs, QStringLiteral("string"), xmlSafe(v));
    });
}

QByteArray fault(const Fault& f)
{
    return message(QString(), [&](QXmlStreamWriter& w) {
        w.writeStartElement(kEnvelopeNs, QStringLiteral("Fault"));
        w.writeTextElement(QStringLiteral("faultcode"), QStringLiteral("soap:") + f.code);
        w.writeTextElement(QStringLiteral("faultstring"), xmlSafe(f.text));
    });
}

QByteArray call(const QString& method, const QList<QPair<QString, QString>>& params)
{
    return message(method, [&](QXmlStreamWriter& w) {
        for (const auto& p : params)
            w.writeTextElement(kServiceNs, p.first, xmlSafe(p.second));
    });
}

std::variant<QStringList, Fault> readAnswer(const QByteArray& body, const QString& method)
{
    QXmlStreamReader r(body);
    Fault fault;
    if (!openBody(r, fault))
        return fault;
    if (r.isStartElement() && r.namespaceUri() == kEnvelopeNs && r.name() == QLatin1String("Fault")) {
        Fault f;
        while (nextElement(r, fault) && r.isStartElement()) {
            const QString name = r.name().toString();
            const QString text = r.readElementText(QXmlStreamReader::SkipChildElements);
            if (name == QLatin1String("faultcode"))
                f.code = text.section(u':', -1);
            else if (name == QLatin1String("faultstring"))
                f.text = text;
        }
        return f;
    }
    if (!r.isStartElement() || r.name() != method + QStringLiteral("Response"))
        return Fault{QStringLiteral("Client"), QStringLiteral("The answer is not a %1Response.").arg(method)};
    QStringList values;
    if (nextElement(r, fault) && r.isStartElement()) {
        // The result holds either text or <string> elements.
        QString text;
        bool elements = false;
        while (!r.atEnd()) {
            const QXmlStreamReader::TokenType t = r.readNext();
            if (t == QXmlStreamReader::StartElement) {
                elements = true;
                values << r.readElementText(QXmlStreamReader::SkipChildElements);
            } else if (t == QXmlStreamReader::Characters) {
                text += r.text();
            } else if (t == QXmlStreamReader::EndElement) {
                break;
            }
        }
        if (!elements)
            values << text;
    }
    if (!readToEnd(r, fault))
        return fault;
    return values;
}

} // namespace ferrow::qbwc::soap
