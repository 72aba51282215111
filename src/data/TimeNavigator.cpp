#include "data/TimeNavigator.h"

#include "db/Values.h"

#include <QHash>
#include <QSqlQuery>
#include <QSqlRecord>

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

// Hours and travel as the grid keeps them, empty when missing, added to their sum. A list
// repeats few values (7.5 hours, a contact's whole minutes), so each is written once and the
// rows share its text.
class HoursCells {
public:
    QString cell(const QVariant& v, double& sum)
    {
        if (v.isNull() || !v.isValid())
            return QString("");
        const double d = db::toDouble(v);
        sum += d;
        auto it = written_.constFind(d);
        if (it == written_.constEnd())
            it = written_.insert(d, QString::number(d, 'g', 15));
        return *it;
    }

private:
    QHash<double, QString> written_;
};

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
    HoursCells hoursCells;
    while (q.next()) {
        QStringList cells;
        cells.reserve(TimeColCount);
        // The date stays as the query gives it (ISO text); the grid's date column shows it.
        cells << db::toText(q.value(type)) << db::toText(q.value(id)) << db::toText(q.value(date))
              << db::toText(q.value(employee)) << hoursCells.cell(q.value(hours), grid.hours)
              << hoursCells.cell(q.value(travel), grid.travel) << db::toText(q.value(typeContract))
              << db::toText(q.value(description)) << audit(q.value(enteredBy), q.value(enteredDate))
              << audit(q.value(editedBy), q.value(editedDate));
        grid.rows << cells;
        // TranType says which table TranID is of (timeRowsQuery: "Time" or "Contract").
        grid.records << TimeRecord{cells.at(TimeColTranType) == QLatin1String("Time") ? TimeRecord::TimeEntry
                                                                                      : TimeRecord::ClientContact,
                                   db::toId(q.value(id))};
    }
    return grid;
}

} // namespace data
