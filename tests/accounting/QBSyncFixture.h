#pragma once
// A firm's database with clients and invoices put in directly, a local company file in a
// temporary folder holding the items the invoices name, and ways to read back what the company
// file holds.
#include "accounting/QBSyncRuns.h"
#include "db/Record.h"
#include "db/Values.h"
#include "accounting/QbCompanyFile.h"
#include "accounting/QbXml.h"
#include "support/db/PrintQString.h"
#include "support/db/SettingsFolders.h"
#include "support/db/TestDb.h"

#include <QTemporaryDir>
#include <QXmlStreamWriter>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

namespace qbsync_test {

struct ItemLine {
    const char* itemType;
    const char* description;
    double qty;
    double priceEach;
};

// A transaction as the company file holds it.
struct HeldTxn {
    QString id, refNumber, customer, txnDate, dueDate;
    QStringList lines;   // "item|description|quantity|rate"
};

// Passes requests on, keeps them, and can answer a request itself with a status of its own.
class Tap : public ferrow::qb::Transport {
public:
    explicit Tap(std::shared_ptr<ferrow::qb::Transport> inner) : inner_(std::move(inner)) {}
    // Returns a status code and message to answer with instead of the company file, or nothing.
    std::function<std::optional<std::pair<int, QString>>(const QString& requestXml)> refuse;
    QStringList requests;

    QString process(const QString& requestXml) override
    {
        requests << requestXml;
        if (refuse)
            if (auto status = refuse(requestXml)) {
                const ferrow::qb::Element root = ferrow::qb::parse(requestXml);
                QString rs = root.child("QBXMLMsgsRq")->children.first().name;
                rs.chop(2);
                return ferrow::qb::response([&](QXmlStreamWriter& w) {
                    ferrow::qb::startResponse(w, rs + "Rs", "1", status->first, status->second);
                    w.writeEndElement();
                });
            }
        return inner_->process(requestXml);
    }
    int count(const QString& rqName) const
    {
        int n = 0;
        for (const QString& r : requests)
            n += r.contains("<" + rqName + " ") ? 1 : 0;
        return n;
    }

private:
    std::shared_ptr<ferrow::qb::Transport> inner_;
};

class QBSyncFixture : public ::testing::Test {
protected:
    testing_support::TestDb t;
    // accounting.txt is looked for in the test's own folders only.
    testing_support::OwnSettingsFolders settingsFolders;
    QTemporaryDir dir;
    std::shared_ptr<ferrow::qb::CompanyFile> company =
        std::make_shared<ferrow::qb::CompanyFile>(dir.filePath("company.db"));
    std::shared_ptr<Tap> tap = std::make_shared<Tap>(company);

    // The items the tests' invoice lines name: the package refuses a line for any other.
    static QStringList items() { return {"Contract", "Driver File Review", "Drug And Alcohol Test", "Fee"}; }

    void SetUp() override { company->addItems(items()); }

    db::Database& d() { return t.db(); }

    qint64 addClient(const QString& name, const db::Fields& more = {})
    {
        db::Fields f = {{"Name", name}, {"InActive", 0}};
        f += more;
        return db::insertRecord(d(), "Customer", f);
    }

    // n invoices of the client, of one line each: 10, 11, 12, ...
    QList<qint64> addInvoices(qint64 client, int n)
    {
        QList<qint64> ids;
        for (int i = 0; i < n; ++i)
            ids << addInvoice(client, 10 + i, {{"Contract", "Month", 1, 10.0 + i}});
        return ids;
    }
    qint64 addInvoice(qint64 client, double total, std::initializer_list<ItemLine> lines,
                      const QDate& date = QDate(2024, 3, 28), const QVariant& qbid = QVariant())
    {
        const qint64 id = db::insertRecord(
            d(), "Invoice",
            {{"CustomerID", client}, {"InvoiceDate", date}, {"DueDate", date.addDays(30)}, {"Subtotal", total},
             {"Tax", 0.0}, {"Total", total}, {"Paid", 0.0}, {"QBID", qbid}, {"NeedsUpdated", QVariant()}});
        setLines(id, lines);
        return id;
    }

    void setLines(qint64 invoice, std::initializer_list<ItemLine> lines)
    {
        d().exec("DELETE FROM InvoiceItems WHERE InvoiceID = ?", {invoice});
        int row = 1;
        for (const ItemLine& l : lines)
            db::insertRecord(d(), "InvoiceItems",
                             {{"InvoiceID", invoice}, {"Row", row++}, {"ItemType", QString(l.itemType)},
                              {"Description", QString(l.description)}, {"Qty", l.qty}, {"PriceEach", l.priceEach},
                              {"PriceExt", l.qty * l.priceEach}});
    }

    // Changes an invoice as the billing side would and marks it for update, as is done
    // outside the program.
    void changeAndMark(qint64 invoice, double total, std::initializer_list<ItemLine> lines, const QDate& date)
    {
        d().exec("UPDATE Invoice SET Total = ?, InvoiceDate = ?, DueDate = ?, NeedsUpdated = ? WHERE ID = ?",
                 {total, date, date.addDays(15), QString("Y"), invoice});
        setLines(invoice, lines);
    }

    QString qbidOf(qint64 invoice)
    {
        return db::toText(d().scalar("SELECT QBID FROM Invoice WHERE ID = ?", {invoice}));
    }
    QVariant needsUpdatedOf(qint64 invoice)
    {
        return d().scalar("SELECT NeedsUpdated FROM Invoice WHERE ID = ?", {invoice});
    }

    static QList<ferrow::qb::SyncRow> rowsFor(std::initializer_list<qint64> invoices)
    {
        QList<ferrow::qb::SyncRow> rows;
        for (qint64 id : invoices)
            rows.append({true, id, QString(), QString()});
        return rows;
    }

    // --- the company file ----------------------------------------------------------------
    ferrow::qb::Element ask(const QString& rqName, const std::function<void(QXmlStreamWriter&)>& body = {})
    {
        const QString rq = ferrow::qb::request([&](QXmlStreamWriter& w) {
            w.writeStartElement(rqName);
            if (body)
                body(w);
            w.writeEndElement();
        });
        QString rsName = rqName;
        rsName.chop(2);
        const ferrow::qb::Element root = ferrow::qb::parse(company->process(rq));
        return *root.child("QBXMLMsgsRs")->child(rsName + "Rs");
    }

    QStringList customers()
    {
        QStringList names;
        const ferrow::qb::Element rs = ask("CustomerQueryRq");
        for (const auto* c : rs.childrenNamed("CustomerRet"))
            names << c->childText("FullName");
        return names;
    }

    const ferrow::qb::Element customer(const QString& name)
    {
        const ferrow::qb::Element rs = ask("CustomerQueryRq", [&](QXmlStreamWriter& w) { w.writeTextElement("FullName", name); });
        const ferrow::qb::Element* c = rs.child("CustomerRet");
        return c ? *c : ferrow::qb::Element();
    }

    // "Invoice" or "CreditMemo"
    QList<HeldTxn> held(const QString& type)
    {
        const ferrow::qb::Element rs =
            ask(type + "QueryRq", [](QXmlStreamWriter& w) { w.writeTextElement("IncludeLineItems", "true"); });
        QList<HeldTxn> found;
        for (const auto* r : rs.childrenNamed(type + "Ret")) {
            HeldTxn h{r->childText("TxnID"), r->childText("RefNumber"), r->child("CustomerRef")->childText("FullName"),
                      r->childText("TxnDate"), r->childText("DueDate"), {}};
            for (const auto* l : r->childrenNamed(type + "LineRet"))
                h.lines << QStringList{l->child("ItemRef") ? l->child("ItemRef")->childText("FullName") : QString(),
                                       l->childText("Desc"), l->childText("Quantity"), l->childText("Rate")}
                               .join('|');
            found << h;
        }
        return found;
    }

    std::optional<HeldTxn> heldById(const QString& type, const QString& id)
    {
        for (const HeldTxn& h : held(type))
            if (h.id == id)
                return h;
        return std::nullopt;
    }

    // The IDs of every transaction, of either kind, the package holds with the invoice's number.
    QStringList heldFor(qint64 invoice)
    {
        QStringList ids;
        for (const char* type : {"Invoice", "CreditMemo"})
            for (const HeldTxn& h : held(type))
                if (h.refNumber == QString::number(invoice))
                    ids << h.id;
        return ids;
    }
};

} // namespace qbsync_test
