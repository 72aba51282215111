#pragma once
// The calendar: what falls due under the contracts a user manages or serves, employee
// birthdays and every calendar event, day by day over a range; and each user's saved choice
// of contracts and kinds of item.
#include "data/Lookup.h"
#include "db/Database.h"

#include <QDate>
#include <QList>
#include <QString>

namespace data::calendar {

// The kinds of item, by their number in CalendarItems (events have none).
enum Kind {
    KindContact = 1,
    KindCOVExpire = 2,
    KindDLExpire = 3,
    KindBirthday = 4,
    KindIssueDue = 5,
    KindMCExpire = 6,
    KindMVRExpire = 7,
    KindPassportExpire = 8,
    KindRegDocExpire = 9,
    KindTagExpire = 10,
    KindPAIDue = 11,
};

struct Item {
    QString customerName;   // empty for birthdays and events
    qint64 contractID = 0;  // 0 for birthdays and events
    qint64 itemID = 0;
    QDate itemDate;
    QString itemDesc;       // "Client Contact", "DL Expire", ..., "Employee Birthday", "Event"
    QString longDesc;
};

// The calendar's items from start to end (both included) for a user: contract items only of
// contracts the user saved in the filter AND manages or serves as a specialist, and only of
// the kinds the user saved; birthdays when that kind is saved; events always. Client contacts
// and events appear on every day they span; a birthday on its anniversary in every year of
// the range (29 February on 28 February in other years). Ordered by date, kind, client,
// contract. The columns are CustomerName, ContractID, ItemID, ItemDate, ItemDesc, LongDesc.
db::Sql itemsQuery(const db::Dialect& dialect, qint64 userID, const QDate& start, const QDate& end);
QList<Item> items(db::Database& database, qint64 userID, const QDate& start, const QDate& end);
// Reads the rows of itemsQuery (a report reads the same query).
QList<Item> readItems(db::Database& database, const db::Sql& query);

// --- saved filters ---------------------------------------------------------------------------
inline const char* const kContracts = "Contracts";
inline const char* const kItems = "Items";
inline const char* const kContractManager = "Contract Manager";

struct FilterLists {
    LookupList contracts;   // every contract: "Client - ID"
    LookupList items;       // CalendarItems by name
    LookupList managers;    // active contract managers: "Last, First"
};
FilterLists filterLists(db::Database& database);

struct SavedFilter {
    QList<qint64> contracts;
    QList<qint64> items;
    QList<qint64> managers;
};
SavedFilter savedFilter(db::Database& database, qint64 userID);
// Replaces the user's rows as a whole, in one transaction.
void saveFilter(db::Database& database, qint64 userID, const SavedFilter& filter);

} // namespace data::calendar
