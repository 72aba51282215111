/*
 * Scans raw XML text once, before any reader sees it, and returns as a sentence ending the first
 * bound of XmlLimits it crosses, or empty. One template walks either UTF-8 bytes or UTF-16 units
 * from one '<' to the next. It skips comments, CDATA sections and processing instructions whole,
 * rejects any other "<!" as a document type declaration, lowers the depth at each end tag and
 * hands each start tag to a counter of elements, names, attributes and namespace declarations.
 * When a start tag is malformed or cut short, it sets stop_ and returns empty, so the reader
 * reports the fault.
 */
#include "accounting/XmlLimits.h"

#include <algorithm>
#include <string_view>

namespace ferrow::qb {

namespace {

template <class Ch> class ShapeCount {
public:
    ShapeCount(const Ch* begin, const Ch* end, const XmlLimits& limits) : p_(begin), end_(end), limits_(limits) {}

    QString problem()
    {
        // Text between tags is never examined; only the markup that starts at each '<' is counted.
        while (p_ < end_) {
            p_ = std::find(p_, end_, Ch('<'));
            if (p_ == end_)
                break;
            // The longer "<!--" and "<![CDATA[" must be tested before the plain "<!", which would
            // otherwise reject every comment and CDATA section as a document type declaration.
            if (startsWith("<!--")) {
                // An unterminated comment, CDATA section or processing instruction ends the scan
                // with no problem found; the reader reports it.
                if (!skipPast(4, "-->"))
                    break;
            } else if (startsWith("<![CDATA[")) {
                if (!skipPast(9, "]]>"))
                    break;
            } else if (startsWith("<?")) {
                if (!skipPast(2, "?>"))
                    break;
            } else if (startsWith("<!")) {
                return QStringLiteral("it holds a document type declaration");
            } else if (startsWith("</")) {
                // The end tag's name is not compared with the open element's; matching is left to
                // the reader.
                --depth_;
                if (!skipPast(2, ">"))
                    break;
            } else {
                const QString tooMuch = startTag();
                // Either a bound was crossed or the tag could not be read; both end the scan.
                if (!tooMuch.isEmpty() || stop_)
                    return tooMuch;
            }
        }
        return QString();
    }

private:
    const Ch* p_;
    const Ch* const end_;
    const XmlLimits& limits_;
    int depth_ = 0;
    int namespaces_ = 0;
    qsizetype elements_ = 0;
    bool stop_ = false;   // not well-formed here: the reader reports it

    static bool isSpace(Ch c) { return c == Ch(' ') || c == Ch('\t') || c == Ch('\n') || c == Ch('\r'); }

    bool startsWith(std::string_view what) const
    {
        // The length check comes first, so std::equal never reads past end_.
        return size_t(end_ - p_) >= what.size() &&
               std::equal(what.begin(), what.end(), p_, [](char a, Ch b) { return Ch(a) == b; });
    }

    // Moves past the first `what` after `skip` characters; false when there is none.
    bool skipPast(int skip, std::string_view what)
    {
        const Ch* from = p_ + skip;
        // The search begins after the opening marker, so its characters are not reused as the
        // close: in "<!-->", searching from the fifth character finds no "-->", and the comment
        // counts as unterminated.
        const Ch* at = std::search(from, end_, what.begin(), what.end(), [](Ch a, char b) { return a == Ch(b); });
        if (at == end_)
            return false;
        p_ = at + what.size();
        return true;
    }

    void skipSpace()
    {
        while (p_ < end_ && isSpace(*p_))
            ++p_;
    }

    // A name up to white space, '=', '/' or '>'; its length.
    qsizetype name()
    {
        const Ch* from = p_;
        while (p_ < end_ && !isSpace(*p_) && *p_ != Ch('=') && *p_ != Ch('/') && *p_ != Ch('>'))
            ++p_;
        return p_ - from;
    }

    QString startTag()
    {
        ++p_;
        // Counted before the name is read, so with maxElements 500000 the 500001st start tag is
        // the one reported.
        if (++elements_ > limits_.maxElements)
            return QStringLiteral("it holds more than %1 elements").arg(limits_.maxElements);
        if (name() > limits_.maxNameLength)
            return QStringLiteral("a name is longer than %1 characters").arg(limits_.maxNameLength);
        int attributes = 0;
        for (;;) {
            skipSpace();
            if (p_ >= end_) {
                stop_ = true;
                return QString();
            }
            if (*p_ == Ch('>')) {
                ++p_;
                // Only a tag ending in '>' opens a level; "<a><b/></a>" peaks at depth 1, because
                // a self-closing tag returns below without changing the depth.
                if (++depth_ > limits_.maxDepth)
                    return QStringLiteral("its elements nest deeper than %1 levels").arg(limits_.maxDepth);
                return QString();
            }
            if (*p_ == Ch('/')) {
                // The '>' after '/' is left to the outer loop's search, which passes over it.
                ++p_;
                return QString();
            }
            const Ch* attribute = p_;
            const qsizetype length = name();
            // An attribute position that starts with '=' yields an empty name, which the reader
            // treats as not well-formed.
            if (length == 0) {
                stop_ = true;
                return QString();
            }
            if (length > limits_.maxNameLength)
                return QStringLiteral("a name is longer than %1 characters").arg(limits_.maxNameLength);
            // Namespace declarations count here too, as well as in namespaces_.
            if (++attributes > limits_.maxAttributes)
                return QStringLiteral("an element carries more than %1 attributes").arg(limits_.maxAttributes);
            const auto is = [&](std::string_view s) {
                return size_t(length) >= s.size() &&
                       std::equal(s.begin(), s.end(), attribute, [](char a, Ch b) { return Ch(a) == b; });
            };
            // Exactly "xmlns" declares the default namespace and "xmlns:" starts a prefixed
            // declaration; a name such as "xmlnsx" counts as neither.
            if ((length == 5 && is("xmlns")) || is("xmlns:")) {
                if (++namespaces_ > limits_.maxNamespaces)
                    return QStringLiteral("it declares more than %1 namespaces").arg(limits_.maxNamespaces);
            }
            skipSpace();
            if (p_ >= end_ || *p_ != Ch('=')) {
                stop_ = true;
                return QString();
            }
            ++p_;
            skipSpace();
            if (p_ >= end_ || (*p_ != Ch('"') && *p_ != Ch('\''))) {
                stop_ = true;
                return QString();
            }
            const Ch quote = *p_++;
            // The value is skipped to its closing quote, so a '>' inside a quoted value does not
            // end the tag.
            p_ = std::find(p_, end_, quote);
            if (p_ == end_) {
                stop_ = true;
                return QString();
            }
            ++p_;
        }
    }
};

} // namespace

QString xmlShapeProblem(QByteArrayView utf8, const XmlLimits& limits)
{
    // Markup characters are all ASCII, and no byte of a multi-byte UTF-8 sequence is ASCII, so the
    // counts match the UTF-16 scan; name lengths are counted in bytes here.
    return ShapeCount<char>(utf8.data(), utf8.data() + utf8.size(), limits).problem();
}

QString xmlShapeProblem(QStringView text, const XmlLimits& limits)
{
    // Name lengths here are counted in UTF-16 code units.
    const char16_t* begin = text.utf16();
    return ShapeCount<char16_t>(begin, begin + text.size(), limits).problem();
}

} // namespace ferrow::qb
