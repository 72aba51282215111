#pragma once
// Reading a long list: the rows of a query straight from the database's own client library
// (SQLite's C API, libpq) on the program's connection, each value as the UTF-8 text the
// database gives, without a QVariant per value. Qt's drivers convert every value of every
// row into a QVariant (and QPSQL every text twice), which costs more than reading the rows;
// a list of tens of thousands of rows reads here about as fast as the database gives them.
//
//     db::TextRows rows(database, sql);            // runs it, values bound; throws DbError
//     const int unit = rows.indexOf("Unit");
//     while (rows.next())
//         use(rows.utf8(unit));                   // isNull() for NULL
//
// Values read as the program reads them elsewhere: whole numbers in decimal, floating-point
// numbers shortest ("72.5", "80"), dates as ISO text ("2010-12-01", "2010-12-01 08:00:00"; on
// SQLite as stored), NULL as null. While another query of the connection is still being read
// the rows come through Qt's driver instead, alike.
#include "db/Database.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <functional>
#include <memory>

namespace db {

class TextRows {
public:
    TextRows(Database& database, const Sql& sql);
    ~TextRows();
    TextRows(const TextRows&) = delete;
    TextRows& operator=(const TextRows&) = delete;

    int columnCount() const;
    QByteArrayView columnName(int col) const;
    // The column of that name (case aside), -1 when the query has none.
    int indexOf(QByteArrayView name) const;

    // Steps to the next row; false after the last.
    bool next();
    bool isNull(int col) const;
    // The value's text, valid until the next call of next(); a null view (isNull()) for NULL,
    // so one call tells both.
    QByteArrayView utf8(int col) const;
    // The value as text (NULL as empty), as db::toText shows it for all but dates.
    QString text(int col) const { return QString::fromUtf8(utf8(col)); }

    // The value as read, for a caller that keeps values and shows them later: a floating-point
    // number the database holds as one (SQLite does) comes as the number, not yet written as
    // text; anything else as utf8() gives it. numberText() writes a number as utf8() would.
    struct Value {
        QByteArrayView utf8;    // null for NULL; empty while isNumber
        double number = 0;
        bool isNumber = false;
        bool isNull() const { return !isNumber && utf8.isNull(); }
    };
    Value value(int col) const;
    static QByteArray numberText(double number);
    // The value as a whole number (an ID), read as one where the database keeps it as one
    // (SQLite), without writing it as text first; 0 for NULL or text that is no number.
    qint64 integer(int col) const;

    // Runs the statement and hands the first column of each row to sink as the bytes the
    // database keeps (a blob or bytea as it is stored), valid only during the call.
    // PostgreSQL's rows come in libpq's binary form: Qt's driver receives a bytea as escaped
    // text of twice its size and more, and unescapes it into a copy. Throws DbError.
    static void readBytes(Database& database, const Sql& sql,
                          const std::function<void(QByteArrayView bytes)>& sink);

    // Runs a statement that returns no rows (an INSERT or UPDATE of many rows in one VALUES
    // list) the same way, its values bound as the client library takes them: Qt's SQLite
    // driver names every '?' (SQLite then looks each name up among those before it) and its
    // PostgreSQL driver writes every value into the statement's text, so a statement of
    // thousands of values costs the program more than the database. Throws DbError.
    static void run(Database& database, const Sql& sql);

    struct Source;

private:
    std::unique_ptr<Source> source_;
};

} // namespace db
