// The small procedures every window shares: conversions, name and price lookups, lookup
// pairs and select-all on focus.
#include "core/modMain.h"

#include "data/Lookup.h"
#include "data/SharedLookups.h"
#include "db/Database.h"
#include "db/Values.h"

#include <QAbstractListModel>
#include <QComboBox>
#include <QFileInfo>
#include <QFocusEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPointer>
#include <QSignalBlocker>
#include <QTimer>
#include <cmath>
#include <memory>
#include <vector>

namespace modMain {

namespace {

// Text as the user's locale writes numbers, blanks around it allowed; false for anything else.
bool readLocaleNumber(const QString& text, double* value)
{
    // Blanks around the number are trimmed and an empty text fails before the locale parse; a
    // result that is infinite or NaN also counts as failure, so callers only ever get ordinary
    // finite numbers.
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    bool ok = false;
    *value = QLocale().toDouble(t, &ok);
    return ok && std::isfinite(*value);
}

} // namespace

// Anything that is not a number in the user's locale reads as 0, so an empty or non-numeric text
// and a real 0 look the same here; IsNumberText tells them apart.
double SafeParseNumber(const QString& text)
{
    double v = 0;
    return readLocaleNumber(text, &v) ? v : 0.0;
}

bool IsNumberText(const QString& text)
{
    double v = 0;
    return readLocaleNumber(text, &v);
}

// Tries ISO text first, then month/day/year with a 12-hour or 24-hour time, then a bare date; an
// invalid QDateTime means no form matched.
QDateTime ParseDateText(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return QDateTime();
    // Only text shaped like yyyy-MM-dd at its start, with a dash after four characters, goes to
    // the ISO reader; anything else goes straight to the slash formats.
    if (t.size() >= 10 && t.at(4) == QLatin1Char('-')) {
        const QDateTime iso = db::toDateTime(t);
        if (iso.isValid())
            return iso;
    }
    // The C locale keeps the AM/PM markers and the month/day/year order the same whatever the
    // user's locale is.
    const QLocale c = QLocale::c();
    // Each format must match the whole text; the first one that gives a valid value wins, so text
    // with seconds never reaches the shorter formats.
    for (const char* f : {"M/d/yyyy h:mm:ss AP", "M/d/yyyy h:mm AP", "M/d/yyyy H:mm:ss", "M/d/yyyy H:mm"}) {
        const QDateTime dt = c.toDateTime(t, QString::fromLatin1(f));
        if (dt.isValid())
            return dt;
    }
    // A date with no time becomes midnight of that day.
    const QDate d = c.toDate(t, QStringLiteral("M/d/yyyy"));
    return d.isValid() ? QDateTime(d, QTime(0, 0)) : QDateTime();
}

// Compares calendar days only, so two times on the same day are equal. An invalid value sorts
// before a valid one and two invalid values are equal: a valid first with an invalid second gives
// 1.
int CompareDates(const QDateTime& first, const QDateTime& second)
{
    if (!first.isValid() || !second.isValid())
        return first.isValid() ? 1 : (second.isValid() ? -1 : 0);
    // daysTo counts from second to first, so a first two days after the second gives 2 and the
    // result is 1.
    const qint64 days = second.date().daysTo(first.date());
    return days < 0 ? -1 : (days > 0 ? 1 : 0);
}

int CompareDates(const QString& first, const QString& second)
{
    return CompareDates(ParseDateText(first), ParseDateText(second));
}

// An empty path is false without asking the file system, and a directory is false as well.
bool FileExists(const QString& path) { return !path.isEmpty() && QFileInfo(path).isFile(); }

QString GetCustomerName(qint64 customerId) { return data::customerName(customerId); }

QString GetEmployeeName(qint64 employeeId) { return data::employeeName(employeeId); }

QString GetEmployeeTimeUsed(qint64 employeeId, const QString& timeTypeName)
{
    Q_UNUSED(employeeId);
    Q_UNUSED(timeTypeName);
    return QStringLiteral("0");
}

// Every space, tab and newline is removed before reading, so "1 2 3abc" reads 123. The text may
// start with &H for hex or &O for octal, and a decimal may carry an E or D exponent. Text with no
// digits at its start reads 0.
double LeadingNumber(const QString& text)
{
    QString s;
    s.reserve(text.size());
    for (QChar ch : text)
        if (ch != QLatin1Char(' ') && ch != QLatin1Char('\t') && ch != QLatin1Char('\n'))
            s += ch;
    // "&HFF" reads base 16: F is 15, then 15 * 16 + 15 = 255. Any letter after & other than H or O
    // gives 0.
    if (s.size() >= 2 && s.at(0) == QLatin1Char('&')) {
        const QChar kind = s.at(1).toUpper();
        const int base = kind == QLatin1Char('H') ? 16 : (kind == QLatin1Char('O') ? 8 : 0);
        if (base == 0)
            return 0.0;
        double v = 0;
        for (int i = 2; i < s.size(); ++i) {
            bool ok = false;
            // Each character is read alone in the base and the first one that is not a digit of
            // that base ends the number, so "&H1G" reads 1.
            const int digit = QString(s.at(i)).toInt(&ok, base);
            if (!ok)
                break;
            v = v * base + digit;
        }
        // As for decimals: a number too long to hold is no number.
        return std::isfinite(v) ? v : 0.0;
    }
    int i = 0;
    const int n = s.size();
    QString num;
    if (i < n && (s.at(i) == QLatin1Char('+') || s.at(i) == QLatin1Char('-')))
        num += s.at(i++);
    bool digits = false;
    // Only ASCII digits are taken: isDigit also accepts digits of other scripts, which the
    // C-locale parse below would reject.
    while (i < n && s.at(i).isDigit() && s.at(i).unicode() < 128) {
        num += s.at(i++);
        digits = true;
    }
    // One decimal point is allowed, with digits on either side or both, so ".5" reads 0.5 and "5."
    // reads 5.
    if (i < n && s.at(i) == QLatin1Char('.')) {
        num += s.at(i++);
        while (i < n && s.at(i).isDigit() && s.at(i).unicode() < 128) {
            num += s.at(i++);
            digits = true;
        }
    }
    // A sign or a point alone, as in "-" or ".", is no number.
    if (!digits)
        return 0.0;
    // A D exponent is read as E, so "1.5D2" becomes "1.5e2", which is 150. An exponent letter with
    // no digits after it is dropped, so "3E" reads 3.
    if (i < n && (s.at(i).toUpper() == QLatin1Char('E') || s.at(i).toUpper() == QLatin1Char('D'))) {
        int j = i + 1;
        QString exp = "e";
        if (j < n && (s.at(j) == QLatin1Char('+') || s.at(j) == QLatin1Char('-')))
            exp += s.at(j++);
        const int firstDigit = j;
        while (j < n && s.at(j).isDigit() && s.at(j).unicode() < 128)
            exp += s.at(j++);
        if (j > firstDigit)
            num += exp;
    }
    bool ok = false;
    // The C locale makes the "." collected above the decimal point whatever the user's locale is.
    const double v = QLocale::c().toDouble(num, &ok);
    return ok && std::isfinite(v) ? v : 0.0;
}

// --- lookup pairs ----------------------------------------------------------------------------

namespace {

// A lookup list as a combo box's model: the names shown, the IDs as the items' data. A list
// is handed over whole (one block of memory, not an item object per entry), so a picker of
// tens of thousands of entries fills at once instead of an item and a view update per entry;
// entries added later (AddLookupEntry) and clear() work on it as on the combo box's own
// model. Combo boxes that share one model (one list of IDs behind several lists of names) are
// refilled together.
class LookupModel : public QAbstractListModel {
public:
    explicit LookupModel(QObject* parent) : QAbstractListModel(parent) {}

    // The whole list is swapped under one reset, so views drop their old indexes and selection in
    // one step instead of one update per row.
    void setItems(const data::LookupList& items)
    {
        beginResetModel();
        items_ = items;
        endResetModel();
    }
    // The combo boxes showing this model besides the one that owns it.
    QList<QPointer<QComboBox>> sharers;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        // The list is flat: only the invisible root has rows.
        return parent.isValid() ? 0 : int(items_.size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= items_.size())
            return {};
        const data::LookupItem& item = items_.at(index.row());
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return item.name;
        // The ID is stored under UserRole, the role that QComboBox::itemData and currentData read
        // by default, so LookupIndex and LookupID find it.
        case Qt::UserRole:
            return item.id;
        default:
            return {};
        }
    }
    // QComboBox::addItem inserts a blank row and then sets its text and ID through here. Only the
    // name and ID roles are stored, and each change signals just that one row and role.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (!index.isValid() || index.row() >= items_.size())
            return false;
        data::LookupItem& item = items_[index.row()];
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            item.name = value.toString();
        else if (role == Qt::UserRole)
            item.id = value.toLongLong();
        else
            return false;
        emit dataChanged(index, index, {role});
        return true;
    }
    bool insertRows(int row, int count, const QModelIndex& parent) override
    {
        if (parent.isValid() || row < 0 || row > items_.size() || count <= 0)
            return false;
        beginInsertRows(parent, row, row + count - 1);
        // New rows start as default items and are then filled by setData.
        items_.insert(row, count, data::LookupItem{});
        endInsertRows();
        return true;
    }
    bool removeRows(int row, int count, const QModelIndex& parent) override
    {
        // The range must lie wholly inside the list. The combo box's clear() removes every row
        // through here.
        if (parent.isValid() || row < 0 || count <= 0 || row + count > items_.size())
            return false;
        beginRemoveRows(parent, row, row + count - 1);
        items_.remove(row, count);
        endRemoveRows();
        return true;
    }

private:
    data::LookupList items_;
};

} // namespace

void FillLookup(QComboBox* combo, const data::LookupList& items)
{
    // The first fill gives the combo box a LookupModel, and later fills reuse it.
    auto* model = dynamic_cast<LookupModel*>(combo->model());
    if (!model) {
        // Signals are blocked while the model is swapped, so the change of current index does not
        // reach the box's handlers.
        const QSignalBlocker block(combo);
        // The combo box deletes the model it owned before.
        model = new LookupModel(combo);
        combo->setModel(model);
    }
    // A combo box picks the first entry of a list refilled under it; every box showing the
    // list is left with nothing chosen instead, and none runs its change handling for it.
    QList<QComboBox*> shown{combo};
    // Only sharers that still exist and still show this model are refilled; a box that was since
    // given another model is left alone.
    for (const QPointer<QComboBox>& other : std::as_const(model->sharers))
        if (other && other->model() == model)
            shown << other.data();
    // The blockers live in a vector until the function returns, so every box stays silent through
    // both the reset and the clearing of its choice.
    std::vector<std::unique_ptr<QSignalBlocker>> blocks;
    for (QComboBox* c : shown)
        blocks.push_back(std::make_unique<QSignalBlocker>(c));
    model->setItems(items);
    for (QComboBox* c : shown)
        c->setCurrentIndex(-1);
}

void ShareLookup(QComboBox* combo, QComboBox* owner)
{
    // An owner with no LookupModel yet gets an empty one. That model is a child of the owner,
    // which owns it; the sharing box only shows it.
    if (!dynamic_cast<LookupModel*>(owner->model()))
        FillLookup(owner, {});
    auto* model = static_cast<LookupModel*>(owner->model());
    const QSignalBlocker block(combo);
    combo->setModel(model);
    combo->setCurrentIndex(-1);
    // Recording the box lets a later fill of the owner clear this box's choice as well.
    model->sharers << combo;
}

void FillLookup(QListWidget* list, const data::LookupList& items)
{
    // Signals are blocked so the clear and refill trigger no selection handlers; there is one item
    // per entry, its ID under UserRole, and no row is current afterwards.
    const QSignalBlocker block(list);
    list->clear();
    for (const data::LookupItem& item : items) {
        auto* entry = new QListWidgetItem(item.name, list);
        entry->setData(Qt::UserRole, item.id);
    }
    list->setCurrentRow(-1);
}

int LookupIndex(const QComboBox* combo, qint64 id)
{
    // Linear search that returns the first entry whose ID matches; -1 when none matches, and
    // entries without data never match.
    for (int i = 0; i < combo->count(); ++i) {
        const QVariant data = combo->itemData(i);
        if (data.isValid() && data.toLongLong() == id)
            return i;
    }
    return -1;
}

bool SelectLookupID(QComboBox* combo, qint64 id)
{
    const int i = LookupIndex(combo, id);
    // An ID that is not in the list clears the choice (index -1) and returns false.
    combo->setCurrentIndex(i);
    return i >= 0;
}

bool SelectLookupID(QListWidget* list, qint64 id)
{
    // A match becomes current and selected, and rows already selected in a multi-select list stay
    // selected. An ID not in the list leaves the selection as it was.
    for (int i = 0; i < list->count(); ++i) {
        const QVariant data = list->item(i)->data(Qt::UserRole);
        if (data.isValid() && data.toLongLong() == id) {
            list->setCurrentRow(i);
            list->item(i)->setSelected(true);
            return true;
        }
    }
    return false;
}

qint64 LookupID(const QComboBox* combo)
{
    // Returns 0 when nothing is chosen, the same value as an entry whose ID is 0.
    return combo->currentIndex() < 0 ? 0 : combo->currentData().toLongLong();
}

qint64 LookupID(const QListWidget* list)
{
    const QListWidgetItem* item = list->currentItem();
    return item ? item->data(Qt::UserRole).toLongLong() : 0;
}

QList<qint64> SelectedLookupIDs(const QListWidget* list)
{
    QList<qint64> ids;
    // IDs come back in list order, not in the order the user selected them.
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->isSelected())
            ids << list->item(i)->data(Qt::UserRole).toLongLong();
    return ids;
}

void SelectLookupIDs(QListWidget* list, const QList<qint64>& ids)
{
    // Adds to the current selection and never deselects anything.
    for (int i = 0; i < list->count(); ++i)
        if (ids.contains(list->item(i)->data(Qt::UserRole).toLongLong()))
            list->item(i)->setSelected(true);
}

void AddLookupEntry(QComboBox* combo, qint64 id, const QString& name)
{
    // The chosen entry is kept and no change signal is sent. addItem works both on a LookupModel,
    // through insertRows and setData, and on the combo box's own model.
    const QSignalBlocker block(combo);
    const int current = combo->currentIndex();
    combo->addItem(name, id);
    combo->setCurrentIndex(current);
}

void FillStates(QComboBox* combo) { FillStates(QList<QComboBox*>{combo}); }

void FillStates(const QList<QComboBox*>& combos)
{
    QStringList states;
    // The state list is read once for all the boxes. Only names are added, with no IDs, so
    // LookupID on these boxes returns 0.
    for (const data::LookupItem& state : data::states())
        states << state.name;
    for (QComboBox* combo : combos) {
        const QSignalBlocker block(combo);
        combo->clear();
        combo->addItems(states);
        combo->setCurrentIndex(-1);
    }
}

// --- select-all on focus -------------------------------------------------------------------------

namespace {

class SelectAllFilter : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusIn) {
            auto* edit = qobject_cast<QLineEdit*>(watched);
            if (edit) {
                // Returning false afterwards lets the line edit still handle the focus event
                // itself.
                edit->selectAll();
                // A click that gave the focus places the cursor after this; select again then.
                QPointer<QLineEdit> guard(edit);
                // A zero-delay timer runs after the mouse press that gave the focus has been
                // handled. The guard skips an edit deleted in between, and hasFocus skips one that
                // lost the focus again.
                QTimer::singleShot(0, edit, [guard] {
                    if (guard && guard->hasFocus())
                        guard->selectAll();
                });
            }
        }
        return false;
    }
};

SelectAllFilter& selectAllFilter()
{
    // One filter serves the whole program. It is created on first use and never deleted, so it
    // outlives every edit it watches.
    static SelectAllFilter* f = new SelectAllFilter;
    return *f;
}

} // namespace

void SelectAllOnFocus(QLineEdit* edit)
{
    // Removing the filter first means that calling this again on the same edit still leaves one
    // filter in place.
    edit->removeEventFilter(&selectAllFilter());
    edit->installEventFilter(&selectAllFilter());
}

void InstallSelectAllOnFocus(QWidget* form)
{
    // Covers the line edits under the form at this moment, nested ones included; edits created
    // later are not covered.
    for (QLineEdit* e : form->findChildren<QLineEdit*>())
        SelectAllOnFocus(e);
}

} // namespace modMain
