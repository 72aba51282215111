#pragma once
// The table behind FlexGrid. It stores every grid row (the header row 0 included) in one
// vector, addressed by grid row numbers; the Qt model shows the rows below the fixed row,
// and the fixed row becomes the horizontal header. Styles are kept only for the rows that
// have any, so a plain 100,000-row list costs one string list per row. Rows a list supplies
// (FlexGrid::CellText) hold no text at all: their cells are made when shown or read, and a
// row takes texts of its own only when code writes one of its cells.
#include "grid/FlexGrid.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QHash>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <vector>

namespace ferrow {

class FlexGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // Extra roles the grid's delegate reads.
    enum Role { IndentRole = Qt::UserRole + 1, BooleanRole,
        IdRole   // the row's record ID (qint64), as FlexGrid::rowId gives it
    };

    explicit FlexGridModel(FlexGrid* grid);

    // --- Qt model ------------------------------------------------------------------------
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Only the user's edits arrive here (typed text, a check box toggled); code writes
    // through setText and friends.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // --- grid addressing ------------------------------------------------------------------
    int gridRows() const { return int(rows_.size()); }
    int gridCols() const { return cols_; }
    int fixedRows() const { return fixed_; }
    int toGridRow(int modelRow) const { return modelRow + fixed_; }
    int toModelRow(int gridRow) const { return gridRow - fixed_; }
    bool isDataRow(int gridRow) const { return gridRow >= fixed_ && gridRow < gridRows(); }
    bool validCell(int row, int col) const { return row >= 0 && row < gridRows() && col >= 0 && col < cols_; }

    void setRowCount(int n);
    void setColCount(int n);
    void setFixedRows(int n);
    void insertRows(int at, std::vector<QStringList>&& cells);
    // Appends `count` rows whose texts `text` makes; with `replace`, they take the place of
    // every data row (the old ones removed in one step).
    void appendSourceRows(int count, FlexGrid::CellText text, FlexGrid::RowId id, bool replace);
    // Makes the data rows `count` rows of `text` where they stand: rows beyond the old count
    // are added, surplus ones removed, the others keep their place and take the new texts
    // (without styles or row data).
    void replaceSourceRows(int count, FlexGrid::CellText text, FlexGrid::RowId id);
    void removeGridRows(int first, int last);
    void clearCells();

    QString text(int row, int col) const;
    void setText(int row, int col, const QString& text);
    QString displayText(int row, int col) const;
    QVariant rowData(int row) const;
    void setRowData(int row, const QVariant& v);
    qint64 rowId(int row) const;
    void setRowId(int row, qint64 id);
    int sourceRow(int row) const;
    bool checked(int row, int col) const;

    QColor cellColor(int row, int col, bool back) const;
    void setCellColor(int row, int col, const QColor& c, bool back);
    void setRowColor(int row, const QColor& c, bool back);
    bool cellBold(int row, int col) const;
    void setCellBold(int row, int col, bool bold);
    void setRowBold(int row, bool bold);
    int outlineLevel(int row) const;
    void setOutlineLevel(int row, int level);
    bool subtotal(int row) const;
    void setSubtotal(int row, bool on);

    // --- columns --------------------------------------------------------------------------
    struct Column {
        FlexGrid::DataType type = FlexGrid::TypeText;
        QString format;
        bool editable = false;
        bool hidden = false;
        int widthPx = -1;   // last width given (kept while the column is hidden)
        int widthTwips = -1;  // as given in twips, read back while the width is unchanged
        Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
        Qt::Alignment fixedAlign = Qt::AlignLeft | Qt::AlignVCenter;
    };
    Column& column(int col) { return columns_[size_t(col)]; }
    const Column& column(int col) const { return columns_[size_t(col)]; }
    void columnChanged(int col);   // repaints a column after its type, format or alignment changed
    void setAllEditable(bool on);
    bool editable(int col) const { return allEditable_ || columns_[size_t(col)].editable; }

    // True when the cell text reads as ticked: "True" in any case, or a non-zero number.
    static bool readsTrue(const QString& text);

private:
    struct CellStyle {
        QColor back, fore;
        int bold = -1;   // -1: as the row
    };
    struct RowStyle {
        QColor back, fore;
        bool bold = false;
        int level = 0;
        bool subtotal = false;
        QHash<int, CellStyle> cells;
    };
    struct GridRow {
        QStringList cells;   // may hold fewer entries than there are columns
        QVariant data;
        std::unique_ptr<RowStyle> style;
        int source = -1;     // the row of source_ that makes its texts; -1: cells holds them
        int record = -1;     // the row of the current list it shows (kept when it takes texts)
        qint64 id = 0;       // its record's ID, when no list names it (record < 0 or no ids_)
    };

    FlexGrid* grid_;
    std::vector<GridRow> rows_;
    std::vector<Column> columns_;
    int cols_ = 0;
    int fixed_ = 1;
    bool allEditable_ = false;
    FlexGrid::CellText source_;       // makes the texts of the rows that have a source row
    FlexGrid::RowId ids_;             // the IDs of the current list's rows; may be empty
    int sourceCols_ = 0;              // columns it makes; columns dropped since stay empty
    int outlineRows_ = 0;             // rows with a level or subtotal flag; 0 skips indenting
    mutable std::vector<int> depth_;  // indent depth per grid row, rebuilt when dirty
    mutable bool depthDirty_ = true;

    RowStyle& style(int row);
    // Gives a row made by source_ texts of its own; keepSourceTexts does so for every row, gives
    // every row its ID and drops source_ and ids_.
    void keepTexts(GridRow& r) const;
    void keepSourceTexts();
    const CellStyle* cellStyle(int row, int col) const;
    void cellChanged(int row, int col);
    void rowChanged(int row);
    int indentDepth(int row) const;
    void noteOutline(int row, bool before, bool after);
};

} // namespace ferrow
