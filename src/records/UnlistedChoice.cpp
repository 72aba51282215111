/*
 * Keeps one combo box's offered list together with at most one extra entry for a stored choice the
 * list lacks. fill must come first, because select and reset rebuild the box from the list it
 * saved; chosenName then tells whether the extra entry is the current choice.
 */
#include "records/UnlistedChoice.h"

#include "core/modMain.h"
#include "records/RecordEditorForm.h"

#include <QComboBox>
#include <QSignalBlocker>

namespace records {

void UnlistedChoice::fill(QComboBox* combo, const data::LookupList& items)
{
    items_ = items;
    extra_ = {};
    modMain::FillLookup(combo, items_);
}

void UnlistedChoice::select(QComboBox* combo, qint64 id, const QString& name)
{
    // Signals stay blocked for the whole selection, so the box's change handlers never see the
    // rebuilt list half filled.
    const QSignalBlocker block(combo);
    // This returns early both for an id of 0 or less and for an id the list already has, which
    // SelectLookupID has then selected.
    if (id <= 0 || modMain::SelectLookupID(combo, id))
        return;
    if (name.isEmpty())
        return;
    extra_ = {id, name};
    // The box is rebuilt from the saved list plus one entry rather than appended to, so calling
    // select again never piles up extras.
    data::LookupList shown = items_;
    shown.append({id, name + " (inactive)"});
    modMain::FillLookup(combo, shown);
    modMain::SelectLookupID(combo, id);
}

void UnlistedChoice::reset(QComboBox* combo)
{
    if (extra_.id == 0)
        return;
    // The index is taken before the refill. The extra entry was last, so every offered item keeps
    // its index, and only a chosen extra becomes "no choice".
    const int index = combo->currentIndex();
    const bool extraChosen = !chosenName(combo).isEmpty();
    fill(combo, items_);
    const QSignalBlocker block(combo);
    combo->setCurrentIndex(extraChosen ? -1 : index);
}

QString UnlistedChoice::chosenName(const QComboBox* combo) const
{
    if (extra_.id == 0 || combo->currentIndex() < 0)
        return QString();
    // The extra entry is recognised by its ID in the item data, not by its text, which carries the
    // " (inactive)" suffix.
    return combo->currentData().toLongLong() == extra_.id ? extra_.name : QString();
}

} // namespace records
