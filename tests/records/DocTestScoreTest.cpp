// The registration document, drug and alcohol test and safety score editors: their required
// fields, every field stored and shown again, and what is their own.
#include "RecordsTest.h"

#include "records/frmDrugTestEntry.h"
#include "records/frmRegDocEntry.h"
#include "records/frmSafetyScoreEntry.h"

using namespace records_test;
using testing_support::click;
using testing_support::type;

namespace {

// Every test adds two document types, two test types, Young on contractA and a driver on contractB
// that the drug-test editor must not offer.
class DocTestScore : public RecordsTest {
protected:
    void SetUp() override
    {
        RecordsTest::SetUp();
        title = insert("RegistrationDocType", {{"Name", "Title"}});
        insert("RegistrationDocType", {{"Name", "Cab Card"}});
        random = insert("DrugAlcoholTestType", {{"Name", "Random"}});
        insert("DrugAlcoholTestType", {{"Name", "Pre-Employment"}});
        // With an empty fourth argument the listed name ends in a space, "Young, Ann ", which is
        // how the cases pick it.
        young = driver(contractA, "Ann", "Young", QVariant());
        driver(contractB, "Other", "Contract");
    }
    // Reads the eight score boxes, txtScore1 to txtScore8, in order, so a result can be compared
    // with what was typed.
    QStringList scores(QWidget* f)
    {
        QStringList out;
        for (int i = 1; i <= 8; ++i)
            out << w<QLineEdit>(f, QStringLiteral("txtScore%1").arg(i))->text();
        return out;
    }
    void typeScores(QWidget* f, const QStringList& texts)
    {
        // Types only as many boxes as texts given, from txtScore1; the rest keep what they show.
        for (int i = 0; i < texts.size(); ++i)
            type(f, QStringLiteral("txtScore%1").arg(i + 1), texts[i]);
    }
    qint64 title = 0;
    qint64 random = 0;
    qint64 young = 0;
};

// --- registration documents ------------------------------------------------------------------

TEST_F(DocTestScore, RegDocNeedsATypeAndNotes)
{
    // A single space counts as notes, so only a missing type or wholly empty notes refuse the
    // save.
    checkRequired<frmRegDocEntry>({{"nothing", {}, false},
                                   {"type only", {{"cmbType", "Title"}}, false},
                                   {"notes only", {{"txtNotes", "Renewed"}}, false},
                                   {"a blank counts as notes", {{"cmbType", "Title"}, {"txtNotes", " "}}, true}},
                                  "RegistrationDoc", "You must enter a Type and Notes before saving.");
}

TEST_F(DocTestScore, RegDocRoundTrip)
{
    roundTrip<frmRegDocEntry>({{"cmbType", "Title", "TypeID", title},
                               {"dtDate", QDate(2011, 1, 31), "ExpDate", QDate(2011, 1, 31)},
                               {"txtNotes", "Renewed\nat the DMV", "Notes", "Renewed\nat the DMV"}},
                              "RegistrationDoc");
    auto* f = open<frmRegDocEntry>();
    EXPECT_EQ(f->windowTitle(), "Registration Document Entry/Edit");
    // Document types are listed sorted by name.
    EXPECT_EQ(items(w<QComboBox>(f, "cmbType")), QStringList({"Cab Card", "Title"}));
}

// --- drug and alcohol tests ------------------------------------------------------------------

TEST_F(DocTestScore, DrugTestNeedsADriverAndAType)
{
    checkRequired<frmDrugTestEntry>({{"nothing", {}, false},
                                     {"driver only", {{"cmbDriver", "Young, Ann "}}, false},
                                     {"type only", {{"cmbTestType", "Random"}}, false},
                                     {"both", {{"cmbDriver", "Young, Ann "}, {"cmbTestType", "Random"}}, true}},
                                    "DrugAlcoholTest", "You must enter a Driver and Test Type before saving.");
}

TEST_F(DocTestScore, DrugTestRoundTripStoresTheDriversNameAndTicksAsNumbers)
{
    // The driver is saved both as DriverID and as a copy of the shown name in DriverName.
    const qint64 id = roundTrip<frmDrugTestEntry>({{"dtDate", QDate(2010, 11, 30), "TestDate", QDate(2010, 11, 30)},
                                                   {"cmbDriver", "Young, Ann ", "DriverID", young},
                                                   {"cmbTestType", "Random", "TestTypeID", random},
                                                   {"chkPositive", true, "TestPositive", true},
                                                   {"chkBillable", false, "Billable", false},
                                                   {"txtNotes", "Lab 4", "Notes", "Lab 4"}},
                                                  "DrugAlcoholTest");
    EXPECT_EQ(db::toText(row("DrugAlcoholTest", id).value("DriverName")), "Young, Ann ");
    // Ticks are stored as 1 and 0.
    EXPECT_EQ(row("DrugAlcoholTest", id).value("TestPositive").toInt(), 1);
    EXPECT_EQ(row("DrugAlcoholTest", id).value("Billable").toInt(), 0);

    // Only the drivers of the test's own contract are offered.
    auto* f = open<frmDrugTestEntry>();
    // Only Young; the contractB driver is not offered.
    EXPECT_EQ(items(w<QComboBox>(f, "cmbDriver")), QStringList({"Young, Ann "}));

    // Billed meanwhile: the invoice stays through any save.
    database().exec("UPDATE DrugAlcoholTest SET InvoiceID = 41 WHERE ID = ?", {id});
    w<QCheckBox>(f, "chkBillable")->setChecked(true);
    click(f, "btnSave");
    // The invoice set in the database survives the save, and Billable is stored as 1.
    EXPECT_EQ(row("DrugAlcoholTest", id).value("InvoiceID").toInt(), 41);
    EXPECT_EQ(row("DrugAlcoholTest", id).value("Billable").toInt(), 1);
}

// A test whose driver the contract's list no longer offers: one moved to another contract
// still exists and stays on the test, marked; a deleted one is no choice, so the test opens
// without a driver and its save asks for one, the row keeping the old name until then.
TEST_F(DocTestScore, ATestKeepsAnUnlistedDriverOnlyWhileTheDriverExists)
{
    const struct {
        const char* what;
        bool deleted;
    } cases[] = {{"moved to another contract", false}, {"deleted", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        messages.clear();
        // A fresh driver each pass, with "K" after the first name; the stored DriverName copies
        // the shown form "Adams, Bo K".
        const qint64 adams = driver(contractA, "Bo", "Adams", "K");
        const qint64 id = insert("DrugAlcoholTest", {{"ContractID", contractA}, {"DriverID", adams},
                                                     {"DriverName", "Adams, Bo K"}, {"TestTypeID", random},
                                                     {"TestDate", QDate(2010, 1, 5)}, {"Notes", "first"}});
        // Removes the driver or moves it off contractA, either way out of the contract's list.
        if (c.deleted)
            database().exec("DELETE FROM Driver WHERE ID = ?", {adams});
        else
            database().exec("UPDATE Driver SET ContractID = ? WHERE ID = ?", {contractB, adams});

        auto* f = open<frmDrugTestEntry>();
        f->LoadTest(id);
        auto* drivers = w<QComboBox>(f, "cmbDriver");
        type(f, "txtNotes", "retest");
        click(f, "btnSave");
        QSqlRecord r = row("DrugAlcoholTest", id);
        // In both cases the stored driver is still Adams after this save: kept when moved, not yet
        // replaced when deleted since that save is refused.
        EXPECT_EQ(db::toId(r.value("DriverID")), adams);
        EXPECT_EQ(db::toText(r.value("DriverName")), "Adams, Bo K");
        if (c.deleted) {
            EXPECT_EQ(drivers->currentIndex(), -1);
            EXPECT_EQ(items(drivers), QStringList({"Young, Ann "}));
            ASSERT_EQ(messages.shown().size(), 1);
            EXPECT_EQ(messages.last().text, "You must enter a Driver and Test Type before saving.");
            EXPECT_EQ(db::toText(r.value("Notes")), "first");
            // The typed notes stay in the form for the next try.
            EXPECT_EQ(w<QPlainTextEdit>(f, "txtNotes")->toPlainText(), "retest");

            // Choosing a listed driver lets the same form save, replacing both the ID and the
            // name.
            enter(f, "cmbDriver", "Young, Ann ");
            click(f, "btnSave");
            r = row("DrugAlcoholTest", id);
            EXPECT_EQ(db::toId(r.value("DriverID")), young);
            EXPECT_EQ(db::toText(r.value("DriverName")), "Young, Ann ");
        } else {
            // A moved driver still exists, so it is added to the list, marked, and the save goes
            // through.
            EXPECT_EQ(drivers->currentText(), "Adams, Bo K (inactive)");
            EXPECT_TRUE(messages.empty()) << messages.texts().join("\n").toStdString();
        }
        // In the deleted case r was read again after the second save.
        EXPECT_EQ(db::toText(r.value("Notes")), "retest");

        // A new test offers the contract's drivers only.
        click(f, "btnNew");
        // New drops the added entry.
        EXPECT_EQ(items(drivers), QStringList({"Young, Ann "}));
        forms::closeAll();
        testing_support::settle();
    }
}

// --- safety scores ---------------------------------------------------------------------------

TEST_F(DocTestScore, ScoresMustBeFilledThenNumeric)
{
    // Each message names the first box at fault.
    const QString empty = "You must enter a Score before saving: %1 is empty.";
    // Each message names the first faulty box by caption and, for a number, repeats its text.
    const QString numeric = "Safety Scores must be numeric: %1 holds \"%2\".";
    const struct {
        const char* what;
        QStringList typed;
        QString message;   // empty: saved
    } cases[] = {
        {"nothing typed", {}, empty.arg("Unsafe Driving")},
        {"one empty, one letters: emptiness first", {"1", "", "x", "4", "5", "6", "7", "8"},
         empty.arg("Fatigued Driving")},
        {"blanks are not empty but no number", {"1", "2", "   ", "4", "5", "6", "7", "8"},
         numeric.arg("Driver Fitness", "   ")},
        {"letters", {"1", "2", "3", "4", "5", "6", "7", "high"}, numeric.arg("Overall", "high")},
        {"signs, fractions, separators", {"-3", "0.25", "1,000", "0", "72.5", "85", "1e3", " 9 "}, QString()},
    };
    // Every box is checked for emptiness before any is checked for a number, so an empty box 2 is
    // reported though box 3 holds "x"; blanks count as filled but are no number; a sign, fraction,
    // separator, exponent and surrounding spaces are all accepted.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        messages.clear();
        // A new form per case, on contractA.
        auto* f = open<frmSafetyScoreEntry>();
        f->SetContractID(contractA);
        typeScores(f, c.typed);
        click(f, "btnSave");
        if (c.message.isEmpty()) {
            EXPECT_TRUE(messages.empty()) << messages.texts().join("\n").toStdString();
            EXPECT_FALSE(label(f, "lblID").isEmpty());
        } else {
            ASSERT_EQ(messages.shown().size(), 1);
            EXPECT_EQ(messages.last().text, c.message);
            EXPECT_EQ(messages.last().title, "Required Information");
            // A refused save stores nothing and leaves the typed text in place.
            EXPECT_EQ(count("SafetyScore"), 0);
            EXPECT_EQ(scores(f).mid(0, c.typed.size()), c.typed);
        }
        forms::closeAll();
        testing_support::settle();
    }
}

TEST_F(DocTestScore, ScoreRoundTripAndTheZerosOfNew)
{
    // Date and notes, then the eight scores, each stored as the number its text reads.
    QList<FieldCase> cases = {{"dtDate", QDate(2010, 10, 1), "ScoreDate", QDate(2010, 10, 1)},
                              {"txtNotes", "Quarterly", "Notes", "Quarterly"}};
    const QStringList typed = {"-3", "0.25", "1000", "0", "72.5", "85", "1000000000", "12.125"};
    for (int i = 0; i < 8; ++i)
        cases.append({QStringLiteral("txtScore%1").arg(i + 1), typed[i], QStringLiteral("Score%1").arg(i + 1),
                      typed[i].toDouble()});
    roundTrip<frmSafetyScoreEntry>(cases, "SafetyScore");

    // A freshly opened set is empty; "New" and a load that finds no row put 0 everywhere, so
    // saving at once stores eight scores of 0 dated today.
    forms::closeAll();
    auto* f = open<frmSafetyScoreEntry>();
    f->SetContractID(contractA);
    EXPECT_EQ(scores(f), QStringList(8, ""));
    click(f, "btnNew");
    EXPECT_EQ(scores(f), QStringList(8, "0"));
    // No score has ID 9999, so the load finds no row.
    f->LoadScore(9999);
    EXPECT_EQ(scores(f), QStringList(8, "0"));
    click(f, "btnSave");
    EXPECT_TRUE(messages.empty()) << messages.texts().join("\n").toStdString();
    const QSqlRecord r = row("SafetyScore", label(f, "lblID").toLongLong());
    EXPECT_EQ(r.value("Score8").toDouble(), 0.0);
    // An untouched date is today by the fixture's clock, kNow.
    EXPECT_EQ(db::toDate(r.value("ScoreDate")), kNow.date());
    EXPECT_EQ(db::toText(r.value("Notes")), "");
}

} // namespace
