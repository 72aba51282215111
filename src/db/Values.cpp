#include "db/Values.h"

#include <QLocale>

namespace db {

QString toText(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return QString("");
    return v.toString();
}

double toDouble(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return 0.0;
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? d : 0.0;
}

qint64 toId(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return 0;
    bool ok = false;
    const qint64 id = v.toLongLong(&ok);
    return ok ? id : 0;
}

bool toBit(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return false;
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed().toLower();
        return s == "1" || s == "true" || s == "-1";
    }
    return v.toLongLong() != 0;
}

namespace {
template <class Text> bool readIsoText(const Text& s, QDate& date, QTime& time);
}

QDateTime toDateTime(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return QDateTime();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    if (v.typeId() == QMetaType::QDate)
        return QDateTime(v.toDate(), QTime(0, 0));
    // Stored text is read by the one reader the grids use too, so a value shows the same
    // (or is empty the same) in a grid and in an editor.
    QDate d;
    QTime t;
    if (readIsoText(v.toString().trimmed(), d, t))
        return QDateTime(d, t);
    return QDateTime();
}

QDate toDate(const QVariant& v)
{
    if (v.typeId() == QMetaType::QDate)
        return v.toDate();
    if (v.typeId() != QMetaType::QString)
        return toDateTime(v).date();
    // Straight from the text: a date and time made on the way is a local time, which asks the
    // system's time zone (a file) for every value.
    QDate d;
    QTime t;
    return readIsoText(v.toString().trimmed(), d, t) ? d : QDate();
}

QDate textToDate(QByteArrayView isoText)
{
    QDate d;
    QTime t;
    return readIsoText(isoText.trimmed(), d, t) ? d : QDate();
}

namespace {

// Digits written straight into a buffer: grids format tens of thousands of dates at a time.
void putNumber(char16_t*& out, int value, int minDigits)
{
    char16_t digits[12];
    int n = 0;
    unsigned v = value < 0 ? 0u : unsigned(value);
    do {
        digits[n++] = char16_t(u'0' + v % 10);
        v /= 10;
    } while (v > 0);
    while (n < minDigits)
        digits[n++] = u'0';
    while (n > 0)
        *out++ = digits[--n];
}

// "12/2/2010" written at out; false for a date before the year 1.
bool putDate(char16_t*& out, const QDate& d)
{
    int y = 0, m = 0, day = 0;
    d.getDate(&y, &m, &day);
    if (y < 1)
        return false;
    putNumber(out, m, 1);
    *out++ = u'/';
    putNumber(out, day, 1);
    *out++ = u'/';
    putNumber(out, y, 1);
    return true;
}

} // namespace

QString formatDate(const QDate& d)
{
    if (!d.isValid())
        return QString("");
    char16_t buf[24];
    char16_t* out = buf;
    if (!putDate(out, d))
        return QStringLiteral("%1/%2/%3").arg(d.month()).arg(d.day()).arg(d.year());
    return QString(reinterpret_cast<const QChar*>(buf), out - buf);
}

namespace {

// "yyyy-MM-dd", optionally with " HH:mm[:ss[.zzz]]" or "T...": the text dates are stored
// as. Read by hand because a grid shows tens of thousands of them, and QDateTime's parser
// with its local-time conversion costs microseconds (and a time-zone file check) for each.
// Reads QString and UTF-8 text alike.
inline char16_t unit(QChar c) { return c.unicode(); }
inline char16_t unit(char c) { return char16_t(uchar(c)); }

template <class Text> bool readIsoText(const Text& s, QDate& date, QTime& time)
{
    const qsizetype n = s.size();
    auto at = [&s](qsizetype i) { return unit(s[i]); };
    auto isDigit = [&at](qsizetype i) { return at(i) >= u'0' && at(i) <= u'9'; };
    auto digits = [&](qsizetype from, int count, int& out) {
        out = 0;
        for (qsizetype i = from; i < from + count; ++i) {
            if (!isDigit(i))
                return false;
            out = out * 10 + (at(i) - u'0');
        }
        return true;
    };
    int y = 0, m = 0, d = 0, h = 0, mi = 0, sec = 0, ms = 0;
    if (n < 10 || at(4) != u'-' || at(7) != u'-' || !digits(0, 4, y) || !digits(5, 2, m) || !digits(8, 2, d))
        return false;
    date = QDate(y, m, d);
    time = QTime(0, 0);
    if (!date.isValid())
        return false;
    if (n == 10)
        return true;
    if (n < 16 || (at(10) != u' ' && at(10) != u'T') || at(13) != u':' || !digits(11, 2, h) || !digits(14, 2, mi))
        return false;
    qsizetype i = 16;
    if (i < n && at(i) == u':') {
        if (n < 19 || !digits(17, 2, sec))
            return false;
        i = 19;
        if (i < n && at(i) == u'.') {
            // A fraction needs digits: "15:04:01." is no time.
            if (i + 1 >= n || !isDigit(i + 1))
                return false;
            int scale = 100;
            for (++i; i < n && isDigit(i); ++i, scale /= 10)
                ms += (at(i) - u'0') * scale;
        }
    }
    if (i != n)
        return false;
    time = QTime(h, mi, sec, ms);
    return time.isValid();
}

QString formatParts(const QDate& d, const QTime& t)
{
    if (t == QTime(0, 0))
        return formatDate(d);
    // "12/2/2010 3:04:05 PM", made in one piece
    char16_t buf[40];
    char16_t* out = buf;
    if (!putDate(out, d))
        return formatDate(d) + QLocale::c().toString(t, " h:mm:ss AP");
    *out++ = u' ';
    putNumber(out, t.hour() % 12 == 0 ? 12 : t.hour() % 12, 1);
    *out++ = u':';
    putNumber(out, t.minute(), 2);
    *out++ = u':';
    putNumber(out, t.second(), 2);
    *out++ = u' ';
    *out++ = t.hour() < 12 ? u'A' : u'P';
    *out++ = u'M';
    return QString(reinterpret_cast<const QChar*>(buf), out - buf);
}

} // namespace

QString formatDateTime(const QDateTime& dt)
{
    if (!dt.isValid())
        return QString("");
    return formatParts(dt.date(), dt.time());
}

QString formatDbDate(const QVariant& v)
{
    if (v.typeId() == QMetaType::QDate)
        return formatDate(v.toDate());
    if (v.typeId() == QMetaType::QString) {
        QDate d;
        QTime t;
        if (readIsoText(v.toString(), d, t))
            return formatParts(d, t);
    }
    return formatDateTime(toDateTime(v));
}

QString formatDbDateText(QByteArrayView isoText)
{
    QDate d;
    QTime t;
    return readIsoText(isoText, d, t) ? formatParts(d, t) : QString("");
}

bool textToBit(QByteArrayView text)
{
    bool ok = false;
    const qint64 whole = text.toLongLong(&ok);
    if (ok)
        return whole != 0;
    const double number = text.toDouble(&ok);
    if (ok)
        return qRound64(number) != 0;
    const QByteArray s = text.trimmed().toByteArray().toLower();
    return s == "1" || s == "true" || s == "-1";
}

QVariant idOrNull(qint64 id) { return id > 0 ? QVariant(id) : QVariant(); }

} // namespace db
