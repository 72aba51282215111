#pragma once
// The company settings: the one Company row (the firm's name, address and contact texts, and
// three program settings).
#include "data/Address.h"
#include "db/Database.h"
#include "db/Record.h"

#include <QString>
#include <optional>

namespace data {

struct Company {
    qint64 id = 0;   // 0: no settings were stored yet
    QString name;
    Address address;
    QString phone, fax, website, email;
    // The settings as stored; empty for NULL or a stored value that is no number.
    std::optional<double> keyPressDelay, taxRate, filePreviewMaxSize;
    int rowVersion = 0;

    bool operator==(const Company&) const = default;
};

// The settings, or nothing when none are stored.
std::optional<Company> loadCompany(db::Database& database = db::current());

// Writes the settings: the first ones when id is 0, else over the row as it was loaded. Writes
// nothing (ChangedElsewhere) when the first settings were stored meanwhile by another copy, or
// when the row was changed or deleted since it was loaded. The preview size is stored as a
// whole number.
db::SaveOutcome saveCompany(const Company& company, db::Database& database = db::current());

} // namespace data
