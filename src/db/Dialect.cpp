/*
 * Builds the SQL fragments whose spelling differs between SQLite and PostgreSQL. Each method wraps
 * a caller's SQL expression text, spliced in as written rather than bound, and picks the form by
 * isSQLite(), so any other driver kind gets the PostgreSQL spelling.
 */
#include "db/Dialect.h"

namespace db {

QString Dialect::ci(const QString& expr) const
{
    return isSQLite() ? expr + " COLLATE NOCASE" : expr + " COLLATE ferrow_ci";
}

QString Dialect::asc(const QString& expr) const
{
    // SQLite already sorts NULLs first when ascending and last when descending, so only PostgreSQL
    // needs the explicit clause.
    return isSQLite() ? expr + " ASC" : expr + " ASC NULLS FIRST";
}

QString Dialect::desc(const QString& expr) const
{
    return isSQLite() ? expr + " DESC" : expr + " DESC NULLS LAST";
}

QString Dialect::dateOf(const QString& expr) const
{
    return isSQLite() ? "date(" + expr + ")" : "CAST(" + expr + " AS date)";
}

QString Dialect::addDays(const QString& expr, const QString& daysExpr) const
{
    // SQLite's date() takes a modifier such as '3 days'; daysExpr is parenthesised so a '?' or an
    // arithmetic expression joins the text as a whole.
    if (isSQLite())
        return "date(" + expr + ", (" + daysExpr + ") || ' days')";
    return "(CAST(" + expr + " AS date) + CAST(" + daysExpr + " AS integer))";
}

QString Dialect::minutesBetween(const QString& a, const QString& b) const
{
    // SQLite rounds the fraction of days to the nearest minute, so 90 seconds gives 2; the
    // PostgreSQL form floors seconds divided by 60, so 90 seconds gives 1.
    if (isSQLite())
        return "CAST(round((julianday(" + b + ") - julianday(" + a + ")) * 1440) AS INTEGER)";
    return "CAST(floor(EXTRACT(EPOCH FROM (CAST(" + b + " AS timestamp) - CAST(" + a +
           " AS timestamp))) / 60) AS integer)";
}

QString Dialect::monthOf(const QString& expr) const
{
    return isSQLite() ? "CAST(strftime('%m', " + expr + ") AS INTEGER)"
                      : "CAST(EXTRACT(MONTH FROM " + expr + ") AS integer)";
}

QString Dialect::yearOf(const QString& expr) const
{
    return isSQLite() ? "CAST(strftime('%Y', " + expr + ") AS INTEGER)"
                      : "CAST(EXTRACT(YEAR FROM " + expr + ") AS integer)";
}

QString Dialect::dayOf(const QString& expr) const
{
    return isSQLite() ? "CAST(strftime('%d', " + expr + ") AS INTEGER)"
                      : "CAST(EXTRACT(DAY FROM " + expr + ") AS integer)";
}

QString Dialect::shortDateText(const QString& expr) const
{
    // Casting to INTEGER drops leading zeros, so '02' becomes 2 and the result reads 12/2/2010, as
    // FM does in to_char; a NULL date carries through || to NULL.
    if (isSQLite())
        return "(CAST(strftime('%m', " + expr + ") AS INTEGER) || '/' || CAST(strftime('%d', " + expr +
               ") AS INTEGER) || '/' || strftime('%Y', " + expr + "))";
    return "to_char(" + expr + ", 'FMMM/FMDD/YYYY')";
}

QString Dialect::paddedDateText(const QString& expr) const
{
    if (isSQLite())
        return "strftime('%m/%d/%Y', " + expr + ")";
    return "to_char(" + expr + ", 'MM/DD/YYYY')";
}

QString Dialect::makeDate(const QString& year, const QString& month, const QString& day) const
{
    // Zero-padding yields text such as '2010-12-02', which compares as text with the output of
    // SQLite's date().
    if (isSQLite())
        return "printf('%04d-%02d-%02d', " + year + ", " + month + ", " + day + ")";
    return "make_date(" + year + ", " + month + ", " + day + ")";
}

QString Dialect::toText(const QString& expr) const
{
    return isSQLite() ? "CAST(" + expr + " AS TEXT)" : "CAST(" + expr + " AS varchar)";
}

} // namespace db
