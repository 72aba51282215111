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

// The free-text column of a grid, kept at a fixed width (in twips).
struct FixedColumn {
    int tab;
    int col;
    int width;
};
const FixedColumn kFixedColumns[] = {
    {frmContractEntry::TabIssues, 8, 4000},   {frmContractEntry::TabVehicles, 13, 2000},
    {frmContractEntry::TabAccidents, 11, 2000}, {frmContractEntry::TabInspections, 7, 2000},
    {frmContractEntry::TabDrugTests, 7, 2000}, {frmContractEntry::TabRegDocs, 3, 2000},
    {frmContractEntry::TabScores, 10, 2000},  {frmContractEntry::TabContacts, 6, 2000},
    {frmContractEntry::TabNotes, 2, 2000},    {frmContractEntry::TabReports, 2, 2000},
};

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
    const data::RecordList list = contract_entry::tabKind(tab)->list;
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

    // The grid keeps the list as read and makes a cell's text only when it is shown.
    auto table = std::make_shared<const data::RecordTable>(
        contractID_ > 0 ? data::readRecordTable(list, contractID_, recordFilter()) : data::RecordTable());
    g->setDataRows(table->rowCount(), [table](int row, int col) { return table->text(row, col); });
    if (tab == TabIssues) {
        // An open issue of high priority stands out in red.
        for (int r = 0; r < table->rowCount(); ++r)
            if (table->text(r, 7) == QLatin1String("High") && table->text(r, 6) == QLatin1String("Open"))
                g->setRowBackColor(r + 1, QColor(255, 0, 0));
    }

    // The free-text column keeps its width; the others fit their texts.
    int fixedCol = -1;
    for (const FixedColumn& f : kFixedColumns)
        if (f.tab == tab)
            fixedCol = f.col;
    if (fixedCol < 0) {
        g->autoSize(0, n - 1);
    } else {
        g->autoSize(0, fixedCol - 1);
        g->autoSize(fixedCol + 1, n - 1);
        for (const FixedColumn& f : kFixedColumns)
            if (f.tab == tab)
                g->setColWidth(f.col, f.width);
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
    FlexGrid* g = grids_[TabIssues];
    const int r = selectedRow(g);
    txtIssueDescription->setPlainText(r >= 1 && g->cols() > 8 ? g->textMatrix(r, 8) : QString());
}

void frmContractEntry::vsfgBilling_Click() {}
