/*
 * Answers qbXML request messages from a local SQLite company file, with the status codes and
 * message texts the accounting package gives. It keeps customers, service items, and invoices or
 * credit memos with their lines. process() parses a message and hands each request to
 * Impl::answerInTransaction, which runs it in its own SQLite transaction and routes it by name
 * through answer(). The answers are written out only after every request has run, by body lambdas
 * that hold copies of the rows they read. IDs, transaction numbers and edit sequences come from a
 * Counter table that is advanced inside the same transaction, and the connection opens lazily on
 * first use.
 */
#include "accounting/QbCompanyFile.h"

#include "accounting/QbXml.h"
#include "db/Database.h"

#include <QAtomicInt>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <QXmlStreamWriter>
#include <optional>

namespace ferrow::qb {

namespace {

// Numbers each CompanyFile's connection name. It is atomic so that files opened on several threads
// at once still get distinct Qt connection names.
QAtomicInt connectionCounter;

// Quantities and rates are kept to five places, as the package keeps them.
constexpr int kPlaces = 5;

// An answer to one request: its status and, on success, what follows the status.
struct Answer {
    // A default Answer is a success with no body; failure() overwrites the code and message and
    // leaves body empty.
    int code = StatusOk;
    QString message = QStringLiteral("Status OK");
    // Called only after every request of the message has run and been committed or rolled back.
    // Whatever it writes must therefore be captured by value, never read from a live query.
    std::function<void(QXmlStreamWriter&)> body;
};

// A refusal carries no body, so process() writes only the status element for it.
Answer failure(int code, const QString& message)
{
    Answer a;
    a.code = code;
    a.message = message;
    return a;
}

QString notFoundInQuery(const QString& value)
{
    return QStringLiteral("The query request has not been fully completed. There was a required element (\"%1\") "
                          "that could not be found in QuickBooks.")
        .arg(value);
}

QString cannotBeFound(const QString& value)
{
    return QStringLiteral("Object \"%1\" specified in the request cannot be found.").arg(value);
}

QString nowStamp()
{
    const QDateTime now = QDateTime::currentDateTime();
    // Converting to a fixed offset makes the ISO text carry the UTC offset, e.g.
    // "2024-…T10:00:00+02:00", rather than a bare local time.
    return now.toOffsetFromUtc(now.offsetFromUtc()).toString(Qt::ISODate);
}

// One stored line. quantity and rate are kept as the texts they were stored with; amount is whole
// cents.
struct Line {
    QString id, item, desc, quantity, rate;
    qint64 amount = 0;  // cents
};

// A transaction as loadTxn reads it, joined with its customer's name. subtotal is whole cents and
// is recomputed by saveTxn from the lines.
struct Txn {
    QString id, type, editSequence, created, modified, customerListId, customerName, txnDate, refNumber, dueDate;
    qint64 number = 0;
    bool toBePrinted = false;
    qint64 subtotal = 0;
    QList<Line> lines;
};

struct TxnKind {
    QString type;        // "Invoice", "CreditMemo"
    QString lineName;    // "InvoiceLine", "CreditMemoLine"
    QString caption;     // as the package names it in messages
};

const TxnKind kInvoice{"Invoice", "InvoiceLine", "Invoice"};
const TxnKind kCreditMemo{"CreditMemo", "CreditMemoLine", "Credit Memo"};

// Null for any other type; txnDel turns that into the same "cannot be found" answer as an unknown
// ID.
const TxnKind* kindNamed(const QString& type)
{
    if (type == kInvoice.type)
        return &kInvoice;
    if (type == kCreditMemo.type)
        return &kCreditMemo;
    return nullptr;
}

// A rate as the package writes it: at least the two places of cents ("75.00", "0.125").
QString rateText(qint64 scaled)
{
    // Pads to two places after the point. Whole text gets ".00", and one place gets a single zero,
    // e.g. "7.5" becomes "7.50". Three or more places, such as "0.125", stay as decimalText gave
    // them.
    QString t = decimalText(scaled, kPlaces);
    const qsizetype point = t.indexOf(u'.');
    if (point < 0)
        return t + ".00";
    if (t.size() - point - 1 < 2)
        t += u'0';
    return t;
}

// Rounds a product of two five-place values to whole cents, halves away from zero.
qint64 centsOf(qint64 quantity, qint64 rate)
{
    // Both operands carry five places, so the product carries ten; 128 bits keep it from
    // overflowing for large quantities times large rates.
    const __int128 product = static_cast<__int128>(quantity) * rate;   // ten places
    const __int128 unit = 100000000;                                     // ten places to cents
    const __int128 a = product < 0 ? -product : product;
    // Halves go away from zero because rounding is done on the magnitude and the sign put back.
    // Example: quantity 1.5 (150000) times rate 0.125 (12500) is 1875000000; adding half a unit
    // and dividing by 100000000 gives 19 cents, and -19 for a negative quantity.
    const __int128 cents = (a + unit / 2) / unit;
    return static_cast<qint64>(product < 0 ? -cents : cents);
}

} // namespace

// Holds only the name of the Qt connection; every query looks the connection up by that name.
// open() creates an Impl and the destructor removes it.
struct CompanyFile::Impl {
    QString connection;

    // Passing false looks the connection up without trying to open it again; open() has already
    // opened it.
    QSqlDatabase db() const { return QSqlDatabase::database(connection, false); }

    // Every SQL failure becomes a QbError. answerInTransaction catches it, rolls back and
    // rethrows, so a half-run request leaves nothing behind.
    [[noreturn]] void fail(const QSqlQuery& q) const
    {
        throw QbError(InternalError, QStringLiteral("The company file could not be read or written: %1")
                                         .arg(q.lastError().text()));
    }

    // Parameters are bound by position in the order given, so the list must match the order of the
    // ? marks. The query is returned already executed, ready for next().
    QSqlQuery run(const QString& sql, const QVariantList& params = {}) const
    {
        QSqlQuery q(db());
        if (!q.prepare(sql))
            fail(q);
        for (const QVariant& p : params)
            q.addBindValue(p);
        if (!q.exec())
            fail(q);
        return q;
    }

    // Reads the stored value of the named counter, steps it by one (or starts at `first` when
    // there is no row), raises it to atLeast, and writes it back. The write happens inside the
    // request's transaction, so a refused request does not use up a number.
    qint64 next(const QString& key, qint64 first, qint64 atLeast = 0)
    {
        QSqlQuery q = run("SELECT Value FROM Counter WHERE Name = ?", {key});
        qint64 value = q.next() ? q.value(0).toLongLong() + 1 : first;
        // For edit sequences atLeast is the current second. Example: stored 1000 at clock 2000
        // gives 2000; a second change in that same second gives 2001. The sequence therefore never
        // goes back, even across files.
        value = std::max(value, atLeast);
        run("INSERT OR REPLACE INTO Counter (Name, Value) VALUES (?, ?)", {key, value});
        return value;
    }

    // Each list counts its own ListIDs.
    QString newListId(const QString& list = QStringLiteral("ListID"))
    {
        // The counter value as eight upper-case hex digits, a dash, then the seconds since the
        // epoch; a value of 255 would give "000000FF-" followed by the seconds.
        return QStringLiteral("%1-%2")
            .arg(next(list, 0x80000001LL), 8, 16, QLatin1Char('0'))
            .arg(QDateTime::currentSecsSinceEpoch())
            .toUpper();
    }

    QString newTxnId()
    {
        // Line IDs are drawn from this same "TxnID" counter, so transaction and line IDs never
        // repeat one another.
        return QStringLiteral("%1-%2").arg(next("TxnID", 0x11), 0, 16).arg(QDateTime::currentSecsSinceEpoch()).toUpper();
    }

    // Every change gets a sequence no earlier change had.
    QString newEditSequence() { return QString::number(next("EditSequence", 0, QDateTime::currentSecsSinceEpoch())); }

    // --- customers -------------------------------------------------------------------------
    static QString customerColumns()
    {
        // Nineteen columns in a fixed order: the five list-head columns, nine address columns
        // (5–13) and five contact columns (14–18). customerRets and customerAdd rely on these
        // positions.
        return "ListID, TimeCreated, TimeModified, EditSequence, Name, Addr1, Addr2, Addr3, Addr4, Addr5, City, "
               "State, PostalCode, Country, Phone, AltPhone, Fax, Email, Contact";
    }

    // The rows a query returns, each as the texts of its first `columns` columns.
    static QList<QStringList> rowsOf(QSqlQuery& q, int columns)
    {
        // Every value is read as text, NULLs included, so later isEmpty() checks treat missing and
        // empty alike.
        QList<QStringList> rows;
        while (q.next()) {
            QStringList r;
            for (int i = 0; i < columns; ++i)
                r << q.value(i).toString();
            rows << r;
        }
        return rows;
    }

    // What every list element's answer starts with, from its ListID, TimeCreated, TimeModified,
    // EditSequence and Name.
    static void writeListHead(QXmlStreamWriter& w, const QStringList& r)
    {
        textElement(w, "ListID", r[0]);
        textElement(w, "TimeCreated", r[1]);
        textElement(w, "TimeModified", r[2]);
        textElement(w, "EditSequence", r[3]);
        textElement(w, "Name", r[4]);
        // FullName repeats Name because every element is written at the top level (Sublevel 0) and
        // always as active.
        textElement(w, "FullName", r[4]);
        textElement(w, "IsActive", "true");
        textElement(w, "Sublevel", "0");
    }

    std::function<void(QXmlStreamWriter&)> customerRets(QSqlQuery& q) const
    {
        // The rows are copied out now so the returned lambda still works after the query object is
        // gone.
        const QList<QStringList> rows = rowsOf(q, 19);
        return [rows](QXmlStreamWriter& w) {
            for (const QStringList& r : rows) {
                w.writeStartElement("CustomerRet");
                writeListHead(w, r);
                static const char* const address[] = {"Addr1", "Addr2", "Addr3", "Addr4", "Addr5",
                                                      "City",  "State", "PostalCode", "Country"};
                bool any = false;
                // BillAddress is written only when at least one of its nine parts is set, and only
                // the parts that are set go into it.
                for (int i = 0; i < 9; ++i)
                    any = any || !r[5 + i].isEmpty();
                if (any) {
                    w.writeStartElement("BillAddress");
                    for (int i = 0; i < 9; ++i)
                        if (!r[5 + i].isEmpty())
                            textElement(w, address[i], r[5 + i]);
                    w.writeEndElement();
                }
                static const char* const contact[] = {"Phone", "AltPhone", "Fax", "Email", "Contact"};
                for (int i = 0; i < 5; ++i)
                    if (!r[14 + i].isEmpty())
                        textElement(w, contact[i], r[14 + i]);
                w.writeEndElement();
            }
        };
    }

    Answer customerQuery(const Element& rq)
    {
        // FullName filters are matched on the Name column; wanted and columns stay paired index by
        // index.
        QStringList wanted;
        QStringList columns;
        for (const Element& c : rq.children)
            if (c.name == "ListID" || c.name == "FullName") {
                wanted << c.text;
                columns << (c.name == "ListID" ? "ListID" : "Name");
            }
        // With no ListID or FullName filter, the query answers every customer in name order.
        if (wanted.isEmpty()) {
            QSqlQuery q = run("SELECT " + customerColumns() + " FROM Customer ORDER BY Name");
            Answer a;
            a.body = customerRets(q);
            return a;
        }
        // All requested names are checked first. One that is missing refuses the whole query and
        // nothing else is answered, unlike itemQuery, which answers what it finds.
        for (int i = 0; i < wanted.size(); ++i) {
            QSqlQuery q = run("SELECT 1 FROM Customer WHERE " + columns[i] + " = ?", {wanted[i]});
            if (!q.next())
                return failure(ObjectNotFound, notFoundInQuery(wanted[i]));
        }
        // One body per filter, in the order the filters were given; a customer named twice is
        // answered twice.
        Answer a;
        QList<std::function<void(QXmlStreamWriter&)>> parts;
        for (int i = 0; i < wanted.size(); ++i) {
            QSqlQuery q = run("SELECT " + customerColumns() + " FROM Customer WHERE " + columns[i] + " = ?", {wanted[i]});
            parts << customerRets(q);
        }
        a.body = [parts](QXmlStreamWriter& w) {
            for (const auto& p : parts)
                p(w);
        };
        return a;
    }

    // A new list element's name must not be blank, nor in use in its list (table).
    std::optional<Answer> refuseName(const QString& name, const char* table, const char* listCaption)
    {
        // Checked before the lookup below, so a blank name gets the save error rather than a
        // name-in-use answer.
        if (name.isEmpty())
            return failure(SaveError, QStringLiteral("There was an error when saving a %1 list, element \"\". "
                                                     "QuickBooks error message: The name cannot be blank.")
                                          .arg(listCaption));
        // The Name columns are declared COLLATE NOCASE, so SQLite compares them without regard to
        // case; "Acme" is refused when "ACME" is held.
        if (run(QStringLiteral("SELECT 1 FROM %1 WHERE Name = ?").arg(table), {name}).next())
            return failure(NameInUse, QStringLiteral("The name \"%1\" of the list element is already in use.").arg(name));
        return std::nullopt;
    }

    Answer customerAdd(const Element& rq)
    {
        // A request with no CustomerAdd element is an internal error, not a save error.
        const Element* add = rq.child("CustomerAdd");
        if (!add)
            return failure(InternalError, "The request holds no CustomerAdd.");
        const QString name = add->childText("Name");
        if (auto refused = refuseName(name, "Customer", "Customers"))
            return *refused;
        // With no BillAddress, an empty element stands in its place so every address column is
        // stored as an empty text.
        const Element none;
        const Element* bill = add->child("BillAddress");
        if (!bill)
            bill = &none;
        // Customers use the "ListID" counter and items their own "ItemListID", so the two lists
        // number independently.
        const QString listId = newListId();
        const QString stamp = nowStamp();
        run("INSERT INTO Customer (" + customerColumns() + ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            {listId, stamp, stamp, newEditSequence(), name, bill->childText("Addr1"), bill->childText("Addr2"),
             bill->childText("Addr3"), bill->childText("Addr4"), bill->childText("Addr5"), bill->childText("City"),
             bill->childText("State"), bill->childText("PostalCode"), bill->childText("Country"),
             add->childText("Phone"), add->childText("AltPhone"), add->childText("Fax"), add->childText("Email"),
             add->childText("Contact")});
        // The answer is read back from the row just written, so it shows exactly what was stored.
        QSqlQuery q = run("SELECT " + customerColumns() + " FROM Customer WHERE ListID = ?", {listId});
        Answer a;
        a.body = customerRets(q);
        return a;
    }

    // --- items -----------------------------------------------------------------------------
    static QString itemColumns() { return "ListID, TimeCreated, TimeModified, EditSequence, Name"; }

    // Every item is a service item: the only kind the lines sent here name.
    static std::function<void(QXmlStreamWriter&)> itemRets(const QList<QStringList>& rows)
    {
        return [rows](QXmlStreamWriter& w) {
            for (const QStringList& r : rows) {
                w.writeStartElement("ItemServiceRet");
                writeListHead(w, r);
                w.writeEndElement();
            }
        };
    }

    // As the package answers a query by names or IDs: the items it holds, with a warning that
    // names the first one it does not hold.
    Answer itemQuery(const Element& rq)
    {
        // rows collects the matches of each filter in the order given. missing keeps only the
        // first filter that matched nothing.
        QList<QStringList> rows;
        std::optional<QString> missing;
        bool filtered = false;
        for (const Element& c : rq.children) {
            if (c.name != "ListID" && c.name != "FullName")
                continue;
            filtered = true;
            QSqlQuery q = run("SELECT " + itemColumns() + " FROM Item WHERE " +
                                  (c.name == "ListID" ? "ListID" : "Name") + " = ?",
                              {c.text});
            const QList<QStringList> found = rowsOf(q, 5);
            // A miss still answers the items that were found; the answer becomes an ObjectNotFound
            // that names only the first missing value.
            if (found.isEmpty() && !missing)
                missing = c.text;
            rows << found;
        }
        if (!filtered) {
            QSqlQuery q = run("SELECT " + itemColumns() + " FROM Item ORDER BY Name");
            rows = rowsOf(q, 5);
        }
        // The body is attached even to the failure answer, so the caller sees both the held items
        // and the missing name.
        Answer a = missing ? failure(ObjectNotFound, notFoundInQuery(*missing)) : Answer();
        a.body = itemRets(rows);
        return a;
    }

    Answer itemServiceAdd(const Element& rq)
    {
        const Element* add = rq.child("ItemServiceAdd");
        if (!add)
            return failure(InternalError, "The request holds no ItemServiceAdd.");
        const QString name = add->childText("Name");
        if (auto refused = refuseName(name, "Item", "Items"))
            return *refused;
        const QString listId = newListId(QStringLiteral("ItemListID"));
        const QString stamp = nowStamp();
        run("INSERT INTO Item (ListID, TimeCreated, TimeModified, EditSequence, Name) VALUES (?, ?, ?, ?, ?)",
            {listId, stamp, stamp, newEditSequence(), name});
        QSqlQuery q = run("SELECT " + itemColumns() + " FROM Item WHERE ListID = ?", {listId});
        Answer a;
        a.body = itemRets(rowsOf(q, 5));
        return a;
    }

    // --- transactions ----------------------------------------------------------------------
    std::optional<Txn> loadTxn(const QString& column, const QString& value, const QString& type)
    {
        // The LEFT JOIN keeps a transaction whose customer row is missing; its CustomerRef name is
        // then empty. Matching on both column and TxnType means an invoice's ID does not find a
        // credit memo.
        QSqlQuery q = run("SELECT Txn.TxnID, Txn.TxnType, Txn.EditSequence, Txn.TimeCreated, Txn.TimeModified, "
                          "Txn.CustomerListID, Customer.Name, Txn.TxnDate, Txn.RefNumber, Txn.DueDate, Txn.TxnNumber, "
                          "Txn.IsToBePrinted, Txn.Subtotal FROM Txn LEFT JOIN Customer ON Customer.ListID = "
                          "Txn.CustomerListID WHERE Txn." + column + " = ? AND Txn.TxnType = ? ORDER BY Txn.TxnNumber",
                          {value, type});
        // Looked up by RefNumber, several transactions may match; only the one with the lowest
        // TxnNumber is returned.
        if (!q.next())
            return std::nullopt;
        Txn t;
        t.id = q.value(0).toString();
        t.type = q.value(1).toString();
        t.editSequence = q.value(2).toString();
        t.created = q.value(3).toString();
        t.modified = q.value(4).toString();
        t.customerListId = q.value(5).toString();
        t.customerName = q.value(6).toString();
        t.txnDate = q.value(7).toString();
        t.refNumber = q.value(8).toString();
        t.dueDate = q.value(9).toString();
        t.number = q.value(10).toLongLong();
        t.toBePrinted = q.value(11).toInt() != 0;
        t.subtotal = q.value(12).toLongLong();
        // Lines are read in stored order, which saveTxn numbers from zero on every save.
        QSqlQuery l = run("SELECT TxnLineID, ItemName, Descr, Quantity, Rate, Amount FROM TxnLine WHERE TxnID = ? "
                          "ORDER BY Seq", {t.id});
        while (l.next())
            t.lines << Line{l.value(0).toString(), l.value(1).toString(), l.value(2).toString(), l.value(3).toString(),
                            l.value(4).toString(), l.value(5).toLongLong()};
        return t;
    }

    QList<Txn> allTxns(const QString& type)
    {
        QStringList ids;
        // The IDs are gathered first so that loadTxn's own queries do not run while this one is
        // still being stepped.
        QSqlQuery q = run("SELECT TxnID FROM Txn WHERE TxnType = ? ORDER BY TxnNumber", {type});
        while (q.next())
            ids << q.value(0).toString();
        QList<Txn> found;
        for (const QString& id : ids)
            found << *loadTxn("TxnID", id, type);
        return found;
    }

    static std::function<void(QXmlStreamWriter&)> txnRets(const TxnKind& kind, QList<Txn> txns, bool withLines)
    {
        // txns is captured by value for the deferred write; withLines false leaves out the line
        // elements, as a query without IncludeLineItems does.
        return [kind, txns, withLines](QXmlStreamWriter& w) {
            for (const Txn& t : txns) {
                w.writeStartElement(kind.type + "Ret");
                textElement(w, "TxnID", t.id);
                textElement(w, "TimeCreated", t.created);
                textElement(w, "TimeModified", t.modified);
                textElement(w, "EditSequence", t.editSequence);
                textElement(w, "TxnNumber", QString::number(t.number));
                w.writeStartElement("CustomerRef");
                textElement(w, "ListID", t.customerListId);
                textElement(w, "FullName", t.customerName);
                w.writeEndElement();
                textElement(w, "TxnDate", t.txnDate);
                // RefNumber and DueDate are written only when set. saveTxn fills an empty
                // RefNumber on add, but a Mod may clear it.
                if (!t.refNumber.isEmpty())
                    textElement(w, "RefNumber", t.refNumber);
                if (!t.dueDate.isEmpty())
                    textElement(w, "DueDate", t.dueDate);
                textElement(w, "Subtotal", amountText(t.subtotal));
                textElement(w, "IsToBePrinted", t.toBePrinted ? "true" : "false");
                if (withLines)
                    for (const Line& l : t.lines) {
                        w.writeStartElement(kind.lineName + "Ret");
                        textElement(w, "TxnLineID", l.id);
                        if (!l.item.isEmpty())
                            refElement(w, "ItemRef", l.item);
                        if (!l.desc.isEmpty())
                            textElement(w, "Desc", l.desc);
                        if (!l.quantity.isEmpty())
                            textElement(w, "Quantity", l.quantity);
                        if (!l.rate.isEmpty())
                            textElement(w, "Rate", l.rate);
                        textElement(w, "Amount", amountText(l.amount));
                        w.writeEndElement();
                    }
                w.writeEndElement();
            }
        };
    }

    // What a reference names (by ListID, else by FullName) in a list, "Customer" or "Item": the
    // column wanted of its row, or the failure to name one. context completes the message: "in
    // the Invoice", "in the Invoice line".
    std::optional<Answer> resolveRef(const Element& ref, const char* list, const char* column, const QString& context,
                                     QString& found)
    {
        // A ListID, when given, takes precedence, and FullName is then ignored.
        const QString byId = ref.childText("ListID");
        const QString byName = ref.childText("FullName");
        const QString select = QStringLiteral("SELECT %1 FROM %2 WHERE ").arg(column, list);
        QSqlQuery q = byId.isEmpty() ? run(select + "Name = ?", {byName}) : run(select + "ListID = ?", {byId});
        if (q.next()) {
            found = q.value(0).toString();
            return std::nullopt;
        }
        // The message names the ListID when one was given, else the FullName, followed by the
        // context, e.g. "… Item \"Labour\" in the Invoice line.".
        return failure(InvalidReference,
                       QStringLiteral("There is an invalid reference to QuickBooks %1 \"%2\" %3.  QuickBooks error "
                                      "message: Invalid argument.  The specified record does not exist in the list.")
                           .arg(list, byId.isEmpty() ? byName : byId, context));
    }

    // The customer a CustomerRef names, by its ListID.
    std::optional<Answer> resolveCustomer(const Element& ref, const TxnKind& kind, QString& listId)
    {
        return resolveRef(ref, "Customer", "ListID", "in the " + kind.caption, listId);
    }

    // The item an ItemRef names, by its name as the item list holds it: the package takes no
    // line for an item it does not hold.
    std::optional<Answer> resolveItem(const Element& ref, const TxnKind& kind, QString& name)
    {
        return resolveRef(ref, "Item", "Name", "in the " + kind.caption + " line", name);
    }

    // Applies the header fields a request gives; a failure leaves t half changed, and the
    // caller rolls back.
    std::optional<Answer> applyHeader(const Element& e, const TxnKind& kind, Txn& t)
    {
        // An unknown customer refuses the request before any other field is looked at.
        if (const Element* ref = e.child("CustomerRef"))
            if (auto failed = resolveCustomer(*ref, kind, t.customerListId))
                return failed;
        for (const char* field : {"TxnDate", "DueDate"}) {
            if (!e.hasChild(field))
                continue;
            const QString value = e.childText(field);
            if (!readDate(value).isValid())
                return failure(InvalidDate,
                               QStringLiteral("There was an error when converting the date value \"%1\" in the field "
                                              "\"%2\".")
                                   .arg(value, field));
            (QLatin1String(field) == QLatin1String("TxnDate") ? t.txnDate : t.dueDate) = value;
        }
        if (e.hasChild("RefNumber"))
            t.refNumber = e.childText("RefNumber");
        // Only "true", "false", "1" and "0" are accepted; anything else, an empty text included,
        // is refused.
        if (e.hasChild("IsToBePrinted")) {
            const QString value = e.childText("IsToBePrinted");
            if (value != "true" && value != "false" && value != "1" && value != "0")
                return failure(InvalidBoolean,
                               QStringLiteral("There was an error when converting the boolean value \"%1\" in the "
                                              "field \"IsToBePrinted\".")
                                   .arg(value));
            t.toBePrinted = value == "true" || value == "1";
        }
        return std::nullopt;
    }

    std::optional<Answer> applyLine(const Element& e, const TxnKind& kind, Line& l)
    {
        if (const Element* item = e.child("ItemRef"))
            if (auto failed = resolveItem(*item, kind, l.item))
                return failed;
        if (e.hasChild("Desc"))
            l.desc = e.childText("Desc");
        for (const char* field : {"Quantity", "Rate"}) {
            if (!e.hasChild(field))
                continue;
            const QString value = e.childText(field);
            qint64 scaled = 0;
            if (!readDecimal(value, kPlaces, scaled))
                return failure(InvalidAmount,
                               QStringLiteral("There was an error when converting the amount \"%1\" in the field "
                                              "\"%2\".")
                                   .arg(value, field));
            if (QLatin1String(field) == QLatin1String("Quantity"))
                l.quantity = decimalText(scaled, kPlaces);
            else
                l.rate = rateText(scaled);
        }
        // A line with no quantity counts as one: 100000 at kPlaces five places is 1.00000.
        qint64 quantity = 100000;
        qint64 rate = 0;
        if (!l.quantity.isEmpty())
            readDecimal(l.quantity, kPlaces, quantity);
        // A rate present, given now or kept from the old line on a Mod, always recomputes the
        // amount, so an Amount sent alongside it is ignored. Without a rate, an Amount is taken as
        // given; with neither, the amount stays as it was (zero for a new line).
        if (!l.rate.isEmpty()) {
            readDecimal(l.rate, kPlaces, rate);
            l.amount = centsOf(quantity, rate);
        } else if (e.hasChild("Amount")) {
            qint64 cents = 0;
            if (!readDecimal(e.childText("Amount"), 2, cents))
                return failure(InvalidAmount,
                               QStringLiteral("There was an error when converting the amount \"%1\" in the field "
                                              "\"Amount\".")
                                   .arg(e.childText("Amount")));
            l.amount = cents;
        }
        return std::nullopt;
    }

    void saveTxn(Txn& t, bool isNew)
    {
        // The subtotal is always the sum of the line amounts; a Subtotal in the request has no
        // effect.
        t.subtotal = 0;
        for (const Line& l : t.lines)
            t.subtotal += l.amount;
        t.modified = nowStamp();
        // Every save, add or change, takes a new edit sequence, so a Mod that quoted the old one
        // is refused next time.
        t.editSequence = newEditSequence();
        if (isNew) {
            t.created = t.modified;
            t.id = newTxnId();
            t.number = next("TxnNumber", 1);
            // An add without RefNumber gets its TxnNumber as text, e.g. number 42 gives RefNumber
            // "42".
            if (t.refNumber.isEmpty())
                t.refNumber = QString::number(t.number);
            run("INSERT INTO Txn (TxnID, TxnType, TxnNumber, EditSequence, TimeCreated, TimeModified, CustomerListID, "
                "TxnDate, RefNumber, DueDate, IsToBePrinted, Subtotal) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                {t.id, t.type, t.number, t.editSequence, t.created, t.modified, t.customerListId, t.txnDate,
                 t.refNumber, t.dueDate, t.toBePrinted ? 1 : 0, t.subtotal});
        } else {
            run("UPDATE Txn SET EditSequence = ?, TimeModified = ?, CustomerListID = ?, TxnDate = ?, RefNumber = ?, "
                "DueDate = ?, IsToBePrinted = ?, Subtotal = ? WHERE TxnID = ?",
                {t.editSequence, t.modified, t.customerListId, t.txnDate, t.refNumber, t.dueDate,
                 t.toBePrinted ? 1 : 0, t.subtotal, t.id});
            // On a change all old lines are removed and the current list is inserted again below,
            // so Seq and the line set always match t.lines.
            run("DELETE FROM TxnLine WHERE TxnID = ?", {t.id});
        }
        int seq = 0;
        for (Line& l : t.lines) {
            // "-1" is how a Mod asks for a new line; such lines, and lines never stored, get a
            // fresh ID here.
            if (l.id.isEmpty() || l.id == "-1")
                l.id = newTxnId();
            run("INSERT INTO TxnLine (TxnLineID, TxnID, Seq, ItemName, Descr, Quantity, Rate, Amount) "
                "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                {l.id, t.id, seq++, l.item, l.desc, l.quantity, l.rate, l.amount});
        }
    }

    Answer txnAdd(const Element& rq, const TxnKind& kind)
    {
        const Element* add = rq.child(kind.type + "Add");
        if (!add)
            return failure(InternalError, QStringLiteral("The request holds no %1Add.").arg(kind.type));
        // A missing CustomerRef is refused here; applyHeader only resolves a ref that is present.
        const Element* ref = add->child("CustomerRef");
        if (!ref)
            return failure(SaveError, QStringLiteral("There was an error when saving a %1.  QuickBooks error message: "
                                                     "A customer is required.")
                                          .arg(kind.caption));
        Txn t;
        t.type = kind.type;
        // The date is today unless the request gives TxnDate; applyHeader then checks it and
        // replaces it.
        t.txnDate = dateText(QDate::currentDate());
        if (auto failed = applyHeader(*add, kind, t))
            return *failed;
        for (const Element* e : add->childrenNamed(kind.lineName + "Add")) {
            Line l;
            if (auto failed = applyLine(*e, kind, l))
                return *failed;
            t.lines << l;
        }
        saveTxn(t, true);
        Answer a;
        a.body = txnRets(kind, {*loadTxn("TxnID", t.id, kind.type)}, true);
        return a;
    }

    Answer txnMod(const Element& rq, const TxnKind& kind)
    {
        const Element* mod = rq.child(kind.type + "Mod");
        if (!mod)
            return failure(InternalError, QStringLiteral("The request holds no %1Mod.").arg(kind.type));
        const QString id = mod->childText("TxnID");
        // Only invoices reach txnMod, and the ID must name a transaction of that type.
        std::optional<Txn> t = loadTxn("TxnID", id, kind.type);
        if (!t)
            return failure(ObjectCannotBeFound, cannotBeFound(id));
        const QString sequence = mod->childText("EditSequence");
        // The request must quote the edit sequence the transaction holds now. A change by anyone
        // since it was read makes this refuse it rather than overwrite that change.
        if (sequence != t->editSequence)
            return failure(EditSequenceOutOfDate,
                           QStringLiteral("The provided edit sequence \"%1\" is out-of-date. ").arg(sequence));
        if (auto failed = applyHeader(*mod, kind, *t))
            return *failed;
        const QList<const Element*> lineMods = mod->childrenNamed(kind.lineName + "Mod");
        // Lines the request does not name are dropped, as the package does once any line is named.
        if (!lineMods.isEmpty()) {
            QList<Line> lines;
            for (const Element* e : lineMods) {
                const QString lineId = e->childText("TxnLineID");
                Line l;
                // Any other ID must name a line the transaction holds; the line is copied, so
                // applyLine changes only what the request gives.
                if (lineId != "-1") {
                    auto it = std::find_if(t->lines.begin(), t->lines.end(), [&](const Line& x) { return x.id == lineId; });
                    if (it == t->lines.end())
                        return failure(ObjectCannotBeFound, cannotBeFound(lineId));
                    l = *it;
                }
                if (auto failed = applyLine(*e, kind, l))
                    return *failed;
                lines << l;
            }
            // Lines come out in the order the request names them, which saveTxn then stores as
            // their Seq.
            t->lines = lines;
        }
        saveTxn(*t, false);
        Answer a;
        a.body = txnRets(kind, {*loadTxn("TxnID", t->id, kind.type)}, true);
        return a;
    }

    // A query by customer and by a range of numbers, as the package filters: numbers that are
    // both plain digits compare as numbers, others as text without regard to case.
    static int compareRef(const QString& a, const QString& b)
    {
        // Leading zeros are dropped, and the longer digit string is the larger number. Example:
        // "007" against "10" becomes "7" against "10"; the shorter length puts "7" first. "A12"
        // against "a9" compares as text without regard to case, so "A12" comes first.
        static const QRegularExpression digits("^[0-9]+$");
        if (digits.match(a).hasMatch() && digits.match(b).hasMatch()) {
            QString x = a, y = b;
            while (x.size() > 1 && x.startsWith(u'0'))
                x.remove(0, 1);
            while (y.size() > 1 && y.startsWith(u'0'))
                y.remove(0, 1);
            if (x.size() != y.size())
                return x.size() < y.size() ? -1 : 1;
            return x.compare(y);
        }
        return a.compare(b, Qt::CaseInsensitive);
    }

    Answer filteredTxnQuery(const Element& rq, const TxnKind& kind, bool withLines)
    {
        std::optional<QStringList> customers;
        if (const Element* entity = rq.child("EntityFilter")) {
            // An EntityFilter with no FullName or ListID child leaves an empty list, which matches
            // no transaction and ends in NoMatch.
            customers = QStringList();
            for (const Element& c : entity->children) {
                if (c.name != "FullName" && c.name != "ListID")
                    continue;
                QSqlQuery q = run(c.name == "FullName" ? "SELECT ListID FROM Customer WHERE Name = ?"
                                                       : "SELECT ListID FROM Customer WHERE ListID = ?",
                                  {c.text});
                // Any named customer that is not held refuses the whole query.
                if (!q.next())
                    return failure(ObjectNotFound, notFoundInQuery(c.text));
                customers->append(q.value(0).toString());
            }
        }
        const Element* range = rq.child("RefNumberRangeFilter");
        QStringList ids;
        QSqlQuery q = run("SELECT TxnID, RefNumber, CustomerListID FROM Txn WHERE TxnType = ? ORDER BY TxnNumber",
                          {kind.type});
        while (q.next()) {
            const QString ref = q.value(1).toString();
            // Transactions are taken in TxnNumber order, and both range ends are inclusive; an end
            // left out is open.
            if (customers && !customers->contains(q.value(2).toString()))
                continue;
            if (range && range->hasChild("FromRefNumber") && compareRef(ref, range->childText("FromRefNumber")) < 0)
                continue;
            if (range && range->hasChild("ToRefNumber") && compareRef(ref, range->childText("ToRefNumber")) > 0)
                continue;
            ids << q.value(0).toString();
        }
        QList<Txn> found;
        for (const QString& id : ids)
            found << *loadTxn("TxnID", id, kind.type);
        // A query that matches nothing is answered NoMatch, not an empty success.
        if (found.isEmpty())
            return failure(NoMatch, "A query request did not find a matching object in QuickBooks");
        Answer a;
        a.body = txnRets(kind, found, withLines);
        return a;
    }

    Answer txnQuery(const Element& rq, const TxnKind& kind)
    {
        // Only the exact text "true" asks for lines; "1" does not.
        const bool withLines = rq.childText("IncludeLineItems") == "true";
        if (rq.hasChild("EntityFilter") || rq.hasChild("RefNumberRangeFilter"))
            return filteredTxnQuery(rq, kind, withLines);
        QList<Txn> found;
        bool filtered = false;
        for (const Element& c : rq.children) {
            if (c.name != "TxnID" && c.name != "RefNumber")
                continue;
            filtered = true;
            // Each TxnID or RefNumber filter must match, else the whole query is refused; a
            // RefNumber shared by several transactions yields only the lowest-numbered one.
            std::optional<Txn> t = loadTxn(c.name, c.text, kind.type);
            if (!t)
                return failure(ObjectNotFound, notFoundInQuery(c.text));
            found << *t;
        }
        // No filter at all answers every transaction of the kind.
        if (!filtered)
            found = allTxns(kind.type);
        if (found.isEmpty())
            return failure(NoMatch, "A query request did not find a matching object in QuickBooks");
        Answer a;
        a.body = txnRets(kind, found, withLines);
        return a;
    }

    Answer txnDel(const Element& rq)
    {
        // An unknown TxnDelType gives no kind, and is answered the same as an unknown ID.
        const QString type = rq.childText("TxnDelType");
        const QString id = rq.childText("TxnID");
        const TxnKind* kind = kindNamed(type);
        std::optional<Txn> t = kind ? loadTxn("TxnID", id, kind->type) : std::nullopt;
        if (!t)
            return failure(ObjectCannotBeFound, cannotBeFound(id));
        run("DELETE FROM TxnLine WHERE TxnID = ?", {id});
        run("DELETE FROM Txn WHERE TxnID = ?", {id});
        const QString deleted = nowStamp();
        // The reference number is copied before the rows go, so the answer can still report it.
        const QString ref = t->refNumber;
        Answer a;
        a.body = [type, id, deleted, ref](QXmlStreamWriter& w) {
            textElement(w, "TxnDelType", type);
            textElement(w, "TxnID", id);
            textElement(w, "TimeDeleted", deleted);
            textElement(w, "RefNumber", ref);
        };
        return a;
    }

    Answer answer(const Element& rq)
    {
        const QString n = rq.name;
        if (n == "CustomerQueryRq")
            return customerQuery(rq);
        if (n == "CustomerAddRq")
            return customerAdd(rq);
        if (n == "TxnDelRq")
            return txnDel(rq);
        if (n == "ItemQueryRq")
            return itemQuery(rq);
        if (n == "ItemServiceAddRq")
            return itemServiceAdd(rq);
        // Credit memos are replaced, never changed in place: only invoices take a Mod.
        if (n == "InvoiceModRq")
            return txnMod(rq, kInvoice);
        // Add and Query are routed for both kinds; CreditMemoModRq therefore falls through to the
        // unsupported answer.
        for (const TxnKind* kind : {&kInvoice, &kCreditMemo}) {
            if (n == kind->type + "AddRq")
                return txnAdd(rq, *kind);
            if (n == kind->type + "QueryRq")
                return txnQuery(rq, *kind);
        }
        // Any name not routed above, including a Mod for credit memos, is answered as unsupported.
        return failure(UnsupportedMessage, "This request is not supported by this implementation.");
    }

    // One request in one transaction of the file, so a refused request changes nothing.
    Answer answerInTransaction(const Element& rq)
    {
        // IMMEDIATE takes the write lock at the start. A second workstation's request then waits,
        // up to the busy timeout set in open(), instead of failing part-way through.
        run("BEGIN IMMEDIATE");
        try {
            Answer a = answer(rq);
            // Any code other than StatusOk rolls back, so a refused add or mod leaves no rows
            // behind and does not use up counter values.
            run(a.code == StatusOk ? "COMMIT" : "ROLLBACK");
            return a;
        } catch (...) {
            // A plain exec is used here rather than run(), so that a failing rollback cannot throw
            // over the error being rethrown.
            QSqlQuery(db()).exec("ROLLBACK");
            throw;
        }
    }
};

CompanyFile::CompanyFile(QString path) : path_(std::move(path)) {}

CompanyFile::~CompanyFile()
{
    // A file never opened, or whose open failed, has no connection to remove.
    if (!d_)
        return;
    {
        // The handle is scoped so it is released before removeDatabase; Qt wants no QSqlDatabase
        // copies alive when the connection is removed.
        QSqlDatabase db = QSqlDatabase::database(d_->connection, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(d_->connection);
    delete d_;
}

void CompanyFile::open()
{
    if (d_)
        return;
    auto impl = std::make_unique<Impl>();
    // Each open gets its own connection name, so two CompanyFile objects never share or remove
    // each other's connection.
    impl->connection = QStringLiteral("ferrow-company-%1").arg(connectionCounter.fetchAndAddOrdered(1));
    QString error;
    {
        // The folder is made first so that a company file in a new location can be created.
        QDir().mkpath(QFileInfo(path_).absolutePath());
        // It holds the firm's invoices and customers: readable by its user alone, as the
        // firm's SQLite database is.
        db::createPrivately(path_);
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", impl->connection);
        db.setDatabaseName(path_);
        // SQLite waits up to 10000 ms for another writer's lock before a query fails.
        db.setConnectOptions("QSQLITE_BUSY_TIMEOUT=10000");
        if (!db.open())
            error = db.lastError().text();
    }
    // The schema statements use IF NOT EXISTS, so reopening an existing file keeps its data and
    // adds only the tables it lacks.
    if (error.isEmpty()) {
        try {
            static const char* const schema[] = {
                // An invoice the file answered as added is on the disk, as the firm's database's
                // commits are: the firm's records say it was sent.
                "PRAGMA synchronous = FULL",
                "CREATE TABLE IF NOT EXISTS Counter (Name TEXT PRIMARY KEY, Value INTEGER NOT NULL)",
                "CREATE TABLE IF NOT EXISTS Customer (ListID TEXT PRIMARY KEY, TimeCreated TEXT, TimeModified TEXT, "
                "EditSequence TEXT, Name TEXT NOT NULL UNIQUE COLLATE NOCASE, Addr1 TEXT, Addr2 TEXT, Addr3 TEXT, "
                "Addr4 TEXT, Addr5 TEXT, City TEXT, State TEXT, PostalCode TEXT, Country TEXT, Phone TEXT, "
                "AltPhone TEXT, Fax TEXT, Email TEXT, Contact TEXT)",
                "CREATE TABLE IF NOT EXISTS Txn (TxnID TEXT PRIMARY KEY, TxnType TEXT NOT NULL, TxnNumber INTEGER, "
                "EditSequence TEXT, TimeCreated TEXT, TimeModified TEXT, CustomerListID TEXT, TxnDate TEXT, "
                "RefNumber TEXT, DueDate TEXT, IsToBePrinted INTEGER, Subtotal INTEGER)",
                "CREATE TABLE IF NOT EXISTS TxnLine (TxnLineID TEXT PRIMARY KEY, TxnID TEXT NOT NULL, Seq INTEGER, "
                "ItemName TEXT, Descr TEXT, Quantity TEXT, Rate TEXT, Amount INTEGER)",
                "CREATE INDEX IF NOT EXISTS TxnLineByTxn ON TxnLine (TxnID, Seq)",
                // A file made before items were kept gets an empty item list: it refuses every
                // line until the items are added, as the package would.
                "CREATE TABLE IF NOT EXISTS Item (ListID TEXT PRIMARY KEY, TimeCreated TEXT, TimeModified TEXT, "
                "EditSequence TEXT, Name TEXT NOT NULL UNIQUE COLLATE NOCASE)",
            };
            for (const char* sql : schema)
                impl->run(sql);
        } catch (const QbError& e) {
            error = e.description();
        }
    }
    // On failure the connection is closed and removed, and d_ stays null, so the next process()
    // tries to open again.
    if (!error.isEmpty()) {
        {
            QSqlDatabase db = QSqlDatabase::database(impl->connection, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(impl->connection);
        throw QbError(SystemNotAvailable,
                      QStringLiteral("The company file %1 cannot be opened: %2").arg(QDir::toNativeSeparators(path_), error));
    }
    // d_ is set only once everything has succeeded; until then the unique_ptr frees the Impl if
    // anything throws.
    d_ = impl.release();
}

void CompanyFile::addItems(const QStringList& names)
{
    // Each name is sent as its own request, so the names before a failure stay added.
    for (const QString& name : names) {
        const QString rq = request([&](QXmlStreamWriter& w) {
            w.writeStartElement("ItemServiceAddRq");
            w.writeStartElement("ItemServiceAdd");
            textElement(w, "Name", name);
            w.writeEndElement();
            w.writeEndElement();
        });
        try {
            responseElement(process(rq), "ItemServiceAddRs");
        } catch (const QbError& e) {
            // A name already held counts as done, so adding the same list twice is harmless; every
            // other error is rethrown and ends the loop.
            if (e.number() != NameInUse)
                throw;
        }
    }
}

QString CompanyFile::process(const QString& requestXml)
{
    // Opens on first use; later calls return at once.
    open();
    const Element root = parse(requestXml);
    const Element* msgs = root.child("QBXMLMsgsRq");
    // A message that is not a QBXML root holding QBXMLMsgsRq is refused outright, with no answers
    // at all.
    if (root.name != "QBXML" || !msgs)
        throw QbError(InternalError, "The message is not a qbXML request.");
    // Stopping is the default; only an onError of exactly "continueOnError" goes on after a failed
    // request.
    const bool stopOnError = msgs->attribute("onError") != "continueOnError";
    struct Answered {
        QString rsName, requestId;
        Answer answer;
    };
    QList<Answered> answers;
    for (const Element& rq : msgs->children) {
        // The answer's name is the request's with "Rq" replaced, e.g. "InvoiceAddRq" becomes
        // "InvoiceAddRs".
        QString rsName = rq.name;
        if (rsName.endsWith("Rq"))
            rsName.chop(2);
        rsName += "Rs";
        // Each request is committed on its own, so when a later request fails, the earlier ones
        // stay in the file.
        Answer a = d_->answerInTransaction(rq);
        // Codes below InternalError do not count as failures here, so they never stop the message.
        const bool failed = a.code >= InternalError;
        answers.append({rsName, rq.attribute("requestID"), std::move(a)});
        // Warnings (a query that found nothing) do not stop the message; errors do.
        if (failed && stopOnError)
            break;
    }
    // The failing request's answer is included, while requests after it are not answered at all.
    return response([&](QXmlStreamWriter& w) {
        for (const Answered& x : answers) {
            const Answer& a = x.answer;
            startResponse(w, x.rsName, x.requestId, a.code, a.message);
            if (a.body)
                a.body(w);
            w.writeEndElement();
        }
    });
}

} // namespace ferrow::qb
