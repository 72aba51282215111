// What every record editor does the same way, shown on the vehicle editor: one row per record
// however often it is saved, the audit columns, loads, the required-field refusal, saves over
// another user's change, the contract a record belongs to, the record it holds, and the
// announcement of each save.
#include "RecordsTest.h"
#include "core/UnsavedChanges.h"
#include "app/Register.h"
#include "support/Changes.h"

#include "records/frmVehicleEntry.h"

#include <QCalendarWidget>
#include <QPushButton>
#include <QTest>

using namespace records_test;
using testing_support::click;
using testing_support::pick;
using testing_support::type;

namespace {

// Fixture for behaviour shared by all record editors, checked on the vehicle editor; Tractor's ID
// is kept for rows inserted directly.
class Framework : public RecordsTest {
protected:
    void SetUp() override
    {
        RecordsTest::SetUp();
        tractor = vehicleType("Tractor");
        vehicleType("Box Truck");
    }
    // Opens the vehicle editor on a contract and fills the two required fields, without saving.
    frmVehicleEntry* newVehicle(qint64 contract)
    {
        auto* f = open<frmVehicleEntry>();
        f->SetContractID(contract);
        type(f, "txtUnitNumber", "T-100");
        pick(f, "cmbType", "Tractor");
        return f;
    }
    qint64 tractor = 0;
};

TEST_F(Framework, SavingTwiceUpdatesTheOneRowAndStampsEnteredOnceEditedEachTime)
{
    frmVehicleEntry* f = newVehicle(contractA);
    click(f, "btnSave");
    ASSERT_EQ(count("Vehicle"), 1);
    const qint64 id = label(f, "lblID").toLongLong();
    ASSERT_GT(id, 0);
    // The save says what it stored, named as its users know it.
    EXPECT_EQ(core::lastStatus(), "Vehicle Unit T-100 saved.");
    // The audit labels read "user - date time" for kNow; after the first save the Entered and
    // Edited pairs are the same.
    EXPECT_EQ(label(f, "lblEntered"), "jsmith - 12/2/2010 3:04:05 PM");
    EXPECT_EQ(label(f, "lblEdited"), "jsmith - 12/2/2010 3:04:05 PM");

    // The clock moves three days and the user changes, so the second save's Edited pair differs
    // from the Entered one (12/2 becomes 12/5).
    now = kNow.addDays(3);
    modMain::SetUser(2, "mjones", "Admin");
    type(f, "txtUnitNumber", "T-101");
    click(f, "btnSave");

    // Still one row, with the same ID: the second save updates the row rather than inserting a new
    // one.
    EXPECT_EQ(count("Vehicle"), 1);
    EXPECT_EQ(label(f, "lblID").toLongLong(), id);
    const QSqlRecord r = row("Vehicle", id);
    EXPECT_EQ(db::toText(r.value("Unit")), "T-101");
    EXPECT_EQ(db::toId(r.value("ContractID")), contractA);
    EXPECT_EQ(db::toText(r.value("EnteredBy")), "jsmith");
    EXPECT_EQ(db::toDateTime(r.value("EnteredDate")), kNow);
    EXPECT_EQ(db::toText(r.value("EditedBy")), "mjones");
    EXPECT_EQ(db::toDateTime(r.value("EditedDate")), kNow.addDays(3));
    // The Entered pair keeps the first save's user and time.
    EXPECT_EQ(label(f, "lblEntered"), "jsmith - 12/2/2010 3:04:05 PM");
    EXPECT_EQ(label(f, "lblEdited"), "mjones - 12/5/2010 3:04:05 PM");
    EXPECT_TRUE(messages.empty()) << messages.texts().join("\n").toStdString();

    // "New" keeps the contract: the next save is a second vehicle of the same contract.
    click(f, "btnNew");
    EXPECT_EQ(label(f, "lblID"), "");
    EXPECT_EQ(label(f, "lblContractID"), QString::number(contractA));
    EXPECT_EQ(w<QLineEdit>(f, "txtUnitNumber")->text(), "");
    // The type box is left with no selection, not on its first entry.
    EXPECT_EQ(w<QComboBox>(f, "cmbType")->currentIndex(), -1);
    type(f, "txtUnitNumber", "T-102");
    pick(f, "cmbType", "Tractor");
    click(f, "btnSave");
    // The row from the first two saves plus this one make two vehicles on contract A.
    EXPECT_EQ(database().scalar("SELECT COUNT(*) FROM Vehicle WHERE ContractID = ?", {contractA}).toInt(), 2);
}

TEST_F(Framework, LoadShowsTheRowAndItsAuditPairs)
{
    // A row on contract B, inserted directly with fixed audit values, so the labels can be checked
    // against known text.
    const qint64 id = vehicle(contractB, "B-7",
                              {{"TypeID", tractor}, {"EnteredBy", "ann"}, {"EnteredDate", QDateTime(QDate(2009, 3, 4), QTime(9, 5, 0))},
                               {"EditedBy", "bob"}, {"EditedDate", QDateTime(QDate(2010, 1, 2), QTime(13, 0, 0))}});
    auto* f = open<frmVehicleEntry>();
    f->LoadVehicle(id);
    EXPECT_EQ(label(f, "lblID"), QString::number(id));
    EXPECT_EQ(label(f, "lblContractID"), QString::number(contractB));
    EXPECT_EQ(w<QLineEdit>(f, "txtUnitNumber")->text(), "B-7");
    EXPECT_EQ(w<QComboBox>(f, "cmbType")->currentText(), "Tractor");
    // 9:05 shows as "9:05:00 AM" and 13:00 as "1:00:00 PM".
    EXPECT_EQ(label(f, "lblEntered"), "ann - 3/4/2009 9:05:00 AM");
    EXPECT_EQ(label(f, "lblEdited"), "bob - 1/2/2010 1:00:00 PM");
}

TEST_F(Framework, LoadOfNoIDDoesNothingAndOfAMissingRowLeavesTheEditorBlank)
{
    const qint64 id = vehicle(contractB, "B-7", {{"TypeID", tractor}, {"EnteredBy", "ann"}});
    auto* f = open<frmVehicleEntry>();
    f->LoadVehicle(id);
    // Loading ID 0 leaves the vehicle already shown in place.
    f->LoadRecord(0);
    EXPECT_EQ(label(f, "lblID"), QString::number(id));
    EXPECT_EQ(w<QLineEdit>(f, "txtUnitNumber")->text(), "B-7");

    // An ID with no row blanks every field and the audit labels, but keeps the contract that was
    // shown.
    f->LoadVehicle(id + 1000);
    EXPECT_EQ(label(f, "lblID"), "");
    EXPECT_EQ(w<QLineEdit>(f, "txtUnitNumber")->text(), "");
    EXPECT_EQ(w<QComboBox>(f, "cmbType")->currentIndex(), -1);
    EXPECT_EQ(label(f, "lblEntered"), "");
    EXPECT_EQ(label(f, "lblContractID"), QString::number(contractB));
    EXPECT_TRUE(w<ferrow::DateBox>(f, "dtPAI")->isNull());
}

TEST_F(Framework, SetContractIDStartsANewRecordAndNeverMovesTheOneShown)
{
    const qint64 id = vehicle(contractA, "A-1", {{"TypeID", tractor}});
    auto* f = open<frmVehicleEntry>();
    f->LoadVehicle(id);
    // Setting a contract while a record is shown starts a new record; it does not move the shown
    // one.
    f->SetContractID(contractB);
    EXPECT_EQ(label(f, "lblID"), "");
    EXPECT_EQ(label(f, "lblContractID"), QString::number(contractB));
    EXPECT_EQ(w<QLineEdit>(f, "txtUnitNumber")->text(), "");
    type(f, "txtUnitNumber", "B-1");
    pick(f, "cmbType", "Tractor");
    click(f, "btnSave");
    // The loaded vehicle keeps its contract and its unit; the save made a new row on contract B.
    EXPECT_EQ(db::toId(row("Vehicle", id).value("ContractID")), contractA);
    EXPECT_EQ(db::toText(row("Vehicle", id).value("Unit")), "A-1");
    EXPECT_EQ(database().scalar("SELECT COUNT(*) FROM Vehicle WHERE ContractID = ?", {contractB}).toInt(), 1);
}

TEST_F(Framework, ASaveOverAnotherCopysChangeOrDeleteWritesNothingAndSaysSo)
{
    // The save is run once after another copy changes the row and once after it deletes it.
    for (const bool deleted : {false, true}) {
        SCOPED_TRACE(deleted ? "deleted" : "changed");
        const qint64 id = vehicle(contractA, "A-1", {{"TypeID", tractor}});
        auto* f = open<frmVehicleEntry>();
        f->LoadVehicle(id);
        // A second connection to the test database changes or deletes the row behind the editor;
        // the update raises RowVersion.
        auto other = tdb.openSecond();
        if (deleted)
            other->exec("DELETE FROM Vehicle WHERE ID = ?", {id});
        else
            other->exec("UPDATE Vehicle SET Unit = ?, RowVersion = RowVersion + 1 WHERE ID = ?", {QString("A-2"), id});
        messages.clear();
        type(f, "txtUnitNumber", "mine");
        click(f, "btnSave");
        ASSERT_EQ(messages.shown().size(), 1);
        // The message is the one db::saveConflictMessage gives for that outcome.
        EXPECT_EQ(messages.last().text, db::saveConflictMessage(deleted ? db::SaveOutcome::DeletedElsewhere
                                                                        : db::SaveOutcome::ChangedElsewhere));
        EXPECT_EQ(database().scalar("SELECT COUNT(*) FROM Vehicle WHERE Unit = ?", {QString("mine")}).toInt(), 0);
        // The user's typing survives the refusal.
        EXPECT_EQ(w<QLineEdit>(f, "txtUnitNumber")->text(), "mine");
        forms::closeAll();
        testing_support::settle();
    }
}

TEST_F(Framework, ASaveMeetingALockHeldPastTheWaitSaysBusyAndKeepsTheTyping)
{
    const qint64 id = vehicle(contractA, "A-1", {{"TypeID", tractor}});
    // The program's connection gives up after a second; the test's own holds the row.
    const std::unique_ptr<db::Database> program = tdb.openSecond(1000);
    // Made current so the editor opened next saves through this connection.
    db::setCurrent(program.get());
    auto* f = open<frmVehicleEntry>();
    f->LoadVehicle(id);
    // An open transaction updates the row without changing it, which holds its lock until the
    // rollback.
    database().begin();
    database().exec("UPDATE Vehicle SET RowVersion = RowVersion WHERE ID = ?", {id});
    messages.clear();
    type(f, "txtUnitNumber", "mine");
    click(f, "btnSave");
    // The rollback comes only after the click, so the save met the held lock.
    database().rollback();

    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.last().text, db::busyRecordMessage());
    EXPECT_TRUE(messages.last().text.contains("busy") && messages.last().text.contains("Nothing was saved"));
    // The busy message carries the exclamation icon.
    EXPECT_EQ(messages.last().icon, ferrow::vbExclamation);
    EXPECT_EQ(db::toText(row("Vehicle", id).value("Unit")), "A-1");
    EXPECT_EQ(w<QLineEdit>(f, "txtUnitNumber")->text(), "mine");

    // Once the lock is gone the same Save stores it.
    messages.clear();
    click(f, "btnSave");
    EXPECT_TRUE(messages.empty()) << messages.texts().join("\n").toStdString();
    EXPECT_EQ(db::toText(row("Vehicle", id).value("Unit")), "mine");
    forms::closeAll();
    testing_support::settle();
    // The fixture's connection is made current again for the tests that follow.
    db::setCurrent(&database());
}

TEST_F(Framework, ASaveWithoutAContractIsRefused)
{
    // No contract is set before this save.
    auto* f = open<frmVehicleEntry>();
    type(f, "txtUnitNumber", "T-1");
    pick(f, "cmbType", "Tractor");
    click(f, "btnSave");
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.last().title, "No Contract");
    EXPECT_EQ(count("Vehicle"), 0);
    EXPECT_EQ(label(f, "lblID"), "");
}

TEST_F(Framework, ADateTheDatabaseHoldsAsNullStaysNullUnlessTheUserSetsIt)
{
    // TagExpiration has a date and PAIDue is left NULL.
    const qint64 id = vehicle(contractA, "A-1", {{"TypeID", tractor}, {"TagExpiration", QDate(2011, 5, 6)}});
    auto* f = open<frmVehicleEntry>();
    f->LoadVehicle(id);
    EXPECT_TRUE(w<ferrow::DateBox>(f, "dtPAI")->isNull());
    w<ferrow::DateBox>(f, "dtNotInService")->setDate(QDate(2010, 7, 1));
    click(f, "btnSave");
    const QSqlRecord r = row("Vehicle", id);
    // The untouched null date stays NULL, the stored date is kept and the date set by the user is
    // written.
    EXPECT_TRUE(r.value("PAIDue").isNull());
    EXPECT_EQ(db::toDate(r.value("TagExpiration")), QDate(2011, 5, 6));
    EXPECT_EQ(db::toDate(r.value("NotInServiceDate")), QDate(2010, 7, 1));
}

TEST_F(Framework, TheCalendarOfADateShownEmptyOpensOnTheCurrentMonth)
{
    // A date picker on its own, outside any editor.
    records::DatePicker box;
    box.setNull();
    box.resize(120, 24);
    box.show();
    testing_support::settle();
    // Delete never empties a date the user sees.
    box.setDate(QDate(2010, 1, 5));
    // Delete leaves a shown date as it is.
    QTest::keyClick(&box, Qt::Key_Delete);
    EXPECT_EQ(box.dateOrNull(), QDate(2010, 1, 5));
    box.setNull();
    // Clicks 6 pixels in from the right edge, where the drop-down button sits, to open the
    // calendar.
    QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(box.width() - 6, box.height() / 2));
    testing_support::settle();
    ASSERT_TRUE(box.calendarWidget()->isVisible());
    // An empty box opens its calendar on kNow's month and year, and opening it does not fill the
    // box.
    EXPECT_EQ(box.calendarWidget()->yearShown(), kNow.date().year());
    EXPECT_EQ(box.calendarWidget()->monthShown(), kNow.date().month());
    EXPECT_TRUE(box.isNull());
}

TEST_F(Framework, EachKindOpensItsEditorWhichKeepsThatKind)
{
    // Registers the forms before any editor is opened by kind.
    app::registerForms();
    using K = data::RecordKind;
    const struct {
        K kind;
        const char* className;
    } editors[] = {{K::Vehicle, "frmVehicleEntry"},
                   {K::Driver, "frmDriverEntry"},
                   {K::Accident, "frmAccidentEntry"},
                   {K::Inspection, "frmRoadsideInspectionEntry"},
                   {K::DrugTest, "frmDrugTestEntry"},
                   {K::RegDoc, "frmRegDocEntry"},
                   {K::SafetyScore, "frmSafetyScoreEntry"},
                   {K::Contact, "frmCustomerContactEntry"},
                   {K::Note, "frmContractNotesEntry"},
                   {K::Issue, "frmIssueEntry"}};
    for (const auto& e : editors) {
        SCOPED_TRACE(e.className);
        QWidget* window = nullptr;
        // Returns the editor and, through the pointer, its window, whose object name must be the
        // editor's class.
        core::RecordEditor* editor = core::openRecordEditor(e.kind, &window);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->recordKind(), e.kind);
        EXPECT_EQ(window->objectName(), e.className);
        // One instance: a second open finds the same window.
        EXPECT_EQ(core::openRecordEditor(e.kind), editor);
    }
    // The issue editor can also be opened by its type.
    EXPECT_NE(core::open<core::IssueEditor>(), nullptr);
    EXPECT_TRUE(messages.empty()) << messages.texts().join("\n").toStdString();
}

TEST_F(Framework, EverySaveIsAnnouncedOnceItHasCommittedAndARefusedOneNever)
{
    // Each announcement records the number of vehicle rows at the moment it is heard, which shows
    // whether the row was already committed.
    testing_support::ChangeRecorder heard([this] { return count("Vehicle"); });
    using C = testing_support::ChangeRecorder;
    frmVehicleEntry* f = newVehicle(contractA);
    click(f, "btnSave");
    const qint64 id = f->storedRecord().id;
    ASSERT_GT(id, 0);
    type(f, "txtUnitNumber", "T-101");
    click(f, "btnSave");
    // Two saves give two announcements, each naming the kind, the contract and the saved ID.
    EXPECT_EQ(heard.changes, QList<C::Change>({C::saved(data::RecordKind::Vehicle, contractA, {id}),
                                               C::saved(data::RecordKind::Vehicle, contractA, {id})}));
    EXPECT_EQ(heard.changes.first().probe, 1) << "the row is there when the listeners hear of it";

    // Refused before or by the database: nothing to hear of.
    heard.changes.clear();
    // An empty unit is refused before the database is reached. Raising RowVersion behind the
    // editor then makes the next save a conflict the database refuses, so two messages appear and
    // nothing is announced.
    type(f, "txtUnitNumber", "");
    click(f, "btnSave");
    database().exec("UPDATE Vehicle SET RowVersion = RowVersion + 1 WHERE ID = ?", {id});
    type(f, "txtUnitNumber", "T-102");
    click(f, "btnSave");
    ASSERT_EQ(messages.shown().size(), 2);
    EXPECT_TRUE(heard.changes.isEmpty());

    // Closing the editor hands nothing back to anyone.
    click(f, "btnExit");
    EXPECT_EQ(forms::find<frmVehicleEntry>(), nullptr);
    EXPECT_TRUE(heard.changes.isEmpty());
}

TEST_F(Framework, TheEditorKeepsItsRecordBesideWhatTheLabelsShow)
{
    const qint64 id = vehicle(contractA, "A-1", {{"TypeID", tractor}});
    auto* f = open<frmVehicleEntry>();
    f->LoadVehicle(id);
    type(f, "txtUnitNumber", "A-2");
    // The stored record keeps the loaded values while the shown record follows the controls; both
    // carry the same ID and version.
    EXPECT_EQ(f->storedRecord().values.value("Unit").toString(), "A-1");
    EXPECT_EQ(f->shownRecord().values.value("Unit").toString(), "A-2");
    EXPECT_EQ(f->shownRecord().id, id);
    EXPECT_EQ(f->shownRecord().version, f->storedRecord().version);

    // What the labels say is only shown: the save writes the record the editor holds.
    w<QLabel>(f, "lblID")->setText(QString::number(id + 1));
    w<QLabel>(f, "lblContractID")->setText(QString::number(contractB));
    click(f, "btnSave");
    EXPECT_EQ(count("Vehicle"), 1);
    EXPECT_EQ(db::toText(row("Vehicle", id).value("Unit")), "A-2");
    EXPECT_EQ(db::toId(row("Vehicle", id).value("ContractID")), contractA);
    // After the save the label shows the held ID again, and the stored record takes the saved
    // value.
    EXPECT_EQ(label(f, "lblID"), QString::number(id));
    EXPECT_EQ(f->storedRecord().values.value("Unit").toString(), "A-2");
}

} // namespace
