/*
 * Holds the one change sink in an atomic pointer and queues each announcement on the database's
 * after-commit hook, so the sink hears of a write only once it is committed. The transaction
 * overloads and the connection overloads all end in announce, which drops the announcement when no
 * sink is set or the ID list is empty. Invoice announcements first look up each invoice's contract
 * and then announce once per contract.
 */
#include "data/Changes.h"

#include "db/BoundLists.h"
#include "db/Values.h"

#include <QMap>
#include <QSqlQuery>

#include <atomic>

namespace data {

namespace {

// Set once and never freed: a thread that reads it while another sets it sees the old sink or
// the new one, never a sink half made.
std::atomic<const ChangeSink*> theSink{nullptr};

void announce(db::Database& database, bool deleted, RecordKind kind, qint64 contractID, QList<qint64>&& ids)
{
    const ChangeSink* sink = theSink.load(std::memory_order_acquire);
    if (!sink || ids.isEmpty())
        return;
    // The change is built now and captured by value, together with the sink pointer, so the
    // moved-in IDs outlive the caller; the sink itself is reached only through
    // database.afterCommit.
    database.afterCommit([sink, change = Change{deleted, kind, contractID, std::move(ids)}] { (*sink)(change); });
}

} // namespace

void setChangeSink(ChangeSink sink)
{
    // Each call allocates a new sink and never deletes the previous one, so a thread still holding
    // the old pointer can keep calling it; an empty function stores null and turns announcing off.
    theSink.store(sink ? new ChangeSink(std::move(sink)) : nullptr, std::memory_order_release);
}

bool announcing() { return theSink.load(std::memory_order_acquire) != nullptr; }

void announceSaved(db::Transaction& transaction, RecordKind kind, qint64 contractID, QList<qint64> ids)
{
    announce(transaction.database(), false, kind, contractID, std::move(ids));
}

void announceDeleted(db::Transaction& transaction, RecordKind kind, qint64 contractID, QList<qint64> ids)
{
    announce(transaction.database(), true, kind, contractID, std::move(ids));
}

void announceSaved(db::Database& database, RecordKind kind, qint64 contractID, QList<qint64> ids)
{
    announce(database, false, kind, contractID, std::move(ids));
}

void announceDeleted(db::Database& database, RecordKind kind, qint64 contractID, QList<qint64> ids)
{
    announce(database, true, kind, contractID, std::move(ids));
}

void announceInvoicesSaved(db::Database& database, const QList<qint64>& invoiceIDs)
{
    // With no sink listening, the contract query is skipped entirely.
    if (!announcing() || invoiceIDs.isEmpty())
        return;
    QMap<qint64, QList<qint64>> byContract;
    db::forEachIdSlice(invoiceIDs, 500, [&](const QString& marks, const QVariantList& values) {
        QSqlQuery q = database.query("SELECT ID, ContractID FROM Invoice WHERE ID IN (" + marks + ") ORDER BY ID",
                                     values);
        while (q.next())
            byContract[db::toId(q.value(1))] << db::toId(q.value(0));
    });
    // QMap iterates in ascending key order, so the announcements go out by contract ID, one per
    // contract.
    for (auto it = byContract.cbegin(); it != byContract.cend(); ++it)
        announceSaved(database, RecordKind::Invoice, it.key(), it.value());
}

} // namespace data
