#pragma once
// The SOAP 1.1 messages the Web Connector and the service exchange (document/literal, the
// service's namespace http://developer.intuit.com/): a call is an element named after the method
// holding one element per parameter; an answer is "<method>Response" holding "<method>Result",
// whose text is the value, or, for authenticate, one <string> element per value. Reading never
// expands entities (a message with a document type declaration is refused, as SOAP requires)
// and looks no deeper than a call can be.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <variant>

namespace ferrow::qbwc::soap {

inline const QString kEnvelopeNs = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");
inline const QString kServiceNs = QStringLiteral("http://developer.intuit.com/");

struct Fault {
    QString code;   // "Client", "Server", "VersionMismatch"
    QString text;
};

struct Call {
    QString method;
    QHash<QString, QString> params;   // by the parameter's local name
    QString param(const QString& name) const { return params.value(name); }
};

// The service side.
std::variant<Call, Fault> readCall(const QByteArray& body);
QByteArray result(const QString& method, const QString& value);
QByteArray result(const QString& method, const QStringList& values);   // an ArrayOfString
QByteArray fault(const Fault& f);

// The client side (the simulated Web Connector).
QByteArray call(const QString& method, const QList<QPair<QString, QString>>& params);
// The values of an answer to method: the result's text as one value, or its <string> elements.
std::variant<QStringList, Fault> readAnswer(const QByteArray& body, const QString& method);

// Text as XML 1.0 can carry it: the characters it cannot are left out.
QString xmlSafe(const QString& text);

} // namespace ferrow::qbwc::soap
