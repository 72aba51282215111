// The vehicle, contract note and driver editors: their required fields and every field stored
// and shown again; the number boxes of the vehicle and accident editors.
#include "RecordsTest.h"

#include "data/Calendar.h"

#include "records/frmAccidentEntry.h"
#include "records/frmContractNotesEntry.h"
#include "records/frmDriverEntry.h"
#include "records/frmVehicleEntry.h"

#include <QLocale>
#include <functional>
#include <optional>

using namespace records_test;
using testing_support::click;
using testing_support::type;

namespace {

// Fixture for the editor tests: two vehicle types are added for every test, and only the Tractor's
// row ID is kept, because the round trip expects the type box to store that ID.
class Editors : public RecordsTest {
protected:
    void SetUp() override
    {
        // The base set-up runs before the vehicle types are added on top of it.
        RecordsTest::SetUp();
        // With Box Truck in the list as well, picking "Tractor" by its text has to choose between
        // two entries.
        vehicleType("Box Truck");
        tractor = vehicleType("Tractor");
    }
    // Row ID of the Tractor type; VehicleRoundTrip expects the TypeID column to hold this value.
    qint64 tractor = 0;
};

// --- vehicles --------------------------------------------------------------------------------

TEST_F(Editors, VehicleNeedsAUnitNumberAndAType)
{
    // Each case gives a label, the fields to fill and whether the save goes through. A unit number
    // of only spaces still counts as entered, so with a type it is accepted. The last two
    // arguments are the table and the message a refused save must show.
    checkRequired<frmVehicleEntry>({{"nothing", {}, false},
                                    {"unit only", {{"txtUnitNumber", "T-1"}}, false},
                                    {"type only", {{"cmbType", "Tractor"}}, false},
                                    {"blanks count as a unit", {{"txtUnitNumber", "  "}, {"cmbType", "Tractor"}}, true}},
                                   "Vehicle", "You must enter a Unit Number and select a type before saving.");
}

TEST_F(Editors, VehicleRoundTrip)
{
    // Each row gives the control, the value entered, the column and the value the stored row must
    // hold. GVWR is typed as text but reads back as the double 80000.0. The type box stores the
    // Tractor type's ID, not its name. Notes keep their line break.
    roundTrip<frmVehicleEntry>({{"txtUnitNumber", "T-100", "Unit", "T-100"},
                                {"txtYear", "2008", "UnitYear", "2008"},
                                {"txtMake", "Kenworth", "Make", "Kenworth"},
                                {"txtModel", "T800", "Model", "T800"},
                                {"txtVIN", "1XKDD49X", "VIN", "1XKDD49X"},
                                {"txtGVWR", "80000", "GVWR", 80000.0},
                                {"dtPAI", QDate(2011, 3, 1), "PAIDue", QDate(2011, 3, 1)},
                                {"txtTag", "AB 123", "TagNumber", "AB 123"},
                                {"dtTag", QDate(2011, 6, 30), "TagExpiration", QDate(2011, 6, 30)},
                                {"txtTireSize", "11R22.5", "TireSize", "11R22.5"},
                                {"cmbType", "Tractor", "TypeID", tractor},
                                {"txtLocation", "Yard 2", "Location", "Yard 2"},
                                {"chkOutofService", true, "NotInService", true},
                                {"dtNotInService", QDate(2010, 11, 15), "NotInServiceDate", QDate(2010, 11, 15)},
                                {"txtNotes", "first line\nsecond line", "Notes", "first line\nsecond line"}},
                               "Vehicle");
}

// A box whose value is stored as a number takes a number as the user's locale writes it, or
// nothing (0). A word would go in as 0 and read later as a true figure, so Save refuses it,
// naming the box, with the cursor there and every field as typed; nothing is written, neither
// for a new record nor over a stored one.
TEST_F(Editors, NumberBoxesTakeANumberOrNothingAndRefuseAWord)
{
    // A default QLocale is the user's locale, so the separators match what the editor must accept.
    // Where the decimal point is "," and the group separator ".", fraction is "2,5" and thousands
    // is "1.234".
    const QLocale locale;
    const QString fraction = "2" + locale.decimalPoint() + "5";
    const QString thousands = "1" + locale.groupSeparator() + "234";
    // One number box: the control, the table and column its value lands in, the refusal message,
    // and whether fractions are allowed. It also holds the other fields a save needs, so the
    // number is the only thing that can be refused, and a factory that opens the editor.
    struct Box {
        const char* control;
        const char* table;
        const char* column;
        const char* message;
        bool fractions;
        QList<QPair<QString, QVariant>> required;
        std::function<records::RecordEditorForm*()> open;
    };
    // GVWR takes fractions; the injured and fatal counts do not, so the fraction case is skipped
    // for them.
    const QList<Box> boxes = {
        {"txtGVWR", "Vehicle", "GVWR", "GVWR must be a number.", true,
         {{"txtUnitNumber", "T"}, {"cmbType", "Tractor"}}, [this] { return open<frmVehicleEntry>(); }},
        {"txtInjured", "Accident", "NumberInjured", "Number Injured must be a number.", false,
         {{"txtNotes", "x"}}, [this] { return open<frmAccidentEntry>(); }},
        {"txtFatal", "Accident", "NumberFatal", "Number Fatal must be a number.", false,
         {{"txtNotes", "x"}}, [this] { return open<frmAccidentEntry>(); }},
    };
    // Each case gives the typed text, the stored number, whether the text is a fraction, and what
    // the box shows after a reload. For example, "" stores 0 and shows "0", " 2 " is trimmed to 2,
    // and the thousands text shows again without its separator as "1234". "2 trucks" is refused
    // even though it begins with a number.
    const struct {
        QString typed;
        std::optional<double> stored;   // none: refused
        bool fraction;
        QString shown;
    } cases[] = {{"", 0, false, "0"},           {" 2 ", 2, false, "2"},      {fraction, 2.5, true, "2.5"},
                 {thousands, 1234, false, "1234"}, {"two", std::nullopt, false, ""}, {"2 trucks", std::nullopt, false, ""}};

    for (const Box& box : boxes) {
        // Reset for each box. The refused cases come after the accepted ones, so by then this
        // holds a row stored earlier for the same box, and they reload it to try a refused save
        // over it.
        qint64 saved = 0;
        for (const auto& c : cases) {
            // An integer box never sees the fraction case.
            if (c.fraction && !box.fractions)
                continue;
            SCOPED_TRACE(QStringLiteral("%1 \"%2\"").arg(box.control, c.typed).toStdString());
            // Only this save's messages may be counted.
            messages.clear();
            // The row count before the save lets a refusal prove that it wrote nothing.
            const int before = count(box.table);
            records::RecordEditorForm* f = box.open();
            // The editor starts a new record on contract A, so the save is not refused for lacking
            // a contract.
            f->startNewRecord(contractA);
            for (const auto& e : box.required)
                enter(f, e.first, e.second);
            // The number box is typed after the required fields, so the only doubt left is its own
            // text.
            type(f, box.control, c.typed);
            click(f, "btnSave");
            if (c.stored) {
                EXPECT_TRUE(messages.empty()) << messages.texts().join("\n").toStdString();
                // The new row's ID as the label shows it; the later refused cases reuse it.
                saved = label(f, "lblID").toLongLong();
                ASSERT_GT(saved, 0);
                // The stored column, read as a double, must equal the expected figure, for example
                // 2.5 for the fraction.
                EXPECT_EQ(db::toDouble(row(box.table, saved).value(box.column)), *c.stored);
                // A reload shows how the stored number is written back into the box.
                f->loadRecord(saved);
                EXPECT_EQ(w<QLineEdit>(f, box.control)->text(), c.shown);
            } else {
                // Exactly one message: the refusal, and no second one from a partial write.
                ASSERT_EQ(messages.shown().size(), 1);
                EXPECT_EQ(messages.last().text, box.message);
                EXPECT_EQ(messages.last().title, "Invalid Entry");
                EXPECT_EQ(count(box.table), before);
                EXPECT_EQ(label(f, "lblID"), "");
                // The cursor is left in the refused box.
                EXPECT_EQ(f->focusWidget(), w<QLineEdit>(f, box.control));
                // The refused text stays as typed; it is neither cleared nor turned into 0.
                EXPECT_EQ(w<QLineEdit>(f, box.control)->text(), c.typed);
                // The required fields also keep what was entered.
                for (const auto& e : box.required)
                    EXPECT_EQ(shownIn(f, e.first).toString(), e.second.toString()) << e.first.toStdString();

                // Over a stored record: refused the same, the row as it was.
                f->loadRecord(saved);
                // Cleared so the second refusal is counted on its own.
                messages.clear();
                // The column as stored before the attempt; a refused save must leave it equal.
                const QVariant stored = row(box.table, saved).value(box.column);
                type(f, box.control, c.typed);
                click(f, "btnSave");
                ASSERT_EQ(messages.shown().size(), 1);
                EXPECT_EQ(messages.last().text, box.message);
                EXPECT_EQ(row(box.table, saved).value(box.column), stored);
            }
            // Every form is closed and events are allowed to settle, so the next case opens a
            // fresh editor.
            forms::closeAll();
            testing_support::settle();
        }
    }
}

// --- notes -----------------------------------------------------------------------------------

TEST_F(Editors, NoteNeedsItsText)
{
    // A note made only of spaces still counts as text and is accepted; an empty one is refused.
    checkRequired<frmContractNotesEntry>({{"empty", {}, false}, {"blanks count", {{"txtNote", "   "}}, true}},
                                         "ContractNote", "You must enter a description before saving.");
}

TEST_F(Editors, NoteRoundTrip)
{
    // A date and a note that runs over two lines, both expected back as entered.
    roundTrip<frmContractNotesEntry>({{"dtDate", QDate(2009, 5, 17), "NoteDate", QDate(2009, 5, 17)},
                                      {"txtNote", "Called the owner.\nAgreed on a visit.", "Note",
                                       "Called the owner.\nAgreed on a visit."}},
                                     "ContractNote");
}

// --- drivers ---------------------------------------------------------------------------------

TEST_F(Editors, DriverNeedsAFirstAndALastName)
{
    // Both names are required; a single space in each is accepted.
    checkRequired<frmDriverEntry>({{"neither", {}, false},
                                   {"first only", {{"txtFirstName", "Ann"}}, false},
                                   {"last only", {{"txtLastName", "Lee"}}, false},
                                   {"blanks count", {{"txtFirstName", " "}, {"txtLastName", " "}}, true}},
                                  "Driver", "You must enter a First and Last Name before saving.");
}

TEST_F(Editors, DriverRoundTrip)
{
    // Every driver field in turn. Both state boxes store their text, the check boxes store
    // booleans, and the free-text phone, SSN and email fields keep exactly what was typed.
    roundTrip<frmDriverEntry>({{"txtFirstName", "Ann", "FirstName", "Ann"},
                               {"txtMiddleName", "B.", "MiddleName", "B."},
                               {"txtLastName", "Lee", "LastName", "Lee"},
                               {"txtSuffix", "Jr", "Suffix", "Jr"},
                               {"txtAddress1", "1 Main St", "Address1", "1 Main St"},
                               {"txtAddress2", "Suite 2", "Address2", "Suite 2"},
                               {"txtCity", "Tulsa", "City", "Tulsa"},
                               {"cmbState", "OK", "State", "OK"},
                               {"txtZip", "74101", "Zip", "74101"},
                               {"txtPhone1", "555 1234", "Phone1", "555 1234"},
                               {"txtPhone2", "call after 5", "Phone2", "call after 5"},
                               {"txtPhone3", "n/a", "Phone3", "n/a"},
                               {"txtEmail", "ann@example.com", "Email", "ann@example.com"},
                               {"dtDOB", QDate(1970, 1, 31), "DOB", QDate(1970, 1, 31)},
                               {"txtNotes", "Night runs only", "Notes", "Night runs only"},
                               {"chkCDL", true, "CDL", true},
                               {"txtLocation", "Tulsa yard", "Location", "Tulsa yard"},
                               {"txtSSN", "123-45-6789", "SSN", "123-45-6789"},
                               {"txtPassport", "P123", "PassportNo", "P123"},
                               {"dtPassport", QDate(2015, 2, 1), "PassportExpiration", QDate(2015, 2, 1)},
                               {"txtDL", "D999", "DLNumber", "D999"},
                               {"cmbDLState", "TX", "DLState", "TX"},
                               {"txtDLClass", "A", "DLClass", "A"},
                               {"dtDL", QDate(2012, 3, 3), "DLExpire", QDate(2012, 3, 3)},
                               {"dtMC", QDate(2011, 4, 4), "MCExpire", QDate(2011, 4, 4)},
                               {"dtMVR", QDate(2011, 5, 5), "MVRExpire", QDate(2011, 5, 5)},
                               {"dtCOV", QDate(2011, 6, 6), "COVExpire", QDate(2011, 6, 6)},
                               {"dtHire", QDate(2005, 7, 7), "HireDate", QDate(2005, 7, 7)},
                               {"chkTerm", true, "Terminated", true},
                               {"dtTerm", QDate(2010, 8, 8), "TermDate", QDate(2010, 8, 8)},
                               {"txtReason", "Moved away", "TerminatedReason", "Moved away"},
                               {"chkPreEmp", true, "PreEmp", true},
                               {"chkSuspend", true, "Suspended", true}},
                              "Driver");
}

TEST_F(Editors, DriverStatesShowTheStoredTextOrNothing)
{
    // The row is inserted directly rather than through the editor, so DLState can hold text that
    // the editor's list does not offer.
    const qint64 withState = insert("Driver", {{"ContractID", contractA}, {"FirstName", "A"}, {"LastName", "B"},
                                               {"State", "OK"}, {"DLState", "Ontario"}});
    // The second driver has State as empty text and no DLState at all.
    const qint64 without = insert("Driver", {{"ContractID", contractA}, {"FirstName", "C"}, {"LastName", "D"},
                                             {"State", QString("")}});
    auto* f = open<frmDriverEntry>();
    f->LoadDriver(withState);
    EXPECT_EQ(shownIn(f, "cmbState"), "OK");
    // A state the list lacks is shown, and saved back unchanged.
    EXPECT_EQ(shownIn(f, "cmbDLState"), "Ontario");
    // The save is made with no edits, so any change to DLState would come from the editor itself.
    click(f, "btnSave");
    EXPECT_EQ(db::toText(row("Driver", withState).value("DLState")), "Ontario");

    // The next driver shows no state, and the list no longer offers the other driver's.
    f->LoadDriver(without);
    EXPECT_EQ(shownIn(f, "cmbState"), "");
    EXPECT_EQ(shownIn(f, "cmbDLState"), "");
    // The unlisted state shown for the first driver must not stay behind as an entry in the list.
    EXPECT_FALSE(items(w<QComboBox>(f, "cmbDLState")).contains("Ontario"));
    click(f, "btnSave");
    const QSqlRecord r = row("Driver", without);
    EXPECT_EQ(db::toText(r.value("State")), "");
    // After this save DLState is not null, although the insert left it unset, and State reads back
    // as empty text.
    EXPECT_FALSE(r.value("DLState").isNull());
}

TEST_F(Editors, DatesANewDriverOrVehicleMayLackStayEmptyAndOffTheCalendar)
{
    // The user manages contract A and watches every kind of calendar item on it.
    const qint64 me = insert("Employee", {{"Username", "jsmith"}, {"LastName", "Smith"}, {"FirstName", "Jo"},
                                          {"Inactive", 0}, {"ContractManager", 1}});
    // The signed-in user is this employee, so the calendar below is read as theirs.
    modMain::SetUser(me, "jsmith", "Admin");
    // Makes the employee contract A's manager.
    database().exec("UPDATE ServiceContract SET ContractManagerID = ? WHERE ID = ?", {me, contractA});
    // The user's saved calendar filter covers contract A.
    data::calendar::saveFilter(database(), me, {{contractA}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, {}});
    // Lists the user's calendar items from two years before kNow to two years after, each as "date
    // item description".
    const auto calendar = [&] {
        QStringList out;
        for (const data::calendar::Item& i :
             data::calendar::items(database(), me, kNow.date().addYears(-2), kNow.date().addYears(2)))
            out << i.itemDate.toString(Qt::ISODate) + " " + i.itemDesc + " " + i.longDesc;
        return out;
    };

    // For each editor: the fields a save needs, and the date columns that must stay NULL when the
    // user leaves them untouched.
    const struct {
        const char* table;
        QList<QPair<QString, QVariant>> entries;
        QStringList emptyDates;
    } cases[] = {
        {"Driver", {{"txtFirstName", "Ann"}, {"txtLastName", "Lee"}},
         {"DOB", "PassportExpiration", "DLExpire", "MCExpire", "MVRExpire", "COVExpire", "HireDate", "TermDate"}},
        {"Vehicle", {{"txtUnitNumber", "T-7"}, {"cmbType", "Tractor"}}, {"PAIDue", "TagExpiration", "NotInServiceDate"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        // Opens the editor for the case's table; either one is then handled through its widget.
        QWidget* f = c.table == QString("Driver") ? static_cast<QWidget*>(open<frmDriverEntry>())
                                                  : static_cast<QWidget*>(open<frmVehicleEntry>());
        // Both editors are record editors, so one cast sets the contract on either of them.
        dynamic_cast<core::RecordEditor*>(f)->SetContractID(contractA);
        for (const auto& e : c.entries)
            enter(f, e.first, e.second);
        click(f, "btnSave");
        EXPECT_TRUE(messages.empty()) << messages.texts().join("\n").toStdString();
        const QSqlRecord r = row(c.table, label(f, "lblID").toLongLong());
        // Each untouched date is stored as NULL, not as a default date.
        for (const QString& column : c.emptyDates)
            EXPECT_TRUE(r.value(column).isNull()) << column.toStdString();
        forms::closeAll();
        testing_support::settle();
    }
    // Neither save may put anything on the calendar.
    EXPECT_EQ(calendar(), QStringList());

    // A driver with a name and a licence expiry shows that expiry and nothing else.
    auto* f = open<frmDriverEntry>();
    f->SetContractID(contractA);
    enter(f, "txtFirstName", "Bo");
    enter(f, "txtLastName", "Dee");
    enter(f, "dtDL", QDate(2011, 3, 15));
    click(f, "btnSave");
    // The only item is the licence expiry. Its long description names the driver last name first,
    // as "Dee, Bo".
    EXPECT_EQ(calendar(), QStringList({"2011-03-15 DL Expire Dee, Bo"}));
}

} // namespace
