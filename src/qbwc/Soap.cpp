#include "qbwc/Soap.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <algorithm>
#include <functional>
#include <optional>
#include <string_view>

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

struct Node {
    enum Kind { Start, End, Text } kind;
    QString ns, name;     // Start: the namespace and the local name
    QString text;         // Text: the characters, references resolved
    bool blank = true;    // Text: nothing but white space written as such
};

bool isXmlSpace(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

bool isNameStart(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
}

bool isNameChar(char16_t c)
{
    return isNameStart(c) || (c >= u'0' && c <= u'9') || c == u'.' || c == u'-';
}

class QuickReader {
public:
    // A document with more nodes or deeper elements than that is left to the thorough reading,
    // which keeps less of it at a time.
    QuickReader(const QString& text, qsizetype maxNodes, qsizetype maxDepth)
        : s_(text), p_(text.constData()), end_(p_ + text.size()), maxNodes_(maxNodes), maxDepth_(maxDepth)
    {
    }

    // The message's nodes; nothing when it is beyond the quick reading.
    std::optional<QList<Node>> read()
    {
        for (const QChar* c = p_; c < end_; ++c) {
            const char16_t u = c->unicode();
            if ((u < 0x20 && !isXmlSpace(u)) || u == 0xFFFE || u == 0xFFFF)
                return std::nullopt;
        }
        if (!declaration())
            return std::nullopt;
        bool rooted = false;
        while (p_ < end_) {
            if (*p_ == u'<') {
                if (startsWith(u"<!--")) {
                    if (!comment())
                        return std::nullopt;
                } else if (startsWith(u"</")) {
                    if (open_.isEmpty() || !endTag())
                        return std::nullopt;
                } else if (startsWith(u"<?")) {
                    if (!instruction())
                        return std::nullopt;
                } else if (startsWith(u"<!")) {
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
    struct Open {
        QString qname;
        QHash<QString, QString> declared;   // prefix ("" for the default) -> namespace
    };
    const QString& s_;
    const QChar* p_;
    const QChar* end_;
    const qsizetype maxNodes_, maxDepth_;
    QList<Open> open_;
    QList<Node> nodes_;

    bool startsWith(std::u16string_view what) const
    {
        return size_t(end_ - p_) >= what.size() && std::equal(what.begin(), what.end(), p_, [](char16_t a, QChar b) {
                   return a == b.unicode();
               });
    }

    void skipSpace()
    {
        while (p_ < end_ && isXmlSpace(p_->unicode()))
            ++p_;
    }

    // <?xml version="1.0"?>, with encoding="utf-8" and standalone as a message may give them.
    bool declaration()
    {
        if (!startsWith(u"<?xml"))
            return true;
        const qsizetype start = p_ - s_.constData();
        const qsizetype close = s_.indexOf(QLatin1String("?>"), start);
        if (close < 0)
            return false;
        static const QRegularExpression form(QStringLiteral(
            "^<\\?xml[ \t\r\n]+version[ \t\r\n]*=[ \t\r\n]*(\"1\\.0\"|'1\\.0')"
            "([ \t\r\n]+encoding[ \t\r\n]*=[ \t\r\n]*(\"[Uu][Tt][Ff]-8\"|'[Uu][Tt][Ff]-8'))?"
            "([ \t\r\n]+standalone[ \t\r\n]*=[ \t\r\n]*(\"yes\"|'yes'|\"no\"|'no'))?[ \t\r\n]*$"));
        if (!form.match(QStringView(s_).mid(start, close - start)).hasMatch())
            return false;
        p_ = s_.constData() + close + 2;
        return true;
    }

    bool comment()
    {
        const qsizetype start = p_ - s_.constData() + 4;
        const qsizetype close = s_.indexOf(QLatin1String("--"), start);
        if (close < 0 || close + 2 >= s_.size() || s_[close + 2] != u'>')
            return false;
        p_ = s_.constData() + close + 3;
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
        if (startsWith(u"?>")) {
            p_ += 2;
            return true;
        }
        if (p_ >= end_ || !isXmlSpace(p_->unicode()))
            return false;
        const qsizetype close = s_.indexOf(QLatin1String("?>"), p_ - s_.constData());
        if (close < 0)
            return false;
        p_ = s_.constData() + close + 2;
        return true;
    }

    bool name(QString& out)
    {
        const QChar* from = p_;
        if (p_ >= end_ || !isNameStart(p_->unicode()))
            return false;
        while (p_ < end_ && isNameChar(p_->unicode()))
            ++p_;
        if (p_ < end_ && *p_ == u':') {
            ++p_;
            if (p_ >= end_ || !isNameStart(p_->unicode()))
                return false;
            while (p_ < end_ && isNameChar(p_->unicode()))
                ++p_;
        }
        out = QString(from, p_ - from);
        return true;
    }

    // A reference after '&', written at out (two places at most); the characters written, or
    // 0 when it is none XML knows.
    int reference(QChar* out)
    {
        const QChar* semi = p_;
        while (semi < end_ && *semi != u';' && semi - p_ < 12)
            ++semi;
        if (semi >= end_ || *semi != u';')
            return 0;
        const QStringView ref(p_, semi - p_);
        p_ = semi + 1;
        char16_t named = 0;
        switch (ref.size()) {
        case 2:
            named = ref[0] == u'l' && ref[1] == u't' ? u'<' : ref[0] == u'g' && ref[1] == u't' ? u'>' : 0;
            break;
        case 3:
            named = ref == u"amp" ? u'&' : 0;
            break;
        case 4:
            named = ref == u"quot" ? u'"' : ref == u"apos" ? u'\'' : 0;
            break;
        default:
            break;
        }
        if (named) {
            *out = QChar(named);
            return 1;
        }
        if (ref.size() < 2 || ref[0] != u'#')
            return 0;
        const bool hex = ref[1] == u'x';
        const QStringView digits = ref.mid(hex ? 2 : 1);
        if (digits.isEmpty())
            return 0;
        char32_t code = 0;
        for (QChar d : digits) {
            const char16_t c = d.unicode();
            int v = -1;
            if (c >= u'0' && c <= u'9')
                v = c - u'0';
            else if (hex && c >= u'a' && c <= u'f')
                v = c - u'a' + 10;
            else if (hex && c >= u'A' && c <= u'F')
                v = c - u'A' + 10;
            if (v < 0)
                return 0;
            code = code * (hex ? 16 : 10) + char32_t(v);
            if (code > 0x10FFFF)
                return 0;
        }
        const bool allowed = code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
                             (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
        if (!allowed)
            return 0;
        if (QChar::requiresSurrogates(code)) {
            out[0] = QChar(QChar::highSurrogate(code));
            out[1] = QChar(QChar::lowSurrogate(code));
            return 2;
        }
        out[0] = QChar(char16_t(code));
        return 1;
    }

    // A reference after '&' appended to out; false when it is none XML knows.
    bool reference(QString& out)
    {
        QChar c[2];
        const int n = reference(c);
        out.append(c, n);
        return n > 0;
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
            const QChar* before = p_;
            skipSpace();
            if (p_ >= end_)
                return false;
            if (*p_ == u'>') {
                ++p_;
                break;
            }
            if (*p_ == u'/') {
                if (p_ + 1 >= end_ || p_[1] != u'>')
                    return false;
                p_ += 2;
                empty = true;
                break;
            }
            if (p_ == before)
                return false;
            QString attribute, value;
            if (!name(attribute))
                return false;
            skipSpace();
            if (p_ >= end_ || *p_ != u'=')
                return false;
            ++p_;
            skipSpace();
            if (p_ >= end_ || (*p_ != u'"' && *p_ != u'\''))
                return false;
            const QChar quote = *p_++;
            while (p_ < end_ && *p_ != quote) {
                if (*p_ == u'<' || (isXmlSpace(p_->unicode()) && *p_ != u' '))
                    return false;
                if (*p_ == u'&') {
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
            attributes.append({attribute, value});
        }
        for (const auto& a : attributes) {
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
        if (p_ >= end_ || *p_ != u'>')
            return false;
        ++p_;
        open_.removeLast();
        nodes_.append({Node::End, QString(), QString(), QString(), true});
        return true;
    }

    // Characters up to the next '<'; outside the root only white space.
    bool text(bool inside)
    {
        const QChar* from = p_;
        const QChar* stop = from;
        while (stop < end_ && *stop != u'<')
            ++stop;
        // A reference is never shorter than what it stands for, a line end never longer.
        Node node{Node::Text, QString(), QString(), QString(stop - from + 1, Qt::Uninitialized), true};
        QChar* out = node.text.data();
        QChar* const start = out;
        while (p_ < stop) {
            const char16_t c = p_->unicode();
            if (c == u'&') {
                ++p_;
                const int n = reference(out);
                if (n == 0 || p_ > stop)
                    return false;
                out += n;
                node.blank = false;
            } else if (c == u'\r') {
                *out++ = u'\n';
                ++p_;
                if (p_ < stop && *p_ == u'\n')
                    ++p_;
            } else {
                // "]]>" may not stand in text.
                if (c == u'>' && p_ - from >= 2 && p_[-1] == u']' && p_[-2] == u']')
                    return false;
                if (node.blank && !isXmlSpace(c))
                    node.blank = false;
                *out++ = *p_++;
            }
        }
        node.text.truncate(out - start);
        if (!inside)
            return node.blank;
        if (!node.text.isEmpty())
            nodes_.append(std::move(node));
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
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(body);
    if (utf8.hasError())
        return std::nullopt;
    // A call or an answer has a few elements; the text they hold may be long.
    return QuickReader(text, 256, 16).read();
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
    const std::optional<QList<Node>> nodes = QuickReader(xml, 8192, maxDepth).read();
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
