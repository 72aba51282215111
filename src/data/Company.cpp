/*
 * Loads and saves the single company settings row. loadCompany reads the lowest-ID row;
 * saveCompany either updates that row under its version check or inserts the first row only while
 * the table is still empty. It announces the save on its own transaction, so the announcement is
 * heard only after the commit. Numeric settings load empty for NULL or unreadable text, and an
 * empty setting saves as NULL.
 */
#include "data/Company.h"

#include "data/Changes.h"
#include "db/Values.h"

#include <QSqlQuery>
#include <cmath>

namespace data {

namespace {

// A number column holding no number (SQLite keeps any text it is given) reads as unset.
std::optional<double> number(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return std::nullopt;
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? std::optional<double>(d) : std::nullopt;
}

// An empty optional becomes a null QVariant, which stores NULL.
QVariant numberOrNull(const std::optional<double>& v) { return v ? QVariant(*v) : QVariant(); }

} // namespace

std::optional<Company> loadCompany(db::Database& database)
{
    // If several rows exist, the lowest ID wins; this is the same row the empty-table check in
    // saveCompany looks for.
    QSqlQuery q = database.query("SELECT * FROM Company ORDER BY ID LIMIT 1");
    if (!q.next())
        return std::nullopt;
    auto text = [&q](const char* col) { return db::toText(q.value(col)); };
    Company c;
    c.id = db::toId(q.value("ID"));
    c.rowVersion = q.value("RowVersion").toInt();
    c.name = text("Name");
    c.address = readAddress(q.record());
    c.phone = text("Phone");
    c.fax = text("Fax");
    c.website = text("Website");
    c.email = text("Email");
    c.keyPressDelay = number(q.value("KeyPressDelay"));
    c.taxRate = number(q.value("TaxRate"));
    c.filePreviewMaxSize = number(q.value("FilePreviewMaxSize"));
    return c;
}

db::SaveOutcome saveCompany(const Company& c, db::Database& database)
{
    // The size is rounded to the nearest whole number before it is stored; for example, 2.6 is
    // stored as 3.
    const QVariant previewSize =
        c.filePreviewMaxSize ? QVariant(qint64(std::llround(*c.filePreviewMaxSize))) : QVariant();
    db::Fields fields = {
        {"Name", c.name},   {"Phone", c.phone}, {"Fax", c.fax}, {"Website", c.website}, {"Email", c.email},
        {"KeyPressDelay", numberOrNull(c.keyPressDelay)},       {"TaxRate", numberOrNull(c.taxRate)},
        {"FilePreviewMaxSize", previewSize},
    };
    appendAddressFields(fields, c.address);
    // Starts as Saved so that the insert path, which sets no outcome, still commits.
    db::SaveOutcome outcome = db::SaveOutcome::Saved;
    db::Transaction t(database);
    qint64 id = c.id;
    // A known ID means an update, which writes only while the row still has the loaded rowVersion.
    if (c.id != 0) {
        outcome = db::updateRecord(database, "Company", c.id, c.rowVersion, fields);
    } else if (database.scalar("SELECT ID FROM Company ORDER BY ID LIMIT 1").isValid()) {
        // Another copy saved the first settings while these were edited.
        outcome = db::SaveOutcome::ChangedElsewhere;
    } else {
        // The new row's ID is kept for the announcement below.
        id = db::insertRecord(database, "Company", fields);
    }
    // Only a saved outcome commits; in the other cases the transaction is left uncommitted and
    // nothing is announced.
    if (outcome == db::SaveOutcome::Saved) {
        announceSaved(t, RecordKind::Company, 0, {id});
        t.commit();
    }
    return outcome;
}

} // namespace data
