#include "data/TimeNavigator.h"

#include "db/TextRows.h"
#include "db/Values.h"

#include <QHash>
#include <QSqlQuery>

namespace data {

namespace {

// Who and when, as "name - 12/2/2010 3:04:05 PM"; a missing part is empty text.
QString audit(const QString& who, QByteArrayView when)
{
    const QString at = db::formatDbDateText(when);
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
    QString cell(const db::TextRows::Value& v, double& sum)
    {
        if (v.isNull())
            return QString("");
        const double d = v.isNumber ? v.number : v.utf8.toDouble();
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
    // A year of a firm's time is tens of thousands of rows: read without a QVariant per value.
    TimeGrid grid;
    db::TextRows q(database, query);
    const int type = q.indexOf("TranType"), id = q.indexOf("TranID"), date = q.indexOf("TranDate"),
              hours = q.indexOf("Hours"), employee = q.indexOf("EmployeeName"), typeContract = q.indexOf("TypeContract"),
              description = q.indexOf("Description"), enteredBy = q.indexOf("EnteredBy"),
              enteredDate = q.indexOf("EnteredDate"), editedBy = q.indexOf("EditedBy"),
              editedDate = q.indexOf("EditedDate"), travel = q.indexOf("TravelTime");
    for (int i : {type, id, date, hours, employee, typeContract, description, enteredBy, enteredDate, editedBy,
                  editedDate, travel})
        if (i < 0)
            throw db::DbError(QStringLiteral("The time list's query lacks one of its columns."));
    HoursCells hoursCells;
    while (q.next()) {
        QStringList cells;
        cells.reserve(TimeColCount);
        // The date stays as the query gives it (ISO text); the grid's date column shows it.
        cells << q.text(type) << q.text(id) << q.text(date) << q.text(employee)
              << hoursCells.cell(q.value(hours), grid.hours) << hoursCells.cell(q.value(travel), grid.travel)
              << q.text(typeContract) << q.text(description) << audit(q.text(enteredBy), q.utf8(enteredDate))
              << audit(q.text(editedBy), q.utf8(editedDate));
        grid.rows << cells;
        // TranType says which table TranID is of (timeRowsQuery: "Time" or "Contract").
        grid.records << TimeRecord{cells.at(TimeColTranType) == QLatin1String("Time") ? TimeRecord::TimeEntry
                                                                                      : TimeRecord::ClientContact,
                                   q.text(id).toLongLong()};
    }
    return grid;
}

} // namespace data
