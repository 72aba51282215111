#pragma once
// The three runs of the accounting sync, without widgets: sending new invoices (or credit
// memos), updating sent ones, and deleting the transactions of deleted invoices. Each run walks
// the rows it is given, in order, and writes each handled row's "QB Ref Number" and "Result".
// Everything it sends is read afresh from the database; the rows only say which invoices.
#include "data/QBSync.h"
#include "accounting/Accounting.h"

#include <QHash>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

namespace billing {

// One row of a sync list as a run sees it.
struct SyncRow {
    bool ticked = false;
    qint64 invoiceId = 0;
    QString qbRef;    // the transaction ID ("QB Ref Number")
    QString result;   // "Result"
};

// The result of a row that needs nothing more; such a row is not handled again.
inline const QString kSuccessful = QStringLiteral("Successful");

class QBSyncRuns {
public:
    explicit QBSyncRuns(std::shared_ptr<ferrow::qb::Transport> transport);

    // Stops at the first row that fails, whose result then says why.
    void sendNewInvoices(QList<SyncRow>& rows);
    // Stops at the first row that fails. True when a replaced transaction could not be deleted
    // and was queued for deletion instead.
    bool updateExistingInvoices(QList<SyncRow>& rows);
    // Goes on after a failing row.
    void removeOldInvoices(QList<SyncRow>& rows);

    // Makes sure the accounting package knows a customer of that name: looks it up and, when
    // the package answers that there is none, adds it from the client of that name (nothing is
    // added when there is no such client). Any other answer to the look-up is raised.
    void EnsureQBCustomer(const QString& name);

    ferrow::qb::Invoice Invoice1;
    ferrow::qb::CreditMemo CreditMemo1;
    ferrow::qb::Customer Customer1;

private:
    enum class Kind { None, Invoice, CreditMemo };
    // A transaction added whose ID could not be stored on its invoice yet; the next attempt on
    // that invoice stores it instead of adding another.
    struct Unstored {
        QString newId;
        QString oldId;          // the transaction it replaces (an update), empty for a send
        Kind oldKind = Kind::None;
    };
    QHash<qint64, Unstored> unstored_;

    bool sendRow(SyncRow& row);
    bool updateRow(SyncRow& row, bool& queued);
    void deleteRow(SyncRow& row);
    bool storeId(SyncRow& row, qint64 invoiceId, const Unstored& added);
    // Stores the ID of a transaction added before whose ID could not be stored, instead of
    // adding another; nothing when the row's invoice has none. False when it failed again.
    std::optional<bool> storeUnstored(SyncRow& row, bool& queued);
    // Reset, the number, the customer, the dates and the flag of a transaction made from inv.
    static void startTransaction(ferrow::qb::Transaction& t, const data::SyncInvoice& inv, bool withDueDate);
    void finishReplacement(qint64 invoiceId, const QString& oldId, Kind oldKind, bool& queued);
    ferrow::qb::Transaction& component(Kind kind);
    // Which kind of transaction the ID is, trying `first` before the other; the component of
    // that kind holds it afterwards. None when neither knows it.
    Kind locate(const QString& txnId, Kind first, int* notFoundCode = nullptr, QString* notFoundText = nullptr);
};

// Line values as they are sent: the quantity to the nearest hundredth and the price in whole
// cents times the sign, both exact and with halves going to the even neighbour.
QString quantityText(double qty);
qint32 priceCents(db::Money priceEach, int sign);
// The billing address of a new customer: the client's name and address lines in tagged parts.
QString billingAddressText(const QString& name, const data::AccountingCustomer& client);
// "Error 3100: The name ..." as a result cell shows an accounting error.
QString errorResult(int number, const QString& description);

// The transport of the sync window: what accounting.txt beside the executable names, else the
// local company file in the data folder. Tests install their own (nullptr restores).
std::shared_ptr<ferrow::qb::Transport> accountingTransport();
void setAccountingTransport(std::shared_ptr<ferrow::qb::Transport> transport);
// The local company file used without accounting.txt: "accounting.db" beside an SQLite
// database, else beside the executable.
QString defaultCompanyFile();

} // namespace billing
