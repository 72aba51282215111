#pragma once
// A company file of our own: an SQLite file that answers qbXML requests the way the accounting
// package answers them, for customers, invoices and credit memos. Customer names are unique
// (without regard to case); every list element gets a ListID, every transaction a TxnID and a
// TxnNumber, and every change a new EditSequence; a change that names an older EditSequence
// is refused, and unknown IDs and names are answered "not found".
#include "accounting/AccountingTransport.h"

#include <QString>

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

private:
    struct Impl;
    QString path_;
    Impl* d_ = nullptr;
    void open();
};

} // namespace ferrow::qb
