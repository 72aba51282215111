#pragma once
// A company file of our own: an SQLite file that answers qbXML requests the way the accounting
// package answers them, for customers, service items, invoices and credit memos. Customer and
// item names are unique (without regard to case); every list element gets a ListID, every
// transaction a TxnID and a TxnNumber, and every change a new EditSequence; a change that names
// an older EditSequence is refused, unknown IDs and names are answered "not found", and a line
// whose item the item list does not hold is refused as an invalid reference.
#include "accounting/AccountingTransport.h"

#include <QString>
#include <QStringList>

namespace ferrow::qb {

class CompanyFile : public Transport {
public:
    // The file is created on the first request when it does not exist.
    explicit CompanyFile(QString path);
    ~CompanyFile() override;
    CompanyFile(const CompanyFile&) = delete;
    CompanyFile& operator=(const CompanyFile&) = delete;

    // Answers every request of the message, in order; with onError="stopOnError" the requests
    // after a failing one are not processed. Raises SystemNotAvailable when the file cannot be
    // opened, InternalError when the message is not qbXML.
    QString process(const QString& requestXml) override;

    const QString& path() const { return path_; }

    // Adds service items of these names to the item list, each as the package adds one (an
    // ItemServiceAdd request); a name the list holds already is left as it is. Raises what the
    // file answers otherwise.
    void addItems(const QStringList& names);

private:
    struct Impl;
    QString path_;
    Impl* d_ = nullptr;
    void open();
};

} // namespace ferrow::qb
