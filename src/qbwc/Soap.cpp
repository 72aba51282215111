#include "qbwc/Soap.h"

#include "accounting/XmlLimits.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace ferrow::qbwc::soap {

namespace {

Fault clientFault(const QString& text)
{
    return {QStringLiteral("Client"), text};
}

// What a SOAP message may be, counted before Qt's reader takes it: a call is four elements deep
// and carries a handful of namespace declarations.
const qb::XmlLimits kSoapLimits{32, 64, 64, 256, 10000};

// Why a message is beyond those bounds, as a fault; nothing when it is within them.
std::optional<Fault> shapeFault(const QByteArray& body)
{
    const QString tooMuch = qb::xmlShapeProblem(body, kSoapLimits);
    if (tooMuch.isEmpty())
        return std::nullopt;
    return Fault{QStringLiteral("Client"), QStringLiteral("The SOAP message was refused: %1.").arg(tooMuch)};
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


// --- the quick reading ----------------------------------------------------------------------
//
// Qt's reader takes a microsecond for every few escaped characters, and the qbXML a call
// carries is mostly escaped markup. The quick reading takes the plain messages the Web
// Connector sends (UTF-8, an XML declaration, elements with namespace declarations, text with
// the predefined entities and character references, comments, processing instructions) and
// yields what the thorough reading yields for them. Anything else, and every message that does
// not fit, it leaves to the thorough reading, which also words the fault: a document type
// declaration, CDATA, another encoding, a name outside ASCII, a character XML does not allow,
// anything that is not well-formed.
//
// A message is read from the bytes as they came (UTF-8): each text is decoded once, straight
// into the string the call keeps, instead of decoding the whole message first and copying its
// texts out again. A qbXML answer, which the service holds as a string already, is read from
// that string the same way.

struct Node {
    enum Kind { Start, End, Text } kind;
    QString ns, name;     // Start: the namespace and the local name
    QString text;         // Text: the characters, references resolved
    bool blank = true;    // Text: nothing but white space written as such
};

template <class Ch> bool isXmlSpace(Ch c)
{
    return c == Ch(' ') || c == Ch('\t') || c == Ch('\n') || c == Ch('\r');
}

template <class Ch> bool isNameStart(Ch c)
{
    return (c >= Ch('a') && c <= Ch('z')) || (c >= Ch('A') && c <= Ch('Z')) || c == Ch('_');
}

template <class Ch> bool isNameChar(Ch c)
{
    return isNameStart(c) || (c >= Ch('0') && c <= Ch('9')) || c == Ch('.') || c == Ch('-');
}

// What differs between reading UTF-8 bytes and UTF-16 text: whether the characters are ones
// XML allows, how a run of them becomes a string, how a character reference is written.
template <class Ch> struct Units;

template <> struct Units<char> {
    // Well-formed UTF-8 of characters XML 1.0 allows.
    static bool allowed(const char* p, const char* end)
    {
        while (p < end) {
            const auto c = static_cast<unsigned char>(*p);
            if (c < 0x80) {
                if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
                    return false;
                ++p;
                continue;
            }
            int more;
            char32_t code, least;
            if ((c & 0xE0) == 0xC0) {
                more = 1, code = c & 0x1F, least = 0x80;
            } else if ((c & 0xF0) == 0xE0) {
                more = 2, code = c & 0x0F, least = 0x800;
            } else if ((c & 0xF8) == 0xF0) {
                more = 3, code = c & 0x07, least = 0x10000;
            } else {
                return false;
            }
            if (end - p <= more)
                return false;
            for (int i = 1; i <= more; ++i) {
                const auto d = static_cast<unsigned char>(p[i]);
                if ((d & 0xC0) != 0x80)
                    return false;
                code = (code << 6) | (d & 0x3F);
            }
            if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) || code == 0xFFFE ||
                code == 0xFFFF)
                return false;
            p += more + 1;
        }
        return true;
    }
    static QString text(const char* p, qsizetype n) { return QString::fromUtf8(p, n); }
    static void append(std::string& out, char32_t code)
    {
        if (code < 0x80) {
            out += char(code);
        } else if (code < 0x800) {
            out += char(0xC0 | (code >> 6));
            out += char(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += char(0xE0 | (code >> 12));
            out += char(0x80 | ((code >> 6) & 0x3F));
            out += char(0x80 | (code & 0x3F));
        } else {
            out += char(0xF0 | (code >> 18));
            out += char(0x80 | ((code >> 12) & 0x3F));
            out += char(0x80 | ((code >> 6) & 0x3F));
            out += char(0x80 | (code & 0x3F));
        }
    }
};

template <> struct Units<char16_t> {
    static bool allowed(const char16_t* p, const char16_t* end)
    {
        for (; p < end; ++p)
            if ((*p < 0x20 && !isXmlSpace(*p)) || *p == 0xFFFE || *p == 0xFFFF)
                return false;
        return true;
    }
    static QString text(const char16_t* p, qsizetype n) { return QString(reinterpret_cast<const QChar*>(p), n); }
    static void append(std::u16string& out, char32_t code)
    {
        if (QChar::requiresSurrogates(code)) {
            out += QChar::highSurrogate(code);
            out += QChar::lowSurrogate(code);
        } else {
            out += char16_t(code);
        }
    }
};

template <class Ch> class QuickReader {
public:
    // A document with more nodes or deeper elements than that is left to the thorough reading,
    // which keeps less of it at a time.
    QuickReader(const Ch* text, qsizetype size, qsizetype maxNodes, qsizetype maxDepth)
        : p_(text), end_(text + size), maxNodes_(maxNodes), maxDepth_(maxDepth)
    {
        // A UTF-8 byte order mark is no part of the document.
        if constexpr (std::is_same_v<Ch, char>)
            if (startsWith("\xEF\xBB\xBF"))
                p_ += 3;
    }

    // The message's nodes; nothing when it is beyond the quick reading.
    std::optional<QList<Node>> read()
    {
        if (!Units<Ch>::allowed(p_, end_) || !declaration())
            return std::nullopt;
        bool rooted = false;
        while (p_ < end_) {
            if (*p_ == Ch('<')) {
                if (startsWith("<!--")) {
                    if (!comment())
                        return std::nullopt;
                } else if (startsWith("</")) {
                    if (open_.isEmpty() || !endTag())
                        return std::nullopt;
                } else if (startsWith("<?")) {
                    if (!instruction())
                        return std::nullopt;
                } else if (startsWith("<!")) {
                    return std::nullopt;
                } else {
                    if (open_.isEmpty() && rooted)
                        return std::nullopt;
                    rooted = true;
                    if (!startTag())
                        return std::nullopt;
                }
            } else if (!text(!open_.isEmpty())) {
                return std::nullopt;
            }
            if (nodes_.size() > maxNodes_ || open_.size() > maxDepth_)
                return std::nullopt;
        }
        if (!rooted || !open_.isEmpty())
            return std::nullopt;
        return std::move(nodes_);
    }

private:
    using Buffer = std::basic_string<Ch>;
    struct Open {
        QString qname;
        QHash<QString, QString> declared;   // prefix ("" for the default) -> namespace
    };
    const Ch* p_;
    const Ch* const end_;
    const qsizetype maxNodes_, maxDepth_;
    int namespaces_ = 0;
    QList<Open> open_;
    QList<Node> nodes_;

    bool startsWith(std::string_view what) const { return startsWith(p_, what); }
    bool startsWith(const Ch* at, std::string_view what) const
    {
        return size_t(end_ - at) >= what.size() &&
               std::equal(what.begin(), what.end(), at, [](char a, Ch b) { return Ch(static_cast<unsigned char>(a)) == b; });
    }

    // The first `what` at or after from; null when there is none.
    const Ch* find(const Ch* from, std::string_view what) const
    {
        const Ch* at = std::search(from, end_, what.begin(), what.end(), [](Ch a, char b) { return a == Ch(b); });
        return at == end_ ? nullptr : at;
    }

    void skipSpace()
    {
        while (p_ < end_ && isXmlSpace(*p_))
            ++p_;
    }

    // <?xml version="1.0"?>, with encoding="utf-8" and standalone as a message may give them.
    bool declaration()
    {
        if (!startsWith("<?xml"))
            return true;
        const Ch* const close = find(p_, "?>");
        if (!close)
            return false;
        const Ch* q = p_ + 5;
        const auto space = [&] {
            const Ch* from = q;
            while (q < close && isXmlSpace(*q))
                ++q;
            return q > from;
        };
        const auto word = [&](std::string_view w, bool anyCase) {
            if (size_t(close - q) < w.size())
                return false;
            for (size_t i = 0; i < w.size(); ++i) {
                Ch c = q[i];
                if (anyCase && c >= Ch('A') && c <= Ch('Z'))
                    c = Ch(c - Ch('A') + Ch('a'));
                if (c != Ch(w[i]))
                    return false;
            }
            q += w.size();
            return true;
        };
        const auto value = [&](std::initializer_list<std::string_view> options, bool anyCase) {
            space();
            if (q >= close || *q != Ch('='))
                return false;
            ++q;
            space();
            if (q >= close || (*q != Ch('"') && *q != Ch('\'')))
                return false;
            const Ch quote = *q++;
            const Ch* const start = q;
            for (std::string_view option : options) {
                q = start;
                if (word(option, anyCase) && q < close && *q == quote) {
                    ++q;
                    return true;
                }
            }
            return false;
        };
        if (!space() || !word("version", false) || !value({"1.0"}, false))
            return false;
        const Ch* mark = q;
        if (space() && word("encoding", false)) {
            if (!value({"utf-8"}, true))
                return false;
            mark = q;
        }
        q = mark;
        if (space() && word("standalone", false)) {
            if (!value({"yes", "no"}, false))
                return false;
            mark = q;
        }
        q = mark;
        space();
        if (q != close)
            return false;
        p_ = close + 2;
        return true;
    }

    bool comment()
    {
        const Ch* dashes = find(p_ + 4, "--");
        if (!dashes || dashes + 2 >= end_ || dashes[2] != Ch('>'))
            return false;
        p_ = dashes + 3;
        return true;
    }

    // A processing instruction (<?qbxml version="13.0"?>), passed over as the thorough reading
    // passes over it; its target may not be "xml" in any case.
    bool instruction()
    {
        p_ += 2;
        QString target;
        if (!name(target) || target.compare(QLatin1String("xml"), Qt::CaseInsensitive) == 0 || target.contains(u':'))
            return false;
        if (startsWith("?>")) {
            p_ += 2;
            return true;
        }
        if (p_ >= end_ || !isXmlSpace(*p_))
            return false;
        const Ch* close = find(p_, "?>");
        if (!close)
            return false;
        p_ = close + 2;
        return true;
    }

    bool name(QString& out)
    {
        const Ch* from = p_;
        if (p_ >= end_ || !isNameStart(*p_))
            return false;
        while (p_ < end_ && isNameChar(*p_))
            ++p_;
        if (p_ < end_ && *p_ == Ch(':')) {
            ++p_;
            if (p_ >= end_ || !isNameStart(*p_))
                return false;
            while (p_ < end_ && isNameChar(*p_))
                ++p_;
        }
        // A name beyond the bounds every message is held to is the thorough reading's to refuse.
        if (p_ - from > qb::XmlLimits().maxNameLength)
            return false;
        // Names are ASCII here: the same text in either width.
        out = Units<Ch>::text(from, p_ - from);
        return true;
    }

    // A reference after '&', appended to out; false when it is none XML knows.
    bool reference(Buffer& out)
    {
        const Ch* semi = p_;
        while (semi < end_ && *semi != Ch(';') && semi - p_ < 12)
            ++semi;
        if (semi >= end_ || *semi != Ch(';'))
            return false;
        const Ch* ref = p_;
        const qsizetype length = semi - p_;
        p_ = semi + 1;
        const auto is = [&](std::string_view w) {
            return size_t(length) == w.size() && std::equal(w.begin(), w.end(), ref, [](char a, Ch b) { return Ch(a) == b; });
        };
        char named = is("lt") ? '<' : is("gt") ? '>' : is("amp") ? '&' : is("quot") ? '"' : is("apos") ? '\'' : 0;
        if (named) {
            out += Ch(named);
            return true;
        }
        if (length < 2 || ref[0] != Ch('#'))
            return false;
        const bool hex = ref[1] == Ch('x');
        const Ch* digit = ref + (hex ? 2 : 1);
        if (digit == semi)
            return false;
        char32_t code = 0;
        for (; digit < semi; ++digit) {
            const Ch c = *digit;
            int v = -1;
            if (c >= Ch('0') && c <= Ch('9'))
                v = c - Ch('0');
            else if (hex && c >= Ch('a') && c <= Ch('f'))
                v = c - Ch('a') + 10;
            else if (hex && c >= Ch('A') && c <= Ch('F'))
                v = c - Ch('A') + 10;
            if (v < 0)
                return false;
            code = code * (hex ? 16 : 10) + char32_t(v);
            if (code > 0x10FFFF)
                return false;
        }
        const bool allowed = code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
                             (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
        if (!allowed)
            return false;
        Units<Ch>::append(out, code);
        return true;
    }

    bool startTag()
    {
        ++p_;
        Open element;
        if (!name(element.qname))
            return false;
        QList<QPair<QString, QString>> attributes;
        bool empty = false;
        for (;;) {
            const Ch* before = p_;
            skipSpace();
            if (p_ >= end_)
                return false;
            if (*p_ == Ch('>')) {
                ++p_;
                break;
            }
            if (*p_ == Ch('/')) {
                if (p_ + 1 >= end_ || p_[1] != Ch('>'))
                    return false;
                p_ += 2;
                empty = true;
                break;
            }
            if (p_ == before)
                return false;
            QString attribute;
            if (!name(attribute))
                return false;
            skipSpace();
            if (p_ >= end_ || *p_ != Ch('='))
                return false;
            ++p_;
            skipSpace();
            if (p_ >= end_ || (*p_ != Ch('"') && *p_ != Ch('\'')))
                return false;
            const Ch quote = *p_++;
            Buffer value;
            while (p_ < end_ && *p_ != quote) {
                // White space other than a blank is normalised in values: the thorough way knows how.
                if (*p_ == Ch('<') || (isXmlSpace(*p_) && *p_ != Ch(' ')))
                    return false;
                if (*p_ == Ch('&')) {
                    ++p_;
                    if (!reference(value))
                        return false;
                } else {
                    value += *p_++;
                }
            }
            if (p_ >= end_)
                return false;
            ++p_;
            if (attributes.size() >= 16)
                return false;
            for (const auto& a : attributes)
                if (a.first == attribute || a.first.section(u':', -1) == attribute.section(u':', -1))
                    return false;
            attributes.append({attribute, Units<Ch>::text(value.data(), qsizetype(value.size()))});
        }
        for (const auto& a : attributes) {
            if (a.first == QLatin1String("xmlns") || a.first.startsWith(QLatin1String("xmlns:"))) {
                // Beyond the bounds every message is held to: the thorough reading refuses it.
                if (++namespaces_ > qb::XmlLimits().maxNamespaces)
                    return false;
            }
            if (a.first == QLatin1String("xmlns")) {
                element.declared.insert(QString(), a.second);
            } else if (a.first.startsWith(QLatin1String("xmlns:"))) {
                const QString prefix = a.first.mid(6);
                if (a.second.isEmpty() || prefix == QLatin1String("xml") || prefix == QLatin1String("xmlns"))
                    return false;
                element.declared.insert(prefix, a.second);
            }
        }
        open_.append(element);
        for (const auto& a : attributes) {
            const qsizetype colon = a.first.indexOf(u':');
            if (colon > 0 && a.first.left(colon) != QLatin1String("xmlns") && !resolve(a.first.left(colon)))
                return false;
        }
        const qsizetype colon = element.qname.indexOf(u':');
        const std::optional<QString> ns = resolve(colon > 0 ? element.qname.left(colon) : QString());
        if (!ns)
            return false;
        nodes_.append({Node::Start, *ns, colon > 0 ? element.qname.mid(colon + 1) : element.qname, QString(), true});
        if (empty) {
            open_.removeLast();
            nodes_.append({Node::End, QString(), QString(), QString(), true});
        }
        return true;
    }

    // The namespace of a prefix in the open elements; "" for no prefix and no default.
    std::optional<QString> resolve(const QString& prefix) const
    {
        for (qsizetype i = open_.size() - 1; i >= 0; --i) {
            const auto it = open_[i].declared.constFind(prefix);
            if (it != open_[i].declared.constEnd())
                return *it;
        }
        if (prefix.isEmpty())
            return QString();
        return std::nullopt;
    }

    bool endTag()
    {
        p_ += 2;
        QString qname;
        if (!name(qname) || qname != open_.last().qname)
            return false;
        skipSpace();
        if (p_ >= end_ || *p_ != Ch('>'))
            return false;
        ++p_;
        open_.removeLast();
        nodes_.append({Node::End, QString(), QString(), QString(), true});
        return true;
    }

    // Characters up to the next '<'; outside the root only white space.
    bool text(bool inside)
    {
        const Ch* const from = p_;
        const Ch* const stop = std::find(p_, end_, Ch('<'));
        bool blank = true, plain = true;
        for (const Ch* c = from; c < stop; ++c) {
            if (*c == Ch('&') || *c == Ch('\r'))
                plain = false;
            // "]]>" may not stand in text.
            else if (*c == Ch('>') && c - from >= 2 && c[-1] == Ch(']') && c[-2] == Ch(']'))
                return false;
            if (blank && !isXmlSpace(*c))
                blank = false;
        }
        if (!inside) {
            p_ = stop;
            return blank;
        }
        if (plain) {
            if (stop > from)
                nodes_.append({Node::Text, QString(), QString(), Units<Ch>::text(from, stop - from), blank});
            p_ = stop;
            return true;
        }
        Buffer out;
        out.reserve(size_t(stop - from));
        while (p_ < stop) {
            if (*p_ == Ch('&')) {
                ++p_;
                if (!reference(out) || p_ > stop)
                    return false;
            } else if (*p_ == Ch('\r')) {
                out += Ch('\n');
                ++p_;
                if (p_ < stop && *p_ == Ch('\n'))
                    ++p_;
            } else {
                out += *p_++;
            }
        }
        if (!out.empty())
            nodes_.append({Node::Text, QString(), QString(), Units<Ch>::text(out.data(), qsizetype(out.size())), blank});
        return true;
    }
};

// Walks the nodes of a quickly read message as the thorough reading walks the document.
class Walk {
public:
    explicit Walk(const QList<Node>& nodes) : nodes_(nodes) {}

    // The next start or end, over white space; nothing at other text or the end.
    const Node* element()
    {
        while (at_ < nodes_.size()) {
            const Node& n = nodes_[at_++];
            if (n.kind != Node::Text)
                return &n;
            if (!n.blank)
                return nullptr;
        }
        return nullptr;
    }

    // The text of the element just started, which holds no element; nothing when it does.
    std::optional<QString> textOnly()
    {
        QString text;
        while (at_ < nodes_.size()) {
            const Node& n = nodes_[at_++];
            if (n.kind == Node::End)
                return text;
            if (n.kind == Node::Start)
                return std::nullopt;
            text += n.text;
        }
        return std::nullopt;
    }

    void skipElement()
    {
        for (int depth = 1; at_ < nodes_.size() && depth > 0; ++at_)
            depth += nodes_[at_].kind == Node::Start ? 1 : nodes_[at_].kind == Node::End ? -1 : 0;
    }

    // Into the envelope's body: its first element, or nothing when the message does not open
    // a SOAP 1.1 body in the plain way.
    const Node* openBody()
    {
        const Node* e = element();
        if (!e || e->kind != Node::Start || e->name != QLatin1String("Envelope") || e->ns != kEnvelopeNs)
            return nullptr;
        while ((e = element()) && e->kind == Node::Start && e->ns == kEnvelopeNs) {
            if (e->name == QLatin1String("Body"))
                return element();
            if (e->name != QLatin1String("Header"))
                return nullptr;
            skipElement();
        }
        return nullptr;
    }

    const Node* nextNode() { return at_ < nodes_.size() ? &nodes_[at_++] : nullptr; }

private:
    const QList<Node>& nodes_;
    qsizetype at_ = 0;
};

std::optional<QList<Node>> quickNodes(const QByteArray& body)
{
    // A call or an answer has a few elements; the text they hold may be long.
    return QuickReader<char>(body.constData(), body.size(), 256, 16).read();
}

std::optional<Call> quickCall(const QByteArray& body)
{
    const std::optional<QList<Node>> nodes = quickNodes(body);
    if (!nodes)
        return std::nullopt;
    Walk w(*nodes);
    const Node* method = w.openBody();
    if (!method || method->kind != Node::Start || method->ns != kServiceNs)
        return std::nullopt;
    Call call;
    call.method = method->name;
    while (const Node* e = w.element()) {
        if (e->kind == Node::End)
            return call;
        const std::optional<QString> value = w.textOnly();
        if (!value)
            return std::nullopt;
        call.params.insert(e->name, *value);
    }
    return std::nullopt;
}

std::optional<QStringList> quickAnswer(const QByteArray& body, const QString& method)
{
    const std::optional<QList<Node>> nodes = quickNodes(body);
    if (!nodes)
        return std::nullopt;
    Walk w(*nodes);
    const Node* answer = w.openBody();
    if (!answer || answer->kind != Node::Start || answer->name != method + QStringLiteral("Response") ||
        answer->ns == kEnvelopeNs)
        return std::nullopt;
    QStringList values;
    const Node* result = w.element();
    if (!result)
        return std::nullopt;
    if (result->kind == Node::End)
        return values;
    QString text;
    bool elements = false;
    while (const Node* n = w.nextNode()) {
        if (n->kind == Node::End) {
            if (!elements)
                values << text;
            return values;
        }
        if (n->kind == Node::Text) {
            text += n->text;
            continue;
        }
        elements = true;
        const std::optional<QString> value = w.textOnly();
        if (!value)
            return std::nullopt;
        values << *value;
    }
    return std::nullopt;
}


// What message() writes for an element of the service holding elements of text: the same bytes,
// made without an XML writer, for the two calls every request takes.
QByteArray plainMessage(const QString& element, const QList<QPair<QString, QString>>& texts)
{
    QString out;
    qsizetype size = 300 + element.size();
    for (const auto& t : texts)
        size += 2 * t.first.size() + 5 + t.second.size() + t.second.size() / 8;
    out.reserve(size);
    out += QLatin1String("<?xml version=\"1.0\" encoding=\"UTF-8\"?><soap:Envelope xmlns:soap=\"");
    out += kEnvelopeNs;
    out += QLatin1String("\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                         "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"><soap:Body xmlns=\"");
    out += kServiceNs;
    out += QLatin1String("\"><");
    out += element;
    out += u'>';
    for (const auto& [name, value] : texts) {
        out += u'<';
        out += name;
        out += u'>';
        const QString text = xmlSafe(value);
        const QChar* run = text.constData();
        const QChar* const end = run + text.size();
        for (const QChar* c = run; c < end; ++c) {
            const char16_t u = c->unicode();
            if (u != u'<' && u != u'>' && u != u'&' && u != u'"')
                continue;
            out.append(run, c - run);
            out += u == u'<' ? QLatin1String("&lt;") : u == u'>' ? QLatin1String("&gt;")
                 : u == u'&' ? QLatin1String("&amp;") : QLatin1String("&quot;");
            run = c + 1;
        }
        out.append(run, end - run);
        out += QLatin1String("</");
        out += name;
        out += u'>';
    }
    out += QLatin1String("</");
    out += element;
    out += QLatin1String("></soap:Body></soap:Envelope>");
    return out.toUtf8();
}
} // namespace

bool isPlainDocument(const QString& xml, const QString& root, const QString& child, int maxDepth)
{
    const std::optional<QList<Node>> nodes =
        QuickReader<char16_t>(reinterpret_cast<const char16_t*>(xml.utf16()), xml.size(), 8192, maxDepth).read();
    if (!nodes || nodes->isEmpty() || nodes->first().name != root || !nodes->first().ns.isEmpty())
        return false;
    int depth = 0;
    bool found = false;
    for (const Node& n : *nodes) {
        if (n.kind == Node::Start) {
            if (++depth > maxDepth || !n.ns.isEmpty())
                return false;
            found = found || (depth == 2 && n.name == child);
        } else if (n.kind == Node::End) {
            --depth;
        }
    }
    return found;
}

QString xmlSafe(const QString& text)
{
    const auto unsafe = [](char16_t c) {
        return (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || c >= 0xD800;
    };
    if (std::none_of(text.cbegin(), text.cend(), [&](QChar c) { return unsafe(c.unicode()); }))
        return text;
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
    if (std::optional<Call> call = quickCall(body))
        return std::move(*call);
    return readCallThoroughly(body);
}

std::variant<Call, Fault> readCallThoroughly(const QByteArray& body)
{
    if (std::optional<Fault> f = shapeFault(body))
        return *f;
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
    return plainMessage(method + QStringLiteral("Response"), {{method + QStringLiteral("Result"), value}});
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
    return plainMessage(method, params);
}

std::variant<QStringList, Fault> readAnswer(const QByteArray& body, const QString& method)
{
    if (std::optional<QStringList> values = quickAnswer(body, method))
        return std::move(*values);
    return readAnswerThoroughly(body, method);
}

std::variant<QStringList, Fault> readAnswerThoroughly(const QByteArray& body, const QString& method)
{
    if (std::optional<Fault> f = shapeFault(body))
        return *f;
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
