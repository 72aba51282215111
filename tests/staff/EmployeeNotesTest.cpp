// The employee editor's work notes and tasks: adding, choosing, changing and removing them
// through their pages, their order and colours, and the required fields.
#include "TimeFixture.h"

#include "db/Values.h"
#include "grid/FlexGrid.h"
#include "staff/frmEmployeeEntry.h"
#include "support/Widgets.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QMap>
#include <QSqlRecord>
#include <iterator>

using namespace testing_support;
using namespace time_fixture;

namespace {

// The three cell colours the grids are compared against: in the work note grid, Bad shows red, Ok
// shows yellow and Good shows green, and in the task grid only red is used.
const QColor kGreen(192, 255, 192), kYellow(255, 255, 128), kRed(255, 192, 192);

// Each test starts with two employees and a fresh editor that shows nobody until show() loads one.
class EmployeeNotes : public TimeFixture {
public:
    void SetUp() override
    {
        TimeFixture::SetUp();
        // Bob is there so that a test can check that the grid holds only the shown employee's
        // notes and that deletes leave his notes alone.
        ann = addEmployee("Avery", "Ann", "ann");
        bob = addEmployee("Baker", "Bob", "bob");
        form = std::make_unique<frmEmployeeEntry>();
    }
    void TearDown() override
    {
        // The editor is released first, so it is gone before the fixture's own teardown runs.
        form.reset();
        TimeFixture::TearDown();
    }
    template <class T> T* w(const char* name) { return child<T>(form.get(), name); }
    void show(qint64 id) { form->LoadUser(id); }
    // Reads the whole column from row 1 down, skipping the header row 0, so an empty grid gives an
    // empty list.
    QStringList column(const char* gridName, int col)
    {
        auto* g = w<ferrow::FlexGrid>(gridName);
        QStringList out;
        for (int r = 1; r < g->rows(); ++r)
            out << g->textMatrix(r, col);
        return out;
    }
    // Fills the note page the way a user would (date, type, text) and then saves.
    void addNote(const QDate& day, const QString& type, const QString& text)
    {
        w<QDateEdit>("dtWorkNoteDate")->setDate(day);
        pick(form.get(), "cmbWorkNoteType", type);
        type_("txtWorkNote", text);
        click(form.get(), "btnSaveWorkNote");
    }
    // A member named type would hide the free function type() it calls, hence the trailing
    // underscore.
    void type_(const char* box, const QString& text) { type(form.get(), box, text); }
    // Writes the row straight to the database with a fixed priority, entry user and entry date,
    // and with a response built from the text, so that a later save can be checked against these
    // values; it returns the new ID.
    qint64 task(qint64 who, const QDate& due, const QString& status, const QString& text)
    {
        return db::insertRecord(tdb.db(), "EmployeeTask",
                                {{"EmployeeID", who}, {"TaskDue", due}, {"Priority", QString("Low")},
                                 {"Status", status}, {"Task", text}, {"TaskResponse", QString("response of ") + text},
                                 {"EnteredBy", QString("old")}, {"EnteredDate", QDateTime(QDate(2010, 1, 5), {9, 0})}});
    }

    std::unique_ptr<frmEmployeeEntry> form;
    qint64 ann = 0, bob = 0;
};

TEST_F(EmployeeNotes, WorkNotesAreAddedChosenChangedAndRemoved)
{
    // Bob's note is written first so that Ann's grid can be seen to leave it out and her deletes
    // to leave it in place.
    db::insertRecord(tdb.db(), "EmployeeWorkNotes",
                     {{"EmployeeID", bob}, {"NoteDate", kToday}, {"NoteType", QString("Good")}, {"Note", QString("Bob's")}});
    show(ann);
    EXPECT_EQ(w<ferrow::FlexGrid>("vsfgWorkNote")->rows(), 1);   // the header alone
    // The apostrophe in the text checks that the save stores quotes as typed.
    addNote(QDate(2010, 11, 3), "Good", "Kept O'Brien's file tidy");
    addNote(QDate(2010, 12, 1), "Bad", "Late");
    addNote(QDate(2010, 11, 20), "Ok", "On time");
    EXPECT_TRUE(msgs.empty()) << msgs.texts().join("; ").toStdString();
    // The grid lists the notes latest date first, not in the order they were added (12/1, 11/20,
    // 11/3).
    EXPECT_EQ(column("vsfgWorkNote", 3), QStringList({"Late", "On time", "Kept O'Brien's file tidy"}));
    EXPECT_EQ(column("vsfgWorkNote", 1), QStringList({"12/1/2010", "11/20/2010", "11/3/2010"}));
    auto* g = w<ferrow::FlexGrid>("vsfgWorkNote");
    // Column 0 holds the ID that choosing a row copies into txtWorkNoteID, and column 2 holds the
    // type.
    EXPECT_TRUE(g->colHidden(0));
    EXPECT_TRUE(g->colHidden(2));   // the rating shows as the colour alone
    // Row 1 is "Late" (Bad, red), row 2 is "On time" (Ok, yellow), and row 3 is the Good note
    // (green).
    EXPECT_EQ(g->cellBackColor(1, 3), kRed);
    EXPECT_EQ(g->cellBackColor(2, 1), kYellow);
    EXPECT_EQ(g->cellBackColor(3, 3), kGreen);
    // Each save starts the page afresh.
    EXPECT_EQ(w<QLineEdit>("txtWorkNoteID")->text(), "");
    EXPECT_EQ(w<QComboBox>("cmbWorkNoteType")->currentIndex(), -1);
    EXPECT_EQ(w<QPlainTextEdit>("txtWorkNote")->toPlainText(), "");

    // Choosing a row loads that note into the page fields.
    g->setRow(2);
    EXPECT_EQ(w<QLineEdit>("txtWorkNoteID")->text(), g->textMatrix(2, 0));
    EXPECT_EQ(w<QDateEdit>("dtWorkNoteDate")->date(), QDate(2010, 11, 20));
    EXPECT_EQ(w<QComboBox>("cmbWorkNoteType")->currentText(), "Ok");
    EXPECT_EQ(w<QPlainTextEdit>("txtWorkNote")->toPlainText(), "On time");
    // Saving a chosen note changes its own row rather than adding one, so there are still three
    // rows, and row 2 turns green.
    pick(form.get(), "cmbWorkNoteType", "Good");
    type_("txtWorkNote", "On time, always");
    click(form.get(), "btnSaveWorkNote");
    EXPECT_EQ(column("vsfgWorkNote", 3), QStringList({"Late", "On time, always", "Kept O'Brien's file tidy"}));
    EXPECT_EQ(g->cellBackColor(2, 1), kGreen);

    // Row 1 is "Late"; after it is deleted no row is chosen, which is why the second click below
    // removes nothing.
    g->setRow(1);
    click(form.get(), "btnDeleteWorkNote");
    EXPECT_EQ(column("vsfgWorkNote", 3), QStringList({"On time, always", "Kept O'Brien's file tidy"}));
    click(form.get(), "btnDeleteWorkNote");   // nothing chosen: nothing removed
    EXPECT_EQ(column("vsfgWorkNote", 3).size(), 2);
    EXPECT_EQ(tdb.db().scalar("SELECT Note FROM EmployeeWorkNotes WHERE EmployeeID = ?", {bob}).toString(), "Bob's");
    // The changed note records the logged-in user "boss", not anything typed on the page.
    EXPECT_EQ(tdb.db().scalar("SELECT EnteredBy FROM EmployeeWorkNotes WHERE Note = 'On time, always'").toString(),
              "boss");
}

// A task is red only when it is due today or earlier and its status is exactly "Open" or "In
// Process".
TEST_F(EmployeeNotes, OpenTasksDueTodayOrEarlierAreRed)
{
    // The due date is kToday moved by dueInDays; the lowercase "open" case shows that the status
    // match is case-sensitive, and the case due in one day shows that a future task is never red.
    struct Case {
        int dueInDays;
        const char* status;
        bool red;
    } cases[] = {
        {0, "Open", true},      {0, "In Process", true}, {-3, "Open", true}, {0, "Complete", false},
        {0, "Void", false},     {1, "Open", false},       {-3, "open", false},
    };
    // The grid sorts by due date, so each row's expected colour is looked up by its task text
    // (column 5) rather than by its position.
    QMap<QString, bool> expected;
    int n = 0;
    for (const Case& c : cases) {
        const QString name = QString("task %1").arg(n++);
        task(ann, kToday.addDays(c.dueInDays), c.status, name);
        expected.insert(name, c.red);
    }
    show(ann);
    auto* g = w<ferrow::FlexGrid>("vsfgTask");
    // One row per task plus the header.
    ASSERT_EQ(g->rows(), int(std::size(cases)) + 1);
    QStringList due = column("vsfgTask", 2);
    for (int r = 1; r < g->rows(); ++r) {
        SCOPED_TRACE(g->textMatrix(r, 5).toStdString());
        EXPECT_EQ(g->cellBackColor(r, 5) == kRed, expected.value(g->textMatrix(r, 5)));
        // Latest due date first.
        if (r > 1)
            EXPECT_GE(ferrow::readDateText(due[r - 2]), ferrow::readDateText(due[r - 1]));
    }
    // Column 1 shows the entry date with zero-padded month and day, unlike the dates in the note
    // grid.
    EXPECT_EQ(g->textMatrix(1, 1), "01/05/2010");
    EXPECT_TRUE(g->colHidden(6));
}

TEST_F(EmployeeNotes, ATaskChangedByStatusKeepsItsEntryAndResponse)
{
    const qint64 id = task(ann, kToday, "Open", "Call Acme");
    show(ann);
    auto* g = w<ferrow::FlexGrid>("vsfgTask");
    g->setRow(1);
    EXPECT_EQ(w<QLineEdit>("txtTaskID")->text(), QString::number(id));
    EXPECT_EQ(w<QPlainTextEdit>("txtTaskResponse")->toPlainText(), "response of Call Acme");
    // The response is read-only on the page, so changing the status cannot alter it.
    EXPECT_TRUE(w<QPlainTextEdit>("txtTaskResponse")->isReadOnly());
    pick(form.get(), "cmbTaskStatus", "Complete");
    click(form.get(), "btnSaveTask");
    EXPECT_TRUE(msgs.empty()) << msgs.texts().join("; ").toStdString();
    // The save writes the new status but leaves the entry user, entry date, response and task text
    // as they were inserted.
    QSqlQuery q = tdb.db().query("SELECT Status, EnteredBy, EnteredDate, TaskResponse, Task FROM EmployeeTask WHERE ID = ?",
                                 {id});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "Complete");
    EXPECT_EQ(q.value(1).toString(), "old");
    EXPECT_EQ(db::toDateTime(q.value(2)), QDateTime(QDate(2010, 1, 5), QTime(9, 0)));
    EXPECT_EQ(q.value(3).toString(), "response of Call Acme");
    EXPECT_EQ(q.value(4).toString(), "Call Acme");
    // Once the task is Complete, its cell falls back to the default QColor instead of red.
    EXPECT_EQ(g->cellBackColor(1, 5), QColor());
    // The save changed the existing task; no second row appeared.
    EXPECT_EQ(tdb.db().scalar("SELECT COUNT(*) FROM EmployeeTask").toInt(), 1);
}

TEST_F(EmployeeNotes, SavesNeedTheirFields)
{
    const char* const kNote = "You must select an employee, Note Type, and enter a note before saving.";
    const char* const kTask = "You must select an employee, Priority, Status, and enter a task before saving.";
    struct Case {
        const char* name;
        bool employee;
        const char* choice1;   // note type, or task priority
        const char* choice2;   // task status (tasks only)
        const char* text;
        bool isTask;
    } cases[] = {
        {"note without employee", false, "Good", nullptr, "x", false},
        {"note without type", true, nullptr, nullptr, "x", false},
        {"note without text", true, "Good", nullptr, "", false},
        {"task without employee", false, "Low", "Open", "x", true},
        {"task without priority", true, nullptr, "Open", "x", true},
        {"task without status", true, "Low", nullptr, "x", true},
        {"task without text", true, "Low", "Open", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With no employee wanted, New blanks the editor so that no one is chosen.
        if (c.employee)
            show(ann);
        else
            click(form.get(), "btnNew");
        if (c.isTask) {
            if (c.choice1)
                pick(form.get(), "cmbTaskPriority", c.choice1);
            if (c.choice2)
                pick(form.get(), "cmbTaskStatus", c.choice2);
            type_("txtTask", c.text);
        } else {
            if (c.choice1)
                pick(form.get(), "cmbWorkNoteType", c.choice1);
            type_("txtWorkNote", c.text);
        }
        // Clearing first means the check below counts only the message from this save.
        msgs.clear();
        click(form.get(), c.isTask ? "btnSaveTask" : "btnSaveWorkNote");
        // Each refused save shows exactly one message, and the same message whichever field is
        // missing.
        ASSERT_EQ(msgs.shown().size(), 1);
        EXPECT_EQ(msgs.last().text, c.isTask ? kTask : kNote);
        EXPECT_EQ(msgs.last().title, "Required Fields");
    }
    // None of the seven refused saves wrote a note or a task.
    EXPECT_EQ(tdb.db().scalar("SELECT COUNT(*) FROM EmployeeWorkNotes").toInt(), 0);
    EXPECT_EQ(tdb.db().scalar("SELECT COUNT(*) FROM EmployeeTask").toInt(), 0);
}

} // namespace
