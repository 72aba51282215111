#pragma once
// Reading values back from either database, and showing them as the program shows them.
#include <QByteArrayView>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>

namespace db {

// A NULL column read into a text field is empty text; a NULL number is 0.
QString toText(const QVariant& v);
double toDouble(const QVariant& v);
qint64 toId(const QVariant& v);   // 0 for NULL
bool toBit(const QVariant& v);    // NULL is false
// Dates arrive as QDate/QDateTime (PostgreSQL) or ISO text (SQLite); invalid for NULL.
QDate toDate(const QVariant& v);
QDateTime toDateTime(const QVariant& v);

// "12/2/2010"
QString formatDate(const QDate& d);
// "12/2/2010 3:04:05 PM", or the date alone when the value holds no time of day.
QString formatDateTime(const QDateTime& dt);
// A date-or-date-time column shown as the program shows it (empty for NULL).
QString formatDbDate(const QVariant& v);

// The same for a value read as text (db::TextRows): ISO text shown as a date, or as a date and
// time; anything else empty.
QString formatDbDateText(QByteArrayView isoText);
// A date read as text (db::TextRows): the date of ISO text, with or without a time of day;
// invalid for anything else.
QDate textToDate(QByteArrayView isoText);
// A yes/no value read as text: a non-zero number, "true" or "-1" (as toBit reads a value).
bool textToBit(QByteArrayView text);

// A nullable ID for binding: 0 or less binds NULL.
QVariant idOrNull(qint64 id);

} // namespace db
