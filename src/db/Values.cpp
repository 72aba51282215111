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

QDateTime toDateTime(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return QDateTime();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    if (v.typeId() == QMetaType::QDate)
        return QDateTime(v.toDate(), QTime(0, 0));
    const QString s = v.toString().trimmed();
    if (s.isEmpty())
        return QDateTime();
    for (const char* f : {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-dd HH:mm:ss.zzz",
                          "yyyy-MM-ddTHH:mm:ss.zzz", "yyyy-MM-dd HH:mm", "yyyy-MM-dd"}) {
        const QDateTime dt = QDateTime::fromString(s, QString::fromLatin1(f));
        if (dt.isValid())
            return dt;
    }
    return QDateTime::fromString(s, Qt::ISODate);
}

QDate toDate(const QVariant& v)
{
    if (v.typeId() == QMetaType::QDate)
        return v.toDate();
    return toDateTime(v).date();
}

QString formatDate(const QDate& d)
{
    return d.isValid() ? QStringLiteral("%1/%2/%3").arg(d.month()).arg(d.day()).arg(d.year()) : QString("");
}

QString formatDateTime(const QDateTime& dt)
{
    if (!dt.isValid())
        return QString("");
    const QTime t = dt.time();
    if (t == QTime(0, 0))
        return formatDate(dt.date());
    return formatDate(dt.date()) + " " + QLocale::c().toString(t, "h:mm:ss AP");
}

QString formatDbDate(const QVariant& v)
{
    if (v.typeId() == QMetaType::QDate)
        return formatDate(v.toDate());
    return formatDateTime(toDateTime(v));
}

QVariant idOrNull(qint64 id) { return id > 0 ? QVariant(id) : QVariant(); }

} // namespace db
