// Windows that edit a record ask "Save changes to ...?" before what the user typed would be
// dropped: on their close box and Exit, on New, on choosing another record, and when the
// program ends with them open. Save writes and goes on, Discard goes on, Cancel keeps
// everything; a save that does not go through keeps the window as it was. Nothing changed, no
// question. After a save the status line says what was saved.
#include "app/Register.h"
#include "calendar/frmCalendarEvent.h"
#include "controls/Services.h"
#include "core/Interfaces.h"
#include "core/CoreFixture.h"
#include "core/UnsavedChanges.h"
#include "grid/FlexGrid.h"
#include "richtext/RichTextEditor.h"
#include "staff/frmTimeEntry.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStatusBar>
#include <QTest>
#include <functional>

using namespace testing_support;

// Readable failure output for Qt strings.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
// Defined where QString and QStringList are declared so that GoogleTest finds them through the
// argument's type; a list prints joined by '|' in brackets, which shows every question of
// messages.texts() in order.
inline void PrintTo(const QStringList& l, std::ostream* os) { *os << '[' << l.join("|").toStdString() << ']'; }
QT_END_NAMESPACE

namespace {

// Replaces a field's text, or is appended to the document with a space before it; the stored value
// is then checked with contains, so the document's other text may remain around it.
const QString kTyped = "Typed 42";

// The enumerators index pathName's, answerName's and the reply arrays by their value, so their
// order must match those arrays.
enum class Path { CloseBox, Exit, New, Pick, Quit };
enum class Answer { Unchanged, Save, Discard, Cancel, FailingSave };

const char* pathName(Path p)
{
    const char* names[] = {"close box", "Exit", "New", "another record", "quitting"};
    return names[int(p)];
}

const char* answerName(Answer a)
{
    const char* names[] = {"unchanged", "Save", "Discard", "Cancel", "a save that fails"};
    return names[int(a)];
}

// One window: where its record is kept, what the user types, what it asks and says.
struct Window {
    // The name given to forms::loadByName.
    const char* form;
    std::function<void(QWidget*)> show;   // puts the stored record on screen
    const char* field;                    // the box typed into (null: the document)
    const char* table;                    // the record: its table and ID, and the column typed
    qint64 id;
    const char* column;
    // The exact text each question must have; messages.texts() is compared with it.
    QString question;
    QString status;                       // the status line after a save
    // Whether the New path is tried for this window.
    bool hasNew;
    std::function<void(QWidget*)> pickOther;   // null: no other record to choose
    QString otherText;                    // what the field shows of the other record
    // The document manager sets this to null, so Exit is skipped for it, and uses btnBrowse as its
    // New button.
    const char* exitButton = "btnExit";   // null: none
    const char* newButton = "btnNew";
};

// Browse answered with Cancel.
class NoFileChosen : public ferrow::FileDialogs {
public:
    // An empty name is what a cancelled dialog returns.
    QString openFileName(QWidget*, const QString&, const QString&, const QString&) override { return QString(); }
};

class UnsavedChanges : public core_tests::CoreTest {
protected:
    // Registers the forms before any loadByName, then logs in a fresh Admin employee, "boss",
    // under whom every window opens.
    void SetUp() override
    {
        CoreTest::SetUp();
        app::registerForms();
        mdi = new MDI;
        // The Admin type comes from the seed rows the schema creates.
        const QVariant admin = d().scalar("SELECT ID FROM EmployeeType WHERE Name = ?", {QString("Admin")});
        boss = db::insertRecord(d(), "Employee", {{"FirstName", QString("Bea")}, {"LastName", QString("Boss")},
                                                  {"Username", QString("boss")}, {"UserTypeID", admin},
                                                  {"Inactive", 0}});
        modMain::SetUser(boss, "boss", "Admin");
    }

    // A null field means the onsite report's rich text editor; otherwise a line edit is tried
    // first, then a plain text edit, whose absence fails the test through child.
    QString fieldText(QWidget* form, const Window& w)
    {
        if (!w.field)
            return form->findChild<ferrow::RichTextEditor*>("rtbLease")->text();
        if (auto* e = form->findChild<QLineEdit*>(w.field))
            return e->text();
        return child<QPlainTextEdit>(form, w.field)->toPlainText();
    }
    // A field gets kTyped in place of its text; the document gets " Typed 42" typed key by key at
    // its end, so its existing rich text stays.
    void typeInto(QWidget* form, const Window& w)
    {
        if (w.field) {
            type(form, w.field, kTyped);
            return;
        }
        QTextEdit* area = form->findChild<ferrow::RichTextEditor*>("rtbLease")->textArea();
        area->moveCursor(QTextCursor::End);
        QTest::keyClicks(area, " " + kTyped);
    }
    // Table and column are written into the statement text; only the ID is bound.
    QString stored(const Window& w)
    {
        return d().scalar(QStringLiteral("SELECT %1 FROM %2 WHERE ID = ?").arg(w.column, w.table), {w.id}).toString();
    }

    MDI* mdi = nullptr;
    qint64 boss = 0;
};

// Runs every window through every way out it has and every answer, checking the questions asked,
// the stored value, the status line and what became of the window.
TEST_F(UnsavedChanges, EveryWayOutAsksAndDoesWhatTheAnswerSays)
{
    // The records the windows show, each with another one to choose.
    auto insert = [this](const char* table, const db::Fields& fields) { return db::insertRecord(d(), table, fields); };
    const qint64 company = insert("Company", {{"Name", QString("Safe Fleet")}, {"State", QString("OH")},
                                              {"City", QString("Dayton")}, {"KeyPressDelay", QString("1")},
                                              {"TaxRate", 0.0}, {"FilePreviewMaxSize", 1000000}});
    // The seed alerts are removed so the grid holds only the two inserted here.
    d().exec("DELETE FROM AutomationServer_Alert");
    const qint64 alert = insert("AutomationServer_Alert",
                                {{"Category", QString("Vehicle")}, {"Item", QString("Inspection Due")},
                                 {"Notes", QString("Early")}});
    const qint64 otherAlert = insert("AutomationServer_Alert", {{"Category", QString("Driver")},
                                                                {"Item", QString("Medical")}, {"Notes", QString("Late")}});
    const qint64 tractor = insert("VehicleType", {{"Name", QString("Tractor")}, {"Description", QString("Power unit")}});
    // Gives the vehicle type window a second name to pick.
    insert("VehicleType", {{"Name", QString("Trailer")}, {"Description", QString("Flatbed")}});
    const qint64 user = d().scalar("SELECT ID FROM EmployeeType WHERE Name = ?", {QString("User")}).toLongLong();
    const qint64 ann = insert("Employee", {{"FirstName", QString("Ann")}, {"LastName", QString("Lee")},
                                           {"City", QString("Akron")}, {"UserTypeID", user}, {"Inactive", 0}});
    insert("Employee", {{"FirstName", QString("Bob")}, {"LastName", QString("Moore")}, {"City", QString("Xenia")},
                        {"UserTypeID", user}, {"Inactive", 0}});
    const qint64 work = insert("EmployeeTimeType", {{"Name", QString("Work")}});
    // Both entries share employee, date, hours and type; only the description tells them apart.
    auto timeEntry = [&](const char* text) {
        return insert("EmployeeTime", {{"EmployeeID", ann}, {"TranDate", QDate(2010, 12, 1)}, {"Hours", 2.0},
                                       {"TypeID", work}, {"Description", QString(text)}});
    };
    const qint64 entry = timeEntry("Audit");
    const qint64 otherEntry = timeEntry("Filing");
    auto event = [&](const char* text) {
        return insert("CalendarEvents", {{"EventDateStart", QDateTime(QDate(2010, 12, 6), QTime(9, 0))},
                                         {"EventDateEnd", QDateTime(QDate(2010, 12, 8), QTime(17, 0))},
                                         {"Description", QString(text)}});
    };
    const qint64 meeting = event("Meeting");
    const qint64 otherEvent = event("Audit week");
    const qint64 contract = insert("ServiceContract", {{"CustomerID", insert("Customer", {{"Name", QString("Acme")}})}});
    const qint64 report = insert("OnsiteContract", {{"ContractID", contract}, {"ReportDate", QDate(2010, 12, 1)},
                                                    {"ReportData", QString("{\\rtf1 Visit notes}")}});
    const qint64 tmpl = insert("OnsiteContractTemplate", {{"UserID", boss}, {"ReportData", QString("{\\rtf1 Dear client}")}});
    // Two documents of a contract, and another contract to choose as their owner.
    const qint64 otherContract = insert("ServiceContract", {{"CustomerID", QVariant()}});
    // Any category will do: the first by name.
    const QVariant category = d().scalar("SELECT ID FROM DocumentCategory ORDER BY Name LIMIT 1");
    auto document = [&](const char* name) {
        const qint64 id = insert("Documents", {{"Name", QString(name)}, {"CategoryID", category},
                                               {"FileType", QString("txt")}, {"DocSize", 3}});
        // Maps the document to the contract, so showing the contract's documents lists it.
        insert("DocumentMap", {{"ImageID", id}, {"MapType", QString("Service Contract")}, {"MapID", contract}});
        return id;
    };
    document("Permit");
    const qint64 scan = document("Scan");
    // The outline: the kind, the category, Permit, Scan.
    auto showScan = [contract](QWidget* f) {
        core::openDocuments(data::RecordKind::Contract, contract);
        child<ferrow::FlexGrid>(f, "fgTree")->setRow(3);
    };
    // Installed for the whole test, so Browse, used here as the document manager's New, never
    // opens a real dialog.
    ferrow::setFileDialogs(std::make_unique<NoFileChosen>());

    // The last two entries differ only in how another record is chosen: another document in the
    // outline, or the documents of another contract, whose field is then expected empty.
    const QList<Window> windows = {
        {"frmCompanyInfo", nullptr, "txtCity", "Company", company, "City",
         "Save changes to the company settings?", "Company settings saved.", false, nullptr, {}},
        {"frmAutomationServer",
         [&](QWidget* f) { child<ferrow::FlexGrid>(f, "vsfgItem")->setRow(2); },   // by category: Vehicle second
         "txtNotes", "AutomationServer_Alert", alert, "Notes", "Save changes to the alert Vehicle - Inspection Due?",
         "Alert Vehicle - Inspection Due saved.", false,
         [&](QWidget* f) { child<ferrow::FlexGrid>(f, "vsfgItem")->setRow(1); }, "Late"},
        {"frmVehicleTypeEntry", [](QWidget* f) { pick(f, "cmbName", "Tractor"); }, "txtDescription", "VehicleType",
         tractor, "Description", "Save changes to vehicle type Tractor?", "Vehicle type Tractor saved.", true,
         [](QWidget* f) { pick(f, "cmbName", "Trailer"); }, "Flatbed"},
        {"frmEmployeeEntry", [](QWidget* f) { pick(f, "cmbName", "Lee, Ann"); }, "txtCity", "Employee", ann, "City",
         "Save changes to employee Lee, Ann?", "Employee Lee, Ann saved.", true,
         [](QWidget* f) { pick(f, "cmbName", "Moore, Bob"); }, "Xenia"},
        {"frmTimeEntry", [&](QWidget* f) { qobject_cast<frmTimeEntry*>(f)->LoadTime(entry); }, "txtDesc",
         "EmployeeTime", entry, "Description", QStringLiteral("Save changes to time entry %1?").arg(entry),
         QStringLiteral("Time entry %1 saved.").arg(entry), true,
         [&](QWidget* f) { qobject_cast<frmTimeEntry*>(f)->LoadTime(otherEntry); }, "Filing"},
        {"frmCalendarEvent", [&](QWidget* f) { qobject_cast<frmCalendarEvent*>(f)->LoadEvent(meeting); }, "txtDesc",
         "CalendarEvents", meeting, "Description", QStringLiteral("Save changes to calendar event %1?").arg(meeting),
         QStringLiteral("Calendar event %1 saved.").arg(meeting), true,
         [&](QWidget* f) { qobject_cast<frmCalendarEvent*>(f)->LoadEvent(otherEvent); }, "Audit week"},
        {"frmOnsiteContract", [&](QWidget* f) { dynamic_cast<core::OnsiteReportEditor*>(f)->LoadRecord(report); },
         nullptr, "OnsiteContract", report, "ReportData", QStringLiteral("Save changes to onsite report %1?").arg(report),
         QStringLiteral("Onsite report %1 saved.").arg(report), false, nullptr, {}},
        {"frmOnsiteReportTemplate", nullptr, nullptr, "OnsiteContractTemplate", tmpl, "ReportData",
         "Save changes to your onsite report template?", "Onsite report template saved.", false, nullptr, {}},
        // The document manager's Browse starts a new document; choosing another document or
        // (through a Docs button) another owner leaves the one shown.
        {"frmDocManager", showScan, "txtDoc_Name", "Documents", scan, "Name", "Save changes to document Scan?",
         "Document Typed 42 saved.", true, [](QWidget* f) { child<ferrow::FlexGrid>(f, "fgTree")->setRow(2); },
         "Permit", nullptr, "btnBrowse"},
        {"frmDocManager", showScan, "txtDoc_Name", "Documents", scan, "Name", "Save changes to document Scan?",
         "Document Typed 42 saved.", true,
         [otherContract](QWidget*) { core::openDocuments(data::RecordKind::Contract, otherContract); }, QString(), nullptr,
         "btnBrowse"},
    };

    // The text that must follow the question when a save fails.
    const QString conflict = db::saveConflictMessage(db::SaveOutcome::ChangedElsewhere);
    for (const Window& w : windows) {
        // Read once per window; every run below writes it back first, so a run that saved does not
        // carry its typing into the next.
        const QString original = stored(w);
        for (Path path : {Path::CloseBox, Path::Exit, Path::New, Path::Pick, Path::Quit}) {
            // Skips the ways out a window lacks: New without hasNew, another record without
            // pickOther, Exit without a button.
            if ((path == Path::New && !w.hasNew) || (path == Path::Pick && !w.pickOther) ||
                (path == Path::Exit && !w.exitButton))
                continue;
            for (Answer answer : {Answer::Unchanged, Answer::Save, Answer::Discard, Answer::Cancel, Answer::FailingSave}) {
                // Names the run in failure output, e.g. "frmEmployeeEntry, New, Cancel".
                SCOPED_TRACE(std::string(w.form) + ", " + pathName(path) + ", " + answerName(answer));
                d().exec(QStringLiteral("UPDATE %1 SET %2 = ? WHERE ID = ?").arg(w.table, w.column), {original, w.id});
                QPointer<QWidget> form = forms::loadByName(w.form);
                ASSERT_TRUE(form);
                // Windows without a show function are left as loadByName opened them.
                if (w.show)
                    w.show(form);
                if (answer != Answer::Unchanged)
                    typeInto(form, w);
                // Taken before leaving, to check later that a kept window still shows exactly
                // this.
                const QString typed = fieldText(form, w);
                // Raising RowVersion behind the window's back makes its save end in the conflict
                // message expected below, and the typed text is not stored.
                if (answer == Answer::FailingSave)
                    d().exec(QStringLiteral("UPDATE %1 SET RowVersion = RowVersion + 1 WHERE ID = ?").arg(w.table), {w.id});
                // Indexed by Answer: Unchanged gets 0 since no question may come, and a failing
                // save answers Save.
                const int replies[] = {0, ferrow::vbSave, ferrow::vbDiscard, ferrow::vbCancel, ferrow::vbSave};
                messages.clear();
                // The default answers every message, the conflict message included.
                messages.setDefaultAnswer(replies[int(answer)]);
                // Cleared so lastStatus shows only what this run sets.
                core::showStatus(QString());

                bool quit = false;
                switch (path) {
                case Path::CloseBox: forms::frameOf(form)->close(); break;
                case Path::Exit: click(form, w.exitButton); break;
                case Path::New: click(form, w.newButton); break;
                case Path::Pick: w.pickOther(form); break;
                // Only this path returns a result: whether every window agreed to close.
                case Path::Quit: quit = core::mayCloseAllWindows(); break;
                }
                // Runs the pending deletions so a closed form is gone and the QPointer reads null.
                core_tests::flushDeletes();

                // Unchanged must ask nothing; any typing asks the window's question, and a failing
                // save adds the conflict message after it.
                QStringList asked;
                if (answer != Answer::Unchanged)
                    asked << w.question;
                if (answer == Answer::FailingSave)
                    asked << conflict;
                EXPECT_EQ(messages.texts(), asked);
                // Save and Discard go on as if nothing had been typed; Cancel and a failing save
                // keep the window and its text.
                const bool wentOn = answer == Answer::Unchanged || answer == Answer::Save || answer == Answer::Discard;
                // Only a save that goes through writes kTyped; Discard, Cancel and the failing
                // save leave the original.
                EXPECT_EQ(stored(w).contains(kTyped), answer == Answer::Save);
                EXPECT_EQ(core::lastStatus(), answer == Answer::Save ? w.status : QString());
                switch (path) {
                case Path::CloseBox:
                case Path::Exit: EXPECT_EQ(form.isNull(), wentOn); break;
                // Going on to New empties the field; staying keeps what was typed.
                case Path::New: EXPECT_EQ(fieldText(form, w), wentOn ? QString() : typed); break;
                case Path::Pick: EXPECT_EQ(fieldText(form, w), wentOn ? w.otherText : typed); break;
                case Path::Quit: EXPECT_EQ(quit, wentOn); break;
                }
                // After the close box or Exit a kept form still exists; on the other paths the
                // form stays open whatever the answer.
                if (!wentOn && form) {
                    // Kept means kept as typed, and asked again at the next way out.
                    EXPECT_EQ(fieldText(form, w), typed);
                    EXPECT_TRUE(dynamic_cast<core::UnsavedChanges*>(form.data())->hasUnsavedChanges());
                }
                const core::ChangesAnswered answered;
                forms::closeAll();
                core_tests::flushDeletes();
            }
        }
    }
    ferrow::setFileDialogs(nullptr);
}

} // namespace

namespace {

// Quitting asks every window with unsaved changes, in turn, and nothing ends until all have
// agreed: Cancel at the second keeps both as typed and records no log-off. File > Exit records
// the log-off once the program really ends; the main window's close box closes every window,
// asking none of them twice.
TEST_F(UnsavedChanges, QuittingAsksEachChangedWindowOnceBeforeAnythingEnds)
{
    const qint64 work = db::insertRecord(d(), "EmployeeTimeType", {{"Name", QString("Work")}});
    const qint64 entry = db::insertRecord(d(), "EmployeeTime", {{"EmployeeID", boss}, {"TranDate", QDate(2010, 12, 1)},
                                                                 {"Hours", 2.0}, {"TypeID", work},
                                                                 {"Description", QString("Audit")}});
    const qint64 meeting = db::insertRecord(d(), "CalendarEvents",
                                            {{"EventDateStart", QDateTime(QDate(2010, 12, 6), QTime(9, 0))},
                                             {"EventDateEnd", QDateTime(QDate(2010, 12, 6), QTime(10, 0))},
                                             {"Description", QString("Meeting")}});
    // Expected in this order, each once, in every case; the vehicle type window, with nothing
    // typed, adds no question.
    const QStringList questions = {QStringLiteral("Save changes to time entry %1?").arg(entry),
                                   QStringLiteral("Save changes to calendar event %1?").arg(meeting)};
    auto description = [this](const char* table, qint64 id) {
        return d().scalar(QStringLiteral("SELECT Description FROM %1 WHERE ID = ?").arg(table), {id}).toString();
    };
    const struct {
        const char* name;
        // Chooses how quitting starts; the other fields give the replies in order and what must
        // follow.
        bool closeBox;   // the main window's close box, else File > Exit
        QList<int> answers;
        bool ends;
        bool savedFirst, savedSecond;
    } cases[] = {
        {"Exit, Cancel at the second", false, {ferrow::vbDiscard, ferrow::vbCancel}, false, false, false},
        {"Exit, Discard both", false, {ferrow::vbDiscard, ferrow::vbDiscard}, true, false, false},
        {"Exit, Save both", false, {ferrow::vbSave, ferrow::vbSave}, true, true, true},
        // The first was saved when the user said so; the program and both windows stay.
        {"close box, Save, then Cancel", true, {ferrow::vbSave, ferrow::vbCancel}, false, true, false},
        {"close box, Discard both", true, {ferrow::vbDiscard, ferrow::vbDiscard}, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the stored texts and an empty login log, whatever the previous
        // case saved or logged.
        d().exec("DELETE FROM EmployeeLoginLog");
        d().exec("UPDATE EmployeeTime SET Description = 'Audit'");
        d().exec("UPDATE CalendarEvents SET Description = 'Meeting'");
        auto* time = qobject_cast<frmTimeEntry*>(forms::loadByName("frmTimeEntry"));
        time->LoadTime(entry);
        auto* event = qobject_cast<frmCalendarEvent*>(forms::loadByName("frmCalendarEvent"));
        event->LoadEvent(meeting);
        forms::loadByName("frmVehicleTypeEntry");   // nothing typed: not asked
        type(time, "txtDesc", "Audit, typed");
        type(event, "txtDesc", "Meeting, typed");
        messages.clear();
        // One queued reply per question, taken in the order asked.
        for (int a : c.answers)
            messages.answer({a});

        // click finds either a button or an action named "Exit" under the main window.
        if (c.closeBox)
            mdi->close();
        else
            click(mdi, "Exit");
        core_tests::flushDeletes();

        // Both questions come even when the first answer is Save and the second is Cancel.
        EXPECT_EQ(messages.texts(), questions);
        EXPECT_EQ(description("EmployeeTime", entry), c.savedFirst ? "Audit, typed" : "Audit");
        EXPECT_EQ(description("CalendarEvents", meeting), c.savedSecond ? "Meeting, typed" : "Meeting");
        const int logoffs = d().scalar("SELECT COUNT(*) FROM EmployeeLoginLog WHERE Event = 'Logoff'").toInt();
        // Only File > Exit that ends records a log-off; the close box records none even when every
        // window closes.
        EXPECT_EQ(logoffs, c.ends && !c.closeBox ? 1 : 0);
        // For the close box, ending is checked by every subwindow being gone.
        if (c.closeBox)
            EXPECT_EQ(mdi->mdiArea()->subWindowList().isEmpty(), c.ends);
        if (!c.ends) {
            // Everything as it was: both windows open, with what was typed.
            ASSERT_TRUE(forms::find<frmTimeEntry>() && forms::find<frmCalendarEvent>());
            EXPECT_EQ(child<QPlainTextEdit>(time, "txtDesc")->toPlainText(), "Audit, typed");
            EXPECT_EQ(child<QPlainTextEdit>(event, "txtDesc")->toPlainText(), "Meeting, typed");
        }
        const core::ChangesAnswered answered;
        forms::closeAll();
        core_tests::flushDeletes();
    }
}

// "Vehicle 307 saved." stands in the status bar, to the left of the user, time and date panels,
// with room for the whole sentence.
TEST_F(UnsavedChanges, TheStatusLineShowsBesideThePanels)
{
    // A fixed width so the message and the panels can be checked side by side.
    mdi->resize(1000, 700);
    mdi->show();
    // Shows the user's name, "boss", in the user panel checked below.
    mdi->UnlockForUser("boss");
    const QString text = "Employee Lee, Ann saved.";
    core::showStatus(text);
    QCoreApplication::processEvents();
    EXPECT_EQ(mdi->statusBar()->currentMessage(), text);
    const auto* user = child<QLabel>(mdi, "StatusBar1_Panel1");
    // The user panel starts no further left than the message's width in the status bar's font, so
    // the whole sentence fits before it.
    EXPECT_GE(user->x(), mdi->statusBar()->fontMetrics().horizontalAdvance(text));
    EXPECT_EQ(user->text(), "boss");
}

} // namespace
