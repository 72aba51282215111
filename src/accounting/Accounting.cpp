/*
 * Builds qbXML requests for customers, invoices, credit memos and item lookups, sends them through
 * a shared Transport and reads the answers back into the objects' fields. Each request is written
 * by requestFor around a body lambda, wrapped by writeRequest in its named request element, passed
 * to process, and the answer is read for the response element named by the caller. Customer and
 * Transaction each keep the text of the last request they sent. Transaction records which fields
 * its setters touched, so a change sends only those, and load forgets that record after reading an
 * answer. Lines must be sized with setLineCount before the line setters or config can reach them.
 */
#include "accounting/Accounting.h"

#include <QRegularExpression>
#include <QXmlStreamWriter>
#include <algorithm>

namespace ferrow::qb {

namespace {

// The parts of an address, in the order qbXML wants them.
const char* const kAddressParts[] = {"Addr1", "Addr2", "Addr3", "Addr4", "Addr5",
                                     "City",  "State", "PostalCode", "Country", "Note"};

// Quantities are kept to five places, as the package keeps them.
constexpr int kQuantityPlaces = 5;

// Every exchange goes through here: with no transport set it throws SystemNotAvailable instead of
// calling through a null pointer; otherwise the package's answer text is returned as it came.
QString process(const std::shared_ptr<Transport>& transport, const QString& requestXml)
{
    if (!transport)
        throw QbError(SystemNotAvailable, "No connection to the accounting package has been set.");
    return transport->process(requestXml);
}

// A request declaring the qbXML version the transport's package understands.
QString requestFor(const std::shared_ptr<Transport>& transport, const std::function<void(QXmlStreamWriter&)>& body)
{
    // With no transport an empty version is passed on; the request is still built, but process
    // throws before anything is sent.
    return request(body, transport ? transport->qbxmlVersion() : QString());
}

// Wraps body in the named request element with a fixed requestID of 1; each request built in this
// file holds one such element.
void writeRequest(QXmlStreamWriter& w, const QString& rqName, const std::function<void()>& body)
{
    w.writeStartElement(rqName);
    w.writeAttribute("requestID", "1");
    body();
    w.writeEndElement();
}

// Tries readDate first, then the list form; e.g. "3/7/2025 10:15 AM" matches with the time ignored
// and gives 7 March 2025, while "2/30/2025" matches but makes an invalid date and so throws
// InvalidDate naming the field.
QDate readListDate(const QString& text, const char* field)
{
    const QString t = text.trimmed();
    QDate d = readDate(t);
    if (!d.isValid()) {
        // As the lists show dates: month/day/year, perhaps followed by a time of day.
        static const QRegularExpression shown(R"(^(\d{1,2})/(\d{1,2})/(\d{4})(\s.*)?$)");
        const QRegularExpressionMatch m = shown.match(t);
        // Captures 3, 1, 2 in that order because the text is month/day/year and QDate takes year,
        // month, day.
        if (m.hasMatch())
            d = QDate(m.captured(3).toInt(), m.captured(1).toInt(), m.captured(2).toInt());
    }
    if (!d.isValid())
        throw QbError(InvalidDate, QStringLiteral("There was an error when converting the date value \"%1\" in the "
                                                  "field \"%2\".")
                                       .arg(text, field));
    return d;
}

} // namespace

// --- Customer ----------------------------------------------------------------------------

Customer::Customer(std::shared_ptr<Transport> transport) : transport_(std::move(transport)) {}

// Clears every value the customer carries, its ListID and address included; the transport and the
// last request text are kept.
void Customer::reset()
{
    name_.clear();
    phone_.clear();
    fax_.clear();
    contact_.clear();
    altPhone_.clear();
    email_.clear();
    listId_.clear();
    address_.clear();
}

void Customer::setCustomerName(const QString& name) { name_ = name; }
void Customer::setPhone(const QString& phone) { phone_ = phone; }
void Customer::setFax(const QString& fax) { fax_ = fax; }
void Customer::setContactName(const QString& contact) { contact_ = contact; }
void Customer::setAltPhone(const QString& phone) { altPhone_ = phone; }
void Customer::setEmail(const QString& email) { email_ = email; }

// The tagged parts are wrapped in BillAddress so they parse as one element, and a parse failure
// becomes InternalError. Each child must be a known part; parts are kept in the given order,
// duplicates included, and address_ is replaced only after all pass, so a rejected address leaves
// the old one.
void Customer::setBillingAddress(const QString& taggedAddress)
{
    Element address;
    try {
        address = parse("<BillAddress>" + taggedAddress + "</BillAddress>");
    } catch (const QbError&) {
        throw QbError(InternalError, "The billing address is not a list of tagged parts.");
    }
    QList<QPair<QString, QString>> parts;
    for (const Element& part : address.children) {
        if (std::none_of(std::begin(kAddressParts), std::end(kAddressParts),
                         [&](const char* known) { return part.name == QLatin1String(known); }))
            throw QbError(InternalError, QStringLiteral("The billing address has an unknown part \"%1\".").arg(part.name));
        parts.append({part.name, part.text});
    }
    address_ = parts;
}

Element Customer::send(const QString& requestXml, const QString& rsName)
{
    // Recorded before sending, so lastRequest_ holds the request even when the exchange or the
    // answer throws.
    lastRequest_ = requestXml;
    return responseElement(process(transport_, requestXml), rsName);
}

void Customer::add()
{
    const QString rq = requestFor(transport_, [&](QXmlStreamWriter& w) {
        writeRequest(w, "CustomerAddRq", [&] {
            w.writeStartElement("CustomerAdd");
            textElement(w, "Name", name_);
            // BillAddress is written only when at least one part has text; an address whose parts
            // are all empty writes none.
            bool anyAddress = false;
            for (const auto& part : address_)
                anyAddress = anyAddress || !part.second.isEmpty();
            if (anyAddress) {
                w.writeStartElement("BillAddress");
                // The outer loop over kAddressParts puts parts in qbXML order whatever order they
                // were given: given City then Addr1, Addr1 is written first; a part given twice is
                // written twice.
                for (const char* known : kAddressParts)
                    for (const auto& part : address_)
                        if (part.first == QLatin1String(known) && !part.second.isEmpty())
                            textElement(w, part.first, part.second);
                w.writeEndElement();
            }
            // The optional fields go in this fixed order, each only when it holds text.
            const QPair<const char*, const QString*> fields[] = {
                {"Phone", &phone_}, {"AltPhone", &altPhone_}, {"Fax", &fax_}, {"Email", &email_}, {"Contact", &contact_}};
            for (const auto& f : fields)
                if (!f.second->isEmpty())
                    textElement(w, f.first, *f.second);
            w.writeEndElement();
        });
    });
    const Element rs = send(rq, "CustomerAddRs");
    const Element* ret = rs.child("CustomerRet");
    // An answer without CustomerRet leaves listId_ empty rather than throwing.
    listId_ = ret ? ret->childText("ListID") : QString();
}

void Customer::getByName(const QString& name)
{
    const QString rq = requestFor(transport_, [&](QXmlStreamWriter& w) {
        writeRequest(w, "CustomerQueryRq", [&] { textElement(w, "FullName", name); });
    });
    const Element rs = send(rq, "CustomerQueryRs");
    const Element* ret = rs.child("CustomerRet");
    // A query that finds no such customer throws ObjectNotFound, leaving listId_ and name_ as they
    // were.
    if (!ret)
        throw QbError(ObjectNotFound, QStringLiteral("The query request has not been fully completed. There was a "
                                                     "required element (\"%1\") that could not be found in QuickBooks.")
                                          .arg(name));
    listId_ = ret->childText("ListID");
    name_ = ret->childText("FullName");
}

// --- Transaction -------------------------------------------------------------------------

Transaction::Transaction(QString type, std::shared_ptr<Transport> transport)
    : type_(std::move(type)), transport_(std::move(transport))
{
}

void Transaction::reset()
{
    refNumber_.reset();
    customerName_.reset();
    txnDate_.reset();
    dueDate_.reset();
    toBePrinted_.reset();
    lines_.clear();
    linesSet_ = false;
    changed_.clear();
    txnId_.clear();
    editSequence_.clear();
}

// Each setter stores its value and records the qbXML element it feeds in changed_, which decides
// what a change request sends.
void Transaction::setRefNumber(const QString& number)
{
    refNumber_ = number;
    changed_ << "RefNumber";
}

void Transaction::setCustomerName(const QString& name)
{
    customerName_ = name;
    changed_ << "CustomerRef";
}

void Transaction::setTransactionDate(const QString& date)
{
    // A blank date is ignored: nothing is stored or marked changed, so an earlier date stays.
    if (date.trimmed().isEmpty())
        return;
    txnDate_ = readListDate(date, "TxnDate");
    changed_ << "TxnDate";
}

void Transaction::setDueDate(const QString& date)
{
    if (date.trimmed().isEmpty())
        return;
    dueDate_ = readListDate(date, "DueDate");
    changed_ << "DueDate";
}

void Transaction::setToBePrinted(bool on)
{
    toBePrinted_ = on;
    changed_ << "IsToBePrinted";
}

// Replaces every line with count blank ones and marks the lines as set, so the next change request
// sends these lines in place of the package's.
void Transaction::setLineCount(qint16 count)
{
    if (count < 0)
        throw QbError(InternalError, QStringLiteral("A transaction cannot have %1 lines.").arg(count));
    lines_ = QList<Line>(count);
    linesSet_ = true;
}

Transaction::Line& Transaction::line(qint32 index, const char* what)
{
    // E.g. with 3 lines, index 3 throws, naming the field, the index and the line count.
    if (index < 0 || index >= lines_.size())
        throw QbError(InternalError, QStringLiteral("The %1 of line %2 cannot be set: the transaction has %3 lines.")
                                         .arg(what)
                                         .arg(index)
                                         .arg(lines_.size()));
    return lines_[index];
}

void Transaction::setLineItemName(qint32 index, const QString& name) { line(index, "item name").itemName = name; }

void Transaction::setLineDescription(qint32 index, const QString& description)
{
    line(index, "description").description = description;
}

void Transaction::setLinePrice(qint32 index, qint32 cents) { line(index, "price").priceCents = cents; }

// Accepts only "Items[i].Quantity=value"; the value is read to five places and stored as decimal
// text. An index too large for toInt fails ok and becomes -1, so line() throws. Always returns an
// empty string when it does not throw.
QString Transaction::config(const QString& setting)
{
    static const QRegularExpression quantity(R"(^Items\[(\d+)\]\.Quantity=(.*)$)");
    const QRegularExpressionMatch m = quantity.match(setting);
    if (!m.hasMatch())
        throw QbError(InternalError, QStringLiteral("Unknown setting \"%1\".").arg(setting));
    bool ok = false;
    const qint32 index = m.captured(1).toInt(&ok);
    Line& l = line(ok ? index : -1, "quantity");
    qint64 scaled = 0;
    if (!readDecimal(m.captured(2), kQuantityPlaces, scaled))
        throw QbError(InvalidAmount, QStringLiteral("There was an error when converting the amount \"%1\" in the field "
                                                    "\"Quantity\".")
                                         .arg(m.captured(2)));
    l.quantity = decimalText(scaled, kQuantityPlaces);
    return QString();
}

void Transaction::writeFields(QXmlStreamWriter& w, bool forMod) const
{
    // In an add every field holding a value is written; in a change only those also recorded in
    // changed_.
    auto wanted = [&](const char* field) { return !forMod || changed_.contains(QLatin1String(field)); };
    if (customerName_ && wanted("CustomerRef"))
        refElement(w, "CustomerRef", *customerName_);
    if (txnDate_ && wanted("TxnDate"))
        textElement(w, "TxnDate", dateText(*txnDate_));
    if (refNumber_ && wanted("RefNumber"))
        textElement(w, "RefNumber", *refNumber_);
    if (dueDate_ && wanted("DueDate"))
        textElement(w, "DueDate", dateText(*dueDate_));
    if (toBePrinted_ && wanted("IsToBePrinted"))
        textElement(w, "IsToBePrinted", *toBePrinted_ ? "true" : "false");
    // A change sends lines only when setLineCount was called since the last load; otherwise the
    // package's lines are left alone.
    if (forMod && !linesSet_)
        return;
    for (const Line& l : lines_) {
        w.writeStartElement(type_ + (forMod ? "LineMod" : "LineAdd"));
        // In a change every line is new: the lines the package held are replaced.
        if (forMod)
            textElement(w, "TxnLineID", "-1");
        if (!l.itemName.isEmpty())
            refElement(w, "ItemRef", l.itemName);
        if (!l.description.isEmpty())
            textElement(w, "Desc", l.description);
        if (!l.quantity.isEmpty())
            textElement(w, "Quantity", l.quantity);
        // The price is optional, so a price of zero is still written as Rate 0; only an unset
        // price is left out.
        if (l.priceCents)
            textElement(w, "Rate", amountText(*l.priceCents));
        w.writeEndElement();
    }
}

Element Transaction::send(const QString& requestXml, const QString& rsName)
{
    lastRequest_ = requestXml;
    return responseElement(process(transport_, requestXml), rsName);
}

// Fills the transaction from a Ret element. RefNumber, CustomerRef and IsToBePrinted always end up
// holding a value, possibly empty or false, so a later add writes them. A Rate that cannot be read
// leaves that line's price unset. Clearing changed_ and linesSet_ means a change sent right after
// load carries only the IDs.
void Transaction::load(const Element& ret)
{
    txnId_ = ret.childText("TxnID");
    editSequence_ = ret.childText("EditSequence");
    refNumber_ = ret.childText("RefNumber");
    const Element* customer = ret.child("CustomerRef");
    customerName_ = customer ? customer->childText("FullName") : QString();
    txnDate_ = ret.hasChild("TxnDate") ? std::optional<QDate>(readDate(ret.childText("TxnDate"))) : std::nullopt;
    dueDate_ = ret.hasChild("DueDate") ? std::optional<QDate>(readDate(ret.childText("DueDate"))) : std::nullopt;
    toBePrinted_ = ret.childText("IsToBePrinted") == "true";
    lines_.clear();
    for (const Element* l : ret.childrenNamed(type_ + "LineRet")) {
        Line line;
        const Element* item = l->child("ItemRef");
        line.itemName = item ? item->childText("FullName") : QString();
        line.description = l->childText("Desc");
        line.quantity = l->childText("Quantity");
        qint64 cents = 0;
        if (l->hasChild("Rate") && readDecimal(l->childText("Rate"), 2, cents))
            line.priceCents = qint32(cents);
        lines_ << line;
    }
    linesSet_ = false;
    changed_.clear();
}

void Transaction::add()
{
    // type_ names every element, e.g. "Invoice" gives InvoiceAddRq, InvoiceAdd and InvoiceLineAdd.
    const QString rq = requestFor(transport_, [&](QXmlStreamWriter& w) {
        writeRequest(w, type_ + "AddRq", [&] {
            w.writeStartElement(type_ + "Add");
            writeFields(w, false);
            w.writeEndElement();
        });
    });
    const Element rs = send(rq, type_ + "AddRs");
    const Element* ret = rs.child(type_ + "Ret");
    const QString id = ret ? ret->childText("TxnID") : QString();
    // txnId_ is set only after the answer's ID passes isPlausibleId, so a failed add leaves the
    // previous ID in place.
    if (!isPlausibleId(id))
        throw QbError(InternalError,
                      QStringLiteral("QuickBooks answered that the %1 was added but gave no usable transaction ID.")
                          .arg(type_ == "Invoice" ? QStringLiteral("invoice") : QStringLiteral("credit memo")),
                      true);
    txnId_ = id;
    editSequence_ = ret->childText("EditSequence");
}

void Transaction::get(const QString& txnId)
{
    const QString rq = requestFor(transport_, [&](QXmlStreamWriter& w) {
        writeRequest(w, type_ + "QueryRq", [&] {
            textElement(w, "TxnID", txnId);
            // Line items are asked for so that load fills lines_.
            textElement(w, "IncludeLineItems", "true");
        });
    });
    const Element rs = send(rq, type_ + "QueryRs");
    const Element* ret = rs.child(type_ + "Ret");
    if (!ret)
        throw QbError(ObjectNotFound, QStringLiteral("The query request has not been fully completed. There was a "
                                                     "required element (\"%1\") that could not be found in QuickBooks.")
                                          .arg(txnId));
    if (!isPlausibleId(ret->childText("TxnID")))
        throw QbError(InternalError, QStringLiteral("The accounting answer holds no usable transaction ID."));
    load(*ret);
}

bool Transaction::findByRefNumber(const QString& refNumber, const QString& customerName, const QString& except)
{
    // The number as a range of one, together with the customer: the package cannot filter a
    // plain RefNumber list by customer. What comes back is checked again here.
    const QString rq = requestFor(transport_, [&](QXmlStreamWriter& w) {
        writeRequest(w, type_ + "QueryRq", [&] {
            w.writeStartElement("EntityFilter");
            textElement(w, "FullName", customerName);
            w.writeEndElement();
            w.writeStartElement("RefNumberRangeFilter");
            textElement(w, "FromRefNumber", refNumber);
            textElement(w, "ToRefNumber", refNumber);
            w.writeEndElement();
            textElement(w, "IncludeLineItems", "false");
        });
    });
    Element rs;
    try {
        // A not-found answer means no match and returns false; any other error is rethrown.
        rs = send(rq, type_ + "QueryRs");
    } catch (const QbError& e) {
        if (isNotFound(e.number()))
            return false;
        throw;
    }
    for (const Element* ret : rs.childrenNamed(type_ + "Ret")) {
        const QString id = ret->childText("TxnID");
        const Element* customer = ret->child("CustomerRef");
        // Keeps only an exact RefNumber for the same customer, compared without case, and skips
        // the ID in except, so a caller can look for another transaction with the same number. The
        // first one left is loaded.
        if (ret->childText("RefNumber") != refNumber || !customer ||
            customer->childText("FullName").compare(customerName, Qt::CaseInsensitive) != 0 || id == except)
            continue;
        if (!isPlausibleId(id))
            throw QbError(InternalError, QStringLiteral("The accounting answer holds no usable transaction ID."));
        load(*ret);
        return true;
    }
    return false;
}

void Transaction::deleteTransaction()
{
    // Needs an ID from add, get or findByRefNumber; after deletion the object's fields are left as
    // they were.
    if (txnId_.isEmpty())
        throw QbError(InternalError, "No transaction has been loaded to delete.");
    const QString rq = requestFor(transport_, [&](QXmlStreamWriter& w) {
        writeRequest(w, "TxnDelRq", [&] {
            textElement(w, "TxnDelType", type_);
            textElement(w, "TxnID", txnId_);
        });
    });
    send(rq, "TxnDelRs");
}

Invoice::Invoice(std::shared_ptr<Transport> transport) : Transaction("Invoice", std::move(transport)) {}

void Invoice::update()
{
    // Sends the TxnID and EditSequence of the last add or load with the changed fields, then loads
    // the answer, which refreshes EditSequence so a further update can follow.
    if (txnId_.isEmpty())
        throw QbError(InternalError, "No invoice has been loaded to update.");
    const QString rq = requestFor(transport_, [&](QXmlStreamWriter& w) {
        writeRequest(w, "InvoiceModRq", [&] {
            w.writeStartElement("InvoiceMod");
            textElement(w, "TxnID", txnId_);
            textElement(w, "EditSequence", editSequence_);
            writeFields(w, true);
            w.writeEndElement();
        });
    });
    const Element rs = send(rq, "InvoiceModRs");
    const Element* ret = rs.child("InvoiceRet");
    if (!ret || !isPlausibleId(ret->childText("TxnID")))
        throw QbError(InternalError, "QuickBooks answered that the invoice was changed but gave no usable transaction ID.",
                      true);
    load(*ret);
}

CreditMemo::CreditMemo(std::shared_ptr<Transport> transport) : Transaction("CreditMemo", std::move(transport)) {}

// --- Items ---------------------------------------------------------------------------------

QStringList missingItems(const std::shared_ptr<Transport>& transport, const QStringList& names)
{
    // An empty list sends nothing and returns nothing missing, so it needs no transport.
    if (names.isEmpty())
        return {};
    const QString rq = requestFor(transport, [&](QXmlStreamWriter& w) {
        writeRequest(w, "ItemQueryRq", [&] {
            for (const QString& name : names)
                textElement(w, "FullName", name);
        });
    });
    // A warning is an answer too: the package returns the items it holds and names one it
    // does not hold; "no match" returns none.
    const Element rs = responseElement(process(transport, rq), "ItemQueryRs", true);
    QStringList held;
    // Any child named Item...Ret counts as a held item, whatever kind of item it is.
    for (const Element& ret : rs.children)
        if (ret.name.startsWith(QLatin1String("Item")) && ret.name.endsWith(QLatin1String("Ret")))
            held << ret.childText("FullName");   // read trimmed, as the package reads what it is sent
    QStringList missing;
    // Names are compared trimmed and without case; the missing ones are returned as given,
    // untrimmed, in the order asked.
    for (const QString& name : names)
        if (!held.contains(name.trimmed(), Qt::CaseInsensitive))
            missing << name;
    return missing;
}

} // namespace ferrow::qb
