// The accident and roadside inspection editors: the contract's drivers and vehicles to choose
// from, the texts stored beside their IDs, and the automatic issue of a first save.
#include "RecordsTest.h"

#include "data/Accidents.h"
#include "data/Inspections.h"
#include "records/frmAccidentEntry.h"
#include "records/frmRoadsideInspectionEntry.h"

using namespace records_test;
using testing_support::click;

namespace {

// Two contracts, each with its own drivers and vehicles, so that every list can be checked to hold
// only the current contract's entries.
class AccidentsAndInspections : public RecordsTest {
protected:
    // T-2 is made before T-1, so the expected lists show that entries are sorted and not kept in
    // the order they were inserted.
    void SetUp() override
    {
        RecordsTest::SetUp();
        lee = driver(contractA, "Ann", "Lee", "B");
        // A null middle name leaves a trailing space in the shown name, "Doe, John ".
        doe = driver(contractA, "John", "Doe", QVariant());
        driver(contractB, "Other", "Contract");
        t2 = vehicle(contractA, "T-2");
        t1 = vehicle(contractA, "T-1");
        vehicle(contractB, "B-1");
    }
    // The where clause is joined into the SQL as text; the default "1 = 1" counts every issue.
    int issues(const QString& where = "1 = 1") { return database().scalar("SELECT COUNT(*) FROM Issues WHERE " + where).toInt(); }
    // IDs of the rows made in SetUp, kept so that stored IDs can be compared against them.
    qint64 lee = 0, doe = 0, t1 = 0, t2 = 0;
};

TEST_F(AccidentsAndInspections, ListsHoldTheContractsDriversAndVehiclesAndAreRebuiltForEachRecord)
{
    auto* a = open<frmAccidentEntry>();
    a->SetContractID(contractA);
    // Doe comes before Lee and T-1 before T-2, and contractB's driver and vehicle are absent.
    EXPECT_EQ(items(w<QComboBox>(a, "cmbDriver")), QStringList({"Doe, John ", "Lee, Ann B"}));
    EXPECT_EQ(items(w<QComboBox>(a, "cmbVehicle")), QStringList({"T-1", "T-2"}));
    enter(a, "cmbDriver", "Lee, Ann B");
    enter(a, "cmbVehicle", "T-2");

    // Again on the same contract: the same lists, not twice over, and nothing chosen.
    a->SetContractID(contractA);
    // Two items and not four: the list is rebuilt, not added to.
    EXPECT_EQ(items(w<QComboBox>(a, "cmbDriver")).size(), 2);
    EXPECT_EQ(shownIn(a, "cmbDriver"), "");

    // A stored accident of the other contract shows that contract's lists; one without a driver
    // or vehicle keeps none of the choices made before.
    const qint64 other = insert("Accident", {{"ContractID", contractB}, {"Description", "x"}});
    // A driver is chosen first, so the load has a choice to clear.
    enter(a, "cmbDriver", "Lee, Ann B");
    a->LoadAccident(other);
    EXPECT_EQ(items(w<QComboBox>(a, "cmbDriver")), QStringList({"Contract, Other "}));
    EXPECT_EQ(shownIn(a, "cmbDriver"), "");
    EXPECT_EQ(shownIn(a, "cmbVehicle"), "");

    auto* i = open<frmRoadsideInspectionEntry>();
    i->SetContractID(contractA);
    for (const char* v : {"cmbVehicle1", "cmbVehicle2", "cmbVehicle3"}) {
        // Each of the three vehicle lists holds only contractA's vehicles, sorted.
        EXPECT_EQ(items(w<QComboBox>(i, v)), QStringList({"T-1", "T-2"})) << v;
        // The three lists share one list of vehicles; refilled, none may keep or pick one.
        EXPECT_EQ(shownIn(i, v), "") << v;
    }
}

TEST_F(AccidentsAndInspections, AccidentRoundTripWithItsStoredTexts)
{
    // The entered text " 2 " is stored as the number 2 and expected as "2"; an empty fatal count
    // is stored as 0.
    roundTrip<frmAccidentEntry>({{"dtDate", QDate(2010, 10, 9), "AccidentDate", QDate(2010, 10, 9)},
                                 {"cmbDriver", "Doe, John ", "DriverID", doe},
                                 {"cmbVehicle", "T-2", "VehicleID", t2},
                                 {"txtCityState", "Tulsa, OK", "CityState", "Tulsa, OK"},
                                 {"txtInjured", " 2 ", "NumberInjured", qint64(2), "2"},
                                 {"txtFatal", "", "NumberFatal", qint64(0), "0"},
                                 {"chkTowed", true, "VehicleTowed", true},
                                 {"chkHazmat", true, "HazMatRelease", true},
                                 {"chkReport", true, "AccidentReport", true},
                                 {"chkRecordable", true, "Recordable", true},
                                 {"txtNotes", "Rear-ended at a light.", "Description", "Rear-ended at a light."}},
                                "Accident");
    // MAX(ID) is the row just saved; the driver's and vehicle's texts are stored beside their IDs.
    const QSqlRecord r = row("Accident", database().scalar("SELECT MAX(ID) FROM Accident").toLongLong());
    EXPECT_EQ(db::toText(r.value("DriverName")), "Doe, John ");
    EXPECT_EQ(db::toText(r.value("VehicleDesc")), "T-2");
}

TEST_F(AccidentsAndInspections, AccidentNeedsADescriptionOnly)
{
    // Choosing only a driver is refused with the message; a description alone is enough to save.
    checkRequired<frmAccidentEntry>({{"nothing", {{"cmbDriver", "Lee, Ann B"}}, false},
                                     {"a description", {{"txtNotes", "x"}}, true}},
                                    "Accident", "You must enter a Description before saving.");
    // The saved row has no driver or vehicle: the IDs are null and the driver name is stored as
    // empty text.
    const QSqlRecord r = row("Accident", database().scalar("SELECT MAX(ID) FROM Accident").toLongLong());
    EXPECT_TRUE(r.value("DriverID").isNull());
    EXPECT_EQ(db::toText(r.value("DriverName")), "");
    EXPECT_TRUE(r.value("VehicleID").isNull());
}

TEST_F(AccidentsAndInspections, InspectionRoundTripWithItsStoredTexts)
{
    roundTrip<frmRoadsideInspectionEntry>(
        {{"dtDate", QDate(2010, 9, 8), "InspectionDate", QDate(2010, 9, 8)},
         {"cmbDriver", "Lee, Ann B", "DriverID", lee},
         {"cmbVehicle1", "T-2", "Vehicle1ID", t2},
         {"cmbVehicle3", "T-2", "Vehicle3ID", t2},
         {"chkHaveCopy", true, "HaveCopy", true},
         {"txtNotes", "Level 1, no violations.", "InspectionDesc", "Level 1, no violations."}},
        "RoadsideInspection");
    const QSqlRecord r = row("RoadsideInspection", database().scalar("SELECT MAX(ID) FROM RoadsideInspection").toLongLong());
    EXPECT_EQ(db::toText(r.value("DriverName")), "Lee, Ann B");
    EXPECT_EQ(db::toText(r.value("Vehicle1Desc")), "T-2");
    // Vehicle 2 was never chosen, so its ID is null and its text is empty, while vehicle 3 repeats
    // vehicle 2's choice of T-2.
    EXPECT_TRUE(r.value("Vehicle2ID").isNull());
    EXPECT_EQ(db::toText(r.value("Vehicle2Desc")), "");
    EXPECT_EQ(db::toText(r.value("Vehicle3Desc")), "T-2");
}

TEST_F(AccidentsAndInspections, InspectionNeedsADriver)
{
    checkRequired<frmRoadsideInspectionEntry>({{"no driver", {{"cmbVehicle1", "T-1"}, {"txtNotes", "x"}}, false},
                                               {"a driver", {{"cmbDriver", "Doe, John "}}, true}},
                                              "RoadsideInspection", "You must enter a Driver before saving.");
}

TEST_F(AccidentsAndInspections, AFirstSaveWithoutThePaperworkRaisesOneIssueAndLaterSavesNone)
{
    // entries are applied after the common date, driver and notes; a null value clears a combo box
    // by setting its index to -1.
    struct Case {
        const char* what;
        bool inspection;
        QList<QPair<QString, QVariant>> entries;
        bool raises;
        QString itemDesc;
    };
    const QList<Case> cases = {
        {"recordable, no report", false, {{"chkRecordable", true}}, true, "Lee, Ann B"},
        {"recordable, no report, no driver", false, {{"chkRecordable", true}, {"cmbDriver", QVariant()}}, true, ""},
        {"recordable with report", false, {{"chkRecordable", true}, {"chkReport", true}}, false, ""},
        {"report, not recordable", false, {{"chkReport", true}}, false, ""},
        {"neither", false, {}, false, ""},
        {"inspection without a copy", true, {}, true, "9/8/2010 - Lee, Ann B"},
        {"inspection with a copy", true, {{"chkHaveCopy", true}}, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Issues are cleared so that each case counts from zero.
        database().exec("DELETE FROM Issues");
        // Both editors are opened as QWidget and then cast to their common RecordEditor base to
        // set the contract.
        QWidget* f = c.inspection ? static_cast<QWidget*>(open<frmRoadsideInspectionEntry>())
                                  : static_cast<QWidget*>(open<frmAccidentEntry>());
        dynamic_cast<core::RecordEditor*>(f)->SetContractID(contractA);
        enter(f, "dtDate", QDate(2010, 9, 8));
        enter(f, "cmbDriver", "Lee, Ann B");
        enter(f, "txtNotes", "x");
        for (const auto& e : c.entries) {
            if (e.second.isNull())
                w<QComboBox>(f, e.first)->setCurrentIndex(-1);
            else
                enter(f, e.first, e.second);
        }
        click(f, "btnSave");
        // After a save, lblID shows the new record's ID; a value above zero proves the save
        // happened.
        const qint64 id = label(f, "lblID").toLongLong();
        ASSERT_GT(id, 0);
        // ASSERT stops the case here, so the issue's fields are read only when the count is right.
        ASSERT_EQ(issues(), c.raises ? 1 : 0);
        if (c.raises) {
            QSqlQuery q = database().query("SELECT * FROM Issues");
            ASSERT_TRUE(q.next());
            EXPECT_EQ(db::toId(q.value("ContractID")), contractA);
            EXPECT_EQ(db::toText(q.value("Category")), c.inspection ? "Roadside Inspection" : "Accident");
            EXPECT_EQ(db::toId(q.value("ItemID")), id);
            EXPECT_EQ(db::toText(q.value("ItemDesc")), c.itemDesc);
            EXPECT_EQ(db::toText(q.value("Description")),
                      c.inspection ? data::kNoInspectionCopyIssue : data::kNoAccidentReportIssue);
            EXPECT_EQ(db::toText(q.value("Status")), "Open");
            EXPECT_EQ(db::toText(q.value("Priority")), "Medium");
            // Both dates come from the fixture's fixed clock, kNow.
            EXPECT_EQ(db::toDate(q.value("IssueDate")), kNow.date());
            EXPECT_EQ(db::toDate(q.value("DueDate")), kNow.date());
            EXPECT_EQ(db::toText(q.value("EnteredBy")), "jsmith");
        }
        // Saving again, the paperwork unchanged, adds none.
        click(f, "btnSave");
        EXPECT_EQ(issues(), c.raises ? 1 : 0);
        // "New" starts the next record: its first save may raise its own issue.
        click(f, "btnNew");
        // The date is not entered again; only the driver, the notes and the non-clearing entries
        // are repeated.
        enter(f, "cmbDriver", "Lee, Ann B");
        enter(f, "txtNotes", "y");
        for (const auto& e : c.entries)
            if (!e.second.isNull())
                enter(f, e.first, e.second);
        click(f, "btnSave");
        // The new record's first save raises its own issue, making two in all.
        EXPECT_EQ(issues(), c.raises ? 2 : 0);
        // No message boxes may have been shown during the case.
        EXPECT_TRUE(messages.empty()) << messages.texts().join("\n").toStdString();
        // Closes the forms and lets pending events run, so the next case starts with no editor
        // open.
        forms::closeAll();
        testing_support::settle();
    }
}

TEST_F(AccidentsAndInspections, AStoredDriverOrVehicleNoLongerListedShowsAsNotChosen)
{
    // A driver of contractA that is stored on the inspection and then deleted, so it is no longer
    // in the list when the inspection loads.
    const qint64 gone = driver(contractA, "Gone", "Driver");
    const qint64 id = insert("RoadsideInspection", {{"ContractID", contractA}, {"DriverID", gone}, {"DriverName", "Driver, Gone "},
                                                    {"Vehicle1ID", t1}, {"Vehicle1Desc", "T-1"}, {"HaveCopy", 1}});
    database().exec("DELETE FROM Driver WHERE ID = ?", {gone});
    auto* f = open<frmRoadsideInspectionEntry>();
    f->LoadInspection(id);
    // The stored DriverName does not bring the driver back: a driver that is not listed shows as
    // not chosen.
    EXPECT_EQ(shownIn(f, "cmbDriver"), "");
    EXPECT_EQ(shownIn(f, "cmbVehicle1"), "T-1");
    EXPECT_EQ(shownIn(f, "cmbVehicle2"), "");
}

} // namespace
