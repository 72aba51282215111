#pragma once
// A stored choice the list no longer offers (an employee made inactive, a driver taken off the
// contract) stays on screen as an extra entry marked "(inactive)", so saving the record again
// keeps it instead of losing it. Only a record that still exists is kept so: the caller selects
// nothing for a deleted one (its name is empty), and the record's save then asks for a choice.
#include "data/Lookup.h"

#include <QString>

class QComboBox;

namespace records {

class UnlistedChoice {
public:
    // The list as offered; forgets any extra entry.
    void fill(QComboBox* combo, const data::LookupList& items);
    // Selects id; when the list lacks it, adds it as "name (inactive)" first. An id of 0 or
    // an empty name (no such record any more) selects nothing.
    void select(QComboBox* combo, qint64 id, const QString& name);
    // Drops the extra entry again (a new record offers only the list).
    void reset(QComboBox* combo);
    // The stored name of the extra entry when it is the one chosen in combo, else empty.
    QString chosenName(const QComboBox* combo) const;

private:
    data::LookupList items_;
    data::LookupItem extra_;
};

} // namespace records
