#pragma once
// The qbXML messages the accounting components and the company file exchange: requests and
// responses written with QXmlStreamWriter (so every text is escaped), read back into a small
// element tree, and the status each response carries.
#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <functional>
#include <stdexcept>

class QXmlStreamWriter;

namespace ferrow::qb {

// The status codes the program reads. Failures the components see before an answer arrives
// use the package's own code for the same fault.
enum StatusCode {
    StatusOk = 0,
    NoMatch = 1,               // a query found nothing
    ObjectNotFound = 500,      // a query named an object that does not exist
    InternalError = 1000,      // a request the components could not build or read
    SystemNotAvailable = 1010, // the company file or the endpoint cannot be reached
    UnsupportedMessage = 1030,
    InvalidBoolean = 3010,
    InvalidDate = 3020,
    InvalidAmount = 3040,
    NameInUse = 3100,
    ObjectCannotBeFound = 3120, // a change or deletion named an object that does not exist
    InvalidReference = 3140,
    SaveError = 3180,
    EditSequenceOutOfDate = 3200,
};

// What an accounting operation raises: the response's statusCode and statusMessage. A failure
// that came after the request may have reached the package (no answer, an answer cut short or
// unreadable, a success without a usable ID) leaves the outcome unknown: the package may have
// carried the request out.
class QbError : public std::runtime_error {
public:
    QbError(int number, const QString& description, bool outcomeUnknown = false);
    int number() const { return number_; }
    QString description() const { return description_; }
    bool outcomeUnknown() const { return outcomeUnknown_; }

private:
    int number_;
    QString description_;
    bool outcomeUnknown_;
};

// The answers that mean "there is no such object": a query that found nothing, or a change
// or deletion of an object the company does not hold.
bool isNotFound(int statusCode);

// One element of a parsed message.
struct Element {
    QString name;
    QList<QPair<QString, QString>> attributes;
    QString text;   // the element's own character data, trimmed
    QList<Element> children;

    QString attribute(const QString& key) const;
    const Element* child(const QString& childName) const;
    QList<const Element*> childrenNamed(const QString& childName) const;
    // The text of the first child of that name; empty when there is none.
    QString childText(const QString& childName) const;
    bool hasChild(const QString& childName) const { return child(childName) != nullptr; }
};

// How deep an answer's elements may nest; qbXML itself needs fewer than ten levels.
inline constexpr int kMaxDepth = 256;

// Parses a whole document without recursion; a text that is not well-formed XML, whose
// elements nest deeper than kMaxDepth or that is beyond XmlLimits' other bounds (XmlLimits.h)
// raises InternalError.
Element parse(const QString& xml);

// Whether a text can be an ID the package gave (a TxnID, ListID or EditSequence): 1 to 36
// letters and digits in groups joined by "-".
bool isPlausibleId(const QString& id);

// The qbXML version requests declare unless the settings name another.
inline const QString kDefaultQbxmlVersion = QStringLiteral("13.0");
// Whether a text is a version a request can declare: a plain number such as "13.0" or "16.0".
bool isQbxmlVersion(const QString& version);

// A request message: the qbXML envelope around what body writes, declaring that version
// (kDefaultQbxmlVersion when empty).
QString request(const std::function<void(QXmlStreamWriter&)>& body, const QString& version = QString());
// A response message: the envelope around the response elements body writes.
QString response(const std::function<void(QXmlStreamWriter&)>& body);

// The response element rsName of a response message. Raises the response's statusCode and
// statusMessage unless the status is 0. The status must be a plain run of digits (" 0 ", "+0"
// and "-0" are no status); an answer that cannot be read, holds no such element or carries no
// readable status raises InternalError with the outcome unknown. With warningsAccepted, a status
// below 1000 (the package answered, with less than was asked or nothing) is returned, not raised.
Element responseElement(const QString& responseXml, const QString& rsName, bool warningsAccepted = false);

// <name>text</name>, with characters XML cannot carry left out.
void textElement(QXmlStreamWriter& w, const QString& name, const QString& text);
// <name><FullName>fullName</FullName></name>
void refElement(QXmlStreamWriter& w, const QString& name, const QString& fullName);
// Starts a response element with the request's ID and the status attributes.
void startResponse(QXmlStreamWriter& w, const QString& rsName, const QString& requestId, int statusCode,
                   const QString& message);

// Amounts as qbXML writes them: "12.50", "-0.05".
QString amountText(qint64 cents);
// A decimal number of the form qbXML uses ("." as separator, no grouping): true with the
// value scaled to `decimals` places, false when the text is no such number or has more places.
bool readDecimal(const QString& text, int decimals, qint64& scaled);
// The shortest decimal text of a scaled value ("2", "1.5", "2.46").
QString decimalText(qint64 scaled, int decimals);
// Dates: qbXML's yyyy-MM-dd.
QString dateText(const QDate& d);
QDate readDate(const QString& text);

} // namespace ferrow::qb
