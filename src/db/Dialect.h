#pragma once
#include "db/ConnectionString.h"
#include <QString>

namespace db {

// The few SQL pieces that differ between SQLite and PostgreSQL. Everything else is written
// once in the portable subset (LIMIT, COALESCE, ||, CASE, UNION, INSERT ... RETURNING).
class Dialect {
public:
    explicit Dialect(DriverKind kind) : kind_(kind) {}
    DriverKind kind() const { return kind_; }
    bool isSQLite() const { return kind_ == DriverKind::SQLite; }
    bool isPostgres() const { return kind_ == DriverKind::PostgreSQL; }

    // A text expression compared and ordered without regard to case.
    QString ci(const QString& expr) const;
    // Ascending / descending order with NULLs placed as the classic server places them
    // (first when ascending, last when descending).
    QString asc(const QString& expr) const;
    QString desc(const QString& expr) const;
    // The date part of a date or date-time expression, as a date.
    QString dateOf(const QString& expr) const;
    // expr plus a whole number of days (daysExpr is an SQL expression or a '?').
    QString addDays(const QString& expr, const QString& daysExpr) const;
    // Whole minutes from a to b, both date-time expressions.
    QString minutesBetween(const QString& a, const QString& b) const;
    // Month (1-12), year and day of month of a date expression, as integers.
    QString monthOf(const QString& expr) const;
    QString yearOf(const QString& expr) const;
    QString dayOf(const QString& expr) const;
    // A date expression as text: "12/2/2010" (short) or "12/02/2010" (padded); NULL stays NULL.
    QString shortDateText(const QString& expr) const;
    QString paddedDateText(const QString& expr) const;
    // The date of three integer expressions (year, month, day), comparable with dateOf().
    QString makeDate(const QString& year, const QString& month, const QString& day) const;
    // A bound date value ('?') as a date, comparable with dateOf().
    QString boundDate() const { return isSQLite() ? QStringLiteral("?") : QStringLiteral("CAST(? AS date)"); }
    // CAST(expr AS text) in the dialect's spelling.
    QString toText(const QString& expr) const;
    // Appended to a SELECT whose rows the transaction must hold until it ends: PostgreSQL
    // locks them (a second copy's same SELECT waits, then reads them as committed). SQLite
    // needs nothing: a change's transaction holds the database's write lock from its BEGIN.
    QString forUpdate() const { return isPostgres() ? QStringLiteral(" FOR UPDATE") : QString(); }
    // Binary column type name.
    QString blobType() const { return isSQLite() ? "BLOB" : "BYTEA"; }

private:
    DriverKind kind_;
};

} // namespace db
