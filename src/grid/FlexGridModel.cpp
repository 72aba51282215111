/*
 * Holds the grid's rows and columns and offers them to the view as a Qt table model. Its rows are
 * the grid's data rows; the header row, when fixed_ is 1, is reported through headerData instead.
 * Each row either keeps its own texts or, when a list supplied it, reads them through source_ by
 * its source index until code writes to it. IDs come the same way, from ids_ or from the row's own
 * id. Styles sit in a RowStyle that is made only when a colour, bold, outline level or subtotal is
 * first set. Every change goes through the matching begin/end or changed signal so the view and
 * persistent indexes follow, and outline depths are cached in depth_ and rebuilt when depthDirty_
 * is set.
 */
#include "grid/FlexGridModel.h"

#include <QFont>
#include <QLocale>

#include <algorithm>
#include <numeric>

namespace ferrow {

// The grid is the model's QObject parent, so the model is deleted with it. grid_ supplies the font
// for bold cells and is the object that emits BeforeEdit and AfterEdit.
FlexGridModel::FlexGridModel(FlexGrid* grid) : QAbstractTableModel(grid), grid_(grid) {}

// --- Qt model ----------------------------------------------------------------------------

int FlexGridModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    // The header row is not a model row: a grid of 5 rows with fixed_ 1 shows 4 model rows, and an
    // empty grid with a header shows 0 rather than -1.
    return std::max(0, gridRows() - fixed_);
}

int FlexGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : cols_;
}

QVariant FlexGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    // Model rows are shifted past the header row to reach grid rows, so every lookup below uses
    // grid numbering.
    const int row = toGridRow(index.row());
    const int col = index.column();
    if (!validCell(row, col))
        return {};
    const Column& c = column(col);
    switch (role) {
    case Qt::DisplayRole:
        // Check box cells show no text; their state comes through CheckStateRole, read from the
        // same text.
        if (c.type == FlexGrid::TypeBoolean)
            return {};
        return displayText(row, col);
    case Qt::EditRole:
        // Editors receive the raw text, so an edit starts from what the cell holds, not from what
        // its column format shows.
        return text(row, col);
    case BooleanRole:
        return c.type == FlexGrid::TypeBoolean;
    case Qt::CheckStateRole:
        if (c.type != FlexGrid::TypeBoolean)
            return {};
        return checked(row, col) ? Qt::Checked : Qt::Unchecked;
    case Qt::TextAlignmentRole:
        return int(c.align);
    case Qt::BackgroundRole: {
        const QColor b = cellColor(row, col, true);
        return b.isValid() ? QVariant(b) : QVariant();
    }
    case Qt::ForegroundRole: {
        const QColor f = cellColor(row, col, false);
        return f.isValid() ? QVariant(f) : QVariant();
    }
    case Qt::FontRole:
        if (cellBold(row, col)) {
            QFont f = grid_->font();
            f.setBold(true);
            return f;
        }
        return {};
    case IndentRole:
        // Only column 0 carries the outline indent; other columns report 0.
        return col == 0 ? indentDepth(row) : 0;
    case IdRole:
        return rowId(row);
    default:
        return {};
    }
}

QVariant FlexGridModel::headerData(int section, Qt::Orientation o, int role) const
{
    // With no header row, or no rows at all, the horizontal caption is an empty string, so the
    // header shows blank; other roles and vertical sections get nothing.
    if (o != Qt::Horizontal || section < 0 || section >= cols_ || fixed_ == 0 || rows_.empty())
        return role == Qt::DisplayRole && o == Qt::Horizontal ? QVariant(QString()) : QVariant();
    switch (role) {
    case Qt::DisplayRole:
        // Captions are the texts of grid row 0, aligned by the column's fixed alignment rather
        // than its cell alignment.
        return text(0, section);
    case Qt::TextAlignmentRole:
        return int(column(section).fixedAlign);
    case Qt::BackgroundRole: {
        const QColor b = cellColor(0, section, true);
        return b.isValid() ? QVariant(b) : QVariant();
    }
    case Qt::ForegroundRole: {
        const QColor f = cellColor(0, section, false);
        return f.isValid() ? QVariant(f) : QVariant();
    }
    case Qt::FontRole:
        if (cellBold(0, section)) {
            QFont f = grid_->font();
            f.setBold(true);
            return f;
        }
        return {};
    default:
        return {};
    }
}

Qt::ItemFlags FlexGridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const int col = index.column();
    // The col < cols_ test keeps column() inside columns_ before its type is read.
    if (col < cols_ && editable(col)) {
        // A check box toggles in place; it never opens a text editor.
        if (column(col).type == FlexGrid::TypeBoolean)
            f |= Qt::ItemIsUserCheckable;
        else
            f |= Qt::ItemIsEditable;
    }
    return f;
}

bool FlexGridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid())
        return false;
    const int row = toGridRow(index.row());
    const int col = index.column();
    // The header row, cells out of range and columns that are not editable refuse any write.
    if (!validCell(row, col) || !editable(col))
        return false;
    if (role == Qt::CheckStateRole) {
        if (column(col).type != FlexGrid::TypeBoolean)
            return false;
        // A toggle is an edit of its own: the guard may refuse it.
        bool cancel = false;
        emit grid_->BeforeEdit(row, col, cancel);
        if (cancel)
            return false;
        // The tick is stored as the text "True" or "False", so text(), sorting and readsTrue all
        // read the same state.
        const bool on = value.toInt() == Qt::Checked;
        setText(row, col, on ? QStringLiteral("True") : QStringLiteral("False"));
        emit grid_->AfterEdit(row, col);
        return true;
    }
    if (role != Qt::EditRole)
        return false;
    const QString t = value.toString();
    // An edit that leaves the text as it was counts as accepted but fires no AfterEdit and no
    // change signal.
    if (t == text(row, col))
        return true;
    setText(row, col, t);
    emit grid_->AfterEdit(row, col);
    return true;
}

namespace {

// What a cell sorts by: empty cells first, then numbers (and dates) by value, then text.
struct SortKey {
    int kind = 0;   // 0 empty, 1 number or date, 2 text
    double number = 0;
    QString text;
};

} // namespace

void FlexGridModel::sort(int col, Qt::SortOrder order)
{
    // Sorting needs at least two data rows; the header row is never moved.
    if (col < 0 || col >= cols_ || gridRows() - fixed_ < 2)
        return;
    const int first = fixed_;
    const int n = gridRows() - first;
    const FlexGrid::DataType type = column(col).type;

    std::vector<SortKey> keys(size_t(n), SortKey{});
    for (int i = 0; i < n; ++i) {
        // Keys are built once per row, with surrounding spaces trimmed, so the comparison never
        // parses text again.
        const QString t = text(first + i, col).trimmed();
        SortKey& k = keys[size_t(i)];
        if (t.isEmpty())
            continue;
        // Check box columns sort unticked (0) before ticked (1); any non-empty text there gets a
        // number key.
        if (type == FlexGrid::TypeBoolean) {
            k.kind = 1;
            k.number = readsTrue(t) ? 1 : 0;
        } else if (type == FlexGrid::TypeDate) {
            // Date text that does not read as a date falls back to a text key, so it sorts after
            // every date.
            const QDateTime dt = readDateText(t);
            if (dt.isValid()) {
                k.kind = 1;
                k.number = double(dt.toMSecsSinceEpoch());
            } else {
                k.kind = 2;
                k.text = t;
            }
        } else if (double v = 0; readNumber(t, &v)) {
            k.kind = 1;
            k.number = v;
        } else {
            k.kind = 2;
            k.text = t;
        }
    }
    auto less = [&keys](int a, int b) {
        const SortKey& x = keys[size_t(a)];
        const SortKey& y = keys[size_t(b)];
        if (x.kind != y.kind)
            return x.kind < y.kind;
        if (x.kind == 1)
            return x.number < y.number;
        if (x.kind == 2)
            return QString::compare(x.text, y.text, Qt::CaseInsensitive) < 0;
        // Two empty cells compare equal.
        return false;
    };
    std::vector<int> perm(static_cast<size_t>(n));
    std::iota(perm.begin(), perm.end(), 0);
    // Both orders sort row positions with stable_sort, so rows with equal keys keep their previous
    // order. Descending swaps the arguments, which puts empty cells last.
    if (order == Qt::AscendingOrder)
        std::stable_sort(perm.begin(), perm.end(), less);
    else
        std::stable_sort(perm.begin(), perm.end(), [&less](int a, int b) { return less(b, a); });

    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // perm[i] is the old data row that lands at position i, and newPos is its inverse: texts "b",
    // "" and "3" give perm 1, 2, 0 and newPos 2, 0, 1.
    std::vector<int> newPos(static_cast<size_t>(n));
    std::vector<GridRow> sorted;
    sorted.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        newPos[size_t(perm[size_t(i)])] = i;
        // Rows are moved rather than copied, style pointers included, and written back into rows_
        // only past the header.
        sorted.push_back(std::move(rows_[size_t(first + perm[size_t(i)])]));
    }
    std::move(sorted.begin(), sorted.end(), rows_.begin() + first);
    // The view's persistent indexes, such as its current cell and selection, are remapped from old
    // to new model row between the two layout signals, so they stay on the same rows.
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& i : before)
        after.append(index(newPos[size_t(i.row())], i.column()));
    changePersistentIndexList(before, after);
    // Outline depths depend on row order, so they are recomputed on next use.
    depthDirty_ = true;
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// --- shape -------------------------------------------------------------------------------

void FlexGridModel::setRowCount(int n)
{
    // Growing appends blank rows through insertRows, so the first row added to an empty grid with
    // a header becomes that header. Shrinking drops rows from the end, the header too when n is 0.
    n = std::max(0, n);
    if (n < gridRows()) {
        removeGridRows(n, gridRows() - 1);
    } else if (n > gridRows()) {
        std::vector<QStringList> blank(static_cast<size_t>(n - gridRows()));
        insertRows(gridRows(), std::move(blank));
    }
}

void FlexGridModel::setColCount(int n)
{
    n = std::max(0, n);
    if (n == cols_)
        return;
    if (n > cols_) {
        // Growing only adds default Column settings; rows keep their shorter cell lists, and cells
        // they lack read as empty.
        beginInsertColumns({}, cols_, n - 1);
        cols_ = n;
        columns_.resize(static_cast<size_t>(n));
        endInsertColumns();
    } else {
        beginRemoveColumns({}, n, cols_ - 1);
        cols_ = n;
        columns_.resize(static_cast<size_t>(n));
        // Texts and styles of the dropped columns go with them, so columns added later
        // start empty.
        sourceCols_ = std::min(sourceCols_, n);
        for (GridRow& r : rows_) {
            if (r.cells.size() > n)
                r.cells.resize(n);
            if (r.style) {
                for (auto it = r.style->cells.begin(); it != r.style->cells.end();) {
                    if (it.key() >= n)
                        it = r.style->cells.erase(it);
                    else
                        ++it;
                }
            }
        }
        endRemoveColumns();
    }
    // Every caption is refreshed, since headerData answers by cols_.
    emit headerDataChanged(Qt::Horizontal, 0, std::max(0, cols_ - 1));
}

void FlexGridModel::setFixedRows(int n)
{
    n = std::clamp(n, 0, 1);
    if (n == fixed_)
        return;
    // With no rows the view has nothing to gain or lose, so only the flag changes.
    if (rows_.empty()) {
        fixed_ = n;
    } else if (n == 1) {
        // Grid row 0 stops being a data row and becomes the header.
        beginRemoveRows({}, 0, 0);
        fixed_ = 1;
        endRemoveRows();
    } else {
        // Back to no header: grid row 0 reappears as model row 0 with its texts.
        beginInsertRows({}, 0, 0);
        fixed_ = 0;
        endInsertRows();
    }
    if (cols_ > 0)
        emit headerDataChanged(Qt::Horizontal, 0, cols_ - 1);
}

void FlexGridModel::insertRows(int at, std::vector<QStringList>&& cells)
{
    if (cells.empty())
        return;
    // A negative position inserts at the top; one past the end appends.
    at = std::clamp(at, 0, gridRows());
    const int count = int(cells.size());
    const int oldRows = gridRows();
    auto store = [&] {
        std::vector<GridRow> added(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            QStringList& c = cells[size_t(i)];
            // Texts beyond Cols are dropped; a row with fewer texts keeps its shorter list.
            if (c.size() > cols_)
                c.resize(cols_);
            added[size_t(i)].cells = std::move(c);
        }
        rows_.insert(rows_.begin() + at, std::make_move_iterator(added.begin()),
                     std::make_move_iterator(added.end()));
        depthDirty_ = true;
    };
    // Inserts at row 1 or later, or into a grid without a header, map directly to model rows
    // starting at at - fixed_.
    if (fixed_ == 0 || at >= 1) {
        const int modelAt = at - fixed_;
        beginInsertRows({}, modelAt, modelAt + count - 1);
        store();
        endInsertRows();
    } else {
        // Inserting at row 0 of a grid with a header row: the first new row becomes the
        // header, the rest and the old header become data rows.
        const int newDataRows = count - 1 + (oldRows > 0 ? 1 : 0);
        if (newDataRows > 0) {
            beginInsertRows({}, 0, newDataRows - 1);
            store();
            endInsertRows();
        } else {
            store();
        }
        if (cols_ > 0)
            emit headerDataChanged(Qt::Horizontal, 0, cols_ - 1);
    }
}

void FlexGridModel::keepTexts(GridRow& r) const
{
    // A list-supplied row gets its own copy of its texts, one for each column the list had
    // (sourceCols_), and is cut loose from the list. Rows that already hold texts are left as they
    // are.
    if (r.source < 0)
        return;
    QStringList own;
    own.reserve(sourceCols_);
    for (int c = 0; c < sourceCols_; ++c)
        own << source_(r.source, c);
    r.cells = std::move(own);
    r.source = -1;
}

void FlexGridModel::keepSourceTexts()
{
    if (!source_)
        return;
    for (GridRow& r : rows_) {
        keepTexts(r);
        // IDs are fetched now, while ids_ still exists, and kept in id. record is then cleared, so
        // sourceRow gives -1 for these rows.
        if (r.record >= 0 && ids_)
            r.id = ids_(r.record);
        r.record = -1;
    }
    source_ = nullptr;
    ids_ = nullptr;
}

void FlexGridModel::appendSourceRows(int count, FlexGrid::CellText text, FlexGrid::RowId id, bool replace)
{
    count = std::max(count, 0);
    if (!replace && count == 0)
        return;
    if (!replace) {
        // One source at a time: rows an earlier one made keep their texts themselves.
        keepSourceTexts();
    }
    auto add = [&] {
        const size_t from = rows_.size();
        rows_.resize(from + size_t(count));
        // Each new row reads list row i and record i, counted from 0 in the new list, whatever
        // rows come before it in the grid.
        for (int i = 0; i < count; ++i)
            rows_[from + size_t(i)].source = rows_[from + size_t(i)].record = i;
        source_ = std::move(text);
        ids_ = std::move(id);
        // sourceCols_ fixes how many columns the list is read for; columns added later read empty
        // for these rows.
        sourceCols_ = cols_;
        depthDirty_ = true;
    };
    if (replace && gridRows() > fixed_) {
        // The old rows go in one step; the header row and the columns stay untouched, so
        // the view keeps its columns and header as they are.
        beginRemoveRows({}, 0, gridRows() - fixed_ - 1);
        // The header row may itself have come from a list (see the empty-grid case below), so it
        // keeps its texts before the list is dropped.
        for (int r = 0; r < fixed_; ++r)
            keepTexts(rows_[size_t(r)]);
        rows_.resize(size_t(fixed_));
        source_ = nullptr;
        ids_ = nullptr;
        // Only the header row remains, so the outline count is taken from it alone.
        outlineRows_ = 0;
        for (const GridRow& r : rows_)
            if (r.style && (r.style->level || r.style->subtotal))
                ++outlineRows_;
        depthDirty_ = true;
        endRemoveRows();
    }
    if (count == 0)
        return;
    // The grid is empty but has a header row: the list's row 0 becomes the header, so the model is
    // reset instead of receiving inserted rows.
    if (gridRows() < fixed_) {
        // A grid without its header row takes the first row as the header, as addItem does.
        beginResetModel();
        add();
        endResetModel();
        if (cols_ > 0)
            emit headerDataChanged(Qt::Horizontal, 0, cols_ - 1);
        return;
    }
    const int modelAt = gridRows() - fixed_;
    beginInsertRows({}, modelAt, modelAt + count - 1);
    add();
    endInsertRows();
}

void FlexGridModel::replaceSourceRows(int count, FlexGrid::CellText text, FlexGrid::RowId id)
{
    count = std::max(count, 0);
    // old counts the data rows now shown; max keeps it at 0 when the grid lacks even its header
    // row.
    const int old = std::max(0, gridRows() - fixed_);
    // Surplus old rows are dropped from the end first.
    if (count < old) {
        beginRemoveRows({}, count, old - 1);
        rows_.resize(size_t(fixed_ + count));
        endRemoveRows();
    }
    for (int r = 0; r < fixed_ && r < gridRows(); ++r)
        keepTexts(rows_[size_t(r)]);
    const int common = std::min(count, old);
    // Rows that both lists share are reused in place. Their texts, hidden data, styles and own IDs
    // are cleared, and each now reads the new list's row at the same position. One dataChanged
    // covers them instead of a removal and an insertion.
    for (int i = 0; i < common; ++i) {
        GridRow& row = rows_[size_t(fixed_ + i)];
        row.cells.clear();
        row.data = QVariant();
        row.style.reset();
        row.source = row.record = i;
        row.id = 0;
    }
    source_ = std::move(text);
    ids_ = std::move(id);
    sourceCols_ = cols_;
    // The reused rows lost their styles, so only the header row can still count toward the
    // outline.
    outlineRows_ = 0;
    for (const GridRow& r : rows_)
        if (r.style && (r.style->level || r.style->subtotal))
            ++outlineRows_;
    depthDirty_ = true;
    if (count > old) {
        beginInsertRows({}, old, count - 1);
        rows_.resize(size_t(fixed_ + count));
        // New rows past the old count read list rows old to count-1.
        for (int i = old; i < count; ++i)
            rows_[size_t(fixed_ + i)].source = rows_[size_t(fixed_ + i)].record = i;
        endInsertRows();
    }
    if (common > 0 && cols_ > 0)
        emit dataChanged(index(0, 0), index(common - 1, cols_ - 1));
}

void FlexGridModel::removeGridRows(int first, int last)
{
    first = std::max(first, 0);
    // The range is clamped to existing rows; an empty or reversed range does nothing.
    last = std::min(last, gridRows() - 1);
    if (first > last)
        return;
    auto drop = [&] {
        // Each dropped row with an outline level or a subtotal mark lowers outlineRows_ by one.
        for (int r = first; r <= last; ++r)
            if (rows_[size_t(r)].style)
                noteOutline(r, rows_[size_t(r)].style->level || rows_[size_t(r)].style->subtotal, false);
        rows_.erase(rows_.begin() + first, rows_.begin() + last + 1);
        depthDirty_ = true;
    };
    if (fixed_ == 0 || first >= 1) {
        beginRemoveRows({}, first - fixed_, last - fixed_);
        drop();
        endRemoveRows();
        return;
    }
    // The header row goes: the first remaining row takes its place.
    const int dataRows = rowCount();
    // Removing grid rows 0 to last takes last+1 rows, and the first remaining row becomes the
    // header, so the model loses last+1 data rows, capped at those it has. With a header and 4
    // data rows, removing rows 0 and 1 leaves a header and 2 data rows: 2 model rows go.
    const int removedData = std::min(dataRows, last + 1);
    if (removedData > 0) {
        beginRemoveRows({}, 0, removedData - 1);
        drop();
        endRemoveRows();
    } else {
        drop();
    }
    if (cols_ > 0)
        emit headerDataChanged(Qt::Horizontal, 0, cols_ - 1);
}

void FlexGridModel::clearCells()
{
    // Rows keep their count and their hidden data; only texts, styles, list links and IDs go.
    for (GridRow& r : rows_) {
        r.cells.clear();
        r.style.reset();
        r.source = r.record = -1;
        r.id = 0;
    }
    source_ = nullptr;
    ids_ = nullptr;
    outlineRows_ = 0;
    depthDirty_ = true;
    // Every data cell and every caption is reported changed, since any of them may have had text
    // or style.
    if (rowCount() > 0 && cols_ > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, cols_ - 1));
    if (cols_ > 0)
        emit headerDataChanged(Qt::Horizontal, 0, cols_ - 1);
}

// --- cells -------------------------------------------------------------------------------

QString FlexGridModel::text(int row, int col) const
{
    if (!validCell(row, col))
        return {};
    const GridRow& r = rows_[size_t(row)];
    // A list-supplied row is read through source_ on every call; columns added after the list was
    // given read empty.
    if (r.source >= 0)
        return col < sourceCols_ ? source_(r.source, col) : QString();
    return col < r.cells.size() ? r.cells.at(col) : QString();
}

void FlexGridModel::setText(int row, int col, const QString& t)
{
    if (!validCell(row, col))
        return;
    GridRow& r = rows_[size_t(row)];
    // The row is written to: from now on it keeps its texts itself.
    keepTexts(r);
    QStringList& c = r.cells;
    // Writing empty text past the end of a row's list changes nothing and leaves the list short;
    // otherwise the list is padded with empty cells up to col.
    if (col >= c.size()) {
        if (t.isEmpty())
            return;
        while (c.size() <= col)
            c.append(QString());
    }
    // An unchanged text fires no signal, though keepTexts above may already have given the row its
    // own texts.
    if (c.at(col) == t)
        return;
    c[col] = t;
    cellChanged(row, col);
}

QString FlexGridModel::displayText(int row, int col) const
{
    const QString t = text(row, col);
    if (t.isEmpty() || !validCell(row, col))
        return t;
    const Column& c = column(col);
    QString shown = t;
    if (!c.format.isEmpty()) {
        // "#" and "0" make a number format; anything else ("mm/dd/yyyy") formats dates.
        const bool numeric = c.format.contains(QLatin1Char('#')) || c.format.contains(QLatin1Char('0'));
        shown = numeric ? formatNumber(t, c.format) : formatDateText(t, c.format);
    }
    // Multi-line cells (the calendar's days) keep their lines without a stray carriage return.
    if (shown.contains(QLatin1Char('\r')))
        shown.remove(QLatin1Char('\r'));
    return shown;
}

QVariant FlexGridModel::rowData(int row) const
{
    return row >= 0 && row < gridRows() ? rows_[size_t(row)].data : QVariant();
}

void FlexGridModel::setRowData(int row, const QVariant& v)
{
    if (row >= 0 && row < gridRows())
        rows_[size_t(row)].data = v;
}

qint64 FlexGridModel::rowId(int row) const
{
    if (row < fixed_ || row >= gridRows())
        return 0;
    const GridRow& r = rows_[size_t(row)];
    // A row still linked to a record asks ids_ on each call; a row cut from the list, or given
    // setRowId, uses its own id.
    return r.record >= 0 && ids_ ? ids_(r.record) : r.id;
}

void FlexGridModel::setRowId(int row, qint64 id)
{
    if (row < fixed_ || row >= gridRows())
        return;
    GridRow& r = rows_[size_t(row)];
    // A row given its own ID no longer takes it from the list.
    r.record = -1;
    r.id = id;
}

int FlexGridModel::sourceRow(int row) const
{
    // The header row and rows out of range give -1, as do rows that keepSourceTexts or setRowId
    // cut from the list.
    return row >= fixed_ && row < gridRows() ? rows_[size_t(row)].record : -1;
}

bool FlexGridModel::readsTrue(const QString& text)
{
    // Example: " true " and "TRUE" read ticked; "0", "" and "False" do not.
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    double v = 0;
    return readNumber(t, &v) && v != 0;
}

bool FlexGridModel::checked(int row, int col) const
{
    return readsTrue(text(row, col));
}

FlexGridModel::RowStyle& FlexGridModel::style(int row)
{
    // Styles are made on first write, so rows never styled carry no RowStyle; readers below treat
    // a missing style as all defaults.
    auto& s = rows_[size_t(row)].style;
    if (!s)
        s = std::make_unique<RowStyle>();
    return *s;
}

const FlexGridModel::CellStyle* FlexGridModel::cellStyle(int row, int col) const
{
    const auto& s = rows_[size_t(row)].style;
    if (!s)
        return nullptr;
    auto it = s->cells.constFind(col);
    return it == s->cells.cend() ? nullptr : &it.value();
}

QColor FlexGridModel::cellColor(int row, int col, bool back) const
{
    if (!validCell(row, col))
        return {};
    const auto& s = rows_[size_t(row)].style;
    if (!s)
        return {};
    // A cell's own valid colour wins. An unset (invalid) one falls back to the row's colour, which
    // is itself invalid when unset.
    if (const CellStyle* cs = cellStyle(row, col)) {
        const QColor c = back ? cs->back : cs->fore;
        if (c.isValid())
            return c;
    }
    return back ? s->back : s->fore;
}

void FlexGridModel::setCellColor(int row, int col, const QColor& c, bool back)
{
    if (!validCell(row, col))
        return;
    // operator[] creates the cell's style entry on first use.
    CellStyle& cs = style(row).cells[col];
    (back ? cs.back : cs.fore) = c;
    cellChanged(row, col);
}

void FlexGridModel::setRowColor(int row, const QColor& c, bool back)
{
    if (row < 0 || row >= gridRows())
        return;
    RowStyle& s = style(row);
    (back ? s.back : s.fore) = c;
    // The whole row takes the colour, as colouring each of its cells would.
    for (CellStyle& cs : s.cells)
        (back ? cs.back : cs.fore) = QColor();
    rowChanged(row);
}

bool FlexGridModel::cellBold(int row, int col) const
{
    if (!validCell(row, col) || !rows_[size_t(row)].style)
        return false;
    // CellStyle::bold is -1 when unset, else 0 or 1; only an unset cell follows the row's bold.
    if (const CellStyle* cs = cellStyle(row, col); cs && cs->bold >= 0)
        return cs->bold == 1;
    return rows_[size_t(row)].style->bold;
}

void FlexGridModel::setCellBold(int row, int col, bool bold)
{
    if (!validCell(row, col))
        return;
    style(row).cells[col].bold = bold ? 1 : 0;
    cellChanged(row, col);
}

void FlexGridModel::setRowBold(int row, bool bold)
{
    if (row < 0 || row >= gridRows())
        return;
    RowStyle& s = style(row);
    s.bold = bold;
    // Resetting each cell to -1 lets the row's setting show on every cell, as setRowColor does for
    // colours.
    for (CellStyle& cs : s.cells)
        cs.bold = -1;
    rowChanged(row);
}

int FlexGridModel::outlineLevel(int row) const
{
    if (row < 0 || row >= gridRows() || !rows_[size_t(row)].style)
        return 0;
    return rows_[size_t(row)].style->level;
}

bool FlexGridModel::subtotal(int row) const
{
    if (row < 0 || row >= gridRows() || !rows_[size_t(row)].style)
        return false;
    return rows_[size_t(row)].style->subtotal;
}

void FlexGridModel::noteOutline(int row, bool before, bool after)
{
    Q_UNUSED(row);
    // outlineRows_ counts rows with a level or a subtotal mark: +1 when a row gains either, -1
    // when it loses both, unchanged otherwise.
    outlineRows_ += int(after) - int(before);
    depthDirty_ = true;
}

void FlexGridModel::setOutlineLevel(int row, int level)
{
    if (row < 0 || row >= gridRows())
        return;
    RowStyle& s = style(row);
    const bool before = s.level || s.subtotal;
    s.level = std::max(0, level);
    noteOutline(row, before, s.level || s.subtotal);
    rowChanged(row);
}

void FlexGridModel::setSubtotal(int row, bool on)
{
    if (row < 0 || row >= gridRows())
        return;
    RowStyle& s = style(row);
    const bool before = s.level || s.subtotal;
    s.subtotal = on;
    noteOutline(row, before, s.level || s.subtotal);
    rowChanged(row);
}

// A node (subtotal row) is indented by its level; any other row sits one step below the
// node above it, so documents show under their category.
int FlexGridModel::indentDepth(int row) const
{
    // With no outlined row every indent is 0, and the cache is never built.
    if (outlineRows_ <= 0)
        return 0;
    if (depthDirty_) {
        // depth_ is indexed by grid row, header included, and is rebuilt in one pass after any
        // change to rows, order or outline.
        depth_.assign(rows_.size(), 0);
        int node = -1;
        for (size_t r = 0; r < rows_.size(); ++r) {
            const RowStyle* s = rows_[r].style.get();
            if (s && s->subtotal) {
                node = s->level;
                depth_[r] = s->level;
            } else {
                // Example: a subtotal of level 0, a plain row, a subtotal of level 1 and a plain
                // row get depths 0, 1, 1 and 2. Plain rows before any subtotal keep their own
                // level.
                depth_[r] = node >= 0 ? node + 1 : (s ? s->level : 0);
            }
        }
        depthDirty_ = false;
    }
    return row >= 0 && size_t(row) < depth_.size() ? depth_[size_t(row)] : 0;
}

// --- columns -------------------------------------------------------------------------------

void FlexGridModel::columnChanged(int col)
{
    if (col < 0 || col >= cols_)
        return;
    // Every data cell of the column and its caption are reported changed, so the view redraws them
    // with the new settings.
    if (rowCount() > 0)
        emit dataChanged(index(0, col), index(rowCount() - 1, col));
    emit headerDataChanged(Qt::Horizontal, col, col);
}

void FlexGridModel::setAllEditable(bool on)
{
    allEditable_ = on;
    // Turning it off also clears each column's own editable flag, so no column stays editable;
    // turning it on leaves those flags as they are.
    if (!on)
        for (Column& c : columns_)
            c.editable = false;
    // Editability feeds flags(), so every cell is reported changed and the view redraws it.
    if (rowCount() > 0 && cols_ > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, cols_ - 1));
}

void FlexGridModel::cellChanged(int row, int col)
{
    // A header cell has no model index, so its change is reported as a caption change.
    if (row < fixed_) {
        emit headerDataChanged(Qt::Horizontal, col, col);
        return;
    }
    const QModelIndex i = index(toModelRow(row), col);
    emit dataChanged(i, i);
}

void FlexGridModel::rowChanged(int row)
{
    // Row-wide changes include outline level and subtotal, so depths are recomputed on next use.
    depthDirty_ = true;
    if (cols_ == 0)
        return;
    if (row < fixed_) {
        emit headerDataChanged(Qt::Horizontal, 0, cols_ - 1);
        return;
    }
    emit dataChanged(index(toModelRow(row), 0), index(toModelRow(row), cols_ - 1));
}

} // namespace ferrow
