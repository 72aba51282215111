#pragma once
// The program's grid: a table whose row 0 is the header row (when FixedRows is 1) and whose
// rows 1.. hold the data, addressed as the lists of the program address them (TextMatrix(row,
// col), Rows, Cols, AddItem with tab-separated text). Backed by a model without per-cell
// widgets, so 100,000 rows fill and scroll without delay.
#include <QColor>
#include <QString>
#include <QTableView>
#include <QVariant>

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
    // empty grid with FixedRows 1 becomes the header row 0.
    void addItem(const QString& tabSeparated, int row = -1);
    void removeItem(int row);
    // Fills many rows at once (each a list of cell texts), far faster than addItem per row.
    void appendRows(const QList<QStringList>& rows);

    // --- cells -------------------------------------------------------------------------
    QString textMatrix(int row, int col) const;
    void setTextMatrix(int row, int col, const QString& text);
    // Hidden per-row data (e.g. an ID kept out of sight).
    QVariant rowData(int row) const;
    void setRowData(int row, const QVariant& data);
    // Check box cells (columns of TypeBoolean): true when ticked. Text "True"/"-1"/"1" reads ticked.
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
    // A display format applied to numeric text: "$#,##0.00", "#,##0.00", "$#,###.##".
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
    // Columns the user may edit in place (check boxes toggle, text edits); none by default.
    void setColEditable(int col, bool editable);
    void setEditable(bool editable);   // every column

    // --- outline -------------------------------------------------------------------------
    void setRowOutlineLevel(int row, int level);
    int rowOutlineLevel(int row) const;
    void setIsSubtotal(int row, bool subtotal);
    bool isSubtotal(int row) const;
    void setRowHidden(int row, bool hidden);

    // --- selection -------------------------------------------------------------------------
    int row() const;                  // current row (-1 when none); fixed row never current
    int col() const;
    void setRow(int row);             // also fires rowColChange, as a user's move would
    void setCol(int col);
    // Sorting by clicking a header; on by default, the header row stays at row 0.
    void setSortOnHeaderClick(bool on);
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
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;

private:
    friend class FlexGridModel;
    FlexGridModel* model_;
    int lastRow_ = -1;
    int lastCol_ = -1;
    void emitRowColIfMoved();
};

// Formats numeric text through a display format; text that is not a number is returned as is.
QString formatNumber(const QString& text, const QString& format);

} // namespace ferrow
