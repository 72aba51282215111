#pragma once
// What the time navigator shows: its contract list and the worked time of a filter
// (data/EmployeeTime.h) as the cells of its grid, with the totals of hours and travel.
#include "data/Lookup.h"
#include "db/Database.h"

#include <QList>
#include <QStringList>

namespace data {

// Every contract, whatever its status, as "Client - ID" (" - ID" without a client), by the
// client's name and then the ID.
LookupList timeNavigatorContracts(db::Database& database = db::current());

// The grid's columns.
enum TimeGridColumn {
    TimeColTranType,
    TimeColTranID,
    TimeColDate,
    TimeColEmployee,
    TimeColHours,
    TimeColTravel,
    TimeColTypeContract,
    TimeColDescription,
    TimeColEntered,
    TimeColEdited,
    TimeColCount
};

// The record a row of the list shows: a time entry or a client contact.
struct TimeRecord {
    enum Kind { TimeEntry, ClientContact } kind = TimeEntry;
    qint64 id = 0;
};

struct TimeGrid {
    QList<QStringList> rows;   // TimeColCount cells each: raw numbers and dates (ISO text), the
                               // entered and edited texts as the program shows them
    QList<TimeRecord> records; // the record of each row, in the same order
    double hours = 0;          // a missing value counts 0
    double travel = 0;
};

// Runs a query of timeRowsQuery's columns and turns every row into grid cells, summing as it
// goes. One pass over one query.
TimeGrid readTimeGrid(const db::Sql& query, db::Database& database = db::current());

} // namespace data
