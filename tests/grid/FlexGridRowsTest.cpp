// Rows a list supplies to the grid: their texts made only when shown or read, written cells
// kept, rows refilled in one step; and cell text drawn without Qt's layout.
#include "grid/FlexGrid.h"
#include "grid/FlexGridModel.h"
#include "grid/FlexGridText.h"

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using ferrow::FlexGrid;

namespace {

// A list of rows whose texts are "r<row>c<col>", counting what was asked.
struct Source {
    // List rows at or above this count get empty text, so a list can be asked for rows it does not
    // have.
    int rows = 0;
    // Counts every call of the function that text() returns, so a test can show that no text was
    // made before a cell was shown or read.
    int asked = 0;
    FlexGrid::CellText text()
    {
        // Captures this, so the Source must stay alive as long as the grid may still call the
        // function.
        return [this](int r, int c) {
            ++asked;
            // For example, r = 4 and c = 0 give "r4c0"; the grid's row 5 holds list row 4 because
            // grid row 0 is the header.
            return r < rows ? QStringLiteral("r%1c%2").arg(r).arg(c) : QString();
        };
    }
};

class GridRows : public ::testing::Test {
protected:
    FlexGrid grid;
    void header(int cols)
    {
        // Emptying first makes the header the grid's row 0, before any list rows are added.
        grid.setRows(0);
        grid.setCols(cols);
        // With cols = 3 this adds "A\tB\tC" as the header row.
        grid.addItem(QStringList({"A", "B", "C", "D"}).mid(0, cols).join('\t'));
    }
    QStringList column(int col) const
    {
        QStringList out;
        // Starts at 1 to skip the header row, so index i of the result is list row i.
        for (int r = 1; r < grid.rows(); ++r)
            out << grid.textMatrix(r, col);
        return out;
    }
};

TEST_F(GridRows, TextsAreMadeWhenReadAndWrittenCellsStay)
{
    header(3);
    // Aggregate initialisation sets rows to 100000 and leaves asked at 0.
    Source list{100000};
    grid.appendRows(list.rows, list.text());
    // The header row plus 100000 list rows.
    EXPECT_EQ(grid.rows(), 100001);
    EXPECT_EQ(list.asked, 0) << "nothing is made before it is shown or read";
    EXPECT_EQ(grid.textMatrix(1, 0), "r0c0");
    EXPECT_EQ(grid.textMatrix(100000, 2), "r99999c2");
    EXPECT_EQ(grid.textMatrix(0, 1), "B") << "the header row is the grid's own";

    grid.setTextMatrix(5, 1, "written");
    EXPECT_EQ(grid.textMatrix(5, 1), "written");
    EXPECT_EQ(grid.textMatrix(5, 0), "r4c0") << "the row keeps the rest of its texts";
    grid.setRowData(5, 42);
    EXPECT_EQ(grid.rowData(5).toInt(), 42);

    // Columns dropped take their texts with them; added again they start empty.
    grid.setCols(2);
    // Column 2 is dropped and then added again, so its texts are gone while column 1 still reads
    // from the list.
    grid.setCols(3);
    EXPECT_EQ(grid.textMatrix(2, 2), "");
    EXPECT_EQ(grid.textMatrix(2, 1), "r1c1");

    // clear() empties the texts but keeps the row count.
    grid.clear();
    EXPECT_EQ(grid.textMatrix(3, 0), "");
    EXPECT_EQ(grid.rows(), 100001);
}

TEST_F(GridRows, SortingAndAddingKeepEveryRowWhole)
{
    header(2);
    // Column 0 holds the list row number and column 1 holds "b", "c", "a". So after the sort
    // below, list row 2 ("a") comes first, then rows 0 and 1, then the added "9\tz".
    grid.appendRows(3, [](int r, int c) { return c == 0 ? QString::number(r) : QStringList({"b", "c", "a"})[r]; });
    grid.addItem("9\tz");
    grid.sortByColumn(1, Qt::AscendingOrder);
    EXPECT_EQ(column(0), QStringList({"2", "0", "1", "9"}));
    EXPECT_EQ(column(1), QStringList({"a", "b", "c", "z"}));
    // A second list added below: the first one's rows keep their texts.
    grid.appendRows(1, [](int, int c) { return c == 0 ? QStringLiteral("x") : QStringLiteral("y"); });
    EXPECT_EQ(column(0), QStringList({"2", "0", "1", "9", "x"}));
}

TEST_F(GridRows, EveryRowKeepsItsRecordsIdWhereverItGoes)
{
    header(2);
    // IDs unlike the rows' texts and places: nothing may be read back from a cell.
    const QList<qint64> ids{710, 520, 330};
    const QStringList names{"b", "c", "a"};
    auto text = [names](int r, int c) { return c == 0 ? QStringLiteral("#") : names[r]; };
    auto id = [ids](int r) { return ids[r]; };
    grid.appendRows(3, text, id);
    grid.addItem("\tz");
    // Grid row 4 is the row added by addItem, which got no ID from the list.
    grid.setRowId(4, 99);
    EXPECT_EQ(grid.rowId(0), 0) << "the header row shows no record";
    EXPECT_EQ(grid.rowId(5), 0) << "beyond the last row";

    grid.sortByColumn(1, Qt::AscendingOrder);
    EXPECT_EQ(column(1), QStringList({"a", "b", "c", "z"}));
    QList<qint64> shown;
    QList<int> sources;
    for (int r = 1; r < grid.rows(); ++r) {
        shown << grid.rowId(r);
        sources << grid.sourceRow(r);
        // The model has no header row, so grid row r is model row r - 1.
        EXPECT_EQ(grid.gridModel()->index(r - 1, 1).data(ferrow::FlexGridModel::IdRole).toLongLong(), shown.last());
    }
    // Sorting by name gives a(2), b(0), c(1), z. Their IDs are 330, 710, 520 and 99.
    EXPECT_EQ(shown, QList<qint64>({330, 710, 520, 99}));
    // The row added by addItem has source row -1 because no list supplied it.
    EXPECT_EQ(sources, QList<int>({2, 0, 1, -1}));

    // A row written to keeps its record; a second list keeps the first one's IDs; a removal
    // takes its ID along.
    grid.setTextMatrix(1, 1, "written");
    EXPECT_EQ(grid.rowId(1), 330);
    grid.appendRows(1, text, [](int) { return qint64(7); });
    // Grid row 2 is now "b", so ID 710 leaves with it.
    grid.removeItem(2);
    shown.clear();
    for (int r = 1; r < grid.rows(); ++r)
        shown << grid.rowId(r);
    EXPECT_EQ(shown, QList<qint64>({330, 520, 99, 7}));

    // A refill names the new list's records; emptying the cells leaves no record named.
    grid.setDataRows(2, text, [](int r) { return qint64(r + 1); });
    // Grid row 2 is list row 1, and 1 + 1 gives ID 2.
    EXPECT_EQ(grid.rowId(2), 2);
    grid.setDataRows(1, text);
    EXPECT_EQ(grid.rowId(1), 0) << "a list that names no records";
    grid.setRowId(1, 5);
    grid.clear();
    EXPECT_EQ(grid.rowId(1), 0);
}

TEST_F(GridRows, RefillingLeavesTheGridAsEmptyingItWould)
{
    grid.resize(400, 300);
    grid.show();
    header(3);
    grid.setColWidth(1, 1500);
    grid.setColFormat(2, "$#,##0.00");
    // Each case fills the grid with before rows and then refills it with after rows.
    struct Case {
        const char* what;
        int before, after;
    };
    const Case cases[] = {
        {"as many rows", 50, 50}, {"fewer rows", 50, 10}, {"more rows", 10, 60}, {"no rows", 20, 0},
        {"from none", 0, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Source first{c.before}, second{c.after};
        grid.setDataRows(first.rows, first.text());
        // Colour, row data, sorting, a current row and scrolling are set only when there are rows.
        // The refill must undo each of them.
        if (c.before > 0) {
            grid.setRowBackColor(2, Qt::red);
            grid.setRowData(2, 7);
            grid.sortByColumn(0, Qt::DescendingOrder);
            grid.setRow(3);
            grid.scrollToBottom();
        }
        // The spy is made after the setup, so it counts only what the refill itself reports.
        QSignalSpy moved(&grid, &FlexGrid::RowColChange);
        grid.setDataRows(second.rows, second.text());
        QApplication::processEvents();
        EXPECT_EQ(grid.rows(), c.after + 1);
        EXPECT_EQ(grid.textMatrix(0, 0), "A");
        // The checks below read grid row 2, which needs at least two list rows.
        if (c.after > 1) {
            EXPECT_EQ(grid.textMatrix(1, 0), "r0c0");
            EXPECT_EQ(grid.textMatrix(2, 2), "r1c2");
            EXPECT_FALSE(grid.cellBackColor(2, 0).isValid()) << "no colour of the old rows stays";
            EXPECT_FALSE(grid.rowData(2).isValid());
        }
        EXPECT_EQ(grid.row(), -1) << "nothing selected";
        // A move is reported only when setRow(3) gave the grid a current row to drop.
        EXPECT_EQ(moved.count(), c.before > 0 ? 1 : 0);
        EXPECT_EQ(grid.selectionModel()->selectedIndexes().size(), 0);
        EXPECT_FALSE(grid.horizontalHeader()->isSortIndicatorShown());
        EXPECT_EQ(grid.verticalScrollBar()->value(), 0);
        EXPECT_EQ(grid.colWidth(1), 1500) << "the columns keep their settings";
        EXPECT_EQ(grid.colFormat(2), "$#,##0.00");
    }
}

TEST_F(GridRows, AnEditOpenWhenTheRowsAreRefilledIsNotSaved)
{
    grid.resize(400, 300);
    grid.show();
    QApplication::setActiveWindow(&grid);
    // Typing opens the editor only in an active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&grid));
    header(2);
    Source list{5};
    grid.setDataRows(list.rows, list.text());
    grid.setColEditable(1, true);
    grid.setRow(2);
    grid.setCol(1);
    // This keystroke opens the editor on the current cell, grid row 2, column 1.
    QTest::keyClick(&grid, Qt::Key_X);
    auto* editor = grid.viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr) << "typing opened the editor";
    QSignalSpy edited(&grid, &FlexGrid::AfterEdit);
    grid.setDataRows(list.rows, list.text());
    // The closed editor is removed by a deferred delete. Until that event runs, findChild below
    // would still find it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    EXPECT_EQ(edited.count(), 0);
    // The typed X was not saved, so the cell keeps list row 1's text.
    EXPECT_EQ(grid.textMatrix(2, 1), "r1c1");
    EXPECT_EQ(grid.viewport()->findChild<QLineEdit*>(), nullptr) << "the editor is gone";
}

TEST(GridText, PlainTextMeasuresAsQtDoesAndStaysInsideItsCell)
{
    const QFont font = QApplication::font();
    const QFontMetrics fm(font);
    for (const QString& text : {QStringLiteral("Smith, John"), QStringLiteral("12/2/2010 3:04:05 PM"),
                                QStringLiteral("Zoë Ærø"), QStringLiteral("日本")}) {
        SCOPED_TRACE(text.toStdString());
        // The width may differ from Qt's own measure by up to two pixels.
        EXPECT_NEAR(ferrow::gridtext::width(font, text), fm.horizontalAdvance(text), 2);
    }
    // A text too long for its cell is cut with "…" and drawn inside the cell only.
    QImage image(300, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    const QRect cell(10, 5, 120, 30);
    {
        QPainter p(&image);
        p.setPen(Qt::black);
        ferrow::gridtext::draw(&p, font, cell, Qt::AlignLeft | Qt::AlignVCenter,
                               QString("Called the client about the open items. ").repeated(50));
    }
    int inside = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                (cell.contains(x, y) ? inside : (ADD_FAILURE() << "ink at " << x << "," << y, inside)) += 1;
    // More than 50 dark pixels inside the cell show that text was drawn there.
    EXPECT_GT(inside, 50);
}

} // namespace
