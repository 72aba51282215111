#pragma once
// The three runs of the accounting sync, without widgets: sending new invoices (or credit
// memos), updating sent ones, and deleting the transactions of deleted invoices. Each run walks
// the rows it is given, in order, and writes each handled row's "QB Ref Number" and "Result".
// Everything it sends is read afresh from the database; the rows only say which invoices.
//
// An invoice reaches the package exactly once. Before any add the run asks the package for a
// transaction of that kind with the invoice's number for that customer, and takes the one it
// finds instead of adding another. A transaction ID is stored only while the invoice still
// holds what the run read (no ID for a send, the old ID for an update), so of two workstations
// sending at once one stores its ID and the other deletes its own transaction again, or queues
// it for deletion. A request whose answer was lost (no answer, an answer cut short, unreadable
// or without a usable ID) stops the run at its row: the package may hold it, and the next run
// finds it by that look-up. A run can be started again on the same rows at any time: rows that
// read "Successful" are skipped, every other row is looked up before anything is added.
//
// Nothing is sent anywhere until accounting.txt says where. And since the package refuses a
// line whose item it does not hold, a run that sends lines first asks the package for every
// item the lines will name, and stops before adding anything when one is missing, rather than
// half-way through the rows with some invoices sent and the rest refused.
//
// A run says how far it has come before each row it handles, and may be told there to stop;
// cancel() also gives up a request waiting for its answer. Every row handled keeps its stored
// ID and result, and the rows not reached stay as they were.
#include "accounting/Accounting.h"
#include "accounting/AccountingTransport.h"
#include "data/QBSync.h"
#include "data/QBSyncQueue.h"
#include "db/Database.h"
#include "db/Progress.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace ferrow::qb {

// One row of a sync list as a run sees it.
struct SyncRow {
    bool ticked = false;
    qint64 invoiceId = 0;
    QString qbRef;    // the transaction ID ("QB Ref Number")
    QString result;   // "Result"
};

// The result of a row that needs nothing more; such a row is not handled again.
inline const QString kSuccessful = QStringLiteral("Successful");
// The package already held the invoice (an earlier add whose answer was lost, or another
// workstation's); its ID was stored instead of adding another.
inline const QString kAlreadyInQuickBooks = QStringLiteral("Already in QuickBooks");
inline const QString kCancelled = QStringLiteral("Cancelled.");

// How a run ended.
struct RunEnd {
    enum Reason {
        Completed,        // every ticked row was handled
        Failed,           // a row failed; its result says why
        OutcomeUnknown,   // a row's request may or may not have been carried out
        Cancelled,        // the user cancelled
        NotSetUp,         // there is no accounting.txt: nothing was sent; the message says how to set it up
        ItemsMissing,     // the package lacks items the lines name: nothing was sent; missingItems lists them
    };
    Reason reason = Completed;
    int row = -1;                  // the index of the row the run stopped at
    // For OutcomeUnknown and Cancelled: a plain sentence of what happened and what the next
    // run does about it.
    QString message;
    bool deletionsQueued = false;  // a transaction was queued for deletion during the run
    QStringList missingItems;      // for ItemsMissing: the names the package does not hold
    // The ticked rows that did not read "Successful" when the run began, how many of them the
    // run reached, and how those ended: succeeded (the package holds the invoice's transaction,
    // or no longer holds the deleted one) or failed (the row's result says why).
    int toHandle = 0;
    int handled = 0;
    int succeeded = 0;
    int failed() const { return handled - succeeded; }
};

// A row's result that leaves nothing for the user to do: the package holds the invoice's
// transaction (sent or updated now, found there, or stored by another workstation), or no
// longer holds the deleted one.
bool isSuccessfulResult(const QString& result);

// What a run did, for the user: how many rows succeeded and failed, and why it ended early
// when it did ("2 invoices sent to QuickBooks, 1 failed. ..."). Empty for a run that ended
// before it sent anything (NotSetUp, ItemsMissing): its message says why.
QString runSummary(data::SyncRunKind kind, const RunEnd& end);
// The same in one short line for the status bar.
QString runStatusLine(data::SyncRunKind kind, const RunEnd& end);

// What the runs work with.
struct SyncContext {
    db::Database* database = nullptr;        // the firm's database; null: the current connection
    QString settingsFolder;                  // the executable's folder, where accounting.txt is looked for first
    std::shared_ptr<Transport> transport;    // when set, used instead of what accounting.txt names
};

class QBSyncRuns {
public:
    explicit QBSyncRuns(const SyncContext& context);
    explicit QBSyncRuns(std::shared_ptr<Transport> transport, db::Database& database = db::current());

    // Stops at the first row that fails or whose outcome is unknown.
    RunEnd sendNewInvoices(QList<SyncRow>& rows);
    // Stops at the first row that fails or whose outcome is unknown.
    RunEnd updateExistingInvoices(QList<SyncRow>& rows);
    // Goes on after a failing row; a transaction the package no longer holds counts as deleted.
    RunEnd removeOldInvoices(QList<SyncRow>& rows);
    // Ends the run under way at its next step (a request waiting for its answer is given up);
    // the next run starts afresh.
    void cancel();
    // Told before each row a run handles, with the rows handled so far and the rows to handle,
    // and once more at the end; false before a row stops the run there (Cancelled), between
    // rows. The progress dialog of the window, or a test.
    void setProgress(db::Progress progress) { progress_ = std::move(progress); }
    // False when there is no accounting.txt: every run then ends NotSetUp at once.
    bool isSetUp() const { return notSetUp_.isEmpty(); }
    // Called as soon as a row's outcome stands in it (its QB Ref Number and Result), with its
    // index: a run carried out away from the window writes each row where the window reads it.
    using RowDecided = std::function<void(int index, const SyncRow& row)>;
    void setRowDecided(RowDecided decided) { decided_ = std::move(decided); }

    // Whether the last row handled failed because the connection to the database broke: what
    // the package did for it stands, and handling the row again finds it there.
    bool rowLostDatabase() const { return rowLostDatabase_; }

    // Makes sure the accounting package knows a customer of that name: looks it up and, when
    // the package answers that there is none, adds it from the client of that name (nothing is
    // added when there is no such client). Any other answer to the look-up is raised.
    void EnsureQBCustomer(const QString& name);

    Invoice Invoice1;
    CreditMemo CreditMemo1;
    Customer Customer1;

private:
    enum class Kind { None, Invoice, CreditMemo };
    enum class RowEnd { Done, Failed, OutcomeUnknown, Cancelled };
    enum class Stored { Yes, Lost, Failed };
    // A transaction to be stored on an invoice: its ID, what the invoice must still hold for
    // it to be stored (empty for a send, the old ID for an update), the old transaction it
    // replaces (deleted once the new ID is stored), and whether this run added it.
    struct Pending {
        QString newId;
        QString expected;
        Kind replaces = Kind::None;
        Kind kind = Kind::None;
        bool added = false;
    };
    // Transactions whose IDs could not be stored on their invoices yet (the database failed);
    // the next attempt on that invoice stores it instead of adding another.
    QHash<qint64, Pending> unstored_;

    db::Database& db_;
    std::shared_ptr<Transport> transport_;
    QString notSetUp_;   // why nothing may be sent, when accounting.txt is missing
    bool cancelled_ = false;
    bool queued_ = false;
    bool rowLostDatabase_ = false;
    RowDecided decided_;
    db::Progress progress_;

    void begin();
    // Handles the ticked rows that do not read "Successful", in order; stops at a cancel, and
    // at the first row that does not end well when stopOnFailure. With sendsLines, the items
    // the rows' lines name are asked for first, and the run ends ItemsMissing before anything
    // is sent when the package lacks one; a failure to ask shows in the first row to handle.
    template <class F>
    RunEnd walk(QList<SyncRow>& rows, const QString& next, bool stopOnFailure, bool sendsLines, F&& body);
    // The items the ticked rows to handle will name that the package does not hold.
    QStringList itemsMissingFor(const QList<SyncRow>& rows);
    template <class F> RowEnd handled(SyncRow& row, const QString& next, F&& body);
    RunEnd stopped(RowEnd how, const SyncRow& row, int index, const QString& next) const;
    // The run stopped before row `index`, having handled `done` of `total` rows.
    RunEnd stoppedBetween(int index, int done, int total) const;
    RowEnd sendRow(SyncRow& row);
    RowEnd updateRow(SyncRow& row);
    void deleteRow(SyncRow& row);
    // Stores the pending ID. Lost: the invoice holds another ID by now (another workstation),
    // or no longer exists; a transaction this run added for it is deleted again or queued for
    // deletion, and the row says so.
    Stored store(SyncRow& row, const Pending& p, const QString& lostText);
    static std::optional<RowEnd> unlessStored(Stored stored);
    // Takes the transaction of p.kind the package already holds for the invoice (other than
    // `except`), else adds one; p gets its ID and whether it was added.
    void addOnce(Transaction& t, const data::SyncInvoice& inv, const QList<data::SyncInvoiceLine>& lines,
                 const QString& except, bool withDueDate, Pending& p);
    // Stores the ID of a transaction added before whose ID could not be stored, instead of
    // adding another; nothing when the row's invoice has none.
    std::optional<RowEnd> storeUnstored(SyncRow& row, const QString& lostText);
    // Deletes a transaction this run no longer wants; queues it for deletion when the package
    // does not take the deletion. True when it was deleted (or is gone already).
    bool discard(qint64 invoiceId, const QString& txnId, Kind kind);
    // Reset, the number, the customer, the dates and the flag of a transaction made from inv.
    static void startTransaction(Transaction& t, const data::SyncInvoice& inv, bool withDueDate);
    void finishReplacement(qint64 invoiceId, const QString& oldId, Kind oldKind);
    Transaction& component(Kind kind);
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

// The local company file of accounting.txt's Transport=CompanyFile when it names no file:
// "accounting.db" beside an SQLite database, else in settingsFolder (the folder of accounting.txt).
QString defaultCompanyFile(const QString& settingsFolder, db::Database& database);
// What accounting.txt says, found as config.txt is found: beside the executable, then in
// $XDG_CONFIG_HOME/ferrow, then in /etc/ferrow (db::findSettingsFile).
AccountingSettings configuredSettings(const QString& executableFolder, db::Database& database);
// The transport that accounting.txt names.
std::shared_ptr<Transport> configuredTransport(const QString& executableFolder, db::Database& database);

} // namespace ferrow::qb
