/*
 * Reads and writes qbXML messages: request and response build the same envelope, and the body
 * callback writes the messages between its start and end elements. parse turns a message into a
 * tree of Element values after bounding its size and depth. responseElement parses an answer,
 * finds the named response and checks its status code. The remaining functions convert amounts,
 * decimals and dates to and from their text forms. Text written through textElement and
 * startResponse first drops characters XML 1.0 cannot carry.
 */
#include "accounting/QbXml.h"

#include "accounting/XmlLimits.h"

#include <QRegularExpression>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace ferrow::qb {

namespace {

// XML 1.0 cannot carry most control characters; a name or note holding one would make the
// whole message unreadable, so they are dropped.
QString xmlSafe(const QString& text)
{
    QString out;
    out.reserve(text.size());
    // Iterates UTF-16 units, so each half of a surrogate pair passes on its own and characters
    // outside the BMP survive whole.
    for (QChar ch : text) {
        const char16_t c = ch.unicode();
        if (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r')
            continue;
        if (c == 0xFFFE || c == 0xFFFF)
            continue;
        out += ch;
    }
    return out;
}

// The body must close every element it opens; otherwise the two writeEndElement calls below close
// its elements instead of QBXML and the msgs element. The onError attribute is left out when
// onError is empty.
QString envelope(const char* msgs, const QString& onError, const std::function<void(QXmlStreamWriter&)>& body,
                 const QString& version)
{
    QString out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(2);
    w.writeStartDocument();
    w.writeProcessingInstruction("qbxml", QStringLiteral("version=\"%1\"").arg(version.isEmpty() ? kDefaultQbxmlVersion : version));
    w.writeStartElement("QBXML");
    w.writeStartElement(msgs);
    if (!onError.isEmpty())
        w.writeAttribute("onError", onError);
    body(w);
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

} // namespace

// what() reads as the number, a colon and the description, so a caught std::runtime_error still
// shows both.
QbError::QbError(int number, const QString& description, bool outcomeUnknown)
    : std::runtime_error(QStringLiteral("%1: %2").arg(number).arg(description).toStdString()),
      number_(number),
      description_(description),
      outcomeUnknown_(outcomeUnknown)
{
}

// Accepts 1 to 36 ASCII letters, digits and single hyphens that neither begin nor end the ID:
// "8000001A-1234" passes, while "-12", "12-" and "A--B" fail.
bool isPlausibleId(const QString& id)
{
    if (id.isEmpty() || id.size() > 36 || id.startsWith(u'-') || id.endsWith(u'-') || id.contains(QLatin1String("--")))
        return false;
    for (QChar ch : id) {
        const char16_t c = ch.unicode();
        const bool ok = (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'-';
        if (!ok)
            return false;
    }
    return true;
}

bool isNotFound(int statusCode)
{
    return statusCode == NoMatch || statusCode == ObjectNotFound || statusCode == ObjectCannotBeFound;
}

// Returns the first attribute with that key; an absent key and an empty value both give an empty
// string.
QString Element::attribute(const QString& key) const
{
    for (const auto& a : attributes)
        if (a.first == key)
            return a.second;
    return QString();
}

// The pointer goes into children, so it stays valid only while that list is left unchanged.
const Element* Element::child(const QString& childName) const
{
    for (const Element& c : children)
        if (c.name == childName)
            return &c;
    return nullptr;
}

QList<const Element*> Element::childrenNamed(const QString& childName) const
{
    QList<const Element*> found;
    for (const Element& c : children)
        if (c.name == childName)
            found.append(&c);
    return found;
}

QString Element::childText(const QString& childName) const
{
    const Element* c = child(childName);
    return c ? c->text : QString();
}

Element parse(const QString& xml)
{
    // Counted first, so no answer can cost the reader more than its length or the tree more
    // than its size; built with a stack of open elements instead of recursion, so no answer
    // can exhaust the call stack however it nests.
    XmlLimits limits;
    limits.maxDepth = kMaxDepth;
    // A non-empty result describes the excess, and the message is refused before any reading
    // starts.
    if (const QString tooMuch = xmlShapeProblem(xml, limits); !tooMuch.isEmpty())
        throw QbError(InternalError, QStringLiteral("The accounting message cannot be read: %1.").arg(tooMuch));
    QXmlStreamReader r(xml);
    // open and texts grow and shrink together: texts[i] collects the character data of open[i]
    // until its end tag.
    QList<Element> open;
    QList<QString> texts;
    Element root;
    bool haveRoot = false;
    QString tooDeep;
    while (!r.atEnd() && tooDeep.isEmpty()) {
        r.readNext();
        if (r.isStartElement()) {
            // A start element after the root has closed is a second root.
            if (haveRoot && open.isEmpty()) {
                r.raiseError(QStringLiteral("more than one root element"));
                break;
            }
            if (open.size() >= kMaxDepth) {
                tooDeep = QStringLiteral("The accounting message nests its elements deeper than %1 levels.").arg(kMaxDepth);
                break;
            }
            Element e;
            e.name = r.name().toString();
            for (const QXmlStreamAttribute& a : r.attributes())
                e.attributes.append({a.name().toString(), a.value().toString()});
            open.append(std::move(e));
            texts.append(QString());
        } else if (r.isCharacters() && !open.isEmpty()) {
            // Character data split by child elements is joined: <A>x<B/>y</A> gives A the text
            // "xy".
            texts.last() += r.text();
        } else if (r.isEndElement() && !open.isEmpty()) {
            Element done = std::move(open.last());
            open.removeLast();
            done.text = texts.takeLast().trimmed();
            if (open.isEmpty()) {
                root = std::move(done);
                haveRoot = true;
            } else {
                open.last().children.append(std::move(done));
            }
        }
    }
    if (!tooDeep.isEmpty())
        throw QbError(InternalError, tooDeep);
    // When there is neither an error nor a root, the reader has no error string, so "no content"
    // is reported instead.
    if (r.hasError() || !haveRoot)
        throw QbError(InternalError, QStringLiteral("The accounting message could not be read: %1 (line %2).")
                                         .arg(haveRoot || r.hasError() ? r.errorString() : QStringLiteral("no content"))
                                         .arg(r.lineNumber()));
    return root;
}

// The anchors reject anything around the version: "13.0" and "2.1" pass, while "13" and "13.0.1"
// fail.
bool isQbxmlVersion(const QString& version)
{
    // Only digits and one point: the version stands in the message's processing instruction.
    static const QRegularExpression plain(QStringLiteral("^[0-9]{1,2}\\.[0-9]{1,2}$"));
    return plain.match(version).hasMatch();
}

// Requests ask the package to stop at the first failing request; responses carry no onError and
// always use the default version.
QString request(const std::function<void(QXmlStreamWriter&)>& body, const QString& version)
{
    return envelope("QBXMLMsgsRq", QStringLiteral("stopOnError"), body, version);
}

QString response(const std::function<void(QXmlStreamWriter&)>& body)
{
    return envelope("QBXMLMsgsRs", QString(), body, QString());
}

namespace {

// A status code as the package writes it: digits only, no sign, no blanks.
bool readStatus(const QString& text, int& code)
{
    // Nine digits at most keep the value below 1,000,000,000, so it fits in an int without
    // overflow.
    if (text.isEmpty() || text.size() > 9)
        return false;
    int value = 0;
    for (QChar ch : text) {
        if (ch < u'0' || ch > u'9')
            return false;
        value = value * 10 + (ch.unicode() - u'0');
    }
    code = value;
    return true;
}

} // namespace

// If the answer cannot be read, holds no such response or has an unreadable status, the error is
// marked outcome unknown. A readable failing status raises its own code and statusMessage.
Element responseElement(const QString& responseXml, const QString& rsName, bool warningsAccepted)
{
    Element root;
    try {
        root = parse(responseXml);
    } catch (const QbError& e) {
        throw QbError(e.number(), e.description(), true);
    }
    const Element* msgs = root.child("QBXMLMsgsRs");
    const Element* rs = msgs ? msgs->child(rsName) : nullptr;
    if (root.name != "QBXML" || !rs)
        throw QbError(InternalError, QStringLiteral("The accounting answer holds no %1.").arg(rsName), true);
    int code = 0;
    if (!readStatus(rs->attribute("statusCode"), code))
        throw QbError(InternalError, QStringLiteral("The accounting answer %1 carries no readable status.").arg(rsName),
                      true);
    // With warningsAccepted, any code below InternalError passes and its response is returned like
    // a success.
    if (code != StatusOk && !(warningsAccepted && code < InternalError))
        throw QbError(code, rs->attribute("statusMessage"));
    return *rs;
}

void textElement(QXmlStreamWriter& w, const QString& name, const QString& text)
{
    w.writeTextElement(name, xmlSafe(text));
}

void refElement(QXmlStreamWriter& w, const QString& name, const QString& fullName)
{
    w.writeStartElement(name);
    textElement(w, "FullName", fullName);
    w.writeEndElement();
}

// Severity follows the code: below 500 is Info, 500 to 999 is Warn, and 1000 or more is Error. The
// element is left open for the caller to fill and close.
void startResponse(QXmlStreamWriter& w, const QString& rsName, const QString& requestId, int statusCode,
                   const QString& message)
{
    w.writeStartElement(rsName);
    if (!requestId.isEmpty())
        w.writeAttribute("requestID", xmlSafe(requestId));
    w.writeAttribute("statusCode", QString::number(statusCode));
    w.writeAttribute("statusSeverity",
                     statusCode < 500 ? QStringLiteral("Info")
                                      : (statusCode < 1000 ? QStringLiteral("Warn") : QStringLiteral("Error")));
    w.writeAttribute("statusMessage", xmlSafe(message));
}

// The sign is written apart from the magnitude, and the cents always take two digits: -1205 gives
// "-12.05" and 7 gives "0.07".
QString amountText(qint64 cents)
{
    const qint64 a = cents < 0 ? -cents : cents;
    return QStringLiteral("%1%2.%3").arg(cents < 0 ? "-" : "").arg(a / 100).arg(a % 100, 2, 10, QLatin1Char('0'));
}

// Scales text by 10^decimals: with decimals 2, "12.5" reads whole 12 and fraction 5 in one place,
// pads it to 50 and gives 1250. A fraction with more places than decimals, such as "1.234", is
// refused, and so are trailing characters. ".5" and "5." are accepted, but a lone sign or point is
// not.
bool readDecimal(const QString& text, int decimals, qint64& scaled)
{
    const QString t = text.trimmed();
    int i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+')) {
        negative = t[i] == u'-';
        ++i;
    }
    qint64 whole = 0;
    int digits = 0;
    for (; i < t.size() && t[i].isDigit(); ++i, ++digits) {
        // Refused once the whole part passes 2^50 before another digit is added, which keeps whole
        // * unit within qint64 for small decimals.
        if (whole > (qint64(1) << 50))
            return false;
        whole = whole * 10 + t[i].digitValue();
    }
    qint64 fraction = 0;
    int places = 0;
    if (i < t.size() && t[i] == u'.') {
        for (++i; i < t.size() && t[i].isDigit(); ++i, ++places) {
            if (places == decimals)
                return false;
            fraction = fraction * 10 + t[i].digitValue();
        }
    }
    if (i != t.size() || digits + places == 0)
        return false;
    for (int p = places; p < decimals; ++p)
        fraction *= 10;
    qint64 unit = 1;
    for (int p = 0; p < decimals; ++p)
        unit *= 10;
    scaled = whole * unit + fraction;
    if (negative)
        scaled = -scaled;
    return true;
}

// Trailing zeros are dropped, and the point goes with them: with decimals 2, 1250 gives "12.5",
// 1200 gives "12" and -5 gives "-0.05".
QString decimalText(qint64 scaled, int decimals)
{
    qint64 unit = 1;
    for (int p = 0; p < decimals; ++p)
        unit *= 10;
    const qint64 a = scaled < 0 ? -scaled : scaled;
    QString text = QString::number(a / unit);
    QString fraction = QStringLiteral("%1").arg(a % unit, decimals, 10, QLatin1Char('0'));
    while (fraction.endsWith(u'0'))
        fraction.chop(1);
    if (!fraction.isEmpty())
        text += u'.' + fraction;
    return (scaled < 0 ? QStringLiteral("-") : QString()) + text;
}

QString dateText(const QDate& d)
{
    return d.toString("yyyy-MM-dd");
}

// Only yyyy-MM-dd is accepted; any other text gives an invalid QDate, which callers must check.
QDate readDate(const QString& text)
{
    return QDate::fromString(text.trimmed(), "yyyy-MM-dd");
}

} // namespace ferrow::qb
