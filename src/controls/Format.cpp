#include "controls/Format.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QLocale>
#include <charconv>
#include <cmath>
#include <string>
#include <string_view>

namespace ferrow {

namespace {

// The number of decimal text already checked ("-12.5", "1e3"), negated when asked.
bool toNumber(const QString& plain, bool negative, double* value)
{
    bool ok = false;
    const double v = QLocale::c().toDouble(plain, &ok);
    if (!ok || !std::isfinite(v))
        return false;
    if (value)
        *value = negative ? -v : v;
    return true;
}

// Plain decimal text as a database writes numbers ("-1250.5", "80"): read at once, without the
// checks typed text needs. False when the text is anything else.
bool readPlainNumber(const QString& text, double* value)
{
    const qsizetype n = text.size();
    if (n == 0 || n > 24)
        return false;
    bool digits = false, point = false;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (c >= u'0' && c <= u'9')
            digits = true;
        else if (c == u'.' && !point)
            point = true;
        else if (!(c == u'-' && i == 0))
            return false;
    }
    if (!digits)
        return false;
    char latin[24];
    for (qsizetype i = 0; i < n; ++i)
        latin[i] = char(text[i].unicode());
    double v = 0;
    const auto read = std::from_chars(latin, latin + n, v);
    if (read.ec != std::errc() || read.ptr != latin + n || !std::isfinite(v))
        return false;
    if (value)
        *value = v;
    return true;
}

} // namespace

bool readNumber(const QString& text, double* value)
{
    if (readPlainNumber(text, value))
        return true;
    QString s = text.trimmed();
    if (s.isEmpty())
        return false;
    bool negative = false;
    if (s.startsWith(QLatin1Char('(')) && s.endsWith(QLatin1Char(')'))) {
        negative = true;
        s = s.mid(1, s.size() - 2).trimmed();
    }
    auto takeSign = [&] {
        if (s.startsWith(QLatin1Char('-')) || s.startsWith(QLatin1Char('+'))) {
            if (negative && s.startsWith(QLatin1Char('-')))
                return false;   // "(-5)"
            negative = negative || s.startsWith(QLatin1Char('-'));
            s = s.mid(1).trimmed();
        }
        return true;
    };
    if (!takeSign())
        return false;
    if (s.startsWith(QLatin1Char('$'))) {
        s = s.mid(1).trimmed();
        if (!takeSign())
            return false;
    }
    // Digits in the whole part, grouped by commas in threes ("1,250.50") or not at all: a
    // comma anywhere else ("12,50", "1,5") is not a thousands separator and the text is no
    // number. Then an optional fraction and exponent.
    qsizetype i = 0;
    const qsizetype n = s.size();
    QString plain;
    plain.reserve(n);
    bool digits = false;
    int groupDigits = 0;      // digits since the last comma (or the start)
    bool grouped = false;
    while (i < n && (s[i].isDigit() || s[i] == QLatin1Char(','))) {
        if (s[i] == QLatin1Char(',')) {
            if (!digits || groupDigits > 3 || (grouped && groupDigits != 3))
                return false;
            grouped = true;
            groupDigits = 0;
        } else {
            plain.append(s[i]);
            digits = true;
            ++groupDigits;
        }
        ++i;
    }
    if (grouped && groupDigits != 3)
        return false;
    if (i < n && s[i] == QLatin1Char('.')) {
        plain.append(QLatin1Char('.'));
        ++i;
        while (i < n && s[i].isDigit())
            plain.append(s[i++]), digits = true;
    }
    if (!digits)
        return false;
    if (i < n && (s[i] == QLatin1Char('e') || s[i] == QLatin1Char('E'))) {
        plain.append(QLatin1Char('e'));
        ++i;
        if (i < n && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-')))
            plain.append(s[i++]);
        bool expDigits = false;
        while (i < n && s[i].isDigit())
            plain.append(s[i++]), expDigits = true;
        if (!expDigits)
            return false;
    }
    return i == n && toNumber(plain, negative, value);
}

bool readAmount(const QString& text, double* value)
{
    double v = 0;
    if (!readNumber(text, &v) || !(std::fabs(v) < kLargestAmount))
        return false;
    if (value)
        *value = v;
    return true;
}

namespace {

// One character of a format section, with whether it was quoted or escaped (a literal).
struct FormatChar {
    QChar ch;
    bool literal;
};

QList<FormatChar> tokenize(const QString& section)
{
    QList<FormatChar> out;
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar c = section[i];
        if (c == QLatin1Char('\\') && i + 1 < section.size()) {
            out.append({section[++i], true});
        } else if (c == QLatin1Char('"')) {
            while (++i < section.size() && section[i] != QLatin1Char('"'))
                out.append({section[i], true});
        } else {
            out.append({c, false});
        }
    }
    return out;
}

bool isDigitPlaceholder(const FormatChar& f)
{
    return !f.literal && (f.ch == QLatin1Char('#') || f.ch == QLatin1Char('0'));
}

// |v| rounded half away from zero to `decimals` places, as whole and fraction digits.
// Rounding works on the shortest decimal text of the double, so 2.675 rounds up as written.
void roundDigits(double v, int decimals, QString* whole, QString* fraction)
{
    // The shortest text that reads back as |v|, without an exponent.
    char text[400];
    const auto written = std::to_chars(text, text + sizeof text, std::fabs(v), std::chars_format::fixed);
    std::string_view s(text, written.ec == std::errc() ? size_t(written.ptr - text) : 0);
    const size_t dot = s.find('.');
    std::string_view w = dot == std::string_view::npos ? s : s.substr(0, dot);
    std::string_view f = dot == std::string_view::npos ? std::string_view() : s.substr(dot + 1);
    // The digits rounded, with room for a carry into a new first digit (an amount's digits fit
    // in the string itself, without allocating).
    const size_t places = size_t(std::max(decimals, 0));
    std::string digits(1, '0');
    digits += w;
    const size_t wholeEnd = digits.size();
    const size_t kept = std::min(f.size(), places);
    digits += f.substr(0, kept);
    digits.append(places - kept, '0');
    if (f.size() > kept && f[kept] >= '5') {
        size_t i = digits.size();
        while (i-- > 0) {
            if (digits[i] == '9') {
                digits[i] = '0';
            } else {
                ++digits[i];
                break;
            }
        }
    }
    // Leading zeros go; a whole part of zero is empty.
    size_t first = 0;
    while (first < wholeEnd && digits[first] == '0')
        ++first;
    *whole = QString::fromLatin1(digits.data() + first, qsizetype(wholeEnd - first));
    *fraction = QString::fromLatin1(digits.data() + wholeEnd, qsizetype(digits.size() - wholeEnd));
}

// A section whose digit placeholders have other characters between them ("(###) ###-####")
// places the whole number's digits into the placeholders from the right.
QString applyDigitMask(const QList<FormatChar>& fmt, QString digits)
{
    int slotCount = 0;
    for (const FormatChar& f : fmt)
        slotCount += isDigitPlaceholder(f) ? 1 : 0;
    QString out;
    // Extra digits go in front of the first placeholder.
    QString extra = digits.size() > slotCount ? digits.left(digits.size() - slotCount) : QString();
    if (!extra.isEmpty())
        digits = digits.mid(extra.size());
    qsizetype next = digits.size() - 1;
    QList<QString> pieces(fmt.size());
    for (qsizetype i = fmt.size() - 1; i >= 0; --i) {
        const FormatChar& f = fmt[i];
        if (isDigitPlaceholder(f)) {
            if (next >= 0)
                pieces[i] = digits[next--];
            else if (f.ch == QLatin1Char('0'))
                pieces[i] = QStringLiteral("0");
        } else {
            pieces[i] = f.ch;
        }
    }
    bool extraPlaced = extra.isEmpty();
    for (qsizetype i = 0; i < fmt.size(); ++i) {
        if (!extraPlaced && isDigitPlaceholder(fmt[i])) {
            out += extra;
            extraPlaced = true;
        }
        out += pieces[i];
    }
    return out;
}

// A format section read once: what applySection needs of it, whatever the number.
struct Section {
    bool empty = false;         // nothing was written for the section
    QList<FormatChar> fmt;
    bool literalOnly = false;   // no placeholders: the section is its own text
    QString literal;
    bool mask = false;          // digits placed into the placeholders from the right
    QString prefix, suffix;
    bool group = false;
    int minWhole = 0, minFraction = 0, maxFraction = 0;
    int decimals = 0;           // the places a value is rounded to when asked if it shows as zero
};

Section parseSection(const QString& section)
{
    Section s;
    s.empty = section.isEmpty();
    s.fmt = tokenize(section);
    const QList<FormatChar>& fmt = s.fmt;
    qsizetype first = -1, last = -1;
    for (qsizetype i = 0; i < fmt.size(); ++i) {
        const FormatChar& f = fmt[i];
        if (isDigitPlaceholder(f) || (!f.literal && f.ch == QLatin1Char('.'))) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    const qsizetype dot = section.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        for (qsizetype i = dot + 1; i < section.size() && (section[i] == QLatin1Char('#') || section[i] == QLatin1Char('0')); ++i)
            ++s.decimals;
    if (first < 0) {
        s.literalOnly = true;
        for (const FormatChar& f : fmt)
            s.literal += f.ch;
        return s;
    }
    for (qsizetype i = first; i <= last; ++i) {
        const FormatChar& f = fmt[i];
        if (f.literal || !(isDigitPlaceholder(f) || f.ch == QLatin1Char(',') || f.ch == QLatin1Char('.')))
            s.mask = true;
    }
    if (s.mask)
        return s;
    for (qsizetype i = 0; i < first; ++i)
        s.prefix += fmt[i].ch;
    for (qsizetype i = last + 1; i < fmt.size(); ++i)
        s.suffix += fmt[i].ch;
    bool inFraction = false;
    for (qsizetype i = first; i <= last; ++i) {
        const QChar c = fmt[i].ch;
        if (c == QLatin1Char('.')) {
            inFraction = true;
        } else if (c == QLatin1Char(',')) {
            s.group = s.group || !inFraction;
        } else if (!inFraction) {
            s.minWhole += c == QLatin1Char('0') ? 1 : 0;
        } else {
            ++s.maxFraction;
            if (c == QLatin1Char('0'))
                s.minFraction = s.maxFraction;
        }
    }
    return s;
}

QString applySection(const Section& s, double v, const QString& wholeDigitsAsTyped)
{
    if (s.literalOnly)
        return s.literal;
    if (s.mask) {
        QString digits = wholeDigitsAsTyped;
        if (digits.isEmpty()) {
            QString whole, fraction;
            roundDigits(v, 0, &whole, &fraction);
            digits = whole;
        }
        return applyDigitMask(s.fmt, digits);
    }
    QString whole, fraction;
    roundDigits(v, s.maxFraction, &whole, &fraction);
    while (fraction.size() > s.minFraction && fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    if (whole.size() < s.minWhole)
        whole = whole.rightJustified(s.minWhole, QLatin1Char('0'));
    // "#,###.##" would show a bare "." for 0 and "150." for 150: a whole part of at least
    // one digit and no dangling point read better and mean the same.
    if (whole.isEmpty())
        whole = QStringLiteral("0");
    if (s.group)
        for (qsizetype i = whole.size() - 3; i > 0; i -= 3)
            whole.insert(i, QLatin1Char(','));
    QString number = whole;
    if (!fraction.isEmpty())
        number += QLatin1Char('.') + fraction;
    return s.prefix + number + s.suffix;
}

bool roundsToZero(double v, const Section& s)
{
    QString whole, fraction;
    roundDigits(v, s.decimals, &whole, &fraction);
    for (const QChar c : fraction)
        if (c != QLatin1Char('0'))
            return false;
    return whole.isEmpty();
}

// A format's sections, read once per format: a grid formats a column's cells by one format.
const QList<Section>& sectionsOf(const QString& format)
{
    thread_local QHash<QString, QList<Section>> formats;
    // A column's cells come one after the other with one format: the last one is found
    // without hashing it.
    thread_local QString lastFormat;
    thread_local const QList<Section>* lastSections = nullptr;
    if (lastSections && format == lastFormat)
        return *lastSections;
    auto it = formats.constFind(format);
    if (it == formats.cend()) {
        if (formats.size() > 64)
            formats.clear();
        QList<Section> sections;
        for (const QString& section : format.split(QLatin1Char(';')))
            sections << parseSection(section);
        it = formats.insert(format, sections);
    }
    lastFormat = format;
    lastSections = &*it;
    return *it;
}

} // namespace

QString formatNumber(const QString& text, const QString& format)
{
    if (format.isEmpty())
        return text;
    double v = 0;
    if (!readNumber(text, &v))
        return text;
    // Plain digits keep their leading zeros for digit masks.
    const QString trimmed = text.trimmed();
    bool allDigits = !trimmed.isEmpty();
    for (const QChar c : trimmed)
        allDigits = allDigits && c.isDigit();
    const QString typedDigits = allDigits ? trimmed : QString();

    const QList<Section>& sections = sectionsOf(format);
    const Section& positive = sections.at(0);
    if (v < 0 && !roundsToZero(v, positive)) {
        if (sections.size() > 1 && !sections.at(1).empty)
            return applySection(sections.at(1), -v, QString());
        return QLatin1Char('-') + applySection(positive, -v, QString());
    }
    if (sections.size() > 2 && !sections.at(2).empty && roundsToZero(v, positive))
        return applySection(sections.at(2), 0, QString());
    return applySection(positive, std::fabs(v), typedDigits);
}

namespace {

// Reads digits at pos: at least minDigits, at most maxDigits.
bool readInt(const QString& s, qsizetype& pos, int minDigits, int maxDigits, int& out)
{
    int n = 0, v = 0;
    while (pos < s.size() && n < maxDigits && s[pos].isDigit()) {
        v = v * 10 + s[pos].digitValue();
        ++pos;
        ++n;
    }
    out = v;
    return n >= minDigits;
}

bool readChar(const QString& s, qsizetype& pos, char c)
{
    if (pos < s.size() && s[pos] == QLatin1Char(c)) {
        ++pos;
        return true;
    }
    return false;
}

// The format of a date as VB-style text ("mm/dd/yyyy hh:nn AM/PM") in Qt's terms.
QString qtDateFormat(const QString& vb)
{
    QString out, literal;
    bool afterHour = false;
    auto flush = [&] {
        if (!literal.isEmpty()) {
            out += QLatin1Char('\'') + QString(literal).replace(QLatin1Char('\''), QLatin1String("''")) +
                   QLatin1Char('\'');
            literal.clear();
        }
    };
    for (qsizetype i = 0; i < vb.size();) {
        if (vb.mid(i, 5).compare(QLatin1String("AM/PM"), Qt::CaseInsensitive) == 0) {
            flush();
            out += vb[i].isUpper() ? QLatin1String("AP") : QLatin1String("ap");
            i += 5;
            continue;
        }
        const QChar c = vb[i].toLower();
        if (QStringLiteral("dmyhns").contains(c)) {
            qsizetype n = 1;
            while (i + n < vb.size() && vb[i + n].toLower() == c)
                ++n;
            flush();
            const bool minutes = c == QLatin1Char('n') || (c == QLatin1Char('m') && afterHour);
            if (minutes)
                out += n >= 2 ? QLatin1String("mm") : QLatin1String("m");
            else if (c == QLatin1Char('m'))
                out += QString(std::min<qsizetype>(n, 4), QLatin1Char('M'));
            else if (c == QLatin1Char('d'))
                out += QString(std::min<qsizetype>(n, 4), QLatin1Char('d'));
            else if (c == QLatin1Char('y'))
                out += n >= 3 ? QLatin1String("yyyy") : QLatin1String("yy");
            else if (c == QLatin1Char('h'))
                out += n >= 2 ? QLatin1String("hh") : QLatin1String("h");
            else
                out += n >= 2 ? QLatin1String("ss") : QLatin1String("s");
            afterHour = c == QLatin1Char('h');
            i += n;
            continue;
        }
        if (vb[i] != QLatin1Char(':'))
            afterHour = false;
        literal += vb[i];
        ++i;
    }
    flush();
    // Qt shows 24-hour "h" unless the format carries AM/PM, as VB does.
    if (!out.contains(QLatin1String("AP"), Qt::CaseInsensitive))
        out.replace(QLatin1Char('h'), QLatin1Char('H'));
    return out;
}

} // namespace

QDateTime readDateText(const QString& text)
{
    const QString s = text.trimmed();
    qsizetype pos = 0;
    int y = 0, m = 0, d = 0;
    if (readInt(s, pos, 1, 2, m) && readChar(s, pos, '/')) {
        if (!readInt(s, pos, 1, 2, d) || !readChar(s, pos, '/'))
            return {};
        const qsizetype yearStart = pos;
        if (!readInt(s, pos, 2, 4, y) || pos - yearStart == 3)
            return {};
        if (pos - yearStart == 2)
            y += y < 30 ? 2000 : 1900;
    } else {
        pos = 0;
        if (!readInt(s, pos, 4, 4, y) || !readChar(s, pos, '-') || !readInt(s, pos, 2, 2, m) ||
            !readChar(s, pos, '-') || !readInt(s, pos, 2, 2, d))
            return {};
    }
    const QDate date(y, m, d);
    if (!date.isValid())
        return {};
    if (pos == s.size())
        return QDateTime(date, QTime(0, 0));
    if (!readChar(s, pos, ' ') && !readChar(s, pos, 'T'))
        return {};
    while (readChar(s, pos, ' ')) {
    }
    int h = 0, mi = 0, sec = 0, ms = 0;
    if (!readInt(s, pos, 1, 2, h) || !readChar(s, pos, ':') || !readInt(s, pos, 2, 2, mi))
        return {};
    if (readChar(s, pos, ':') && !readInt(s, pos, 2, 2, sec))
        return {};
    if (readChar(s, pos, '.')) {
        const qsizetype start = pos;
        if (!readInt(s, pos, 1, 3, ms))
            return {};
        for (qsizetype k = pos - start; k < 3; ++k)
            ms *= 10;
    }
    while (readChar(s, pos, ' ')) {
    }
    const QString rest = s.mid(pos);
    if (rest.compare(QLatin1String("PM"), Qt::CaseInsensitive) == 0) {
        if (h < 1 || h > 12)
            return {};
        h = h == 12 ? 12 : h + 12;
    } else if (rest.compare(QLatin1String("AM"), Qt::CaseInsensitive) == 0) {
        if (h < 1 || h > 12)
            return {};
        h = h == 12 ? 0 : h;
    } else if (!rest.isEmpty()) {
        return {};
    }
    const QTime time(h, mi, sec, ms);
    if (!time.isValid())
        return {};
    return QDateTime(date, time);
}

QString formatDateText(const QString& text, const QString& format)
{
    if (format.isEmpty())
        return text;
    const QDateTime dt = readDateText(text);
    if (!dt.isValid())
        return text;
    return QLocale::c().toString(dt, qtDateFormat(format));
}

} // namespace ferrow
