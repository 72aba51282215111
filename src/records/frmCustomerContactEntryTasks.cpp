// The "Task Info" tab of the client contact editor: the contact's task lines in a grid, the
// task editor that changes them one at a time, and the queue of lines to remove. The lines are
// kept as typed values (lines_); the grid shows them, one row each, and is never read back.
// Nothing here writes to the database: the contact's Save writes the lines with the contact.
#include "records/frmCustomerContactEntry.h"

#include "core/FormHelpers.h"
#include "core/modMain.h"
#include "grid/FlexGrid.h"
#include "controls/FormattedTextBox.h"
#include "controls/MessageBox.h"
#include "records/RecordEditorForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// The grid's columns in order: cells() fills a row in this order, SetupTasksGrid's header names
// them in the same order, and ColCount (10) sizes both the row list and the grid.
enum TaskColumn { ColID, ColComplete, ColTask, ColTaskID, ColQty, ColCategory, ColItem, ColNotes, ColInvoice, ColPrice, ColCount };

// Shown for every refusal in takeTaskLine, including a price that is not a number, although the
// text does not mention price.
const char* const kLineMessage = "You must enter a task and quantity before saving. If Category selected, you must "
                                 "select item. Qty must be numeric.";

// A number as plain text: 2 as "2", 1.5 as "1.5", no separators.
QString plainNumber(double v)
{
    // Whole values go through qint64, so 3.0 shows as "3". Others use 15 significant digits, so
    // 1.5 shows as "1.5". The 1e15 bound keeps the cast inside qint64's range.
    if (v == std::trunc(v) && std::fabs(v) < 1e15)
        return QString::number(qint64(v));
    return QString::number(v, 'g', 15);
}

// One grid row's texts in TaskColumn order. IDs of 0 or less show as empty, complete shows as
// "True"/"False" for the boolean column, and a line with no price shows an empty cell.
QStringList cells(const data::ContactTaskLine& l)
{
    QStringList c(ColCount);
    c[ColID] = l.id > 0 ? QString::number(l.id) : QString();
    c[ColComplete] = l.complete ? "True" : "False";
    c[ColTask] = l.taskName;
    c[ColTaskID] = l.taskID > 0 ? QString::number(l.taskID) : QString();
    c[ColQty] = plainNumber(l.qty);
    c[ColCategory] = l.category;
    c[ColItem] = l.itemDesc;
    c[ColNotes] = l.notes;
    c[ColInvoice] = l.invoiceID > 0 ? QString::number(l.invoiceID) : QString();
    c[ColPrice] = l.price ? plainNumber(*l.price) : QString();
    return c;
}

} // namespace

// ferrow::readNumber is tried first. Only when it fails does the user's locale read the trimmed
// text. In both cases an infinite or NaN result is refused.
bool frmCustomerContactEntry::readNumberText(const QString& text, double* value)
{
    if (ferrow::readNumber(text, value))
        return std::isfinite(*value);
    bool ok = false;
    *value = QLocale().toDouble(text.trimmed(), &ok);
    return ok && std::isfinite(*value);
}

void frmCustomerContactEntry::buildTaskTab(QWidget* page)
{
    // The grid takes the spare height (stretch 1). The editor sits below it, with the notes column
    // stretching, and the button row goes under both.
    auto* column = new QVBoxLayout(page);
    vsfgTasks = new ferrow::FlexGrid(page);
    vsfgTasks->setObjectName("vsfgTasks");
    // Rows are addressed by number while the editor holds one: sorting would move them.
    vsfgTasks->setSortOnHeaderClick(false);
    vsfgTasks->setMinimumSize(680, 180);
    column->addWidget(vsfgTasks, 1);

    auto* editor = new QHBoxLayout;
    auto* left = new QFormLayout;
    cmbTask = ui::pickList("cmbTask", 24, page);
    left->addRow("Task:", cmbTask);
    txtQty = ui::lineEdit("txtQty", 0, page);
    txtQty->setMaximumWidth(90);
    left->addRow("Qty:", txtQty);
    cmbCategory = ui::pickList("cmbCategory", 24, page);
    left->addRow("Category", cmbCategory);
    cmbItem = ui::pickList("cmbItem", 24, page);
    left->addRow("Item:", cmbItem);
    chkComplete = ui::checkBox("chkComplete", "Complete", page);
    left->addRow(QString(), chkComplete);
    txtAmount = ui::formatted("txtAmount", "$#,##0.00;($#,##0.00)", page);
    txtAmount->setMaximumWidth(110);
    left->addRow("Price:", txtAmount);
    editor->addLayout(left);

    auto* right = new QFormLayout;
    txtNotes = ui::memo("txtNotes", page);
    right->addRow("Notes:", txtNotes);
    editor->addLayout(right, 1);
    column->addLayout(editor);

    bntNew = ui::button("bntNew", "New", page);
    btnUpdate = ui::button("btnUpdate", "Update", page);
    btnDelete = ui::button("btnDelete", "Delete", page);
    column->addLayout(ui::buttonRow({bntNew, btnUpdate, btnDelete}));

    connect(vsfgTasks, &ferrow::FlexGrid::Click, this, &frmCustomerContactEntry::vsfgTasks_Click);
    // currentIndexChanged also fires on changes made in code, so ClearTaskFields and
    // vsfgTasks_Click block it and handle the item list themselves.
    connect(cmbCategory, &QComboBox::currentIndexChanged, this, &frmCustomerContactEntry::cmbCategory_Click);
    connect(bntNew, &QPushButton::clicked, this, &frmCustomerContactEntry::bntNew_Click);
    connect(btnUpdate, &QPushButton::clicked, this, &frmCustomerContactEntry::btnUpdate_Click);
    connect(btnDelete, &QPushButton::clicked, this, &frmCustomerContactEntry::btnDelete_Click);
}

// --- the grid ----------------------------------------------------------------------------------

void frmCustomerContactEntry::SetupTasksGrid()
{
    // The grid is emptied down to a single fixed header row, so data rows start at row 1 and line
    // i of lines_ is always row i + 1.
    vsfgTasks->setRows(0);
    vsfgTasks->setCols(ColCount);
    vsfgTasks->setFixedRows(1);
    vsfgTasks->addItem("ID\tComplete\tTask\tTaskID\tQty\tCategory\tItem\tNotes\tInvoice\tPrice");
}

void frmCustomerContactEntry::FormatTasksGrid()
{
    // Run after every change to the rows, so the measured widths follow the current texts.
    for (int c = 0; c < ColCount; ++c) {
        vsfgTasks->setColAlignment(c, Qt::AlignCenter);
        vsfgTasks->setFixedAlignment(c, Qt::AlignCenter);
    }
    // Notes gets a fixed width and the IDs are hidden: measuring their texts would be wasted.
    vsfgTasks->autoSize(ColComplete, ColTask);
    vsfgTasks->autoSize(ColQty, ColItem);
    vsfgTasks->autoSize(ColInvoice, ColPrice);
    vsfgTasks->setColWidth(ColNotes, 2000);
    // Sized on the typed text, a price would be cut once shown as money.
    vsfgTasks->setColWidth(ColPrice, std::max(vsfgTasks->colWidth(ColPrice), 1300));
    vsfgTasks->setColHidden(ColID, true);
    vsfgTasks->setColHidden(ColTaskID, true);
    vsfgTasks->setColDataType(ColComplete, ferrow::FlexGrid::TypeBoolean);
    vsfgTasks->setColFormat(ColPrice, "$#,##0.00");
    vsfgTasks->viewport()->update();
}

// The grid is rebuilt from lines_ alone. Each row's id is that line's id, which is 0 for a line
// not yet saved.
void frmCustomerContactEntry::LoadTasksGrid()
{
    SetupTasksGrid();
    QList<QStringList> rows;
    rows.reserve(lines_.size());
    for (const data::ContactTaskLine& l : std::as_const(lines_))
        rows.append(cells(l));
    vsfgTasks->appendRows(rows);
    for (int i = 0; i < lines_.size(); ++i)
        vsfgTasks->setRowId(i + 1, lines_.at(i).id);
    FormatTasksGrid();
}

void frmCustomerContactEntry::showLine(int i)
{
    // Only row i + 1 is rewritten, in place; the other rows and their order stay as they are.
    const QStringList c = cells(lines_.at(i));
    for (int col = 0; col < ColCount; ++col)
        vsfgTasks->setTextMatrix(i + 1, col, c.at(col));
    vsfgTasks->setRowId(i + 1, lines_.at(i).id);
}

void frmCustomerContactEntry::resetTasks(const QList<data::ContactTaskLine>& lines)
{
    // After this, stored and shown lines are equal and the removal queue is empty, so
    // hasUnsavedChanges sees no change to the lines. This also means removals from an earlier
    // contact are never carried into this one.
    storedLines_ = lines_ = lines;
    LoadTasksGrid();
    ClearTaskFields();
    lstDelete.clear();
}

// --- the task editor ---------------------------------------------------------------------------

void frmCustomerContactEntry::ClearTaskFields()
{
    {
        // With signals blocked, clearing the category does not run cmbCategory_Click; the item
        // list is emptied directly on the next line instead.
        const QSignalBlocker b1(cmbTask), b2(cmbCategory), b3(cmbItem);
        cmbTask->setCurrentIndex(-1);
        cmbCategory->setCurrentIndex(-1);
        cmbItem->clear();
    }
    // The editor starts at quantity 1. The snapshot at the end includes it, so an untouched editor
    // does not count as typing.
    txtQty->setText("1");
    chkComplete->setChecked(false);
    txtNotes->clear();
    editing_ = -1;
    txtAmount->setText(QString());
    taskEditorAsShown_ = taskEditorControls();
}

QVariantList frmCustomerContactEntry::taskEditorControls() const
{
    // Task and category are compared by index, but the item by its text, because the item list is
    // rebuilt per category and can gain an extra entry.
    return {cmbTask->currentIndex(), txtQty->text(),         cmbCategory->currentIndex(), cmbItem->currentText(),
            chkComplete->isChecked(), txtNotes->toPlainText(), txtAmount->text()};
}

void frmCustomerContactEntry::cmbCategory_Click()
{
    // The item list is refilled for the chosen category and this contract, with nothing selected,
    // so Update refuses until the user picks an item.
    const QSignalBlocker block(cmbItem);
    cmbItem->clear();
    if (cmbCategory->currentIndex() < 0)
        return;
    cmbItem->addItems(data::taskItems(cmbCategory->currentText(), stored_.contractID));
    cmbItem->setCurrentIndex(-1);
}

void frmCustomerContactEntry::vsfgTasks_Click()
{
    // Row 0 is the header and rows past lines_ are ignored. With three lines, clicking row 2 sets
    // editing_ to 1.
    const int r = vsfgTasks->row();
    if (r < 1 || r > lines_.size())
        return;
    editing_ = r - 1;
    const data::ContactTaskLine& line = lines_.at(editing_);
    chkComplete->setChecked(line.complete);
    // A task no longer in the list leaves the task box empty, and Update refuses until one is
    // chosen.
    if (!modMain::SelectLookupID(cmbTask, line.taskID))
        cmbTask->setCurrentIndex(-1);
    txtQty->setText(plainNumber(line.qty));
    const QString& category = line.category;
    {
        // The category is set with signals blocked and cmbCategory_Click is called once by hand,
        // so the items load even when the index did not change and therefore no signal would fire.
        const QSignalBlocker block(cmbCategory);
        cmbCategory->setCurrentIndex(category.isEmpty() ? -1 : cmbCategory->findText(category, Qt::MatchExactly));
    }
    cmbCategory_Click();
    // An item is sought only when the line's category was found. A line whose category is gone
    // shows neither a category nor an item.
    if (cmbCategory->currentIndex() >= 0) {
        const QString& item = line.itemDesc;
        int i = cmbItem->findText(item, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (i < 0 && !item.isEmpty()) {
            // The record has since changed its name or gone: the line keeps the text it has.
            cmbItem->addItem(item);
            i = cmbItem->count() - 1;
        }
        cmbItem->setCurrentIndex(i);
    }
    txtNotes->setPlainText(line.notes);
    txtAmount->setText(line.price ? plainNumber(*line.price) : QString());
    // The snapshot is taken after the controls are filled, so merely showing a line does not count
    // as unsaved typing.
    taskEditorAsShown_ = taskEditorControls();
}

// The result is not needed here: a refused line has already shown its message.
void frmCustomerContactEntry::btnUpdate_Click() { takeTaskLine(); }

bool frmCustomerContactEntry::takeTaskLine()
{
    double qty = 0;
    double price = 0;
    const QString priceText = txtAmount->text();
    // A price that is not a number is refused like a quantity, never stored as 0.
    const bool priceOk = priceText.trimmed().isEmpty() || readNumberText(priceText, &price);
    // Refused are: no task, an empty or non-numeric quantity, a category chosen without an item,
    // or a price that cannot be read.
    if (cmbTask->currentIndex() < 0 || cmbTask->currentText().isEmpty() || txtQty->text().isEmpty() ||
        !readNumberText(txtQty->text(), &qty) || (cmbCategory->currentIndex() >= 0 && cmbItem->currentIndex() < 0) ||
        !priceOk) {
        ferrow::msgBox(kLineMessage, ferrow::vbOKOnly, "Required Fields");
        return false;
    }
    // The line keeps its ID and invoice; the rest is what the task editor shows.
    data::ContactTaskLine line = editing_ >= 0 && editing_ < lines_.size() ? lines_.at(editing_) : data::ContactTaskLine{};
    line.complete = chkComplete->isChecked();
    line.taskID = cmbTask->currentData().toLongLong();
    line.taskName = cmbTask->currentText();
    line.qty = qty;
    line.category = cmbCategory->currentIndex() >= 0 ? cmbCategory->currentText() : QString();
    line.itemDesc = cmbItem->currentIndex() >= 0 ? cmbItem->currentText() : QString();
    line.notes = txtNotes->toPlainText();
    line.price = priceText.trimmed().isEmpty() ? std::nullopt : std::optional<double>(price);
    // An edited line replaces its row in place. Otherwise the line is appended, and its row number
    // equals the new size of lines_: a fourth line goes to row 4, just under the three before it.
    if (editing_ >= 0 && editing_ < lines_.size()) {
        lines_[editing_] = line;
        showLine(editing_);
    } else {
        lines_.append(line);
        vsfgTasks->appendRows({cells(line)});
        vsfgTasks->setRowId(lines_.size(), line.id);
    }
    FormatTasksGrid();
    // Clearing sets editing_ back to -1, so the next Update appends a new line unless a row is
    // clicked first.
    ClearTaskFields();
    cmbTask->setFocus();
    return true;
}

void frmCustomerContactEntry::btnDelete_Click()
{
    // With no line held, nothing is asked and the editor is only cleared.
    if (editing_ >= 0 && editing_ < lines_.size() &&
        ferrow::msgBox("Are you sure you want to permanently delete the selected Task?", ferrow::vbYesNo,
                       "Delete Confirmation") == ferrow::vbYes) {
        const data::ContactTaskLine& line = lines_.at(editing_);
        // A billed line stays in both lines_ and the grid.
        if (line.invoiceID > 0) {
            // Billing's invoice refers to the line.
            ferrow::msgBox("This Task has been Billed. It cannot be deleted.", ferrow::vbOKOnly, "Cannot Delete");
        } else {
            // A line never saved (id 0) is simply dropped. A stored line is queued so that the
            // next save removes it.
            if (line.id > 0)
                lstDelete.append(line.id);
            lines_.removeAt(editing_);
            // The grid row is removed at the same position, keeping line i matched to row i + 1
            // for the lines that follow.
            vsfgTasks->removeItem(editing_ + 1);
        }
    }
    // Runs after every path (deleted, refused, or answered No), so the editor always ends empty
    // and holds no line.
    ClearTaskFields();
}

void frmCustomerContactEntry::bntNew_Click()
{
    ClearTaskFields();
    // Focus goes to the task box, the first field Update requires.
    cmbTask->setFocus();
}
