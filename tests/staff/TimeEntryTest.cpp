// The time entry editor: the lists it opens with, the checks of "Save", saving one entry twice,
// "Delete" with and without the right, and showing an entry of an employee who has left.
#include "TimeFixture.h"

#include "core/UnsavedChanges.h"
#include "db/Values.h"
#include "controls/FormattedTextBox.h"
#include "staff/frmTimeEntry.h"
#include "support/Changes.h"
#include "support/Widgets.h"

#include <QDateEdit>
#include <QLabel>
#include <QPlainTextEdit>

using namespace testing_support;
using namespace time_fixture;

namespace {

// The editor is created only in open(), so a test can add employees or log in beforehand and have
// the editor's lists reflect that.
class TimeEntry : public TimeFixture {
public:
    void open() { form = std::make_unique<frmTimeEntry>(); }
    void TearDown() override
    {
        form.reset();
        TimeFixture::TearDown();
    }
    template <class T> T* w(const char* name) { return child<T>(form.get(), name); }
    // Counts every time entry in the table, whoever it belongs to.
    int rows() { return tdb.db().scalar("SELECT COUNT(*) FROM EmployeeTime").toInt(); }
    std::unique_ptr<frmTimeEntry> form;
};

TEST_F(TimeEntry, OpensOnTheUserAndActiveEmployees)
{
    const qint64 ann = addEmployee("Avery", "Ann", "ann");
    // Cy is inactive (a later test shows him with "(inactive)"), so the list leaves him out;
    // "Boss, Bea" comes from the fixture.
    addEmployee("Cole", "Cy", "cy", 0, true);
    logInAs(ann);
    open();
    EXPECT_EQ(itemsOf(w<QComboBox>("cmbEmployee")), QStringList({"Avery, Ann", "Boss, Bea"}));
    // The logged-in user is chosen from the start.
    EXPECT_EQ(w<QComboBox>("cmbEmployee")->currentText(), "Avery, Ann");
    EXPECT_EQ(itemsOf(w<QComboBox>("cmbType")), QStringList({"Vacation", "Work"}));
    // No type is chosen at first, and the start date is today.
    EXPECT_EQ(w<QComboBox>("cmbType")->currentIndex(), -1);
    EXPECT_EQ(w<QDateEdit>("dtStartDate")->date(), kToday);
    click(form.get(), "btnNew");
    // New clears even the preselected employee.
    EXPECT_EQ(w<QComboBox>("cmbEmployee")->currentIndex(), -1);
}

// The fields are checked for presence first and only then is hours checked as a number, so "abc"
// with no type still gets the required message; 0, negative hours and a comma group separator are
// all accepted.
TEST_F(TimeEntry, SaveChecksItsFieldsInOrderThenWritesOneEntry)
{
    struct Case {
        const char* employee;
        const char* hours;
        const char* type;
        const char* message;   // nullptr: saved
    } cases[] = {
        {nullptr, "", nullptr, "You must enter an employee, hours, and type before saving."},
        {"Boss, Bea", "", "Work", "You must enter an employee, hours, and type before saving."},
        {"Boss, Bea", "abc", nullptr, "You must enter an employee, hours, and type before saving."},
        {nullptr, "2", "Work", "You must enter an employee, hours, and type before saving."},
        {"Boss, Bea", "abc", "Work", "Hours must be numeric."},
        {"Boss, Bea", "7.5", "Work", nullptr},
        {"Boss, Bea", "0", "Work", nullptr},
        {"Boss, Bea", "-1.25", "Vacation", nullptr},
        {"Boss, Bea", "1,234.5", "Vacation", nullptr},
    };
    open();
    // New drops what the refused case left typed.
    msgs.setDefaultAnswer(ferrow::vbDiscard);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.hours) + (c.message ? c.message : ""));
        click(form.get(), "btnNew");
        if (c.employee)
            pick(form.get(), "cmbEmployee", c.employee);
        type(form.get(), "txtHours", c.hours);
        if (c.type)
            pick(form.get(), "cmbType", c.type);
        const int before = rows();
        msgs.clear();
        click(form.get(), "btnSave");
        if (c.message) {
            ASSERT_EQ(msgs.shown().size(), 1);
            EXPECT_EQ(msgs.last().text, c.message);
            EXPECT_EQ(msgs.last().title, "Required Information");
            EXPECT_EQ(rows(), before);
            // An empty ID label means no entry was saved or shown.
            EXPECT_EQ(w<QLabel>("lblID")->text(), "");
        } else {
            EXPECT_TRUE(msgs.empty()) << msgs.texts().join("; ").toStdString();
            EXPECT_EQ(rows(), before + 1);
            const qint64 id = w<QLabel>("lblID")->text().toLongLong();
            // The expected value drops commas before converting, so "1,234.5" must be stored as
            // 1234.5 and "-1.25" as -1.25.
            EXPECT_EQ(tdb.db().scalar("SELECT Hours FROM EmployeeTime WHERE ID = ?", {id}).toDouble(),
                      QString(c.hours).remove(',').toDouble());
        }
    }
}

TEST_F(TimeEntry, TwoSavesOfANewEntryWriteOneRowAndALoadShowsItAgain)
{
    using C = testing_support::ChangeRecorder;
    // The recorder counts the time entry rows whenever a change is announced; the probe value of 1
    // checked below shows the row was already written when the first save was heard.
    C heard([this] { return rows(); });
    open();
    pick(form.get(), "cmbType", "Work");
    type(form.get(), "txtHours", "3");
    type(form.get(), "txtDesc", "Audit at O'Neil Freight");
    w<QDateEdit>("dtStartDate")->setDate(QDate(2010, 11, 29));
    click(form.get(), "btnSave");
    const QString id = w<QLabel>("lblID")->text();
    ASSERT_FALSE(id.isEmpty());
    // The labels show what the save stored.
    EXPECT_EQ(w<QLabel>("lblEntered")->text(), "boss - 12/2/2010 3:04:05 PM");
    EXPECT_EQ(w<QLabel>("lblEdited")->text(), "boss - 12/2/2010 3:04:05 PM");
    EXPECT_EQ(core::lastStatus(), "Time entry " + id + " saved.");
    type(form.get(), "txtHours", "3.5");
    // The second save updates the same row: still one row, with the same ID.
    click(form.get(), "btnSave");
    EXPECT_TRUE(msgs.empty()) << msgs.texts().join("; ").toStdString();
    EXPECT_EQ(rows(), 1);
    EXPECT_EQ(w<QLabel>("lblID")->text(), id);
    // Each save announces a change for the same ID.
    EXPECT_EQ(heard.changes, QList<C::Change>({C::saved(data::RecordKind::TimeEntry, 0, {id.toLongLong()}),
                                               C::saved(data::RecordKind::TimeEntry, 0, {id.toLongLong()})}));
    EXPECT_EQ(heard.changes.first().probe, 1);

    click(form.get(), "btnNew");
    form->LoadTime(0);   // nothing happens
    EXPECT_EQ(w<QLabel>("lblID")->text(), "");
    form->LoadTime(id.toLongLong());
    EXPECT_EQ(w<ferrow::FormattedTextBox>("txtHours")->text(), "3.5");
    EXPECT_EQ(w<QPlainTextEdit>("txtDesc")->toPlainText(), "Audit at O'Neil Freight");
    EXPECT_EQ(w<QDateEdit>("dtStartDate")->date(), QDate(2010, 11, 29));
    EXPECT_EQ(w<QComboBox>("cmbType")->currentText(), "Work");
    EXPECT_EQ(w<QLabel>("lblEntered")->text(), "boss - 12/2/2010 3:04:05 PM");
    form->LoadTime(id.toLongLong() + 100);   // no such row: blank
    EXPECT_EQ(w<QLabel>("lblID")->text(), "");
    // The blanked editor has no employee chosen either.
    EXPECT_EQ(w<QComboBox>("cmbEmployee")->currentIndex(), -1);
}

TEST_F(TimeEntry, AnEntryOfAnInactiveEmployeeShowsHimAndSavesHim)
{
    const qint64 ann = addEmployee("Avery", "Ann", "ann");
    const qint64 cy = addEmployee("Cole", "Cy", "cy", 0, true);
    const qint64 id = entry(cy, QDate(2010, 6, 1), 4, work, "old");
    open();
    pick(form.get(), "cmbEmployee", "Avery, Ann");
    // Choosing Ann left an unsaved choice; the queued vbDiscard is the answer given to drop it
    // when the entry is loaded.
    msgs.answer({ferrow::vbDiscard});   // the employee chosen for a new entry
    form->LoadTime(id);
    // The loaded entry's inactive employee is added to the list with a marker so that he can be
    // shown.
    EXPECT_EQ(w<QComboBox>("cmbEmployee")->currentText(), "Cole, Cy (inactive)");
    type(form.get(), "txtHours", "5");
    msgs.clear();
    click(form.get(), "btnSave");
    EXPECT_TRUE(msgs.empty()) << msgs.texts().join("; ").toStdString();
    // The save keeps Cy as the owner of the entry.
    EXPECT_EQ(tdb.db().scalar("SELECT EmployeeID FROM EmployeeTime WHERE ID = ?", {id}).toLongLong(), cy);
    // Another entry (or a new one) no longer offers him.
    form->LoadTime(entry(ann, kToday, 1, work, "new"));
    EXPECT_EQ(itemsOf(w<QComboBox>("cmbEmployee")), QStringList({"Avery, Ann", "Boss, Bea"}));
}

TEST_F(TimeEntry, DeleteAsksTheRightThenTheQuestion)
{
    const qint64 clerk = addEmployee("Clerk", "Cy", "cy");
    // The clerk holds this right yet is still refused, as the first case shows, so deleting needs
    // more than this right.
    grant(clerk, {"Employee Time Entry/Edit"});
    struct Case {
        bool allowed;
        int answer;
        bool loaded;
        bool deleted;
    } cases[] = {
        {false, ferrow::vbYes, true, false},
        {true, ferrow::vbNo, true, false},
        {true, ferrow::vbYes, true, true},
        {true, ferrow::vbYes, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("allowed %1 answer %2 loaded %3").arg(c.allowed).arg(c.answer).arg(c.loaded).toStdString());
        logInAs(c.allowed ? boss : clerk);
        open();
        const qint64 id = entry(boss, kToday, 2, work, "to delete");
        // The recorder is created after the entry is added, so it hears only what the delete does.
        testing_support::ChangeRecorder heard;
        if (c.loaded)
            form->LoadTime(id);
        msgs.clear();
        msgs.answer({c.answer});
        // The status is emptied so that lastStatus reflects only this click.
        core::showStatus(QString());
        click(form.get(), "btnDelete");
        EXPECT_EQ(core::lastStatus(), c.deleted ? QStringLiteral("Time entry %1 deleted.").arg(id) : QString());
        ASSERT_EQ(msgs.shown().size(), 1);
        if (!c.allowed) {
            EXPECT_EQ(msgs.last().text, "You do not have permission to delete this record.");
            EXPECT_EQ(msgs.last().title, "Invalid Permission");
            EXPECT_EQ(msgs.last().icon, ferrow::vbExclamation);
        } else {
            EXPECT_EQ(msgs.last().text, "Are you sure you want to permanently delete this Entry?");
            EXPECT_EQ(msgs.last().title, "Delete Confirmation");
            EXPECT_EQ(msgs.last().buttons, ferrow::vbYesNo);
        }
        EXPECT_EQ(tdb.db().scalar("SELECT COUNT(*) FROM EmployeeTime WHERE ID = ?", {id}).toInt(), c.deleted ? 0 : 1);
        // Only a deletion that happened is announced.
        EXPECT_EQ(heard.changes.size(), c.deleted ? 1 : 0);
        if (c.deleted)
            EXPECT_EQ(heard.changes.first(), testing_support::ChangeRecorder::deleted(data::RecordKind::TimeEntry, 0, {id}));
        // Refused or answered No, the editor keeps what it showed; otherwise it is blank.
        const bool kept = c.loaded && (!c.allowed || c.answer == ferrow::vbNo);
        EXPECT_EQ(w<QLabel>("lblID")->text(), kept ? QString::number(id) : QString());
        // The table is emptied so that each case starts with only its own entry, and the next
        // open() also replaces the editor.
        tdb.db().exec("DELETE FROM EmployeeTime");
    }
}

TEST_F(TimeEntry, ASaveOverAnotherUsersChangeWritesNothing)
{
    const qint64 id = entry(boss, kToday, 2, work, "mine");
    open();
    form->LoadTime(id);
    // This stands for another user's save: the hours change and RowVersion is raised behind the
    // loaded editor.
    tdb.db().exec("UPDATE EmployeeTime SET Hours = 9, RowVersion = RowVersion + 1 WHERE ID = ?", {id});
    type(form.get(), "txtHours", "4");
    click(form.get(), "btnSave");
    ASSERT_EQ(msgs.shown().size(), 1);
    EXPECT_EQ(msgs.last().title, db::saveConflictTitle());
    // The conflicting save is refused and the other user's 9 hours remain.
    EXPECT_EQ(tdb.db().scalar("SELECT Hours FROM EmployeeTime WHERE ID = ?", {id}).toDouble(), 9);
}

} // namespace
