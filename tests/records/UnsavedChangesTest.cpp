// Nothing typed into a record editor, the client editor or the contract workspace is dropped
// without a question: closing the window, "Exit", "New", showing another record and quitting the
// program ask "Save changes to ...?", and Save, Discard and Cancel each do what they say.
#include "RecordsTest.h"

#include "app/Register.h"
#include "core/Interfaces.h"
#include "core/MDI.h"
#include "core/UnsavedChanges.h"

#include <QMdiSubWindow>
#include <functional>

using namespace records_test;
using testing_support::click;
using testing_support::type;

namespace {

// One window: how its users show a record in it, a text box whose text is saved to a column,
// and a change that makes its save refuse.
struct Window {
    // Class name used both to load the window by name and to check afterwards whether it is still
    // open.
    const char* form;
    const char* table;
    // The box typed into and the column its text is saved to; stored() reads that column to tell
    // whether a save happened.
    const char* textBox;
    const char* column;
    // Changes another field so that the next save is refused. Used where Save is answered but the
    // row must stay as it was.
    std::function<void(QWidget*)> breakSave;
    // Shows the record of that ID as its users do (the load method, the picker, the workspace's
    // LoadContractByID).
    std::function<void(QWidget*, qint64)> show;
};

// How a round leaves the shown record: the frame's close, Exit, New, showing the second stored
// record, or the program-wide check before quitting.
enum Path { CloseBox, Exit, New, Other, Quit };

class UnsavedChanges : public RecordsTest {
protected:
    void SetUp() override
    {
        // Base SetUp runs first, so the contracts, fixed clock and message recorder exist before
        // forms are registered and the MDI is built.
        RecordsTest::SetUp();
        app::registerForms();
        mdi = std::make_unique<MDI>();
        // An employee whose username matches the logged-in user and who is a contract manager. The
        // user is set again with this employee's ID, replacing the base fixture's ID 1.
        const qint64 me = insert("Employee", {{"Username", "jsmith"}, {"LastName", "Smith"}, {"FirstName", "Jo"},
                                              {"Inactive", 0}, {"ContractManager", 1}});
        modMain::SetUser(me, "jsmith", "Admin");
        // The Monthly bill period is looked up by name, not created here. The UPDATE has no WHERE,
        // so both contracts get this manager, that period and an amount of 100.
        const qint64 monthly =
            database().scalar("SELECT ID FROM ServiceContractBillPeriod WHERE Name = ?", {QString("Monthly")}).toLongLong();
        database().exec("UPDATE ServiceContract SET ContractManagerID = ?, BillPeriodID = ?, BillAmount = 100",
                        {me, monthly});
        const qint64 tractor = vehicleType("Tractor");
        const qint64 ann = driver(contractA, "Ann", "Young");
        const qint64 docType = insert("RegistrationDocType", {{"Name", "Title"}});
        const qint64 testType = insert("DrugAlcoholTestType", {{"Name", "Random"}});
        const qint64 phone = insert("CustomerContactType", {{"Name", "Phone"}});
        const qint64 carrier = insert("CustomerType", {{"Name", "Carrier"}});
        // Eight columns, Score1 to Score8, each 50.0, built by a lambda that is called at once.
        const auto scores = [] {
            db::Fields f;
            for (int i = 1; i <= 8; ++i)
                f << qMakePair(QStringLiteral("Score%1").arg(i), QVariant(50.0));
            return f;
        }();
        // Two stored records of each kind: the first is edited, the second shown instead.
        const QMap<QString, db::Fields> fields = {
            {"Vehicle", {{"Unit", "T-1"}, {"TypeID", tractor}}},
            {"ContractNote", {{"NoteDate", QDate(2010, 6, 1)}, {"Note", "Called"}}},
            {"Driver", {{"FirstName", "Bo"}, {"LastName", "Dee"}}},
            {"Issues", {{"Status", "Open"}, {"Priority", "High"}, {"Description", "Brakes"}}},
            {"Accident", {{"Description", "Backed into a post"}}},
            {"RoadsideInspection", {{"DriverID", ann}, {"DriverName", "Young, Ann"}}},
            {"RegistrationDoc", {{"TypeID", docType}, {"Notes", "Cab card"}}},
            {"DrugAlcoholTest", {{"DriverID", ann}, {"DriverName", "Young, Ann"}, {"TestTypeID", testType}}},
            {"SafetyScore", scores},
            {"CustomerContact", {{"EmployeeID", me}, {"ContactTypeID", phone}, {"ShortDescription", "Review"},
                                 {"Status", "Open"}, {"StartTime", QDateTime(QDate(2010, 6, 1), QTime(9, 0))},
                                 {"EndTime", QDateTime(QDate(2010, 6, 1), QTime(9, 30))}}},
        };
        // Each kind is inserted twice with identical fields, ContractID first. The pair holds
        // (edited record, record shown instead).
        for (auto it = fields.begin(); it != fields.end(); ++it) {
            db::Fields f = it.value();
            f.prepend({"ContractID", contractA});
            records[it.key()] = {insert(it.key(), f), insert(it.key(), f)};
        }
        // Client records carry no contract: two rows of type Carrier, the first edited and the
        // second picked instead.
        records["Customer"] = {insert("Customer", {{"Name", "Blue Ridge"}, {"TypeID", carrier}}),
                               insert("Customer", {{"Name", "Red Rock"}, {"TypeID", carrier}})};
        // The contract workspace's pair is the fixture's own two contracts, so Other loads
        // contractB into it.
        records["ServiceContract"] = {contractA, contractB};
    }
    void TearDown() override
    {
        // Base TearDown closes all forms and settles before the MDI is destroyed.
        RecordsTest::TearDown();
        mdi.reset();
    }

    // Index -1 leaves the combo with nothing chosen, which removes a required pick so that the
    // save is refused.
    static void unpick(QWidget* f, const char* name) { w<QComboBox>(f, name)->setCurrentIndex(-1); }
    // Shows a record through the core::RecordEditor interface, as the record editors' openers do.
    static void editorShows(QWidget* f, qint64 id) { dynamic_cast<core::RecordEditor*>(f)->LoadRecord(id); }
    // The ID the window shows: its lblID, or the client editor's ID box.
    static qint64 shownID(QWidget* f)
    {
        // Record editors show their ID in lblID. The client editor is read from its txtID box when
        // no such label is found.
        if (auto* l = f->findChild<QLabel*>("lblID"))
            return l->text().toLongLong();
        return w<QLineEdit>(f, "txtID")->text().toLongLong();
    }
    // A single-line box is read if one has that name, otherwise a multi-line box of that name.
    static QString textIn(QWidget* f, const char* name)
    {
        if (auto* e = f->findChild<QLineEdit*>(name))
            return e->text();
        return w<QPlainTextEdit>(f, name)->toPlainText();
    }
    // Reads one row's value of the window's column as text. Table and column are spliced into the
    // SQL, and the ID is bound.
    QString stored(const Window& win, qint64 id)
    {
        return database()
            .scalar(QStringLiteral("SELECT %1 FROM %2 WHERE ID = ?").arg(win.column, win.table), {id})
            .toString();
    }

    std::unique_ptr<MDI> mdi;
    QMap<QString, QPair<qint64, qint64>> records;
};

TEST_F(UnsavedChanges, EveryWayOutOfARecordAsksAndDoesWhatTheAnswerSays)
{
    const QList<Window> windows = {
        {"frmVehicleEntry", "Vehicle", "txtLocation", "Location", [](QWidget* f) { type(f, "txtUnitNumber", ""); },
         editorShows},
        {"frmContractNotesEntry", "ContractNote", "txtNote", "Note", [](QWidget* f) { type(f, "txtNote", ""); },
         editorShows},
        {"frmDriverEntry", "Driver", "txtLocation", "Location", [](QWidget* f) { type(f, "txtFirstName", ""); },
         editorShows},
        {"frmIssueEntry", "Issues", "txtDescription", "Description", [](QWidget* f) { unpick(f, "cmbStatus"); },
         editorShows},
        {"frmAccidentEntry", "Accident", "txtCityState", "CityState", [](QWidget* f) { type(f, "txtNotes", ""); },
         editorShows},
        {"frmRoadsideInspectionEntry", "RoadsideInspection", "txtNotes", "InspectionDesc",
         [](QWidget* f) { unpick(f, "cmbDriver"); }, editorShows},
        {"frmRegDocEntry", "RegistrationDoc", "txtNotes", "Notes", [](QWidget* f) { unpick(f, "cmbType"); },
         editorShows},
        {"frmDrugTestEntry", "DrugAlcoholTest", "txtNotes", "Notes", [](QWidget* f) { unpick(f, "cmbTestType"); },
         editorShows},
        {"frmSafetyScoreEntry", "SafetyScore", "txtNotes", "Notes", [](QWidget* f) { type(f, "txtScore1", ""); },
         editorShows},
        {"frmCustomerContactEntry", "CustomerContact", "txtLocation", "Location",
         [](QWidget* f) { type(f, "txtShort", ""); }, editorShows},
        {"frmCustomerEntry", "Customer", "txtCity", "City", [](QWidget* f) { type(f, "txtName", ""); },
         [](QWidget* f, qint64 id) { modMain::SelectLookupID(w<QComboBox>(f, "cmbCustomer"), id); }},
        {"frmContractEntry", "ServiceContract", "txtCity", "City", [](QWidget* f) { unpick(f, "cmbStatus"); },
         [](QWidget* f, qint64 id) { dynamic_cast<core::ContractWorkspace*>(f)->LoadContractByID(id); }},
    };
    // Zero means no answer is queued. The scenarios with zero make no change, so no question may
    // appear at all.
    const int none = 0;
    const struct Scenario {
        const char* what;
        Path path;
        bool change;
        bool breakSave;
        int answer;
        bool goesOn;   // closed, blank, the other record shown, or free to quit
        // True when the typed text must be in the first record's column afterwards; otherwise the
        // column must keep its earlier value.
        bool saved;
    } scenarios[] = {
        {"close box, nothing changed", CloseBox, false, false, none, true, false},
        {"close box, cancel", CloseBox, true, false, ferrow::vbCancel, false, false},
        {"close box, save", CloseBox, true, false, ferrow::vbSave, true, true},
        {"exit, discard", Exit, true, false, ferrow::vbDiscard, true, false},
        {"exit, a save that is refused", Exit, true, true, ferrow::vbSave, false, false},
        {"new, cancel", New, true, false, ferrow::vbCancel, false, false},
        {"new, save", New, true, false, ferrow::vbSave, true, true},
        {"another record, nothing changed", Other, false, false, none, true, false},
        {"another record, cancel", Other, true, false, ferrow::vbCancel, false, false},
        {"another record, discard", Other, true, false, ferrow::vbDiscard, true, false},
        {"another record, save", Other, true, false, ferrow::vbSave, true, true},
        {"another record, a save that is refused", Other, true, true, ferrow::vbSave, false, false},
        {"quitting, nothing changed", Quit, false, false, none, true, false},
        {"quitting, cancel", Quit, true, false, ferrow::vbCancel, false, false},
        {"quitting, save", Quit, true, false, ferrow::vbSave, true, true},
    };
    // Makes each round's typed text unique ("typed 1", "typed 2", ...), so a stored value cannot
    // match by chance what an earlier round left behind.
    int round = 0;
    for (const Window& win : windows) {
        for (const Scenario& s : scenarios) {
            SCOPED_TRACE(QString("%1: %2").arg(win.form, s.what).toStdString());
            // The (first, other) pair SetUp stored under this window's table.
            const auto [first, other] = records.value(win.table);
            QWidget* f = forms::loadByName(win.form);
            ASSERT_NE(f, nullptr);
            // Shows the first record as its users do, and confirms that the window shows that ID
            // before any typing.
            win.show(f, first);
            ASSERT_EQ(shownID(f), first);
            const QString typed = QStringLiteral("typed %1").arg(++round);
            // The column before any typing. It is compared with when no save should happen, and
            // restored at the end of the round.
            const QString before = stored(win, first);
            if (s.change)
                type(f, win.textBox, typed);
            // The save is broken after the typing, so both the typed text and the broken field are
            // unsaved when the window is left.
            if (s.breakSave)
                win.breakSave(f);
            // What the box shows just before the action; a window that stays must still show
            // exactly this.
            const QString onScreen = textIn(f, win.textBox);
            // Earlier messages are cleared and at most one answer is queued, so the question this
            // round raises takes that answer.
            messages.clear();
            if (s.answer != none)
                messages.answer({s.answer});

            bool mayQuit = false;
            switch (s.path) {
            case CloseBox: forms::frameOf(f)->close(); break;
            case Exit: click(f, "btnExit"); break;
            case New: click(f, "btnNew"); break;
            case Other: win.show(f, other); break;
            // Quit closes nothing here. It asks the open windows whether they may close and keeps
            // the result for the check below.
            case Quit: mayQuit = core::mayCloseAllWindows(); break;
            }
            // Lets queued events, deferred closes and dialogs finish before anything is checked.
            testing_support::settle();

            if (s.change) {
                // With a change, the first message must be the Save/Discard/Cancel question naming
                // the record.
                ASSERT_GE(messages.shown().size(), 1);
                EXPECT_TRUE(messages.shown().first().text.startsWith("Save changes to "))
                    << messages.shown().first().text.toStdString();
                EXPECT_EQ(messages.shown().first().buttons, ferrow::vbSaveDiscardCancel);
                // A refused save says why, and nothing more is asked.
                EXPECT_EQ(messages.shown().size(), s.breakSave ? 2 : 1) << messages.texts().join("\n").toStdString();
            } else {
                EXPECT_TRUE(messages.empty()) << messages.texts().join("\n").toStdString();
            }
            // The typed text reaches the row only when the scenario saves; a refused save, Cancel
            // or Discard leaves the earlier value.
            EXPECT_EQ(stored(win, first), s.saved ? typed : before);

            // Looked up by class after the action, so a window that has closed is detected without
            // using f.
            const bool open = forms::findByClass(win.form) != nullptr;
            switch (s.path) {
            case CloseBox:
            case Exit:
                EXPECT_EQ(open, !s.goesOn);
                break;
            case New:
                // New that goes on shows a blank record with ID 0. One that is cancelled still
                // shows the first record.
                EXPECT_EQ(shownID(f), s.goesOn ? 0 : first);
                break;
            case Other:
                EXPECT_EQ(shownID(f), s.goesOn ? other : first);
                break;
            case Quit:
                EXPECT_EQ(mayQuit, s.goesOn);
                break;
            }
            // Checked only for a window that is still open and did not move on: Cancel, or a
            // refused save.
            if (open && !s.goesOn) {
                // Kept as it was: the typing, and the record the picker names.
                EXPECT_EQ(textIn(f, win.textBox), onScreen);
                // The client editor names its record with cmbCustomer, the others with
                // cmbContract. A window with neither skips this, and a picker present must still
                // name the first record.
                if (auto* picker = f->findChild<QComboBox*>(win.form == QString("frmCustomerEntry") ? "cmbCustomer"
                                                                                                     : "cmbContract"))
                    EXPECT_EQ(picker->currentData().toLongLong(), first);
            }
            // Restores Discard as the answer for the windows closeAll is about to close, where a
            // queued answer went unused.
            messages.setDefaultAnswer(ferrow::vbDiscard);
            forms::closeAll();
            testing_support::settle();
            // The next round edits the first record as stored now.
            database().exec(QStringLiteral("UPDATE %1 SET %2 = ? WHERE ID = ?").arg(win.table, win.column),
                            {before, first});
        }
    }
}

// The question names the record as its users know it: a vehicle by its unit number, a driver by
// name, a registration document by its type, the other records by their date; the ID the window
// shows only when the record lacks that.
TEST_F(UnsavedChanges, TheQuestionNamesTheRecordAsItsUsersKnowIt)
{
    struct Case {
        const char* form;
        const char* textBox;
        QString record;  // of the fixture's records: the first
        db::Fields fields;  // set on it first
        QString question;
    };
    // An accident has no date in its fields here, so its question names it by ID, and the expected
    // text embeds the first accident's ID.
    const qint64 accident = records["Accident"].first;
    const QList<Case> cases = {
        {"frmVehicleEntry", "txtLocation", "Vehicle", {{"Unit", "101"}}, "Save changes to vehicle Unit 101?"},
        {"frmDriverEntry", "txtLocation", "Driver", {}, "Save changes to driver Dee, Bo?"},
        {"frmRegDocEntry", "txtNotes", "RegistrationDoc", {}, "Save changes to registration document Title?"},
        {"frmContractNotesEntry", "txtNote", "ContractNote", {}, "Save changes to contract note of 6/1/2010?"},
        {"frmCustomerContactEntry", "txtLocation", "CustomerContact", {}, "Save changes to client contact of 6/1/2010?"},
        {"frmRoadsideInspectionEntry", "txtNotes", "RoadsideInspection", {{"InspectionDate", QDate(2010, 12, 2)}},
         "Save changes to roadside inspection of 12/2/2010?"},
        {"frmAccidentEntry", "txtCityState", "Accident", {}, QStringLiteral("Save changes to accident %1?").arg(accident)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        // Each case uses the first stored record of its kind from SetUp.
        const qint64 id = records[c.record].first;
        // Applies the case's fields to the stored row before it is loaded, so the question uses
        // them: Unit 101 for the vehicle, an inspection date for the roadside inspection.
        for (const auto& [column, value] : c.fields)
            database().exec(QStringLiteral("UPDATE %1 SET %2 = ? WHERE ID = ?").arg(c.record, column), {value, id});
        QWidget* f = forms::loadByName(c.form);
        ASSERT_NE(f, nullptr);
        editorShows(f, id);
        type(f, c.textBox, "typed");
        messages.clear();
        messages.answer({ferrow::vbDiscard});
        // Closed through the frame with Discard queued, so nothing is saved. Only the first
        // message's text is compared.
        forms::frameOf(f)->close();
        testing_support::settle();
        ASSERT_FALSE(messages.empty());
        EXPECT_EQ(messages.shown().first().text, c.question);
    }
}

TEST_F(UnsavedChanges, ATaskLineTypedButNotTakenIntoTheListIsAChange)
{
    insert("ContactTaskType", {{"Name", "Audit"}});
    const qint64 contact = records.value("CustomerContact").first;
    // Counts the contact's stored task lines; a count of 1 after closing shows that the typed line
    // was taken into the list and saved.
    const auto linesStored = [&] {
        return database().scalar("SELECT COUNT(*) FROM CustomerContactTask WHERE ContactID = ?", {contact}).toInt();
    };
    const struct {
        const char* what;
        bool withTask;   // a task is chosen, so Update would take the line
        int answer;
        // Whether the window must be gone after the close.
        bool closes;
        // Task lines the contact must have stored after the close.
        int linesStored;
        int messages;    // the question, and a refusal when the line cannot be taken
    } cases[] = {
        {"nothing typed", false, 0, true, 0, 0},
        {"cancel keeps the typing", true, ferrow::vbCancel, false, 0, 1},
        {"discard drops it", true, ferrow::vbDiscard, true, 0, 1},
        {"save takes the line in and stores it", true, ferrow::vbSave, true, 1, 1},
        {"save of a line Update refuses keeps the window", false, ferrow::vbSave, false, 0, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts with no task lines for the contact.
        database().exec("DELETE FROM CustomerContactTask WHERE ContactID = ?", {contact});
        QWidget* f = forms::loadByName("frmCustomerContactEntry");
        ASSERT_NE(f, nullptr);
        editorShows(f, contact);
        // Every case but the first answers, so typing and an answer go together. The last case
        // types notes with no task chosen, which the line cannot be taken without.
        const bool typing = c.answer != 0;
        if (c.withTask)
            testing_support::pick(f, "cmbTask", "Audit");
        if (typing)
            type(f, "txtNotes", "call the safety director back");
        messages.clear();
        if (typing)
            messages.answer({c.answer});
        // Closing the frame with an untaken line must count as a change and ask the question.
        forms::frameOf(f)->close();
        testing_support::settle();

        // The first message is the question. A second one, titled Required Fields, is the refusal
        // when the line cannot be taken in.
        ASSERT_EQ(messages.shown().size(), c.messages) << messages.texts().join("\n").toStdString();
        if (c.messages > 0)
            EXPECT_EQ(messages.shown().first().text, QStringLiteral("Save changes to client contact of 6/1/2010?"));
        if (c.messages > 1)
            EXPECT_EQ(messages.last().title, "Required Fields");
        // The window is gone only where the case says it closes: with nothing typed, on Discard,
        // or on a Save that took the line.
        EXPECT_EQ(forms::findByClass("frmCustomerContactEntry") == nullptr, c.closes);
        EXPECT_EQ(linesStored(), c.linesStored);
        // A window kept open, by Cancel or a refused save, still holds the typed note.
        if (!c.closes)
            EXPECT_EQ(textIn(f, "txtNotes"), "call the safety director back");
        // Restores Discard as the default, so closing any form left open here asks nothing that
        // stays unanswered.
        messages.setDefaultAnswer(ferrow::vbDiscard);
        forms::closeAll();
        testing_support::settle();
    }
}

} // namespace
