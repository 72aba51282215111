// The twelve record grids of the workspace: how each shows the list the data layer reads for
// it, the tab dispatch and the filters of the Issues, Drivers and Accidents tabs.
//
// Every grid is rebuilt whole from one query; the rows go into the grid in one pass, so a
// tab of tens of thousands of records fills about as fast as the query itself reads them.
#include "contracts/frmContractEntryPrivate.h"

#include "grid/FlexGrid.h"
#include "controls/Services.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QPlainTextEdit>
#include <QTabWidget>

#include <memory>

using ferrow::FlexGrid;

namespace {

FlexGrid::DataType gridType(data::ColumnType type)
{
    switch (type) {
    case data::ColumnType::Date:
        return FlexGrid::TypeDate;
    case data::ColumnType::Boolean:
        return FlexGrid::TypeBoolean;
    case data::ColumnType::Text:
    case data::ColumnType::Money:
        break;
    }
    return FlexGrid::TypeText;
}

} // namespace

int frmContractEntry::selectedRow(const FlexGrid* g)
{
    return g && g->rows() > 1 ? g->row() : -1;
}

int frmContractEntry::column(int tab, const char* caption)
{
    return data::listColumn(contract_entry::recordTab(tab)->list, QString::fromLatin1(caption));
}

QString frmContractEntry::selectedText(int tab, const char* caption) const
{
    const FlexGrid* g = grids_[tab];
    const int row = selectedRow(g);
    if (row < 1 || !tables_[tab])
        return QString();
    return tables_[tab]->text(g->sourceRow(row), column(tab, caption));
}

data::RecordFilter frmContractEntry::recordFilter() const
{
    data::RecordFilter f;
    auto chosen = [](const QComboBox* c) {
        return c->currentIndex() >= 0 ? std::optional<QString>(c->currentText()) : std::nullopt;
    };
    f.issueStatus = chosen(cmbFilterStatus);
    f.issuePriority = chosen(cmbFilterPriority);
    f.issueCategory = chosen(cmbFilterCategory);
    if (chkFilterDate->isChecked())
        f.issueDate = data::DateRange{dtFilterDateStart->date(), dtFilterDateEnd->date()};
    if (chkFilterDue->isChecked())
        f.dueDate = data::DateRange{dtFilterDueStart->date(), dtFilterDueEnd->date()};
    f.activeDriversOnly = chkDriverActive->isChecked();
    f.cdlOnly = chkCDLOnly->isChecked();
    f.recordableOnly = chkRecordable->isChecked();
    return f;
}

FlexGrid* frmContractEntry::gridOfTab(int tab) const
{
    return tab > TabClientInfo && tab < TabCount ? grids_[tab] : nullptr;
}

void frmContractEntry::loadGrid(int tab)
{
    const contract_entry::RecordTab* info = contract_entry::recordTab(tab);
    const data::RecordList list = info->list;
    const QList<data::ListColumn>& columns = data::listColumns(list);
    FlexGrid* g = ensureGrid(tab);
    const int n = columns.size();

    // The header and the columns' settings are made once; a reload only swaps the rows.
    if (g->cols() != n || g->rows() == 0 || g->fixedRows() != 1) {
        g->setRows(0);
        g->setCols(n);
        g->setFixedRows(1);
        QStringList header;
        for (const data::ListColumn& c : columns)
            header << c.caption;
        g->addItem(header.join('\t'));
        for (int c = 0; c < n; ++c) {
            g->setColAlignment(c, Qt::AlignCenter);
            g->setFixedAlignment(c, Qt::AlignCenter);
            g->setColDataType(c, gridType(columns[c].type));
            if (columns[c].type == data::ColumnType::Money)
                g->setColFormat(c, "$#,##0.00");
        }
    }

    // The grid keeps the list as read and makes a cell's text only when it is shown; each row
    // names its record by the list's ID.
    auto table = std::make_shared<const data::RecordTable>(
        stored_.id > 0 ? data::readRecordTable(list, stored_.id, recordFilter()) : data::RecordTable());
    tables_[tab] = table;
    g->setDataRows(
        table->rowCount(), [table](int row, int col) { return table->text(row, col); },
        [table](int row) { return table->id(row); });
    if (tab == TabIssues) {
        // An open issue of high priority stands out in red.
        const int priority = column(tab, "Priority"), status = column(tab, "Status");
        for (int r = 0; r < table->rowCount(); ++r)
            if (table->text(r, priority) == QLatin1String("High") && table->text(r, status) == QLatin1String("Open"))
                g->setRowBackColor(r + 1, QColor(255, 0, 0));
    }

    // The free-text column keeps its width; the others fit their texts.
    const int fixedCol = info->fixedColumn ? column(tab, info->fixedColumn) : -1;
    if (fixedCol < 0) {
        g->autoSize(0, n - 1);
    } else {
        g->autoSize(0, fixedCol - 1);
        g->autoSize(fixedCol + 1, n - 1);
        g->setColWidth(fixedCol, info->fixedWidth);
    }

    if (tab == TabIssues)
        vsfgIssue_RowColChange();
}

void frmContractEntry::LoadIssueGrid() { guarded([this] { loadGrid(TabIssues); }); }
void frmContractEntry::LoadVehicleGrid() { guarded([this] { loadGrid(TabVehicles); }); }
void frmContractEntry::LoadDriverGrid() { guarded([this] { loadGrid(TabDrivers); }); }
void frmContractEntry::LoadAccidentGrid() { guarded([this] { loadGrid(TabAccidents); }); }
void frmContractEntry::LoadInspectionGrid() { guarded([this] { loadGrid(TabInspections); }); }
void frmContractEntry::LoadDrugTestGrid() { guarded([this] { loadGrid(TabDrugTests); }); }
void frmContractEntry::LoadRegDocsGrid() { guarded([this] { loadGrid(TabRegDocs); }); }
void frmContractEntry::LoadScoresGrid() { guarded([this] { loadGrid(TabScores); }); }
void frmContractEntry::LoadContactsGrid() { guarded([this] { loadGrid(TabContacts); }); }
void frmContractEntry::LoadNotesGrid() { guarded([this] { loadGrid(TabNotes); }); }
void frmContractEntry::LoadOnsiteContractGrid() { guarded([this] { loadGrid(TabReports); }); }
void frmContractEntry::LoadBillingGrid() { guarded([this] { loadGrid(TabBilling); }); }

void frmContractEntry::RefreshCurrentTab()
{
    const int tab = SSTab1->currentIndex();
    if (tab > TabClientInfo && tab < TabCount)
        guarded([this, tab] { loadGrid(tab); });
}

void frmContractEntry::SSTab1_Click() { RefreshCurrentTab(); }

void frmContractEntry::btnFilterFind_Click() { LoadIssueGrid(); }

void frmContractEntry::btnFilterClear_Click()
{
    const QDate today = ferrow::clock().today();
    cmbFilterStatus->setCurrentIndex(-1);
    cmbFilterPriority->setCurrentIndex(-1);
    cmbFilterCategory->setCurrentIndex(-1);
    chkFilterDate->setChecked(false);
    dtFilterDateStart->setDate(today);
    dtFilterDateEnd->setDate(today);
    chkFilterDue->setChecked(false);
    dtFilterDueStart->setDate(today);
    dtFilterDueEnd->setDate(today);
    LoadIssueGrid();
}

void frmContractEntry::chkDriverActive_Click() { LoadDriverGrid(); }
void frmContractEntry::chkCDLOnly_Click() { LoadDriverGrid(); }
void frmContractEntry::chkRecordable_Click() { LoadAccidentGrid(); }

void frmContractEntry::vsfgIssue_RowColChange()
{
    txtIssueDescription->setPlainText(selectedText(TabIssues, "Description"));
}
