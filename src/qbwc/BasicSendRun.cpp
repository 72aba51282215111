/*
 * Walks one run's queued rows in order, skipping any that already have a result, and for each
 * reads the invoice and its lines from the database. It then makes sure the customer exists and
 * asks the package for a transaction whose RefNumber is the invoice's ID, adding an Invoice or
 * CreditMemo only when none matches. Each row's TxnID and result are written back as soon as that
 * row is done. The ConnectionLost handler sits before the QbError one, so a lost connection
 * propagates without writing anything to the row.
 */
#include "qbwc/BasicSendRun.h"

#include "accounting/Accounting.h"
#include "data/QBSync.h"
#include "db/Values.h"
#include "qbwc/ConnectorTransport.h"

#include <QXmlStreamWriter>
#include <cmath>

namespace ferrow::qbwc {

namespace {

// The transaction of that number for that customer, if the package holds one.
QString lookUp(qb::Transport& transport, const QString& type, const QString& refNumber, const QString& customer)
{
    // The query filters by RefNumber only. The customer is matched below, case-insensitively, so
    // the same number under another customer counts as absent.
    const QString rq = qb::request([&](QXmlStreamWriter& w) {
        w.writeStartElement(type + QStringLiteral("QueryRq"));
        qb::textElement(w, QStringLiteral("RefNumber"), refNumber);
        w.writeEndElement();
    });
    try {
        const qb::Element rs = qb::responseElement(transport.process(rq), type + QStringLiteral("QueryRs"));
        for (const qb::Element* ret : rs.childrenNamed(type + QStringLiteral("Ret"))) {
            const qb::Element* ref = ret->child(QStringLiteral("CustomerRef"));
            if (ref && ref->childText(QStringLiteral("FullName")).compare(customer, Qt::CaseInsensitive) == 0)
                return ret->childText(QStringLiteral("TxnID"));
        }
        return QString();
    } catch (const qb::QbError& e) {
        // A not-found error means no match, so the caller goes on to add. Any other error reaches
        // the run.
        if (qb::isNotFound(e.number()))
            return QString();
        throw;
    }
}

void ensureCustomer(const std::shared_ptr<qb::Transport>& transport, const QString& name)
{
    qb::Customer customer(transport);
    try {
        // Only a not-found error from this lookup leads on to adding the customer.
        customer.getByName(name);
        return;
    } catch (const qb::QbError& e) {
        if (!qb::isNotFound(e.number()))
            throw;
    }
    customer.reset();
    customer.setCustomerName(name);
    customer.add();
}

// Adds the invoice (sign 1) or credit memo (sign -1) with its lines; returns its TxnID.
QString add(qb::Transaction& t, const data::SyncInvoice& inv, const QList<data::SyncInvoiceLine>& lines, int sign)
{
    t.reset();
    // The database ID becomes the RefNumber that lookUp searches for, so a resumed run finds an
    // invoice it already added.
    t.setRefNumber(QString::number(inv.id));
    t.setCustomerName(inv.customerName);
    t.setTransactionDate(db::formatDate(inv.invoiceDate));
    t.setToBePrinted(true);
    t.setLineCount(qint16(lines.size()));
    for (qint32 k = 0; k < lines.size(); ++k) {
        const data::SyncInvoiceLine& l = lines[k];
        t.setLineItemName(k, l.itemType);
        t.setLineDescription(k, l.description);
        // Quantity is sent in hundredths: 1.5 becomes 150 with two decimal places.
        t.config(QStringLiteral("Items[%1].Quantity=%2").arg(k).arg(qb::decimalText(std::llround(l.qty * 100), 2)));
        // Price is sent in cents with the sign applied: 12.34 becomes 1234, or -1234 on a credit
        // memo.
        t.setLinePrice(k, qint32(std::llround(l.priceEach.toDouble() * 100)) * sign);
    }
    t.add();
    return t.transactionId();
}

} // namespace

void BasicSendRun::execute(db::Database& database, const data::SyncRun& run,
                           const std::shared_ptr<qb::Transport>& transport)
{
    for (const data::SyncRunRow& row : data::syncRunRows(run.id, database)) {
        if (!row.result.isEmpty())
            continue;
        QString txnId, result;
        try {
            const std::optional<data::SyncInvoice> inv = data::syncInvoice(row.invoiceId, database);
            const QList<data::SyncInvoiceLine> lines =
                inv ? data::syncInvoiceLines(row.invoiceId, database) : QList<data::SyncInvoiceLine>();
            if (!inv) {
                result = QStringLiteral("Invoice no longer exists.");
            } else if (lines.isEmpty() || lines.size() > 32767) {
                result = QStringLiteral("Error with invoice.");
            } else {
                ensureCustomer(transport, inv->customerName);
                // A total below zero money sends a credit memo instead of an invoice.
                const bool credit = inv->total < db::Money();
                const QString type = credit ? QStringLiteral("CreditMemo") : QStringLiteral("Invoice");
                txnId = lookUp(*transport, type, QString::number(inv->id), inv->customerName);
                if (!txnId.isEmpty()) {
                    result = QStringLiteral("Already in QuickBooks");
                } else {
                    qb::Invoice invoice(transport);
                    qb::CreditMemo memo(transport);
                    txnId = credit ? add(memo, *inv, lines, -1) : add(invoice, *inv, lines, 1);
                    result = QStringLiteral("Successful");
                }
            }
        } catch (const ConnectionLost&) {
            // What the last request did is unknown: the row stays unanswered, and the run
            // looks the invoice up again when it resumes.
            throw;
        } catch (const qb::QbError& e) {
            // The refused row gets "Error number: description" and no TxnID, and the run ends
            // here; the rows after it keep an empty result.
            data::setSyncRunRowResult(row.id, QString(),
                                      QStringLiteral("Error %1: %2").arg(e.number()).arg(e.description()), database);
            return;
        }
        data::setSyncRunRowResult(row.id, txnId, result, database);
    }
}

} // namespace ferrow::qbwc
