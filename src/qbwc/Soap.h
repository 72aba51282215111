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

// The same readings with Qt's XML reader alone. readCall and readAnswer read the plain messages
// the Web Connector and the service send in a quicker way of their own and leave every other
// message to these, which also word the fault; tests hold the two ways to the same results.
std::variant<Call, Fault> readCallThoroughly(const QByteArray& body);
std::variant<QStringList, Fault> readAnswerThoroughly(const QByteArray& body, const QString& method);

// Whether xml is a plain document as that quicker way reads it, without namespaces, whose root
// is named root and holds an element named child, nested no deeper than maxDepth. False also
// when the quick way cannot tell: the caller then reads it the thorough way.
bool isPlainDocument(const QString& xml, const QString& root, const QString& child, int maxDepth);

// Text as XML 1.0 can carry it: the characters it cannot are left out.
QString xmlSafe(const QString& text);

} // namespace ferrow::qbwc::soap
