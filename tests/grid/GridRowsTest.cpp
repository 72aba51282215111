// ferrow::GridRows: a row's record is found through the grid wherever sorting puts the row, and a
// record's edit shows in its row.
#include "grid/FlexGrid.h"
#include "grid/GridRows.h"

#include <gtest/gtest.h>

namespace {

struct Charge {
    qint64 id;
    QString client;
    double amount;
};

QString chargeText(const Charge& c, int col)
{
    return col == 0 ? c.client : QString::number(c.amount);
}

TEST(GridRowBinding, ARowsRecordFollowsItThroughSortingAndAnEditShows)
{
    ferrow::FlexGrid grid;
    grid.setCols(2);
    grid.setFixedRows(1);
    grid.addItem("Client\tAmount");
    ferrow::GridRows<Charge> rows(&grid);
    rows.show({{7, "Cole", 30}, {8, "Avery", 10}, {9, "Berg", 20}}, chargeText, [](const Charge& c) { return c.id; });
    ASSERT_EQ(grid.rows(), 4);
    EXPECT_EQ(rows.at(0), nullptr) << "the header row shows no record";
    EXPECT_EQ(rows.at(4), nullptr);

    grid.sortByColumn(0, Qt::AscendingOrder);
    const struct {
        int row;
        qint64 id;
        QString client;
    } sorted[] = {{1, 8, "Avery"}, {2, 9, "Berg"}, {3, 7, "Cole"}};
    for (const auto& s : sorted) {
        SCOPED_TRACE(s.row);
        ASSERT_NE(rows.at(s.row), nullptr);
        EXPECT_EQ(rows.at(s.row)->id, s.id);
        EXPECT_EQ(grid.rowId(s.row), s.id);
        EXPECT_EQ(grid.textMatrix(s.row, 0), s.client);
    }
    EXPECT_EQ(rows.rows(), QList<int>({3, 1, 2})) << "the row of each record, in the records' order";

    rows.at(2)->amount = 25;
    EXPECT_EQ(rows.records().at(2).amount, 25);
    EXPECT_EQ(grid.textMatrix(2, 1), "25");

    // Shown again: the rows are the new records, the old ones are gone.
    rows.show({{10, "Dunn", 5}}, chargeText);
    ASSERT_EQ(grid.rows(), 2);
    EXPECT_EQ(rows.at(1)->client, "Dunn");
    EXPECT_EQ(grid.rowId(1), 0) << "no ID was given";
}

} // namespace
