#pragma once
// The accounting components: a customer, an invoice and a credit memo, each filled field by
// field and sent as one qbXML request over a Transport. Every operation completes or raises
// QbError with the response's statusCode and statusMessage as its number and description.
//
// A transaction is built by reset, the header fields, the line count and then, line by line,
// item name, description, the quantity setting and price, and sent by add (or, for an invoice
// fetched by get, update); get comes before update or delete. A customer is looked up by name
// and, when the package does not know it, reset, filled and added.
#include "accounting/AccountingTransport.h"
#include "accounting/QbXml.h"

#include <QList>
#include <QStringList>
#include <QString>
#include <memory>
#include <optional>

namespace ferrow::qb {

class Customer {
public:
    explicit Customer(std::shared_ptr<Transport> transport = {});
    void setTransport(std::shared_ptr<Transport> transport) { transport_ = std::move(transport); }

    void reset();
    void setCustomerName(const QString& name);
    // The billing address as tagged parts: "<Addr1>...</Addr1><Addr2>...</Addr2>..." with the
    // values escaped as XML text; known parts are Addr1 to Addr5, City, State, PostalCode,
    // Country and Note.
    void setBillingAddress(const QString& taggedAddress);
    void setPhone(const QString& phone);
    void setFax(const QString& fax);
    void setContactName(const QString& contact);
    void setAltPhone(const QString& phone);
    void setEmail(const QString& email);
    void add();
    // Raises ObjectNotFound when the package has no customer of that name.
    void getByName(const QString& name);

    QString listId() const { return listId_; }
    QString customerName() const { return name_; }
    // The last request sent (what the tests compare with their golden files).
    QString lastRequest() const { return lastRequest_; }

private:
    std::shared_ptr<Transport> transport_;
    QString name_, phone_, fax_, contact_, altPhone_, email_, listId_, lastRequest_;
    QList<QPair<QString, QString>> address_;
    Element send(const QString& requestXml, const QString& rsName);
};

// What invoices and credit memos share.
class Transaction {
public:
    struct Line {
        QString itemName;
        QString description;
        QString quantity;                 // decimal text with "." as separator; empty when unset
        std::optional<qint32> priceCents;
    };

    void setTransport(std::shared_ptr<Transport> transport) { transport_ = std::move(transport); }

    void reset();
    void setRefNumber(const QString& number);
    void setCustomerName(const QString& name);
    // Dates as the lists show them ("12/2/2010") or as yyyy-MM-dd; empty text leaves the date
    // unset. A text that is no date raises InvalidDate.
    void setTransactionDate(const QString& date);
    void setDueDate(const QString& date);
    // The Boolean flag of the transaction: marks it to be printed.
    void setToBePrinted(bool on);
    void setLineCount(qint16 count);
    void setLineItemName(qint32 index, const QString& name);
    void setLineDescription(qint32 index, const QString& description);
    void setLinePrice(qint32 index, qint32 cents);
    // Settings by text. Known: "Items[i].Quantity=q", q a decimal number with "." as separator.
    QString config(const QString& setting);

    // Raises with the outcome unknown when the package answers success without a usable
    // TxnID: it may hold the transaction all the same.
    void add();
    void get(const QString& txnId);
    // Asks the package for a transaction of this kind with that number for that customer
    // (other than `except`). True with the first one found loaded (its ID, EditSequence and
    // header); false when there is none.
    bool findByRefNumber(const QString& refNumber, const QString& customerName, const QString& except = QString());
    // Deletes the transaction loaded by get (or just added).
    void deleteTransaction();

    QString transactionId() const { return txnId_; }
    QString editSequence() const { return editSequence_; }
    QString refNumber() const { return refNumber_.value_or(QString()); }
    QString customerName() const { return customerName_.value_or(QString()); }
    QString transactionDate() const { return txnDate_ ? dateText(*txnDate_) : QString(); }
    QString dueDate() const { return dueDate_ ? dateText(*dueDate_) : QString(); }
    bool toBePrinted() const { return toBePrinted_.value_or(false); }
    const QList<Line>& lines() const { return lines_; }
    QString lastRequest() const { return lastRequest_; }

protected:
    // type: "Invoice" or "CreditMemo"
    Transaction(QString type, std::shared_ptr<Transport> transport);
    // Sends the header fields set since reset or get, and the lines when the line count was set.
    void writeFields(QXmlStreamWriter& w, bool forMod) const;
    void load(const Element& ret);
    Element send(const QString& requestXml, const QString& rsName);
    Line& line(qint32 index, const char* what);

    QString type_;
    std::shared_ptr<Transport> transport_;
    std::optional<QString> refNumber_, customerName_;
    std::optional<QDate> txnDate_, dueDate_;
    std::optional<bool> toBePrinted_;
    QList<Line> lines_;
    bool linesSet_ = false;
    // The header fields set since reset or get: an update sends only these.
    QStringList changed_;
    QString txnId_, editSequence_, lastRequest_;
};

class Invoice : public Transaction {
public:
    explicit Invoice(std::shared_ptr<Transport> transport = {});
    // Writes the fields set since get (dates, flag, lines) to the transaction get loaded.
    void update();
};

class CreditMemo : public Transaction {
public:
    explicit CreditMemo(std::shared_ptr<Transport> transport = {});
};

// The package refuses a transaction line whose item its item list does not hold, so what lines
// will name is asked first: one ItemQuery with every name. Returns the names the package does
// not hold, in the order given; names compare without regard to case, as the package compares
// them. Raises when the package cannot be asked.
QStringList missingItems(const std::shared_ptr<Transport>& transport, const QStringList& names);

} // namespace ferrow::qb
