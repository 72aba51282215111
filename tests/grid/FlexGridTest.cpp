// The grid as the program's lists use it: a header row added first, rows added as tab
// separated text, cells addressed by grid row and column.
#include "grid/FlexGrid.h"
#include "grid/FlexGridModel.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using ferrow::FlexGrid;
using ferrow::FlexGridModel;

namespace {

// A grid filled the way every list loader fills one: Rows 0, Cols N, the header text
// ending in a tab, then one row per record.
class GridTest : public ::testing::Test {
protected:
    FlexGrid grid;

    void load(const QStringList& rows)
    {
        grid.setRows(0);
        grid.setCols(4);
        grid.addItem("ID\tName\tDate\tAmount\t");
        for (const QString& r : rows)
            grid.addItem(r);
        grid.setFixedRows(1);
    }
    void loadThree()
    {
        load({"1\tBeta\t12/2/2010\t10", "2\talpha\t1/15/2011\t9", "3\tGamma\t3/1/2009\t100"});
    }
    QStringList column(int col) const
    {
        QStringList out;
        for (int r = 1; r < grid.rows(); ++r)
            out << grid.textMatrix(r, col);
        return out;
    }
    QPoint cellCentre(int row, int col) const
    {
        return grid.visualRect(grid.gridModel()->index(row - grid.fixedRows(), col)).center();
    }
    void show()
    {
        grid.resize(600, 300);
        grid.show();
        QApplication::setActiveWindow(&grid);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&grid));
    }
};

TEST_F(GridTest, HeaderRowAndAddedRowsAreAddressedByGridRow)
{
    loadThree();
    EXPECT_EQ(grid.rows(), 4);
    EXPECT_EQ(grid.cols(), 4);   // the header's trailing tab adds no column
    EXPECT_EQ(grid.gridModel()->rowCount(), 3);
    EXPECT_EQ(grid.textMatrix(0, 1), "Name");
    EXPECT_EQ(grid.gridModel()->headerData(1, Qt::Horizontal).toString(), "Name");
    EXPECT_EQ(grid.textMatrix(2, 1), "alpha");
    EXPECT_EQ(grid.gridModel()->index(1, 1).data().toString(), "alpha");

    // Out of range reads give empty text; out of range writes change nothing.
    for (auto [r, c] : {std::pair{-1, 0}, {4, 0}, {100000, 2}, {1, -1}, {1, 4}})
        EXPECT_EQ(grid.textMatrix(r, c), "") << r << "," << c;
    grid.setTextMatrix(9, 9, "x");
    grid.setCellBackColor(9, 9, Qt::red);
    EXPECT_EQ(grid.rows(), 4);

    // A row with fewer cells leaves the rest empty; appended lists may hold tabs and breaks.
    grid.addItem("4");
    grid.appendRows({{"5", "Tab\there", "", "line\r\nbreak"}});
    EXPECT_EQ(grid.textMatrix(4, 1), "");
    EXPECT_EQ(grid.textMatrix(5, 1), "Tab\there");
    EXPECT_EQ(grid.textMatrix(5, 3), "line\r\nbreak");

    grid.removeItem(2);
    EXPECT_EQ(column(0), QStringList({"1", "3", "4", "5"}));
}

TEST_F(GridTest, RowsZeroDropsRowsWithTheirColoursAndData)
{
    loadThree();
    grid.setRowBackColor(1, QColor(255, 0, 0));
    grid.setCellForeColor(2, 3, Qt::blue);
    grid.setRowBold(3, true);
    grid.setRowData(1, 42);
    EXPECT_EQ(grid.cellBackColor(1, 2), QColor(255, 0, 0));
    EXPECT_EQ(grid.gridModel()->index(0, 2).data(Qt::BackgroundRole).value<QColor>(), QColor(255, 0, 0));

    loadThree();
    for (int r = 1; r <= 3; ++r) {
        for (int c = 0; c < 4; ++c) {
            EXPECT_FALSE(grid.cellBackColor(r, c).isValid()) << r << "," << c;
            EXPECT_FALSE(grid.cellForeColor(r, c).isValid()) << r << "," << c;
            EXPECT_FALSE(grid.gridModel()->index(r - 1, c).data(Qt::FontRole).isValid());
        }
    }
    EXPECT_FALSE(grid.rowData(1).isValid());

    // A cell colour set after the row colour wins; a later row colour covers the row again.
    grid.setRowBackColor(1, Qt::yellow);
    grid.setCellBackColor(1, 2, Qt::green);
    EXPECT_EQ(grid.cellBackColor(1, 1), QColor(Qt::yellow));
    EXPECT_EQ(grid.cellBackColor(1, 2), QColor(Qt::green));
    grid.setRowBackColor(1, Qt::red);
    EXPECT_EQ(grid.cellBackColor(1, 2), QColor(Qt::red));
}

TEST_F(GridTest, ColumnFormatChangesOnlyWhatIsShown)
{
    loadThree();
    grid.setColFormat(3, "$#,##0.00");
    grid.setColDataType(2, FlexGrid::TypeDate);
    grid.setColFormat(2, "mm/dd/yyyy");
    EXPECT_EQ(grid.textMatrix(3, 3), "100");
    EXPECT_EQ(grid.cellDisplayText(3, 3), "$100.00");
    EXPECT_EQ(grid.gridModel()->index(2, 3).data().toString(), "$100.00");
    EXPECT_EQ(grid.gridModel()->index(2, 3).data(Qt::EditRole).toString(), "100");
    EXPECT_EQ(grid.cellDisplayText(1, 2), "12/02/2010");
    EXPECT_EQ(grid.cellDisplayText(0, 3), "Amount");   // the header is not a number
}

TEST_F(GridTest, CheckBoxColumnReadsTicksAndToggleRunsTheEditGuard)
{
    const QStringList texts = {"True", "true", "-1", "1", "0", "False", "", "yes"};
    const bool ticked[] = {true, true, true, true, false, false, false, false};
    QStringList rows;
    for (const QString& t : texts)
        rows << "x\t\t\t" + t;
    load(rows);
    grid.setColDataType(3, FlexGrid::TypeBoolean);
    for (int i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(grid.cellChecked(i + 1, 3), ticked[i]) << texts[i].toStdString();
        const QModelIndex idx = grid.gridModel()->index(i, 3);
        EXPECT_EQ(idx.data(Qt::CheckStateRole).toInt(), ticked[i] ? Qt::Checked : Qt::Unchecked);
        EXPECT_FALSE(idx.data(Qt::DisplayRole).isValid());   // the box, not the text
    }
    grid.setCellChecked(5, 3, true);
    EXPECT_EQ(grid.textMatrix(5, 3), "True");

    show();
    int before = 0, after = 0;
    bool refuse = true;
    QObject::connect(&grid, &FlexGrid::BeforeEdit, [&](int row, int col, bool& cancel) {
        ++before;
        EXPECT_EQ(row, 6);
        EXPECT_EQ(col, 3);
        cancel = refuse;
    });
    QObject::connect(&grid, &FlexGrid::AfterEdit, [&](int row, int col) {
        ++after;
        EXPECT_EQ(row, 6);
        EXPECT_EQ(col, 3);
    });
    // Not editable: a click selects, nothing toggles and no edit is asked for.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cellCentre(6, 3));
    EXPECT_EQ(grid.textMatrix(6, 3), "False");
    EXPECT_EQ(before, 0);

    grid.setColEditable(3, true);
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cellCentre(6, 3));
    EXPECT_EQ(grid.textMatrix(6, 3), "False") << "BeforeEdit refused the toggle";
    EXPECT_EQ(before, 1);
    EXPECT_EQ(after, 0);

    refuse = false;
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cellCentre(6, 3));
    EXPECT_EQ(grid.textMatrix(6, 3), "True");
    EXPECT_TRUE(grid.cellChecked(6, 3));
    EXPECT_EQ(after, 1);

    QTest::keyClick(&grid, Qt::Key_Space);
    EXPECT_EQ(grid.textMatrix(6, 3), "False");
    EXPECT_EQ(after, 2);
}

TEST_F(GridTest, TextEditOpensOnlyWhereTheGuardAllows)
{
    loadThree();
    grid.setEditable(true);
    // The client editor's price guard: only column 3 of a data row.
    QObject::connect(&grid, &FlexGrid::BeforeEdit, [](int row, int col, bool& cancel) {
        cancel = !(row >= 1 && col == 3);
    });
    QList<std::pair<int, int>> edited;
    QObject::connect(&grid, &FlexGrid::AfterEdit, [&](int row, int col) { edited.append({row, col}); });
    show();

    auto typeInto = [&](int row, int col, const QString& text) {
        grid.setRow(row);
        grid.setCol(col);
        // Keys go where the focus is: the grid, then the editor it opened.
        for (const QChar ch : text)
            QTest::keyClick(QApplication::focusWidget(), ch.toLatin1());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QApplication::processEvents();
    };
    typeInto(2, 1, "Z");
    EXPECT_EQ(grid.textMatrix(2, 1), "alpha");
    typeInto(2, 3, "7.5");
    EXPECT_EQ(grid.textMatrix(2, 3), "7.5");
    EXPECT_EQ(edited, (QList<std::pair<int, int>>{{2, 3}}));
}

TEST_F(GridTest, SortKeepsHeaderAndMovesRowsWhole)
{
    loadThree();
    grid.setColDataType(2, FlexGrid::TypeDate);
    grid.setRowData(1, "row of Beta");
    grid.setRowBackColor(1, Qt::red);

    grid.sortByColumn(2, Qt::AscendingOrder);   // as dates, not as text
    EXPECT_EQ(column(2), QStringList({"3/1/2009", "12/2/2010", "1/15/2011"}));
    EXPECT_EQ(grid.textMatrix(0, 2), "Date");
    EXPECT_EQ(grid.textMatrix(2, 1), "Beta");
    EXPECT_EQ(grid.rowData(2).toString(), "row of Beta");
    EXPECT_EQ(grid.cellBackColor(2, 0), QColor(Qt::red));

    grid.sortByColumn(3, Qt::AscendingOrder);   // numbers as numbers
    EXPECT_EQ(column(3), QStringList({"9", "10", "100"}));
    grid.sortByColumn(1, Qt::AscendingOrder);   // text without regard to case
    EXPECT_EQ(column(1), QStringList({"alpha", "Beta", "Gamma"}));

    // Header clicks: ascending, then descending; off where the order must stay.
    show();
    auto clickHeader = [&](int col) {
        QHeaderView* h = grid.horizontalHeader();
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                          QPoint(h->sectionViewportPosition(col) + h->sectionSize(col) / 2, h->height() / 2));
    };
    clickHeader(3);
    EXPECT_EQ(column(3), QStringList({"9", "10", "100"}));
    clickHeader(3);
    EXPECT_EQ(column(3), QStringList({"100", "10", "9"}));
    EXPECT_EQ(grid.textMatrix(0, 3), "Amount");
    EXPECT_EQ(grid.row(), -1) << "a header click selects no row";

    grid.setSortOnHeaderClick(false);
    clickHeader(1);
    EXPECT_EQ(column(3), QStringList({"100", "10", "9"}));
}

TEST_F(GridTest, RowColChangeFiresForCodeAndUserMoves)
{
    loadThree();
    QSignalSpy moved(&grid, &FlexGrid::RowColChange);
    QSignalSpy clicked(&grid, &FlexGrid::Click);
    EXPECT_EQ(grid.row(), -1) << "a filled grid has no current row";

    grid.setRow(2);
    EXPECT_EQ(moved.count(), 1);
    EXPECT_EQ(grid.row(), 2);
    EXPECT_EQ(grid.col(), 0);
    grid.setRow(2);
    EXPECT_EQ(moved.count(), 1) << "no move, no event";
    grid.setCol(3);
    EXPECT_EQ(moved.count(), 2);
    EXPECT_EQ(grid.col(), 3);

    // The code may put the current cell on the header row; no data row is selected then.
    grid.setRow(0);
    EXPECT_EQ(moved.count(), 3);
    EXPECT_EQ(grid.row(), 0);
    EXPECT_FALSE(grid.selectionModel()->hasSelection());

    show();
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cellCentre(3, 1));
    EXPECT_EQ(moved.count(), 4);
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_EQ(grid.row(), 3);
    EXPECT_EQ(grid.col(), 1);

    // Refilling drops the current row and says so.
    grid.setRows(0);
    EXPECT_EQ(grid.row(), -1);
    EXPECT_EQ(moved.count(), 5);
    loadThree();
    EXPECT_EQ(grid.row(), -1);
}

TEST_F(GridTest, HiddenColumnsKeepTextAndWidth)
{
    loadThree();
    grid.setColWidth(1, 2000);
    EXPECT_EQ(grid.colWidth(1), 2000);
    EXPECT_EQ(grid.columnWidth(1), 133);   // 15 twips a pixel

    grid.setColHidden(2, true);
    grid.setColWidth(2, 1500);
    EXPECT_TRUE(grid.isColumnHidden(2));
    EXPECT_TRUE(grid.colHidden(2));
    EXPECT_EQ(grid.colWidth(2), 1500);
    EXPECT_EQ(grid.textMatrix(1, 2), "12/2/2010");

    // Keyboard moves step over the hidden column.
    show();
    grid.setRow(1);
    grid.setCol(1);
    QTest::keyClick(&grid, Qt::Key_Right);
    EXPECT_EQ(grid.col(), 3);
}

TEST_F(GridTest, AutoSizeFitsTheWidestTextHeaderIncluded)
{
    load({"1\tA\t\t5", "2\tA rather longer name\t\t5"});
    grid.setTextMatrix(0, 3, "A long amount caption");
    grid.autoSize(0, 3);
    const QFontMetrics fm(grid.font());
    EXPECT_GE(grid.columnWidth(1), fm.horizontalAdvance("A rather longer name"));
    EXPECT_GE(grid.columnWidth(3), grid.horizontalHeader()->fontMetrics().horizontalAdvance("A long amount caption"));
    EXPECT_LT(grid.columnWidth(0), grid.columnWidth(1));
}

// A column of numbers (right-aligned, or with a number format) is widened to its widest value
// once its rows are in, whatever narrower width the layout gave it; other columns keep theirs.
TEST_F(GridTest, ColumnsOfNumbersWidenToTheirLargestValue)
{
    const QFontMetrics fm(grid.font());
    const struct {
        const char* name;
        Qt::Alignment align;
        QString format;
        int twips;
        QString value;    // the largest value of the column
        QString shown;    // as the cell shows it
        bool widens;
    } cases[] = {
        {"a size, right-aligned", Qt::AlignRight, "", 800, "104,858K", "104,858K", true},
        {"an amount with a number format", Qt::AlignLeft, "$#,##0.00", 600, "1234567.5", "$1,234,567.50", true},
        {"a name", Qt::AlignLeft, "", 600, "Consolidated Freightways", "", false},
        {"a column the layout hides", Qt::AlignRight, "", 0, "104,858K", "", false},
        {"wide enough already", Qt::AlignRight, "", 3000, "12K", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        load({"1\tA\t\t3K", QStringLiteral("2\tB\t\t%1").arg(c.value), "3\tC\t\t5"});
        grid.setColAlignment(3, c.align);
        grid.setColFormat(3, c.format);
        grid.setColWidth(3, c.twips);
        const int given = grid.columnWidth(3);
        QApplication::processEvents();   // the grid measures once the change is done
        if (c.widens) {
            EXPECT_EQ(grid.textMatrix(2, 3), c.value);
            EXPECT_GT(grid.columnWidth(3), fm.horizontalAdvance(c.shown) + 4);
        } else {
            EXPECT_EQ(grid.columnWidth(3), given);
        }
        // Rows added later are measured too.
        grid.addItem("4\tD\t\t9999999999");
        QApplication::processEvents();
        EXPECT_EQ(grid.columnWidth(3) > given, c.widens) << grid.columnWidth(3);
    }
}

TEST_F(GridTest, OutlineIndentsDocumentsUnderTheirNode)
{
    grid.setRows(0);
    grid.setCols(2);
    grid.setFixedRows(0);
    auto node = [&](const QString& text, int level) {
        grid.addItem(text);
        grid.setRowOutlineLevel(grid.rows() - 1, level);
        grid.setIsSubtotal(grid.rows() - 1, true);
        grid.setCellBold(grid.rows() - 1, 0, true);
    };
    node("Vehicle", 0);
    grid.addItem("uncategorised\tpdf");
    node("Titles", 1);
    grid.addItem("title\tjpg");
    EXPECT_EQ(grid.rows(), 4);
    EXPECT_FALSE(grid.horizontalHeader()->isVisible());
    const int expected[] = {0, 1, 1, 2};
    for (int r = 0; r < 4; ++r)
        EXPECT_EQ(grid.gridModel()->index(r, 0).data(FlexGridModel::IndentRole).toInt(), expected[r]) << r;
    EXPECT_TRUE(grid.isSubtotal(2));
    EXPECT_EQ(grid.rowOutlineLevel(2), 1);
    EXPECT_TRUE(grid.gridModel()->index(0, 0).data(Qt::FontRole).value<QFont>().bold());
}

// 100,000 rows cost the view one step each time: filled, sorted or emptied, the change is
// announced once, not row by row; rows a list supplies have their texts made only for what is
// painted and for the few rows the column sizing measures. Counted, not timed: how fast it is
// belongs in the benchmarks.
TEST_F(GridTest, HundredThousandRowsFillSortAndEmptyInOneStepEach)
{
    grid.resize(800, 400);
    grid.show();
    QList<QStringList> rows;
    rows.reserve(100000);
    for (int i = 0; i < 100000; ++i)
        rows.append({QString::number(i), QStringLiteral("Name %1").arg(99999 - i), QStringLiteral("12/2/2010"),
                     QString::number(i * 1.25)});
    const FlexGridModel* model = grid.gridModel();
    QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy reset(model, &QAbstractItemModel::modelReset);
    QSignalSpy laidOut(model, &QAbstractItemModel::layoutChanged);
    grid.setRows(0);
    grid.setCols(4);
    grid.addItem("ID\tName\tDate\tAmount\t");
    inserted.clear();
    grid.appendRows(rows);
    grid.setColFormat(3, "$#,##0.00");
    grid.autoSize(0, 3);
    QApplication::processEvents();
    EXPECT_EQ(inserted.size(), 1) << "100,000 rows announced at once";
    EXPECT_EQ(grid.rows(), 100001);
    EXPECT_EQ(grid.textMatrix(100000, 1), "Name 0");

    laidOut.clear();
    grid.sortByColumn(1, Qt::AscendingOrder);
    EXPECT_EQ(laidOut.size(), 1) << "sorted in one step";
    EXPECT_EQ(grid.textMatrix(1, 1), "Name 0");
    EXPECT_EQ(grid.textMatrix(1, 0), "99999") << "each row sorted whole";
    EXPECT_EQ(grid.textMatrix(100000, 1), "Name 99999");

    grid.setRows(0);
    grid.setCols(2);
    grid.addItem("ID\tName");
    for (int i = 0; i < 100000; ++i)
        grid.addItem(QString::number(i) + "\tName");
    QApplication::processEvents();
    EXPECT_EQ(grid.rows(), 100001);
    EXPECT_EQ(grid.textMatrix(100000, 0), "99999");

    removed.clear();
    reset.clear();
    grid.setRows(0);
    EXPECT_EQ(removed.size() + reset.size(), 1) << "emptied in one step";
    EXPECT_EQ(model->rowCount(), 0);

    int made = 0;
    grid.setCols(4);
    grid.addItem("ID\tName\tDate\tAmount\t");
    grid.appendRows(100000, [&made](int row, int col) {
        ++made;
        return col == 1 ? QStringLiteral("Name %1").arg(row) : QString::number(row);
    });
    grid.autoSize(0, 3);
    grid.repaint();
    QApplication::processEvents();
    EXPECT_GT(made, 0) << "the rows in view are painted";
    EXPECT_LT(made, 4 * 1000) << "texts made for the rows painted and the rows measured, not for 100,000";
}

} // namespace
