#include "calendar/CalendarFixture.h"
#include "calendar/frmCalendarEvent.h"
#include "calendar/frmCalendarNavigator.h"
#include "data/CalendarEvents.h"
#include "grid/FlexGrid.h"

#include <QDateEdit>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTimeEdit>
#include <functional>

using namespace testing_support;
using calendar_tests::flushDeletes;

namespace {

class CalendarEvent : public calendar_tests::CalendarTest {
protected:
    void SetUp() override
    {
        CalendarTest::SetUp();
        form = forms::load<frmCalendarEvent>();
    }
    QDateEdit* date(const char* name) { return child<QDateEdit>(form, name); }
    QTimeEdit* time(const char* name) { return child<QTimeEdit>(form, name); }
    QString id() { return child<QLabel>(form, "lblID")->text(); }
    QDateTime start() { return QDateTime(date("dtStartDate")->date(), time("dtStart")->time()); }
    QDateTime end() { return QDateTime(date("dtEndDate")->date(), time("dtEnd")->time()); }
    QString description() { return child<QPlainTextEdit>(form, "txtDesc")->toPlainText(); }
    int events() { return d().scalar("SELECT COUNT(*) FROM CalendarEvents").toInt(); }

    frmCalendarEvent* form = nullptr;
};

// Moving the start moves the end by as much, across days too; an end that is not after the
// start (a new event) becomes the start plus 15 minutes.
TEST_F(CalendarEvent, TheEndFollowsTheStartKeepingTheLength)
{
    const QDate today(2010, 12, 2);
    EXPECT_EQ(id(), "");
    EXPECT_EQ(start(), QDateTime(today, QTime(8, 0)));
    EXPECT_EQ(end(), QDateTime(today, QTime(8, 0)));
    EXPECT_EQ(time("dtStart")->text(), "08:00 AM");

    struct Step {
        const char* picker;
        QVariant value;
        QDateTime end;
    };
    const Step steps[] = {
        {"dtStart", QTime(9, 30), QDateTime(today, QTime(9, 45))},
        {"dtStart", QTime(23, 50), QDateTime(today.addDays(1), QTime(0, 5))},          // past midnight
        {"dtStartDate", QDate(2010, 12, 20), QDateTime(QDate(2010, 12, 21), QTime(0, 5))},
        {"dtStart", QTime(10, 0), QDateTime(QDate(2010, 12, 20), QTime(10, 15))},
        {"dtEnd", QTime(17, 0), QDateTime(QDate(2010, 12, 20), QTime(17, 0))},         // the end moves alone
        {"dtEndDate", QDate(2010, 12, 23), QDateTime(QDate(2010, 12, 23), QTime(17, 0))},
        {"dtStartDate", QDate(2010, 12, 22), QDateTime(QDate(2010, 12, 25), QTime(17, 0))},  // 3 days 7 hours
        {"dtStart", QTime(8, 30), QDateTime(QDate(2010, 12, 25), QTime(15, 30))},
    };
    auto walk = [&](const auto& table) {
        for (const auto& s : table) {
            SCOPED_TRACE(std::string(s.picker) + " " + s.value.toString().toStdString());
            if (s.value.typeId() == QMetaType::QTime)
                time(s.picker)->setTime(s.value.toTime());
            else
                date(s.picker)->setDate(s.value.toDate());
            EXPECT_EQ(end(), s.end);
        }
    };
    walk(steps);

    // A stored event of three days keeps its length when its start moves.
    messages.answer({ferrow::vbDiscard});
    form->LoadEvent(addEvent(QDateTime(QDate(2010, 12, 6), QTime(9, 0)), QDateTime(QDate(2010, 12, 8), QTime(17, 0)),
                             "Audit week"));
    ASSERT_EQ(end(), QDateTime(QDate(2010, 12, 8), QTime(17, 0)));
    const Step stored[] = {
        {"dtStartDate", QDate(2010, 12, 13), QDateTime(QDate(2010, 12, 15), QTime(17, 0))},
        {"dtStart", QTime(7, 15), QDateTime(QDate(2010, 12, 15), QTime(15, 15))},
    };
    walk(stored);
}

TEST_F(CalendarEvent, SaveWritesOneRowAndUpdatesItAfterwards)
{
    click(form, "btnSave");
    EXPECT_EQ(messages.texts(), QStringList({"You must enter a Description before saving."}));
    EXPECT_EQ(messages.last().title, "Required Information");
    EXPECT_EQ(events(), 0);

    messages.clear();
    type(form, "txtDesc", "Staff meeting");
    click(form, "btnSave");
    ASSERT_TRUE(messages.empty()) << messages.texts().join("; ").toStdString();
    ASSERT_NE(id(), "");
    // The save answers: the labels show what was stored, the status line what was saved.
    EXPECT_EQ(child<QLabel>(form, "lblEntered")->text(), "anna - 12/2/2010 9:30:00 AM");
    EXPECT_EQ(child<QLabel>(form, "lblEdited")->text(), "anna - 12/2/2010 9:30:00 AM");
    EXPECT_EQ(core::lastStatus(), "Calendar event " + id() + " saved.");
    auto stored = data::readCalendarEvent(id().toLongLong());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->start, QDateTime(QDate(2010, 12, 2), QTime(8, 0)));
    EXPECT_EQ(stored->end, stored->start);
    EXPECT_EQ(stored->enteredBy, "anna");

    // The second save updates the same row; an end before the start is kept as entered.
    date("dtEndDate")->setDate(QDate(2010, 12, 1));
    click(form, "btnSave");
    EXPECT_EQ(events(), 1);
    EXPECT_EQ(data::readCalendarEvent(id().toLongLong())->end.date(), QDate(2010, 12, 1));

    // Loading drops the seconds of the stored times; saving stores whole minutes.
    const qint64 other = addEvent(QDateTime(QDate(2010, 12, 6), QTime(10, 15, 42)),
                                  QDateTime(QDate(2010, 12, 6), QTime(11, 0, 9)), "Audit");
    form->LoadEvent(other);
    EXPECT_EQ(id(), QString::number(other));
    EXPECT_EQ(description(), "Audit");
    click(form, "btnSave");
    stored = data::readCalendarEvent(other);
    EXPECT_EQ(stored->start, QDateTime(QDate(2010, 12, 6), QTime(10, 15)));
    EXPECT_EQ(stored->end, QDateTime(QDate(2010, 12, 6), QTime(11, 0)));

    // Another copy changed it meanwhile: nothing is written, and the user is told.
    d().exec("UPDATE CalendarEvents SET Description = 'Theirs', RowVersion = RowVersion + 1 WHERE ID = ?", {other});
    type(form, "txtDesc", "Mine");
    click(form, "btnSave");
    EXPECT_EQ(messages.texts(), QStringList({db::saveConflictMessage(db::SaveOutcome::ChangedElsewhere)}));
    EXPECT_EQ(data::readCalendarEvent(other)->description, "Theirs");

    // An ID without a row clears the editor; no ID changes nothing.
    messages.answer({ferrow::vbDiscard});
    form->LoadEvent(other);
    form->LoadEvent(0);
    EXPECT_EQ(id(), QString::number(other));
    form->LoadEvent(987654);
    EXPECT_EQ(id(), "");
    EXPECT_EQ(description(), "");
}

TEST_F(CalendarEvent, DeleteAsksTheRightFirstAndKeepsTheEventUnlessConfirmed)
{
    const struct {
        const char* name;
        bool shown;       // an event is on screen
        bool granted;
        int answer;
        QStringList asked;
        bool deleted;
    } cases[] = {
        {"nothing shown", false, true, ferrow::vbDiscard, {"Save changes to the new calendar event?"}, false},
        {"refused", true, false, ferrow::vbYes, {"You do not have permission to delete this record."}, false},
        {"answered No", true, true, ferrow::vbNo,
         {"Are you sure you want to permanently delete the selected Event?"}, false},
        {"answered Yes", true, true, ferrow::vbYes,
         {"Are you sure you want to permanently delete the selected Event?"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 event = addEvent(QDateTime(QDate(2010, 12, 6), QTime(9, 0)),
                                      QDateTime(QDate(2010, 12, 6), QTime(10, 0)), "Audit");
        d().exec("DELETE FROM UserPermission");
        if (c.granted)
            grant(me, perm::DeleteCalendarEvent.str());
        form->ClearForm();
        if (c.shown)
            form->LoadEvent(event);
        type(form, "txtDesc", "Audit, edited");
        messages.clear();
        messages.setDefaultAnswer(c.answer);
        click(form, "btnDelete");
        EXPECT_EQ(messages.texts(), c.asked);
        EXPECT_EQ(data::readCalendarEvent(event).has_value(), !c.deleted);
        // Kept means kept as it was, unsaved edits included; otherwise the editor is cleared.
        const bool kept = c.shown && !c.deleted;
        EXPECT_EQ(id(), kept ? QString::number(event) : QString());
        EXPECT_EQ(description(), kept ? "Audit, edited" : "");
        if (c.name == QString("refused"))
            EXPECT_EQ(messages.last().title, "Invalid Permission");
    }
}

TEST_F(CalendarEvent, SavingOrDeletingRedrawsTheOpenNavigatorsMonthOnTheChosenDay)
{
    saveFilter({}, {});
    auto* nav = forms::load<frmCalendarNavigator>();
    auto* grid = child<ferrow::FlexGrid>(nav, "vsfgCalendar");
    auto* items = child<ferrow::FlexGrid>(nav, "vsfgItems");
    click(nav, "btnForward");   // January 2011, a Saturday the 1st
    grid->setCol(5);
    grid->setRow(2);            // Friday the 7th
    ASSERT_EQ(child<QLabel>(nav, "lblSelectedDate")->text(), "1/7/2011");
    date("dtStartDate")->setDate(QDate(2011, 1, 7));
    type(form, "txtDesc", "Inventory");
    click(form, "btnSave");
    EXPECT_EQ(grid->textMatrix(2, 5), " 7\nInventory");
    EXPECT_EQ(child<QLabel>(nav, "lblMonth")->text(), "January 2011");
    EXPECT_EQ(child<QLabel>(nav, "lblSelectedDate")->text(), "1/7/2011");
    ASSERT_EQ(items->rows(), 2);
    EXPECT_EQ(items->rowId(1), id().toLongLong());

    grant(me, perm::DeleteCalendarEvent.str());
    messages.setDefaultAnswer(ferrow::vbYes);
    click(form, "btnDelete");
    EXPECT_EQ(grid->textMatrix(2, 5), " 7");
    EXPECT_EQ(items->rows(), 1);

    // With the navigator closed, a save and a close fail nowhere.
    nav->close();
    flushDeletes();
    form = forms::load<frmCalendarEvent>();
    type(form, "txtDesc", "Nobody looks");
    click(form, "btnSave");
    EXPECT_EQ(events(), 1);
    click(form, "btnExit");
    flushDeletes();
    EXPECT_EQ(forms::find<frmCalendarEvent>(), nullptr);
}

// Closing the editor draws the navigator's month again with the events as they now are, saved
// or not, however it closes: an event another user added meanwhile shows, on the chosen day.
TEST_F(CalendarEvent, ClosingTheEditorUnsavedRedrawsTheOpenNavigatorsMonth)
{
    saveFilter({}, {});
    auto* nav = forms::load<frmCalendarNavigator>();
    auto* grid = child<ferrow::FlexGrid>(nav, "vsfgCalendar");
    click(nav, "btnForward");   // January 2011, a Saturday the 1st
    grid->setCol(5);
    grid->setRow(2);            // Friday the 7th
    const struct {
        const char* how;
        std::function<void()> close;
    } closes[] = {{"Exit", [this] { click(form, "btnExit"); }}, {"close box", [this] { form->close(); }}};
    for (const auto& c : closes) {
        SCOPED_TRACE(c.how);
        form = forms::load<frmCalendarEvent>();
        const QString text = QStringLiteral("Added elsewhere, before %1").arg(c.how);
        addEvent(QDateTime(QDate(2011, 1, 7), QTime(10, 0)), QDateTime(QDate(2011, 1, 7), QTime(11, 0)), text);
        ASSERT_FALSE(grid->textMatrix(2, 5).contains(text));
        c.close();
        flushDeletes();
        EXPECT_EQ(forms::find<frmCalendarEvent>(), nullptr);
        EXPECT_TRUE(grid->textMatrix(2, 5).contains(text)) << grid->textMatrix(2, 5).toStdString();
        EXPECT_EQ(child<QLabel>(nav, "lblSelectedDate")->text(), "1/7/2011");
    }
    EXPECT_EQ(events(), 2);
}

} // namespace
