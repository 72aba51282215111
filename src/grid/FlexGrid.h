#pragma once
// The program's grid: a table whose row 0 is the header row (when FixedRows is 1) and whose
// rows 1.. hold the data, addressed as the lists of the program address them (TextMatrix(row,
// col), Rows, Cols, AddItem with tab-separated text). Backed by a model without per-cell
// widgets, so 100,000 rows fill and scroll without delay.
#include "controls/Format.h"

#include <QColor>
#include <QDateTime>
#include <QString>
#include <QTableView>
#include <QVariant>

#include <functional>
#include <vector>

namespace ferrow {

class FlexGridModel;

class FlexGrid : public QTableView {
    Q_OBJECT
public:
    enum DataType { TypeText = 0, TypeBoolean, TypeDate, TypeNumber };

    explicit FlexGrid(QWidget* parent = nullptr);
    ~FlexGrid() override;

    // --- shape -------------------------------------------------------------------------
    int rows() const;                 // counts the fixed (header) row
    void setRows(int n);              // 0 drops every row with its cell colours and data
    int cols() const;
    void setCols(int n);
    int fixedRows() const;            // 0 or 1; row 0 is shown as the column header
    void setFixedRows(int n);
    // Appends (row < 0) or inserts a row from tab-separated text; the first row added to an
    // empty grid with FixedRows 1 becomes the header row 0. Cells beyond Cols are dropped
    // (a trailing tab adds nothing); a grid without columns takes the row's count.
    void addItem(const QString& tabSeparated, int row = -1);
    void removeItem(int row);
    // Fills many rows at once (each a list of cell texts), far faster than addItem per row.
    // A cell text may hold tabs and line breaks.
    void appendRows(const QList<QStringList>& rows);
    // The text of a cell of rows a list supplies (its rows counted from 0), made when the cell
    // is shown or read. It must stay valid while the grid shows those rows; capture the list.
    using CellText = std::function<QString(int row, int col)>;
    // The ID of the record each row of such a list shows (its rows counted from 0); like
    // CellText it must stay valid while the grid shows those rows.
    using RowId = std::function<qint64(int row)>;
    // Appends `count` rows whose texts `text` makes when they are shown or read: a list of any
    // length fills at once, and only the cells on screen are ever made. A row takes texts of
    // its own once code writes one of its cells. `id`, when given, names each row's record
    // (see rowId).
    void appendRows(int count, CellText text, RowId id = {});
    // Replaces every row below the header row with such rows in one step (columns, their
    // settings and the header row stay), as Rows = FixedRows followed by appendRows would:
    // no edit open, nothing selected, the first row at the top, no sorted column marked.
    void setDataRows(int count, CellText text, RowId id = {});
    // Empties every cell (texts, colours, bold, outline) and keeps the rows and columns.
    void clear();
    // Header captions and alignments in one text: "^SUN|^MON|<Name|>Amount" (^ centre,
    // < left, > right); sets Cols to the number of captions and adds row 0 when there is none.
    void setFormatString(const QString& format);

    // --- cells -------------------------------------------------------------------------
    QString textMatrix(int row, int col) const;
    void setTextMatrix(int row, int col, const QString& text);
    // The text as the cell shows it (through its column's format).
    QString cellDisplayText(int row, int col) const;
    // The ID of the record a row shows: given by setRowId, or by the list that supplied the
    // row (appendRows / setDataRows with a RowId). It travels with its row through sorting,
    // inserts and removals, so a window never reads an ID back from a cell's text. 0 for the
    // header row, a row without a record, and rows out of range. The model gives it as
    // FlexGridModel::IdRole too.
    qint64 rowId(int row) const;
    void setRowId(int row, qint64 id);
    // Which row of the list that supplied it (appendRows / setDataRows) a grid row shows,
    // wherever sorting has put it; -1 for rows the list did not supply. A window keeps its
    // list beside the grid and reads a row's record from it through this.
    int sourceRow(int row) const;
    // Hidden per-row data (a row's version, say).
    QVariant rowData(int row) const;
    void setRowData(int row, const QVariant& data);
    // Check box cells (columns of TypeBoolean): true when ticked. Text "True" (any case) or a
    // non-zero number reads ticked; a tick set here or by the user writes "True"/"False".
    bool cellChecked(int row, int col) const;
    void setCellChecked(int row, int col, bool checked);
    void setCellBackColor(int row, int col, const QColor& c);
    void setCellForeColor(int row, int col, const QColor& c);
    void setRowBackColor(int row, const QColor& c);   // every cell of the row
    void setRowForeColor(int row, const QColor& c);
    QColor cellBackColor(int row, int col) const;     // invalid when unset
    QColor cellForeColor(int row, int col) const;
    void setCellBold(int row, int col, bool bold);
    void setRowBold(int row, bool bold);

    // --- columns -----------------------------------------------------------------------
    void setColDataType(int col, DataType t);
    DataType colDataType(int col) const;
    // A display format applied to numeric text ("$#,##0.00", "#,##0.00", "$#,###.##") or,
    // when it has no "#"/"0", to date text ("mm/dd/yyyy"); the cell keeps its text.
    void setColFormat(int col, const QString& format);
    QString colFormat(int col) const;
    void setColHidden(int col, bool hidden);
    bool colHidden(int col) const;
    // Widths in twips (1/1440 inch; 15 twips per pixel at 96 dpi) as the layouts give them.
    void setColWidth(int col, int twips);
    int colWidth(int col) const;
    void setColAlignment(int col, Qt::Alignment a);
    void setFixedAlignment(int col, Qt::Alignment a);
    // Sizes columns first..last to their widest text (header included), measured on a
    // sample of rows so a large grid sizes at once.
    void autoSize(int firstCol, int lastCol);
    // Columns of numbers (right-aligned, or with a number format) are widened to their widest
    // value, measured on a sample of rows, whenever the grid's rows change, so a size or an
    // amount is never cut; a narrower width given by code stands for the header alone. The
    // grid does it once the current event is done; fitNumberColumns does it at once.
    void fitNumberColumns();
    // Columns the user may edit in place (check boxes toggle, text edits); none by default.
    void setColEditable(int col, bool editable);
    void setEditable(bool editable);   // every column
    // Opens the cell's in-place editor again, once the current event is done, holding text
    // (what the user typed and a check refused), so it can be corrected instead of typed anew.
    void editAgain(int row, int col, const QString& text);
    // Widens the last column to the grid's right edge.
    void setExtendLastCol(bool on);
    // Row heights in twips; row 0 of a grid with a header row is the header.
    void setRowHeightTwips(int row, int twips);
    int rowHeightTwips(int row) const;

    // --- outline -------------------------------------------------------------------------
    void setRowOutlineLevel(int row, int level);
    int rowOutlineLevel(int row) const;
    void setIsSubtotal(int row, bool subtotal);
    bool isSubtotal(int row) const;
    void setRowHidden(int row, bool hidden);

    // --- selection -------------------------------------------------------------------------
    // The current cell: -1 when none (a filled or emptied grid has none until the user or
    // the code picks one). The user never lands on the header row; code may put the
    // current row there (setRow(0)), which leaves no data cell selected.
    int row() const;
    int col() const;
    void setRow(int row);             // also fires RowColChange, as a user's move would
    void setCol(int col);
    // Sorting by clicking a header; on by default, the header row stays at row 0.
    void setSortOnHeaderClick(bool on);
    bool sortOnHeaderClick() const { return sortOnClick_; }
    void sortByColumn(int col, Qt::SortOrder order);

    FlexGridModel* gridModel() const { return model_; }

signals:
    void Click();
    void DblClick();
    // The current cell moved, by the user or by code.
    void RowColChange();
    // Before an in-place edit starts; set cancel to true to refuse it.
    void BeforeEdit(int row, int col, bool& cancel);
    // After an in-place edit (or a check box toggle) changed a cell.
    void AfterEdit(int row, int col);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    friend class FlexGridModel;
    FlexGridModel* model_;
    int lastRow_ = -1;                // the current cell in grid numbers
    int lastCol_ = -1;
    bool syncing_ = false;            // the current index is being moved by the grid itself
    bool pressed_ = false;            // a press in the cells, so its release is a Click
    bool sortOnClick_ = true;
    int sortCol_ = -1;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
    int changeDepth_ = 0;             // inside a change of rows: current-cell moves wait
    void emitRowColIfMoved();
    void moveCurrent(int row, int col);
    void headerClicked(int section);
    void beginChange();
    void endChange();
    void updateHeader();
    void setWidthPx(int col, int px);
    // What measuring a cell's text needs of the grid, found once for all the cells measured.
    struct CellMeasure {
        QFont font, bold;
        int pad = 0;
    };
    CellMeasure cellMeasure() const;
    int cellTextWidth(int row, int col, const CellMeasure& m) const;
    // The number columns are measured again once the change is done: after a change of col,
    // or of the rows (col < 0).
    void scheduleNumberFit(int col = -1);
    bool numberFitPending_ = false;
    // Columns autoSize measured since the rows last changed: the number fit would measure them
    // again over the same rows and find the same width.
    std::vector<bool> sizedToRows_;
    std::vector<int> shownWidth_;     // each column's width as last shown; -1 not known
    bool rowsShaped_ = false;         // a data row was given a height or hidden
};

} // namespace ferrow
