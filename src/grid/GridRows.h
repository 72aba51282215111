#pragma once
// The one way from a grid row to the record it shows. A window keeps the records it lists in a
// GridRows beside its grid; show() makes them the grid's data rows, each cell's text made from
// its row's record when the grid paints or reads it, and at(row) gives a row's record back
// through the grid's sourceRow, wherever sorting, inserts and removals have put the row. Only
// what the user edits in place (a tick, an amount) is read from the grid itself.
//
//     ferrow::GridRows<data::billing::Line> lines_{vsfgBilling};
//     lines_.show(result.lines, [](const Line& l, int col) { return cellText(l, col); });
//     if (const Line* line = lines_.at(vsfgBilling->row()))
//         core::openContract(line->contractID);
//
// A grid that lists records of the database by ID alone needs no more than FlexGrid::rowId.
#include "grid/FlexGrid.h"

#include <QList>
#include <functional>
#include <memory>

namespace ferrow {

template <class Record> class GridRows {
public:
    using CellText = std::function<QString(const Record& record, int col)>;
    using RecordId = std::function<qint64(const Record& record)>;

    explicit GridRows(FlexGrid* grid = nullptr) : grid_(grid) {}
    void setGrid(FlexGrid* grid) { grid_ = grid; }
    FlexGrid* grid() const { return grid_; }

    // The grid's data rows (every row below the header row) become these records, in this
    // order. id, when given, names each row's record ID (FlexGrid::rowId).
    void show(QList<Record> records, CellText text, RecordId id = {})
    {
        // The cells are made from the list the rows were made from: a list of its own, shared
        // with the grid, so showing another later leaves no row pointing into a list that is gone.
        records_ = std::make_shared<QList<Record>>(std::move(records));
        const std::shared_ptr<QList<Record>> list = records_;
        FlexGrid::RowId rowId;
        if (id)
            rowId = [list, id](int r) { return id(list->at(r)); };
        grid_->setDataRows(int(list->size()), [list, text](int r, int c) { return text(list->at(r), c); },
                           std::move(rowId));
    }
    // No records: for a grid whose rows were just removed.
    void clear() { records_ = std::make_shared<QList<Record>>(); }

    // The record a grid row shows; null for the header row, a row added otherwise, and rows
    // out of range.
    const Record* at(int row) const
    {
        const int i = grid_ ? grid_->sourceRow(row) : -1;
        return i >= 0 && i < records_->size() ? &records_->at(i) : nullptr;
    }
    Record* at(int row)
    {
        const int i = grid_ ? grid_->sourceRow(row) : -1;
        return i >= 0 && i < records_->size() ? &(*records_)[i] : nullptr;
    }
    // The grid row that shows each record, in the records' order (-1 for one no row shows).
    QList<int> rows() const
    {
        QList<int> rows(records_->size(), -1);
        for (int r = 0; grid_ && r < grid_->rows(); ++r) {
            const int i = grid_->sourceRow(r);
            if (i >= 0 && i < rows.size())
                rows[i] = r;
        }
        return rows;
    }

    // The records in the order they were shown. Their values may be changed in place (the grid
    // shows the change where a cell has no text of its own); their number may not.
    const QList<Record>& records() const { return *records_; }
    QList<Record>& records() { return *records_; }
    qsizetype size() const { return records_->size(); }

private:
    FlexGrid* grid_ = nullptr;
    std::shared_ptr<QList<Record>> records_ = std::make_shared<QList<Record>>();
};

} // namespace ferrow
