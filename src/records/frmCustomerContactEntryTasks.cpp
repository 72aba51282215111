// The "Task Info" tab of the client contact editor: the contact's task lines in a grid, the
// task editor that changes them one at a time, and the queue of lines to remove. Nothing here
// writes to the database: the contact's Save writes the lines with the contact.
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

enum TaskColumn { ColID, ColComplete, ColTask, ColTaskID, ColQty, ColCategory, ColItem, ColNotes, ColInvoice, ColPrice, ColCount };

const char* const kLineMessage = "You must enter a task and quantity before saving. If Category selected, you must "
                                 "select item. Qty must be numeric.";

// A number as plain text: 2 as "2", 1.5 as "1.5", no separators.
QString plainNumber(double v)
{
    if (v == std::trunc(v) && std::fabs(v) < 1e15)
        return QString::number(qint64(v));
    return QString::number(v, 'g', 15);
}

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
    auto* column = new QVBoxLayout(page);
    vsfgTasks = new ferrow::FlexGrid(page);
    vsfgTasks->setObjectName("vsfgTasks");
    // Rows are addressed by number while the editor holds one: sorting would move them.
    vsfgTasks->setSortOnHeaderClick(false);
    vsfgTasks->setMinimumSize(680, 180);
    column->addWidget(vsfgTasks, 1);

    auto* editor = new QHBoxLayout;
    auto* left = new QFormLayout;
    cmbTask = ui::dropDown("cmbTask", page);
    left->addRow("Task:", cmbTask);
    txtQty = ui::lineEdit("txtQty", 0, page);
    txtQty->setMaximumWidth(90);
    left->addRow("Qty:", txtQty);
    cmbCategory = ui::dropDown("cmbCategory", page);
    left->addRow("Category", cmbCategory);
    cmbItem = ui::dropDown("cmbItem", page);
    left->addRow("Item:", cmbItem);
    for (QComboBox* c : {cmbTask, cmbCategory, cmbItem}) {
        c->setMinimumContentsLength(24);
        c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        modMain::InstallTypeAhead(c);
    }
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
    connect(cmbCategory, &QComboBox::currentIndexChanged, this, &frmCustomerContactEntry::cmbCategory_Click);
    connect(bntNew, &QPushButton::clicked, this, &frmCustomerContactEntry::bntNew_Click);
    connect(btnUpdate, &QPushButton::clicked, this, &frmCustomerContactEntry::btnUpdate_Click);
    connect(btnDelete, &QPushButton::clicked, this, &frmCustomerContactEntry::btnDelete_Click);
}

// --- the grid ----------------------------------------------------------------------------------

void frmCustomerContactEntry::SetupTasksGrid()
{
    vsfgTasks->setRows(0);
    vsfgTasks->setCols(ColCount);
    vsfgTasks->setFixedRows(1);
    vsfgTasks->addItem("ID\tComplete\tTask\tTaskID\tQty\tCategory\tItem\tNotes\tInvoice\tPrice");
}

void frmCustomerContactEntry::FormatTasksGrid()
{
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

void frmCustomerContactEntry::LoadTasksGrid(const QList<data::ContactTaskLine>& lines)
{
    SetupTasksGrid();
    QList<QStringList> rows;
    rows.reserve(lines.size());
    for (const data::ContactTaskLine& l : lines)
        rows.append(cells(l));
    vsfgTasks->appendRows(rows);
    FormatTasksGrid();
}

void frmCustomerContactEntry::resetTasks(const QList<data::ContactTaskLine>& lines)
{
    LoadTasksGrid(lines);
    ClearTaskFields();
    lstDelete.clear();
}

QList<data::ContactTaskLine> frmCustomerContactEntry::gridLines() const
{
    QList<data::ContactTaskLine> lines;
    for (int r = 1; r < vsfgTasks->rows(); ++r) {
        data::ContactTaskLine l;
        l.id = vsfgTasks->textMatrix(r, ColID).toLongLong();
        l.complete = vsfgTasks->cellChecked(r, ColComplete);
        l.taskID = vsfgTasks->textMatrix(r, ColTaskID).toLongLong();
        l.taskName = vsfgTasks->textMatrix(r, ColTask);
        // Update let only numbers into these cells.
        readNumberText(vsfgTasks->textMatrix(r, ColQty), &l.qty);
        l.category = vsfgTasks->textMatrix(r, ColCategory);
        l.itemDesc = vsfgTasks->textMatrix(r, ColItem);
        l.notes = vsfgTasks->textMatrix(r, ColNotes);
        l.invoiceID = vsfgTasks->textMatrix(r, ColInvoice).toLongLong();
        double price = 0;
        if (readNumberText(vsfgTasks->textMatrix(r, ColPrice), &price))
            l.price = price;
        lines.append(l);
    }
    return lines;
}

// --- the task editor ---------------------------------------------------------------------------

void frmCustomerContactEntry::ClearTaskFields()
{
    {
        const QSignalBlocker b1(cmbTask), b2(cmbCategory), b3(cmbItem);
        cmbTask->setCurrentIndex(-1);
        cmbCategory->setCurrentIndex(-1);
        cmbItem->clear();
    }
    txtQty->setText("1");
    chkComplete->setChecked(false);
    txtNotes->clear();
    txtTaskID.clear();
    txtRow = 0;
    txtInvoice.clear();
    txtAmount->setText(QString());
}

void frmCustomerContactEntry::cmbCategory_Click()
{
    const QSignalBlocker block(cmbItem);
    cmbItem->clear();
    if (cmbCategory->currentIndex() < 0)
        return;
    cmbItem->addItems(data::taskItems(cmbCategory->currentText(), lblContractID->text().toLongLong()));
    cmbItem->setCurrentIndex(-1);
}

void frmCustomerContactEntry::vsfgTasks_Click()
{
    const int r = vsfgTasks->row();
    if (r < 1)
        return;
    txtRow = r;
    txtTaskID = vsfgTasks->textMatrix(r, ColID);
    chkComplete->setChecked(vsfgTasks->cellChecked(r, ColComplete));
    if (!modMain::SelectLookupID(cmbTask, vsfgTasks->textMatrix(r, ColTaskID).toLongLong()))
        cmbTask->setCurrentIndex(-1);
    txtQty->setText(vsfgTasks->textMatrix(r, ColQty));
    const QString category = vsfgTasks->textMatrix(r, ColCategory);
    {
        const QSignalBlocker block(cmbCategory);
        cmbCategory->setCurrentIndex(category.isEmpty() ? -1 : cmbCategory->findText(category, Qt::MatchExactly));
    }
    cmbCategory_Click();
    if (cmbCategory->currentIndex() >= 0) {
        const QString item = vsfgTasks->textMatrix(r, ColItem);
        int i = cmbItem->findText(item, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (i < 0 && !item.isEmpty()) {
            // The record has since changed its name or gone: the line keeps the text it has.
            cmbItem->addItem(item);
            i = cmbItem->count() - 1;
        }
        cmbItem->setCurrentIndex(i);
    }
    txtNotes->setPlainText(vsfgTasks->textMatrix(r, ColNotes));
    txtInvoice = vsfgTasks->textMatrix(r, ColInvoice);
    txtAmount->setText(vsfgTasks->textMatrix(r, ColPrice));
}

void frmCustomerContactEntry::btnUpdate_Click()
{
    double qty = 0;
    double price = 0;
    const QString priceText = txtAmount->text();
    // A price that is not a number is refused like a quantity, never stored as 0.
    const bool priceOk = priceText.trimmed().isEmpty() || readNumberText(priceText, &price);
    if (cmbTask->currentIndex() < 0 || cmbTask->currentText().isEmpty() || txtQty->text().isEmpty() ||
        !readNumberText(txtQty->text(), &qty) || (cmbCategory->currentIndex() >= 0 && cmbItem->currentIndex() < 0) ||
        !priceOk) {
        ferrow::msgBox(kLineMessage, ferrow::vbOKOnly, "Required Fields");
        return;
    }
    QStringList c(ColCount);
    c[ColID] = txtTaskID;
    c[ColComplete] = chkComplete->isChecked() ? "True" : "False";
    c[ColTask] = cmbTask->currentText();
    c[ColTaskID] = QString::number(cmbTask->currentData().toLongLong());
    c[ColQty] = txtQty->text();
    c[ColCategory] = cmbCategory->currentIndex() >= 0 ? cmbCategory->currentText() : QString();
    c[ColItem] = cmbItem->currentIndex() >= 0 ? cmbItem->currentText() : QString();
    c[ColNotes] = txtNotes->toPlainText();
    c[ColPrice] = priceText.trimmed().isEmpty() ? QString() : plainNumber(price);
    if (txtRow > 0 && txtRow < vsfgTasks->rows()) {
        for (int col = 0; col < ColCount; ++col)
            if (col != ColInvoice)
                vsfgTasks->setTextMatrix(txtRow, col, c[col]);
    } else {
        vsfgTasks->appendRows({c});
    }
    FormatTasksGrid();
    ClearTaskFields();
    cmbTask->setFocus();
}

void frmCustomerContactEntry::btnDelete_Click()
{
    if (txtRow > 0 && txtRow < vsfgTasks->rows() &&
        ferrow::msgBox("Are you sure you want to permanently delete the selected Task?", ferrow::vbYesNo,
                       "Delete Confirmation") == ferrow::vbYes) {
        if (!txtInvoice.isEmpty()) {
            // Billing's invoice refers to the line.
            ferrow::msgBox("This Task has been Billed. It cannot be deleted.", ferrow::vbOKOnly, "Cannot Delete");
        } else {
            if (!txtTaskID.isEmpty())
                lstDelete.append(txtTaskID.toLongLong());
            vsfgTasks->removeItem(txtRow);
        }
    }
    ClearTaskFields();
}

void frmCustomerContactEntry::bntNew_Click()
{
    ClearTaskFields();
    cmbTask->setFocus();
}
