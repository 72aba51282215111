#include "grid/FlexGrid.h"

#include "grid/FlexGridModel.h"
#include "grid/FlexGridText.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QHash>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QLineEdit>
#include <QTimer>

#include <cmath>
#include <optional>
#include <utility>

namespace ferrow {

namespace {

constexpr int kTwipsPerPixel = 15;
constexpr int kIndentPx = 14;     // one outline level
constexpr int kAutoSizeSample = 50;   // rows measured by autoSize

int twipsToPx(int twips) { return twips <= 0 ? 0 : (twips + kTwipsPerPixel / 2) / kTwipsPerPixel; }

// Draws check-box columns as a centred box (not the text) and indents outline rows; a click
// or the space bar on an editable check box toggles it through the model, which runs the
// grid's BeforeEdit/AfterEdit. Plain text cells are drawn as the style draws an item (its
// background and focus frame, the text between the same margins, cut with "…"), read
// straight from the grid's model, the text itself through gridtext, which draws a screen of
// cells without laying out each text. Each cell draws its own grid lines (its right and bottom
// pixel, where the table would draw them), a few rectangle fills instead of a stroked line
// across the whole view per row and per column.
class FlexGridDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const auto* model = static_cast<const FlexGridModel*>(index.model());
        const QWidget* w = option.widget;
        QStyle* style = w ? w->style() : QApplication::style();
        const QRect cell = option.rect.adjusted(0, 0, -1, -1);   // within the grid lines
        const int indent = index.column() == 0 ? index.data(FlexGridModel::IndentRole).toInt() * kIndentPx : 0;
        const bool isBool = model->column(index.column()).type == FlexGrid::TypeBoolean;
        const int row = model->toGridRow(index.row());
        if (indent != 0 || option.direction != Qt::LeftToRight)
            paintItem(p, option, cell, index, style, isBool, indent);
        else if (isBool)
            paintCheck(p, option, cell, model, index, style);
        else if (const QString text = model->displayText(row, index.column()); text.contains(QLatin1Char('\n')))
            paintItem(p, option, cell, index, style, false, 0);   // lines as the style lays them out
        else
            paintText(p, option, cell, model, index, style, text);
    }

    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override
    {
        QStyleOptionViewItem opt = option;
        opt.rect.adjust(0, 0, -1, -1);
        QStyledItemDelegate::updateEditorGeometry(editor, opt, index);
    }

private:
    void paintItem(QPainter* p, const QStyleOptionViewItem& option, const QRect& cell, const QModelIndex& index,
                   QStyle* style, bool isBool, int indent) const
    {
        QStyleOptionViewItem opt = option;
        opt.rect = cell;
        initStyleOption(&opt, index);
        const QWidget* w = option.widget;
        paintPanel(p, opt, style);
        if (!isBool) {
            opt.rect.adjust(indent, 0, 0, 0);
            style->drawControl(QStyle::CE_ItemViewItem, &opt, p, w);
            return;
        }
        QStyle::State state = opt.state & ~(QStyle::State_On | QStyle::State_Off | QStyle::State_NoChange);
        state |= opt.checkState == Qt::Checked ? QStyle::State_On : QStyle::State_Off;
        const QPixmap& box = checkPixmap(option, state, style, p->device());
        const QRect r = QStyle::alignedRect(opt.direction, (opt.displayAlignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter,
                                           box.deviceIndependentSize().toSize(), opt.rect.adjusted(2, 0, -2, 0));
        p->drawPixmap(r.topLeft(), box);
    }

    void paintText(QPainter* p, const QStyleOptionViewItem& option, const QRect& cell, const FlexGridModel* model,
                   const QModelIndex& index, QStyle* style, const QString& text) const
    {
        const int row = model->toGridRow(index.row()), col = index.column();
        const QWidget* w = option.widget;
        const bool selected = option.state & QStyle::State_Selected;
        paintBackground(p, option, cell, model, row, col, style);
        QPalette::ColorGroup cg = (option.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled;
        if (cg == QPalette::Normal && !(option.state & QStyle::State_Active))
            cg = QPalette::Inactive;
        QColor color = option.palette.color(cg, QPalette::Text);
        if (selected)
            color = option.palette.color(cg, QPalette::HighlightedText);
        else if (const QColor fore = model->cellColor(row, col, false); fore.isValid())
            color = fore;
        // The table paints cell after cell with one painter: the pen changes only with the colour.
        if (p->pen().color() != color || p->pen().style() != Qt::SolidLine)
            p->setPen(color);
        if (marginStyle_ != style) {
            marginStyle_ = style;
            margin_ = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, w) + 1;
        }
        const QRect textRect = cell.adjusted(margin_, 0, -margin_, 0);
        const Qt::Alignment align = model->column(col).align;
        if (model->cellBold(row, col)) {
            QFont bold = option.font;
            bold.setBold(true);
            gridtext::draw(p, bold, textRect, align, text);
        } else {
            gridtext::draw(p, option.font, textRect, align, text);
        }
        if (option.state & QStyle::State_HasFocus) {
            QStyleOptionFocusRect focus;
            focus.QStyleOption::operator=(option);
            focus.rect = cell;
            focus.state |= QStyle::State_KeyboardFocusChange | QStyle::State_Item;
            focus.backgroundColor = option.palette.color(
                (option.state & QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled,
                selected ? QPalette::Highlight : QPalette::Window);
            style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, p, w);
        }
    }

    // The background of a cell: the style's panel, drawn only when there is one to draw (a
    // selection, a background colour, alternate rows).
    static void paintPanel(QPainter* p, const QStyleOptionViewItem& opt, QStyle* style)
    {
        if ((opt.state & QStyle::State_Selected) || opt.backgroundBrush.style() != Qt::NoBrush ||
            (opt.features & QStyleOptionViewItem::Alternate))
            style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, p, opt.widget);
    }

    // The background of a cell of the model: a selection, its own colour, alternate rows.
    static void paintBackground(QPainter* p, const QStyleOptionViewItem& option, const QRect& cell,
                                const FlexGridModel* model, int row, int col, QStyle* style)
    {
        const QColor back = model->cellColor(row, col, true);
        if ((option.state & QStyle::State_Selected) || back.isValid() ||
            (option.features & QStyleOptionViewItem::Alternate)) {
            QStyleOptionViewItem opt = option;
            opt.rect = cell;
            if (back.isValid())
                opt.backgroundBrush = back;
            paintPanel(p, opt, style);
        }
    }

    // A check box cell: the box alone, centred as the column aligns its cells.
    void paintCheck(QPainter* p, const QStyleOptionViewItem& option, const QRect& cell, const FlexGridModel* model,
                    const QModelIndex& index, QStyle* style) const
    {
        const int row = model->toGridRow(index.row()), col = index.column();
        paintBackground(p, option, cell, model, row, col, style);
        QStyle::State state = option.state & ~(QStyle::State_On | QStyle::State_Off | QStyle::State_NoChange);
        state |= model->checked(row, col) ? QStyle::State_On : QStyle::State_Off;
        const QPixmap& box = checkPixmap(option, state, style, p->device());
        const QSize size = box.deviceIndependentSize().toSize();
        const Qt::Alignment a = model->column(col).align;
        const QRect r = QStyle::alignedRect(option.direction, (a & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter, size,
                                           cell.adjusted(2, 0, -2, 0));
        p->drawPixmap(r.topLeft(), box);
    }

    // A check box in a state as the style draws it, drawn once per look and reused: a column
    // of check boxes paints as fast as a column of text.
    const QPixmap& checkPixmap(const QStyleOptionViewItem& option, QStyle::State state, QStyle* style,
                               QPaintDevice* device) const
    {
        const qreal dpr = device ? device->devicePixelRatioF() : 1.0;
        const qint64 palette = option.palette.cacheKey();
        if (checkStyle_ != style || checkPalette_ != palette || checkDpr_ != dpr) {
            checks_.clear();
            checkStyle_ = style;
            checkPalette_ = palette;
            checkDpr_ = dpr;
            QStyleOptionViewItem box = option;
            box.features |= QStyleOptionViewItem::HasCheckIndicator;
            checkSize_ = style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &box, option.widget).size();
        }
        for (const auto& [drawn, pm] : checks_)
            if (drawn == state)
                return pm;
        QPixmap pm(checkSize_ * dpr);
        pm.setDevicePixelRatio(dpr);
        pm.fill(Qt::transparent);
        {
            QPainter painter(&pm);
            QStyleOptionViewItem box = option;
            box.features |= QStyleOptionViewItem::HasCheckIndicator;
            box.state = state;
            box.rect = QRect(QPoint(0, 0), checkSize_);
            style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &box, &painter, option.widget);
        }
        checks_.emplace_back(state, pm);
        return checks_.back().second;
    }

public:
    bool editorEvent(QEvent* e, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override
    {
        if (!index.data(FlexGridModel::BooleanRole).toBool())
            return QStyledItemDelegate::editorEvent(e, model, option, index);
        if (!(model->flags(index) & Qt::ItemIsUserCheckable))
            return false;
        switch (e->type()) {
        case QEvent::MouseButtonRelease: {
            auto* me = static_cast<QMouseEvent*>(e);
            if (me->button() != Qt::LeftButton || !option.rect.contains(me->position().toPoint()))
                return false;
            break;
        }
        case QEvent::MouseButtonDblClick:
            return true;   // the release that follows toggles
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent*>(e)->key();
            if (key != Qt::Key_Space && key != Qt::Key_Select)
                return false;
            break;
        }
        default:
            return false;
        }
        const bool on = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        return model->setData(index, on ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    }

private:
    // The check boxes drawn so far, by state, for one style, palette and pixel ratio.
    mutable std::vector<std::pair<QStyle::State, QPixmap>> checks_;
    mutable const QStyle* checkStyle_ = nullptr;
    mutable qint64 checkPalette_ = 0;
    mutable qreal checkDpr_ = 0;
    mutable QSize checkSize_;
    mutable const QStyle* marginStyle_ = nullptr;   // the text's margin in a cell, by style
    mutable int margin_ = 0;
};

// The program's style for the grid, asked nothing for the background of a plain row. The
// table asks its style for one before every cell it paints; the style works out its frame
// colours on each call, though a row neither selected, nor alternate, nor under the mouse
// has no background to draw. One for every grid, made on the application's style.
class GridStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    void drawPrimitive(PrimitiveElement pe, const QStyleOption* opt, QPainter* p, const QWidget* w) const override
    {
        if (pe == PE_PanelItemViewRow) {
            const auto* item = qstyleoption_cast<const QStyleOptionViewItem*>(opt);
            if (item && !(item->state & (State_Selected | State_MouseOver)) &&
                !(item->features & QStyleOptionViewItem::Alternate))
                return;
        }
        QProxyStyle::drawPrimitive(pe, opt, p, w);
    }

    static QStyle* instance()
    {
        static QPointer<GridStyle> style;
        if (!style) {
            style = new GridStyle(QApplication::style()->name());
            style->setParent(qApp);
        }
        return style;
    }
};

} // namespace

// --- construction ------------------------------------------------------------------------

FlexGrid::FlexGrid(QWidget* parent) : QTableView(parent), model_(new FlexGridModel(this))
{
    setStyle(GridStyle::instance());
    setModel(model_);
    setItemDelegate(new FlexGridDelegate(this));
    // The grid lines are ruled by paintEvent, once across the cells painted.
    setShowGrid(false);
    setSelectionBehavior(SelectRows);
    setSelectionMode(SingleSelection);
    // As the program's grids are used: typing or clicking the current cell starts an edit
    // (where a column allows it); a double-click stays free for opening the row's record.
    setEditTriggers(EditKeyPressed | AnyKeyPressed | SelectedClicked);
    setWordWrap(false);
    setTabKeyNavigation(false);   // Tab leaves the grid for the next control
    setHorizontalScrollMode(ScrollPerPixel);
    verticalHeader()->hide();
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setMinimumSectionSize(0);
    horizontalHeader()->setDefaultSectionSize(64);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setSortIndicatorShown(false);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &FlexGrid::headerClicked);
    // Every width a column takes (given by code or dragged by the user), as the header has it.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int col, int, int size) {
        if (col < 0)
            return;
        if (size_t(col) >= shownWidth_.size())
            shownWidth_.resize(size_t(col) + 1, -1);
        shownWidth_[size_t(col)] = size;
    });
    // Rows given or changed: the columns of numbers are measured again once the change is done.
    connect(model_, &QAbstractItemModel::modelReset, this, [this] { scheduleNumberFit(); });
    connect(model_, &QAbstractItemModel::layoutChanged, this, [this] { scheduleNumberFit(); });
    connect(model_, &QAbstractItemModel::rowsInserted, this, [this] { scheduleNumberFit(); });
    connect(model_, &QAbstractItemModel::dataChanged, this, [this] { scheduleNumberFit(); });
    updateHeader();
}

FlexGrid::~FlexGrid() = default;

void FlexGrid::paintEvent(QPaintEvent* event)
{
    QTableView::paintEvent(event);
    // Each cell's right and bottom pixels are its grid lines: ruled here once for the rows and
    // columns painted, which is what ruling them cell by cell draws.
    const int rowCount = model_->rowCount(), colCount = model_->columnCount();
    const QRect area = event->rect();
    int firstRow = rowAt(area.top()), firstCol = columnAt(area.left());
    if (rowCount == 0 || colCount == 0 || firstRow < 0 || firstCol < 0)
        return;
    int lastRow = rowAt(area.bottom()), lastCol = columnAt(area.right());
    if (lastRow < 0)
        lastRow = rowCount - 1;
    if (lastCol < 0)
        lastCol = colCount - 1;
    const int top = rowViewportPosition(firstRow);
    const int bottom = rowViewportPosition(lastRow) + rowHeight(lastRow);   // one past the last pixel
    int left = -1, right = -1;
    for (int c = firstCol; c <= lastCol; ++c) {
        if (isColumnHidden(c) || columnWidth(c) <= 0)
            continue;
        if (left < 0)
            left = columnViewportPosition(c);
        right = columnViewportPosition(c) + columnWidth(c);
    }
    if (left < 0 || bottom <= top)
        return;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QColor color = QColor::fromRgba(QRgb(style()->styleHint(QStyle::SH_Table_GridLineColor, &option, this)));
    QPainter p(viewport());
    for (int c = firstCol; c <= lastCol; ++c)
        if (!isColumnHidden(c) && columnWidth(c) > 0)
            p.fillRect(QRect(columnViewportPosition(c) + columnWidth(c) - 1, top, 1, bottom - top), color);
    for (int r = firstRow; r <= lastRow; ++r)
        if (!isRowHidden(r) && rowHeight(r) > 0)
            p.fillRect(QRect(left, rowViewportPosition(r) + rowHeight(r) - 1, right - left, 1), color);
    // Without a header row the top of the first row is ruled as well.
    if (top == 0 && horizontalHeader()->isHidden() && verticalScrollMode() == ScrollPerItem)
        p.fillRect(QRect(left, 0, right - left, 1), color);
}

void FlexGrid::beginChange()
{
    ++changeDepth_;
}

void FlexGrid::endChange()
{
    if (--changeDepth_ > 0)
        return;
    updateHeader();
    emitRowColIfMoved();
}

void FlexGrid::updateHeader()
{
    horizontalHeader()->setVisible(model_->fixedRows() > 0 && rows() > 0 && cols() > 0);
}

// --- shape ---------------------------------------------------------------------------------

int FlexGrid::rows() const { return model_->gridRows(); }
int FlexGrid::cols() const { return model_->gridCols(); }
int FlexGrid::fixedRows() const { return model_->fixedRows(); }

void FlexGrid::setRows(int n)
{
    beginChange();
    model_->setRowCount(n);
    if (n <= 0) {
        sortCol_ = -1;
        horizontalHeader()->setSortIndicatorShown(false);
    }
    endChange();
}

void FlexGrid::setCols(int n)
{
    beginChange();
    model_->setColCount(n);
    // Columns added anew start at the header's default width, which no signal announces.
    shownWidth_.clear();
    endChange();
}

void FlexGrid::setFixedRows(int n)
{
    beginChange();
    model_->setFixedRows(n);
    endChange();
}

void FlexGrid::addItem(const QString& tabSeparated, int row)
{
    QStringList cells = tabSeparated.split(QLatin1Char('\t'));
    // A row text ends with a tab after its last cell.
    if (cells.size() > 1 && cells.constLast().isEmpty() && tabSeparated.endsWith(QLatin1Char('\t')))
        cells.removeLast();
    if (cols() == 0)
        setCols(int(cells.size()));
    std::vector<QStringList> one;
    one.push_back(std::move(cells));
    beginChange();
    model_->insertRows(row < 0 ? rows() : row, std::move(one));
    endChange();
}

void FlexGrid::removeItem(int row)
{
    beginChange();
    model_->removeGridRows(row, row);
    endChange();
}

void FlexGrid::appendRows(const QList<QStringList>& rowList)
{
    if (rowList.isEmpty())
        return;
    if (cols() == 0) {
        qsizetype widest = 0;
        for (const QStringList& r : rowList)
            widest = std::max(widest, r.size());
        setCols(int(widest));
    }
    std::vector<QStringList> cells(rowList.cbegin(), rowList.cend());
    beginChange();
    model_->insertRows(rows(), std::move(cells));
    endChange();
}

void FlexGrid::appendRows(int count, CellText text, RowId id)
{
    if (count <= 0)
        return;
    beginChange();
    model_->appendSourceRows(count, std::move(text), std::move(id), false);
    endChange();
}

void FlexGrid::setDataRows(int count, CellText text, RowId id)
{
    beginChange();
    // The new rows come in their list's order: no sorted column is marked any more.
    sortCol_ = -1;
    horizontalHeader()->setSortIndicatorShown(false);
    if (rowsShaped_ || model_->gridRows() <= model_->fixedRows() || count == 0) {
        model_->appendSourceRows(count, std::move(text), std::move(id), true);
    } else {
        // The rows are refilled where they stand: a list of as many rows as before lays
        // nothing out anew, and only the cells are painted again. The grid is left as
        // removing the old rows would leave it: no edit open (and none saved), nothing
        // selected, the first row at the top.
        if (QWidget* editor = indexWidget(currentIndex()))
            closeEditor(editor, QAbstractItemDelegate::NoHint);
        selectionModel()->clear();
        model_->replaceSourceRows(count, std::move(text), std::move(id));
        verticalScrollBar()->setValue(verticalScrollBar()->minimum());
    }
    endChange();
}

void FlexGrid::clear()
{
    model_->clearCells();
}

void FlexGrid::setFormatString(const QString& format)
{
    const QStringList parts = format.split(QLatin1Char('|'));
    beginChange();
    setCols(int(parts.size()));
    if (rows() == 0)
        model_->setRowCount(1);
    for (int c = 0; c < parts.size(); ++c) {
        QString caption = parts.at(c);
        Qt::Alignment a = Qt::AlignLeft;
        if (caption.startsWith(QLatin1Char('^')))
            a = Qt::AlignHCenter;
        else if (caption.startsWith(QLatin1Char('>')))
            a = Qt::AlignRight;
        if (caption.startsWith(QLatin1Char('^')) || caption.startsWith(QLatin1Char('<')) ||
            caption.startsWith(QLatin1Char('>')))
            caption.remove(0, 1);
        model_->setText(0, c, caption);
        setColAlignment(c, a);
        setFixedAlignment(c, a);
    }
    endChange();
}

// --- cells ---------------------------------------------------------------------------------

QString FlexGrid::textMatrix(int row, int col) const { return model_->text(row, col); }
void FlexGrid::setTextMatrix(int row, int col, const QString& text) { model_->setText(row, col, text); }
QString FlexGrid::cellDisplayText(int row, int col) const { return model_->displayText(row, col); }
QVariant FlexGrid::rowData(int row) const { return model_->rowData(row); }
void FlexGrid::setRowData(int row, const QVariant& data) { model_->setRowData(row, data); }
qint64 FlexGrid::rowId(int row) const { return model_->rowId(row); }
void FlexGrid::setRowId(int row, qint64 id) { model_->setRowId(row, id); }
int FlexGrid::sourceRow(int row) const { return model_->sourceRow(row); }
bool FlexGrid::cellChecked(int row, int col) const { return model_->checked(row, col); }

void FlexGrid::setCellChecked(int row, int col, bool checked)
{
    model_->setText(row, col, checked ? QStringLiteral("True") : QStringLiteral("False"));
}

void FlexGrid::setCellBackColor(int row, int col, const QColor& c) { model_->setCellColor(row, col, c, true); }
void FlexGrid::setCellForeColor(int row, int col, const QColor& c) { model_->setCellColor(row, col, c, false); }
void FlexGrid::setRowBackColor(int row, const QColor& c) { model_->setRowColor(row, c, true); }
void FlexGrid::setRowForeColor(int row, const QColor& c) { model_->setRowColor(row, c, false); }
QColor FlexGrid::cellBackColor(int row, int col) const { return model_->cellColor(row, col, true); }
QColor FlexGrid::cellForeColor(int row, int col) const { return model_->cellColor(row, col, false); }
void FlexGrid::setCellBold(int row, int col, bool bold) { model_->setCellBold(row, col, bold); }
void FlexGrid::setRowBold(int row, bool bold) { model_->setRowBold(row, bold); }

// --- columns -------------------------------------------------------------------------------

void FlexGrid::setColDataType(int col, DataType t)
{
    if (col < 0 || col >= cols())
        return;
    model_->column(col).type = t;
    model_->columnChanged(col);
}

FlexGrid::DataType FlexGrid::colDataType(int col) const
{
    return col >= 0 && col < cols() ? model_->column(col).type : TypeText;
}

void FlexGrid::setColFormat(int col, const QString& format)
{
    if (col < 0 || col >= cols())
        return;
    model_->column(col).format = format;
    model_->columnChanged(col);
    scheduleNumberFit(col);
}

QString FlexGrid::colFormat(int col) const
{
    return col >= 0 && col < cols() ? model_->column(col).format : QString();
}

void FlexGrid::setColHidden(int col, bool hidden)
{
    if (col < 0 || col >= cols())
        return;
    model_->column(col).hidden = hidden;
    setColumnHidden(col, hidden);
}

bool FlexGrid::colHidden(int col) const
{
    return col >= 0 && col < cols() && model_->column(col).hidden;
}

void FlexGrid::setColWidth(int col, int twips)
{
    if (col < 0 || col >= cols())
        return;
    const int px = twipsToPx(twips);
    model_->column(col).widthPx = px;
    model_->column(col).widthTwips = std::max(0, twips);
    setWidthPx(col, px);
    scheduleNumberFit(col);   // a width given after the rows still holds the widest value
}

void FlexGrid::setWidthPx(int col, int px)
{
    // A grid filled again with columns of the same widths leaves them alone, and without
    // asking the table: asking it lays out the rows just filled at once, which repaints the
    // grid with everything behind it instead of its cells alone.
    const bool known = size_t(col) < shownWidth_.size() && shownWidth_[size_t(col)] == px;
    if (!known || model_->column(col).hidden)
        setColumnWidth(col, px);
}

int FlexGrid::colWidth(int col) const
{
    if (col < 0 || col >= cols())
        return 0;
    const auto& c = model_->column(col);
    const int px = isColumnHidden(col) ? std::max(0, c.widthPx) : columnWidth(col);
    // Twips given by code read back exactly as long as nothing has resized the column.
    if (c.widthTwips >= 0 && px == c.widthPx)
        return c.widthTwips;
    return px * kTwipsPerPixel;
}

namespace {

Qt::Alignment withVertical(Qt::Alignment a)
{
    if (!(a & Qt::AlignVertical_Mask))
        a |= Qt::AlignVCenter;
    if (!(a & Qt::AlignHorizontal_Mask))
        a |= Qt::AlignLeft;
    return a;
}

} // namespace

void FlexGrid::setColAlignment(int col, Qt::Alignment a)
{
    if (col < 0 || col >= cols())
        return;
    model_->column(col).align = withVertical(a);
    model_->columnChanged(col);
    scheduleNumberFit(col);
}

void FlexGrid::setFixedAlignment(int col, Qt::Alignment a)
{
    if (col < 0 || col >= cols())
        return;
    model_->column(col).fixedAlign = withVertical(a);
    model_->columnChanged(col);
}

namespace {

// The width of a text's widest line.
int widestLine(const QFont& font, const QString& text)
{
    if (!text.contains(QLatin1Char('\n')))
        return gridtext::width(font, text);
    int w = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        w = std::max(w, gridtext::width(font, line));
    return w;
}

} // namespace

void FlexGrid::autoSize(int firstCol, int lastCol)
{
    firstCol = std::max(firstCol, 0);
    lastCol = std::min(lastCol, cols() - 1);
    if (firstCol > lastCol)
        return;
    const QFont headerFont = horizontalHeader()->font();
    const int headPad = 2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, this) + 8;
    const int checkWidth = style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, this) + 10;
    const int fixed = fixedRows();
    const CellMeasure measure = cellMeasure();
    // A sample of the rows decides, so a grid of any length sizes at once.
    const int lastRow = std::min(rows(), fixed + kAutoSizeSample) - 1;

    for (int c = firstCol; c <= lastCol; ++c) {
        int w = 0;
        if (fixed > 0 && rows() > 0) {
            const QString caption = model_->text(0, c);
            if (!caption.isEmpty())
                w = widestLine(model_->cellBold(0, c) ? measure.bold : headerFont, caption) + headPad;
        }
        const bool isBool = model_->column(c).type == TypeBoolean;
        for (int r = fixed; r <= lastRow; ++r) {
            if (isBool) {
                w = std::max(w, checkWidth);
                break;
            }
            w = std::max(w, cellTextWidth(r, c, measure));
        }
        w = std::max(w, 8);
        model_->column(c).widthPx = w;
        model_->column(c).widthTwips = -1;
        setWidthPx(c, w);
        if (size_t(c) >= sizedToRows_.size())
            sizedToRows_.resize(size_t(cols()), false);
        sizedToRows_[size_t(c)] = true;
    }
}

FlexGrid::CellMeasure FlexGrid::cellMeasure() const
{
    CellMeasure m;
    m.font = font();
    m.bold = m.font;
    m.bold.setBold(true);
    m.pad = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1) + 6;
    return m;
}

int FlexGrid::cellTextWidth(int r, int c, const CellMeasure& m) const
{
    const QString t = model_->displayText(r, c);
    if (t.isEmpty())
        return 0;
    int w = widestLine(model_->cellBold(r, c) ? m.bold : m.font, t) + m.pad;
    if (c == 0)
        w += model_->data(model_->index(model_->toModelRow(r), 0), FlexGridModel::IndentRole).toInt() * kIndentPx;
    return w;
}

void FlexGrid::scheduleNumberFit(int col)
{
    if (col < 0)
        sizedToRows_.clear();
    else if (size_t(col) < sizedToRows_.size())
        sizedToRows_[size_t(col)] = false;
    if (numberFitPending_)
        return;
    numberFitPending_ = true;
    QMetaObject::invokeMethod(this, &FlexGrid::fitNumberColumns, Qt::QueuedConnection);
}

void FlexGrid::fitNumberColumns()
{
    numberFitPending_ = false;
    const std::vector<bool> sized = std::exchange(sizedToRows_, {});
    const int fixed = fixedRows();
    const int lastRow = std::min(rows(), fixed + kAutoSizeSample) - 1;
    std::optional<CellMeasure> measure;
    for (int c = 0; c < cols(); ++c) {
        if (size_t(c) < sized.size() && sized[size_t(c)])
            continue;
        auto& column = model_->column(c);
        const bool numbers = (column.align & Qt::AlignRight) ||
                             column.format.contains(QLatin1Char('#')) || column.format.contains(QLatin1Char('0'));
        // A column of width 0 is one the layout hides.
        if (!numbers || column.type == TypeBoolean || column.hidden || isColumnHidden(c) || columnWidth(c) <= 0)
            continue;
        if (!measure)
            measure = cellMeasure();
        int w = 0;
        for (int r = fixed; r <= lastRow; ++r)
            w = std::max(w, cellTextWidth(r, c, *measure));
        if (w <= columnWidth(c))
            continue;
        column.widthPx = w;
        column.widthTwips = -1;
        setWidthPx(c, w);
    }
}

void FlexGrid::setColEditable(int col, bool editable)
{
    if (col < 0 || col >= cols())
        return;
    model_->column(col).editable = editable;
    model_->columnChanged(col);
}

void FlexGrid::setEditable(bool editable)
{
    model_->setAllEditable(editable);
}

void FlexGrid::setExtendLastCol(bool on)
{
    horizontalHeader()->setStretchLastSection(on);
}

void FlexGrid::setRowHeightTwips(int row, int twips)
{
    const int px = std::max(1, twipsToPx(twips));
    if (row >= 0 && row < fixedRows())
        horizontalHeader()->setFixedHeight(px);
    else if (model_->isDataRow(row)) {
        rowsShaped_ = true;
        setRowHeight(model_->toModelRow(row), px);
    }
}

int FlexGrid::rowHeightTwips(int row) const
{
    if (row >= 0 && row < fixedRows()) {
        const QHeaderView* h = horizontalHeader();
        return (h->isVisible() ? h->height() : h->sizeHint().height()) * kTwipsPerPixel;
    }
    if (model_->isDataRow(row))
        return rowHeight(model_->toModelRow(row)) * kTwipsPerPixel;
    return 0;
}

// --- outline -------------------------------------------------------------------------------

void FlexGrid::setRowOutlineLevel(int row, int level) { model_->setOutlineLevel(row, level); }
int FlexGrid::rowOutlineLevel(int row) const { return model_->outlineLevel(row); }
void FlexGrid::setIsSubtotal(int row, bool subtotal) { model_->setSubtotal(row, subtotal); }
bool FlexGrid::isSubtotal(int row) const { return model_->subtotal(row); }

void FlexGrid::setRowHidden(int row, bool hidden)
{
    if (model_->isDataRow(row)) {
        rowsShaped_ = true;
        QTableView::setRowHidden(model_->toModelRow(row), hidden);
    }
}

// --- selection -----------------------------------------------------------------------------

int FlexGrid::row() const { return lastRow_; }
int FlexGrid::col() const { return lastCol_; }

void FlexGrid::moveCurrent(int row, int col)
{
    if (row == lastRow_ && col == lastCol_)
        return;
    lastRow_ = row;
    lastCol_ = col;
    emit RowColChange();
}

void FlexGrid::emitRowColIfMoved()
{
    const QModelIndex cur = currentIndex();
    if (cur.isValid()) {
        moveCurrent(model_->toGridRow(cur.row()), cur.column());
    } else if (lastRow_ >= 0 && lastRow_ < fixedRows() && lastRow_ < rows()) {
        moveCurrent(lastRow_, lastCol_ < cols() ? lastCol_ : cols() - 1);   // still on the header
    } else {
        moveCurrent(-1, -1);
    }
}

void FlexGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    if (syncing_ || changeDepth_ > 0)
        return;
    emitRowColIfMoved();
}

void FlexGrid::setRow(int row)
{
    if (row < -1 || row >= rows())
        return;
    if (row == -1 || row < fixedRows()) {
        syncing_ = true;
        selectionModel()->clear();
        syncing_ = false;
        if (row == -1)
            moveCurrent(-1, -1);
        else
            moveCurrent(row, cols() == 0 ? -1 : std::clamp(lastCol_, 0, cols() - 1));
        return;
    }
    if (cols() == 0)
        return;
    const int c = std::clamp(lastCol_, 0, cols() - 1);
    setCurrentIndex(model_->index(model_->toModelRow(row), c));
    emitRowColIfMoved();
}

void FlexGrid::editAgain(int row, int col, const QString& text)
{
    QTimer::singleShot(0, this, [this, row, col, text] {
        if (!model_->isDataRow(row) || col < 0 || col >= cols())
            return;
        const QModelIndex index = model_->index(model_->toModelRow(row), col);
        setCurrentIndex(index);
        emitRowColIfMoved();
        if (!edit(index, AllEditTriggers, nullptr))
            return;
        if (auto* box = qobject_cast<QLineEdit*>(indexWidget(index))) {
            box->setText(text);
            box->selectAll();
        }
    });
}

void FlexGrid::setCol(int col)
{
    if (col < -1 || col >= cols())
        return;
    if (col >= 0 && model_->isDataRow(lastRow_)) {
        setCurrentIndex(model_->index(model_->toModelRow(lastRow_), col));
        emitRowColIfMoved();
        return;
    }
    moveCurrent(lastRow_, col);
}

void FlexGrid::setSortOnHeaderClick(bool on)
{
    sortOnClick_ = on;
    if (!on)
        horizontalHeader()->setSortIndicatorShown(false);
}

void FlexGrid::headerClicked(int section)
{
    if (!sortOnClick_)
        return;
    const Qt::SortOrder order = section == sortCol_ && sortOrder_ == Qt::AscendingOrder
                                    ? Qt::DescendingOrder
                                    : Qt::AscendingOrder;
    sortByColumn(section, order);
}

void FlexGrid::sortByColumn(int col, Qt::SortOrder order)
{
    if (col < 0 || col >= cols())
        return;
    beginChange();
    model_->sort(col, order);
    sortCol_ = col;
    sortOrder_ = order;
    horizontalHeader()->setSortIndicator(col, order);
    horizontalHeader()->setSortIndicatorShown(sortOnClick_);
    endChange();
}

// --- events --------------------------------------------------------------------------------

void FlexGrid::mousePressEvent(QMouseEvent* e)
{
    pressed_ = e->button() == Qt::LeftButton;
    QTableView::mousePressEvent(e);
}

void FlexGrid::mouseReleaseEvent(QMouseEvent* e)
{
    const bool click = pressed_ && e->button() == Qt::LeftButton;
    pressed_ = false;
    QTableView::mouseReleaseEvent(e);
    if (click)
        emit Click();
}

void FlexGrid::mouseDoubleClickEvent(QMouseEvent* e)
{
    QTableView::mouseDoubleClickEvent(e);
    if (e->button() == Qt::LeftButton)
        emit DblClick();
}

void FlexGrid::keyPressEvent(QKeyEvent* e)
{
    QTableView::keyPressEvent(e);
}

void FlexGrid::focusInEvent(QFocusEvent* e)
{
    // Qt puts the cursor on the first cell when a view gets the focus by keyboard; the
    // grid keeps "no current row" until the user or the code chooses one.
    const bool hadCurrent = currentIndex().isValid();
    syncing_ = true;
    QTableView::focusInEvent(e);
    if (!hadCurrent && currentIndex().isValid())
        selectionModel()->clearCurrentIndex();
    syncing_ = false;
}

bool FlexGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    // Ask BeforeEdit only when an editor would really open now: an editable cell, no edit
    // running, and a trigger that opens at once (a click on the current cell waits for the
    // double-click interval and comes back here as a forced edit).
    const bool opens = index.isValid() && (model_->flags(index) & Qt::ItemIsEditable) &&
                       state() != EditingState && trigger != SelectedClicked &&
                       (trigger == AllEditTriggers || (trigger & editTriggers()));
    if (opens) {
        bool cancel = false;
        emit BeforeEdit(model_->toGridRow(index.row()), index.column(), cancel);
        if (cancel)
            return false;
    }
    return QTableView::edit(index, trigger, event);
}

} // namespace ferrow
