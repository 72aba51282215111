// The shared procedures: conversions, lookups, lookup pairs, select-all on focus.
#include "CoreFixture.h"

#include <QComboBox>
#include <QDir>
#include <QFocusEvent>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace core_tests;

namespace {

TEST(SafeParseNumber, NeverFails)
{
    const QString dp = QLocale().decimalPoint();
    const QList<QPair<QString, double>> cases = {
        {"", 0},   {"abc", 0},       {"2" + dp + "5", 2.5}, {" 12 ", 12}, {"-3", -3},
        {"1x", 0}, {"nan", 0},       {"inf", 0},            {"0", 0},     {"1e3", 1000},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(modMain::SafeParseNumber(text), value) << text.toStdString();
}

TEST(LeadingNumber, ReadsTheNumberAtTheStart)
{
    const QList<QPair<QString, double>> cases = {
        {"", 0},        {"abc", 0},     {"0.5", 0.5}, {"1", 1},       {"2abc", 2},      {" 1 5", 15},
        {"\t3\n", 3},   {"1.5e1", 15},  {"-3", -3},   {"&H10", 16},   {"&O17", 15},     {"&HZ", 0},
        {".5", 0.5},    {"1.2.3", 1.2}, {"1e", 1},    {"12d2x", 1200}, {"+7", 7},       {"-", 0},
    };
    for (const auto& [text, value] : cases)
        EXPECT_DOUBLE_EQ(modMain::LeadingNumber(text), value) << text.toStdString();
}

TEST(CompareDates, CountsCalendarDays)
{
    struct Case {
        const char* first;
        const char* second;
        int result;
    };
    for (const Case& c : {Case{"12/2/2010 8:00:00 AM", "12/2/2010 5:00:00 PM", 0},
                          Case{"12/1/2010 11:59:59 PM", "12/2/2010", -1},
                          Case{"12/3/2010", "12/2/2010 11:00 PM", 1},
                          Case{"2010-12-02 08:00:00", "12/2/2010 17:00", 0},
                          Case{"2011-01-01", "12/31/2010", 1},
                          Case{"not a date", "12/2/2010", -1},
                          Case{"12/2/2010", "", 1}})
        EXPECT_EQ(modMain::CompareDates(QString(c.first), QString(c.second)), c.result) << c.first << " vs " << c.second;
}

TEST(FileExists, OnlyFiles)
{
    QTemporaryDir dir;
    QFile f(dir.filePath("a.txt"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_TRUE(modMain::FileExists(dir.filePath("a.txt")));
    EXPECT_FALSE(modMain::FileExists(dir.path())) << "a folder is no file";
    EXPECT_FALSE(modMain::FileExists(dir.filePath("b.txt")));
    EXPECT_FALSE(modMain::FileExists(""));
}

TEST(GetEmployeeTimeUsed, IsAlwaysZero) { EXPECT_EQ(modMain::GetEmployeeTimeUsed("12", "Vacation"), "0"); }

class Lookups : public CoreTest {};

TEST_F(Lookups, CustomerAndEmployeeNames)
{
    d().exec("INSERT INTO Customer (ID, Name) VALUES (?, ?), (?, NULL)", {5, "Big Rig Co", 6});
    addEmployee(8, "ann", QString("x"), 0, "User", "Ann", "Lee");
    addEmployee(9, "bo", QString("x"), 0, "User", QString(), "Bo");
    d().exec("UPDATE Employee SET FirstName = NULL WHERE ID = 9");
    EXPECT_EQ(modMain::GetCustomerName(5), "Big Rig Co");
    EXPECT_EQ(modMain::GetCustomerName(6), "");
    EXPECT_EQ(modMain::GetCustomerName(77), "");
    EXPECT_EQ(modMain::GetCustomerName(0), "");
    EXPECT_EQ(modMain::GetEmployeeName(8), "Lee, Ann");
    EXPECT_EQ(modMain::GetEmployeeName(9), "Bo, ");
    EXPECT_EQ(modMain::GetEmployeeName(77), "");
    EXPECT_EQ(modMain::GetEmployeeName(0), "");
}

TEST_F(Lookups, TaskPriceClientRowWinsEvenAtZero)
{
    d().exec("INSERT INTO ContactTaskType (ID, Name, BillableAmount, QBItemName) VALUES "
             "(?, ?, ?, ?), (?, ?, ?, NULL), (?, ?, NULL, ?)",
             {1, "Audit", 25.0, "AUDIT", 2, "Visit", 40.0, 3, "Call", ""});
    d().exec("INSERT INTO CustomerPricing (CustomerID, TaskID, Price) VALUES (?, ?, ?), (?, ?, NULL)",
             {10, 1, 0.0, 11, 1});
    struct Case {
        qint64 customer, task;
        double price;
    };
    for (const Case& c : {Case{10, 1, 0.0}, Case{11, 1, 0.0}, Case{12, 1, 25.0}, Case{10, 2, 40.0},
                          Case{10, 3, 0.0}, Case{10, 99, 0.0}})
        EXPECT_EQ(modMain::GetTaskPrice(c.task, c.customer), c.price) << c.customer << "/" << c.task;
    EXPECT_EQ(modMain::GetTaskQBItemName(1), "AUDIT");
    EXPECT_EQ(modMain::GetTaskQBItemName(2), "NA");
    EXPECT_EQ(modMain::GetTaskQBItemName(3), "NA");
    EXPECT_EQ(modMain::GetTaskQBItemName(99), "NA");
}

TEST_F(Lookups, UpdateInvoiceQBIDMarksOnlyThatInvoice)
{
    d().exec("INSERT INTO Invoice (ID, QBID, NeedsUpdated) VALUES (?, ?, ?), (?, ?, ?)",
             {1, "", "Yes", 2, "", "Yes"});
    modMain::UpdateInvoiceQBID(1, "TX-1'2");
    QSqlQuery q = d().query("SELECT ID, QBID, NeedsUpdated FROM Invoice ORDER BY ID");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(1).toString(), "TX-1'2");
    EXPECT_TRUE(q.value(2).isNull());
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(1).toString(), "");
    EXPECT_EQ(q.value(2).toString(), "Yes");
}

TEST_F(Lookups, LookupPairKeepsIdsBesideNames)
{
    d().exec("INSERT INTO VehicleType (ID, Name) VALUES (?, ?), (?, ?), (?, ?)",
             {3, "Tractor", 1, "Bus", 70000, "Van"});
    QComboBox combo;
    QSignalSpy changed(&combo, &QComboBox::currentIndexChanged);
    modMain::FillLookup(&combo, "SELECT ID, Name FROM VehicleType ORDER BY Name");
    EXPECT_EQ(combo.count(), 3);
    EXPECT_EQ(combo.currentIndex(), -1) << "filling chooses nothing";
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(modMain::LookupID(&combo), 0);

    EXPECT_TRUE(modMain::SelectLookupID(&combo, 70000));
    EXPECT_EQ(combo.currentText(), "Van");
    EXPECT_EQ(changed.count(), 1) << "a selection in code runs the change handling";
    EXPECT_EQ(modMain::LookupID(&combo), 70000);
    combo.setCurrentIndex(0);
    EXPECT_EQ(modMain::LookupID(&combo), 1);

    EXPECT_FALSE(modMain::SelectLookupID(&combo, 42));
    EXPECT_EQ(combo.currentIndex(), -1);
    modMain::AddLookupEntry(&combo, 42, "Retired type");
    EXPECT_TRUE(modMain::SelectLookupID(&combo, 42));
    EXPECT_EQ(combo.currentText(), "Retired type");

    modMain::FillLookup(&combo, "SELECT ID, Name FROM VehicleType WHERE ID > ? ORDER BY Name", {2});
    EXPECT_EQ(combo.count(), 2) << "filling again clears first";

    QListWidget list;
    list.setSelectionMode(QAbstractItemView::MultiSelection);
    modMain::FillLookup(&list, "SELECT ID, Name FROM VehicleType ORDER BY Name");
    list.item(0)->setSelected(true);
    list.item(2)->setSelected(true);
    EXPECT_EQ(modMain::SelectedLookupIDs(&list), (QList<qint64>{1, 70000}));
}

TEST_F(Lookups, StatesInOrder)
{
    QComboBox combo;
    modMain::FillStates(&combo);
    ASSERT_GT(combo.count(), 40);
    EXPECT_EQ(combo.itemText(0), "AK");
    EXPECT_EQ(combo.currentIndex(), -1);
}

TEST(SelectAllOnFocus, SelectsTheWholeText)
{
    QWidget form;
    auto* box = new QLineEdit("some text", &form);
    auto* other = new QLineEdit("other", &form);
    modMain::InstallSelectAllOnFocus(&form);
    form.show();
    box->setCursorPosition(2);
    QFocusEvent in(QEvent::FocusIn, Qt::MouseFocusReason);
    QCoreApplication::sendEvent(box, &in);
    testing_support::settle();
    EXPECT_EQ(box->selectedText(), "some text");
    Q_UNUSED(other);
}

} // namespace
