#include "data/TimeNavigator.h"

#include "db/Values.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <cmath>

namespace data {

namespace {

// Who and when, as "name - 12/2/2010 3:04:05 PM"; a missing part is empty text.
QString audit(const QVariant& by, const QVariant& when)
{
    const QString who = db::toText(by);
    const QString at = db::formatDbDate(when);
    QString s;
    s.reserve(who.size() + 3 + at.size());
    s += who;
    s += QLatin1String(" - ");
    s += at;
    return s;
}

// Hours as the grid keeps them, to nine decimals with the trailing zeros dropped ("7.5",
// "0.516666667"); the column's format shows them to the hundredth. Written by hand: Qt's general
// conversion of a double costs a microsecond, and a year's list holds a hundred thousand.
QString hoursText(double v)
{
    if (!(std::fabs(v) < 1e9))
        return QString::number(v, 'g', 15);
    qint64 scaled = std::llround(std::fabs(v) * 1e9);
    char16_t buf[32];
    char16_t* end = buf + 32;
    char16_t* p = end;
    int decimals = 9;
    while (decimals > 0 && scaled % 10 == 0) {
        scaled /= 10;
        --decimals;
    }
    for (int i = 0; i < decimals; ++i, scaled /= 10)
        *--p = char16_t(u'0' + scaled % 10);
    if (decimals > 0)
        *--p = u'.';
    do {
        *--p = char16_t(u'0' + scaled % 10);
        scaled /= 10;
    } while (scaled > 0);
    if (v < 0 && !(p[0] == u'0' && p + 1 == end))
        *--p = u'-';
    return QString(reinterpret_cast<const QChar*>(p), end - p);
}

// A number as stored, empty when missing; the grid's column format shows it.
QString number(const QVariant& v, double& sum)
{
    if (v.isNull() || !v.isValid())
        return QString("");
    const double d = db::toDouble(v);
    sum += d;
    return hoursText(d);
}

} // namespace

LookupList timeNavigatorContracts(db::Database& database)
{
    const db::Dialect& d = database.dialect();
    QSqlQuery q = database.query("SELECT ServiceContract.ID, Customer.Name FROM ServiceContract "
                                 "LEFT JOIN Customer ON ServiceContract.CustomerID = Customer.ID ORDER BY " +
                                 d.asc(d.ci("Customer.Name")) + ", ServiceContract.ID");
    LookupList items;
    while (q.next()) {
        const qint64 id = db::toId(q.value(0));
        items.append({id, db::toText(q.value(1)) + " - " + QString::number(id)});
    }
    return items;
}

TimeGrid readTimeGrid(const db::Sql& query, db::Database& database)
{
    TimeGrid grid;
    QSqlQuery q = database.query(query);
    const QSqlRecord r = q.record();
    const int type = r.indexOf("TranType"), id = r.indexOf("TranID"), date = r.indexOf("TranDate"),
              hours = r.indexOf("Hours"), employee = r.indexOf("EmployeeName"), typeContract = r.indexOf("TypeContract"),
              description = r.indexOf("Description"), enteredBy = r.indexOf("EnteredBy"),
              enteredDate = r.indexOf("EnteredDate"), editedBy = r.indexOf("EditedBy"),
              editedDate = r.indexOf("EditedDate"), travel = r.indexOf("TravelTime");
    for (int i : {type, id, date, hours, employee, typeContract, description, enteredBy, enteredDate, editedBy,
                  editedDate, travel})
        if (i < 0)
            throw db::DbError(QStringLiteral("The time list's query lacks one of its columns."));
    while (q.next()) {
        QStringList cells;
        cells.reserve(TimeColCount);
        cells << db::toText(q.value(type)) << db::toText(q.value(id)) << db::formatDbDate(q.value(date))
              << db::toText(q.value(employee)) << number(q.value(hours), grid.hours)
              << number(q.value(travel), grid.travel) << db::toText(q.value(typeContract))
              << db::toText(q.value(description)) << audit(q.value(enteredBy), q.value(enteredDate))
              << audit(q.value(editedBy), q.value(editedDate));
        grid.rows << cells;
    }
    return grid;
}

} // namespace data
