// The document manager: choosing an owner, storing, previewing, opening, replacing and removing
// documents, the outline, the questions it asks, and the windows that open it on an owner.
#include "contracts/frmContractEntry.h"
#include "app/Register.h"
#include "contracts/frmCustomerEntry.h"
#include "core/Forms.h"
#include "core/modMain.h"
#include "data/Documents.h"
#include "db/Record.h"
#include "documents/frmDocManager.h"
#include "viewer/DocumentViewer.h"
#include "grid/FlexGrid.h"
#include "controls/ProgressDialog.h"
#include "controls/Services.h"
#include "core/UnsavedChanges.h"
#include "staff/frmEmployeeEntry.h"
#include "support/Messages.h"
#include "support/TestDb.h"
#include "support/Widgets.h"
#include "support/Clock.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPrinter>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using namespace testing_support;

namespace {

// The fixed time handed to FixedClock in SetUp, and the save time passed to data::saveDocument
// when a document is stored behind the window's back.
const QDateTime kNow(QDate(2010, 12, 2), QTime(15, 4, 5));
// The folder of fixture files; fixture() copies from it under new names.
const QString kFixtures = QStringLiteral(FERROW_FIXTURES "/documents");

using testing_support::FixedClock;

// Answers the file dialog from a queue. Each call records "title|filter" and hands out the next
// queued path. An empty queue gives a null QString, as a cancelled dialog would, so tests queue
// dialogAnswers before clicking btnBrowse.
class ScriptedDialogs : public ferrow::FileDialogs {
public:
    explicit ScriptedDialogs(QStringList* answers, QStringList* filters) : answers_(answers), filters_(filters) {}
    QString openFileName(QWidget*, const QString& title, const QString& filter, const QString&) override
    {
        *filters_ << title + "|" + filter;
        return answers_->isEmpty() ? QString() : answers_->takeFirst();
    }

private:
    // Both lists belong to the fixture. TearDown removes the installed dialogs before the
    // fixture's members are destroyed.
    QStringList* answers_;
    QStringList* filters_;
};

// Records every path the manager asks to open and reports success, so no outside program starts.
// Tests compare `opened` with the paths from extracted().
class RecordingShell : public ferrow::Shell {
public:
    explicit RecordingShell(QStringList* opened) : opened_(opened) {}
    bool openFile(const QString& path) override
    {
        *opened_ << path;
        return true;
    }

private:
    QStringList* opened_;
};

// Each test gets an empty test database, a temporary folder, a fixed clock, scripted dialogs, the
// recording shell and an admin user. It also gets the owner chain Customer Acme, then a contract,
// then driver Diaz Bo, which yields owner names such as "Acme - <contract id> - Diaz, Bo".
class DocManager : public ::testing::Test {
protected:
    void SetUp() override
    {
        app::registerForms();
        ferrow::setClock(std::make_unique<FixedClock>(kNow));
        ferrow::setFileDialogs(std::make_unique<ScriptedDialogs>(&dialogAnswers, &dialogsShown));
        ferrow::setShell(std::make_unique<RecordingShell>(&opened));
        modMain::SetUser(1, "admin", "Admin");
        // Documents are written out beneath the temporary folder, so every extracted file
        // disappears with it.
        modMain::DocumentFolder = folder.filePath("docs");
        // A preview limit of 1,000,000 bytes keeps the fixture files below it, so opening them
        // asks nothing. OpeningAsksAboutLargeFilesAndPrograms lowers it to 1000.
        modMain::FilePreviewMaxSize = 1000000;
        acme = insert("Customer", {{"Name", "Acme"}, {"InActive", 0}});
        contract = insert("ServiceContract", {{"CustomerID", acme}, {"Status", "Active"}});
        driver = insert("Driver", {{"ContractID", contract}, {"LastName", "Diaz"}, {"FirstName", "Bo"}});
    }
    // Windows are closed and their deferred deletions delivered before the clock, dialogs, shell,
    // user and folder are reset. No window then outlives the services it was given, and the next
    // test starts from the same globals.
    void TearDown() override
    {
        forms::closeAll();
        // Windows released with deleteLater are only destroyed when DeferredDelete events are
        // delivered, and no event loop runs here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ferrow::setClock(nullptr);
        ferrow::setFileDialogs(nullptr);
        ferrow::setShell(nullptr);
        modMain::SetUser(0, "", "");
        modMain::DocumentFolder.clear();
        modMain::FilePreviewMaxSize = 0;
    }

    // Returns the new row's ID, which later rows use as their CustomerID, ContractID or MapID.
    qint64 insert(const QString& table, const db::Fields& f) { return db::insertRecord(tdb.db(), table, f); }
    // The table name is joined into the SQL text, so only names written in these tests are passed.
    int count(const QString& table) { return tdb.db().scalar("SELECT COUNT(*) FROM " + table).toInt(); }
    qint64 category(const QString& name)
    {
        return tdb.db().scalar("SELECT ID FROM DocumentCategory WHERE Name = ?", {name}).toLongLong();
    }
    // A copy of a fixture under another name (the name proposes the document's name and type).
    QString fixture(const QString& file, const QString& as)
    {
        // QFile::copy does not overwrite an existing file, so an earlier copy under the same name
        // is removed first. Without this, a second store of the same name would keep the old file
        // and the copy check would fail.
        const QString path = folder.filePath(as);
        QFile::remove(path);
        EXPECT_TRUE(QFile::copy(kFixtures + "/" + file, path));
        return path;
    }
    // A stored document linked to an owner, written straight to the tables.
    qint64 storeDocument(const QString& name, const QString& type, qint64 categoryID, qint64 size,
                         const QString& kind, qint64 owner, const QByteArray& bytes = "x")
    {
        // Writes the Documents row and a DocumentMap row linking it to MapType and MapID. DocSize
        // is given apart from the bytes, so a test can claim a size such as 2,500,000 while the
        // blob holds only "x".
        const qint64 id = insert("Documents", {{"Name", name}, {"CategoryID", categoryID}, {"FileType", type},
                                               {"DocBlob", bytes}, {"DocSize", size}});
        insert("DocumentMap", {{"ImageID", id}, {"MapType", kind}, {"MapID", owner}});
        return id;
    }

    // With no kind, the window is left with nothing chosen. Otherwise the kind is set by its text
    // first and the owner second, and only an owner id above zero is set. settle() lets the
    // window's queued work finish before the test looks.
    frmDocManager* open(const QString& kind = QString(), qint64 owner = 0)
    {
        auto* m = forms::load<frmDocManager>();
        if (!kind.isEmpty()) {
            // As a Docs button has it opened, by the owner kind's text.
            m->SetType(kind);
            if (owner > 0)
                m->SetID(owner);
        }
        settle();
        return m;
    }
    // Finds a named child of the open manager; a manager must already be loaded.
    template <class T> T* w(const QString& name) { return child<T>(forms::find<frmDocManager>(), name); }
    ferrow::FlexGrid* tree() { return w<ferrow::FlexGrid>("fgTree"); }
    ferrow::DocumentViewer* viewer() { return w<ferrow::DocumentViewer>("gdViewer"); }
    QString text(const QString& name) { return w<QLineEdit>(name)->text(); }
    // Reads one column of every outline row. Column 0 holds the kind, the category and the
    // document names, so a whole outline can be compared as one list.
    QStringList column(int col)
    {
        QStringList out;
        for (int r = 0; r < tree()->rows(); ++r)
            out << tree()->textMatrix(r, col);
        return out;
    }
    // Gives the first row carrying that text, or -1. Of two documents with the same name, the
    // upper one is chosen.
    int rowOf(const QString& name) { return int(column(0).indexOf(name)); }
    void select(const QString& name)
    {
        const int r = rowOf(name);
        // An ASSERT inside a helper returns only from the helper, so the calling test goes on with
        // the previous row still current.
        ASSERT_GE(r, 0) << name.toStdString();
        tree()->setRow(r);
        settle();
    }
    void doubleClick(const QString& name)
    {
        select(name);
        // The grid's DblClick signal is emitted directly, as a double-click on the current row
        // would emit it.
        emit tree()->DblClick();
        settle();
    }
    QString extracted(qint64 id, const QString& type)
    {
        // The path where the manager writes a document out, built from the folder, the document ID
        // and its type. Tests check whether a file exists there.
        return data::extractedDocumentPath(modMain::DocumentFolder, id, type);
    }
    qint64 idOf(const QString& docName)
    {
        return tdb.db().scalar("SELECT ID FROM Documents WHERE Name = ?", {docName}).toLongLong();
    }

    // `messages` records each message box and feeds it the queued answers. dialogAnswers,
    // dialogsShown and opened are the lists the scripted dialogs and shell work on.
    TestDb tdb;
    MessageRecorder messages;
    QTemporaryDir folder;
    QStringList dialogAnswers, dialogsShown, opened;
    qint64 acme = 0, contract = 0, driver = 0;
};

TEST_F(DocManager, OpenedFromTheMenuNothingIsChosen)
{
    open();
    auto* type = w<QComboBox>("cmbType");
    QStringList kinds;
    for (int i = 0; i < type->count(); ++i)
        kinds << type->itemText(i);
    // The kind list must match documentOwnerKinds in content and order, with nothing chosen. There
    // must be no owners and no outline, and every category must be offered.
    EXPECT_EQ(kinds, data::documentOwnerKinds());
    EXPECT_EQ(type->currentIndex(), -1);
    EXPECT_EQ(w<QComboBox>("cmbName")->count(), 0);
    EXPECT_EQ(tree()->rows(), 0);
    EXPECT_EQ(w<QComboBox>("cmbDoc_Category")->count(), data::documentCategories(tdb.db()).size());
    EXPECT_EQ(forms::find<frmDocManager>()->windowTitle(), "Document Manager");
    EXPECT_TRUE(messages.empty()) << messages.texts().join("\n").toStdString();
}

// A user attaches a PDF and a JPEG to a driver, sees them by category, previews both, opens
// the PDF with its program, prints it and removes the JPEG.
TEST_F(DocManager, AttachPreviewOpenPrintAndRemove)
{
    open("Driver", driver);
    EXPECT_EQ(w<QComboBox>("cmbType")->currentText(), "Driver");
    EXPECT_EQ(w<QComboBox>("cmbName")->currentText(), "Acme - " + QString::number(contract) + " - Diaz, Bo");
    EXPECT_EQ(column(0), QStringList{"Driver"}) << "an owner without documents shows the kind alone";

    // The expected fields show how the file name is read: "licence.final.PDF" proposes the name
    // "licence", cut at the first dot, and the type "pdf", lower-cased.
    dialogAnswers << fixture("two-pages.pdf", "licence.final.PDF");
    click(forms::find<frmDocManager>(), "btnBrowse");
    ASSERT_EQ(dialogsShown.size(), 1);
    // The title and the filter string arrive joined by '|', as ScriptedDialogs records them.
    EXPECT_TRUE(dialogsShown[0].startsWith("Select Document|All Files ("));
    for (const char* filter : {"Excel Files (*.xls *.xlsx)", "Word Files (*.doc *.docx)"})
        EXPECT_TRUE(dialogsShown[0].contains(filter)) << filter;
    EXPECT_EQ(text("txtDoc_Name"), "licence");
    EXPECT_EQ(text("txtDoc_FileType"), "pdf");
    EXPECT_EQ(viewer()->pageCount(), 2) << "the chosen file is shown before it is stored";

    click(forms::find<frmDocManager>(), "btnUpdateDocument");
    // With no category chosen the save is refused with a message box, and no Documents row is
    // written.
    ASSERT_EQ(messages.shown().size(), 1) << "no category chosen";
    EXPECT_EQ(messages.last().title, "Not Enough Information");
    EXPECT_EQ(messages.last().text,
              "You must select a Name, File, Enter a File Name, and select a category before saving.");
    EXPECT_EQ(count("Documents"), 0);
    messages.clear();

    pick(forms::find<frmDocManager>(), "cmbDoc_Category", "Driver Qualification File");
    click(forms::find<frmDocManager>(), "btnUpdateDocument");
    EXPECT_TRUE(text("txtDoc_FileName").isEmpty()) << "fields cleared after the save";
    EXPECT_TRUE(viewer()->isEmpty());

    dialogAnswers << fixture("photo.jpg", "cab photo.jpg");
    click(forms::find<frmDocManager>(), "btnBrowse");
    pick(forms::find<frmDocManager>(), "cmbDoc_Category", "Photo");
    type(forms::find<frmDocManager>(), "txtDoc_Name", "Cab");
    click(forms::find<frmDocManager>(), "btnUpdateDocument");
    // The outline is the kind row, then each category row followed by its documents. Column 1
    // holds the file type and is empty on kind and category rows.
    EXPECT_EQ(column(0), (QStringList{"Driver", "Driver Qualification File", "licence", "Photo", "Cab"}));
    EXPECT_EQ(column(1), (QStringList{"", "", "pdf", "", "jpg"}));
    EXPECT_EQ(count("DocumentMap"), 2);
    EXPECT_TRUE(messages.empty()) << messages.texts().join("\n").toStdString();

    const qint64 photo = idOf("Cab"), licence = idOf("licence");
    select("Cab");
    EXPECT_EQ(text("txtDocID"), QString::number(photo));
    EXPECT_EQ(w<QComboBox>("cmbDoc_Category")->currentText(), "Photo");
    EXPECT_EQ(viewer()->pageCount(), 1);
    // Previewing a stored document writes it out first; the viewer shows the file at the extracted
    // path.
    EXPECT_EQ(viewer()->fileName(), extracted(photo, "jpg"));

    select("licence");
    EXPECT_EQ(viewer()->pageCount(), 2);
    click(forms::find<frmDocManager>(), "btnNextPage");
    // Pages count from zero: Next moves from page 0 to page 1, and Previous goes back.
    EXPECT_EQ(viewer()->currentPage(), 1);
    click(forms::find<frmDocManager>(), "btnPrevPage");
    EXPECT_EQ(viewer()->currentPage(), 0);

    doubleClick("licence");
    // Opening hands the shell the extracted file, not the path it was originally chosen from.
    EXPECT_EQ(opened, QStringList{extracted(licence, "pdf")});
    EXPECT_TRUE(messages.empty()) << "below the preview limit nothing is asked";

    select("Cab");
    // The Yes is queued before the click, because the confirmation is answered from the queue as
    // it is shown. Removal also deletes the extracted copy.
    messages.answer({ferrow::vbYes});
    click(forms::find<frmDocManager>(), "btnRemoveDocument");
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.last().title, "Delete Confirmation");
    EXPECT_EQ(messages.last().text, "Are you sure you want to permanently delete the selected File?");
    EXPECT_EQ(column(0), (QStringList{"Driver", "Driver Qualification File", "licence"}));
    EXPECT_FALSE(QFile::exists(extracted(photo, "jpg")));
    EXPECT_TRUE(viewer()->isEmpty());
}

// A document stored for the owner shown, by another window or by the data layer directly, shows
// in the outline as soon as it is stored; while the user types into the document fields the
// outline waits, so the typing is never emptied.
TEST_F(DocManager, ADocumentStoredElsewhereShowsInTheOutline)
{
    open("Driver", driver);
    ASSERT_EQ(column(0), QStringList{"Driver"});
    // Stores through data::saveDocument as user "bob", without touching the window. The outline is
    // expected to show it with no action on the window.
    const auto store = [this](const QString& name) {
        data::DocumentFields fields;
        fields.name = name;
        fields.categoryID = category("Photo");
        fields.fileType = "jpg";
        fields.filePath = fixture("photo.jpg", name + ".jpg");
        data::saveDocument(fields, "Driver", driver, "bob", kNow, tdb.db());
    };
    store("Cab");
    EXPECT_EQ(column(0), (QStringList{"Driver", "Photo", "Cab"}));

    dialogAnswers << fixture("two-pages.pdf", "licence.pdf");
    click(forms::find<frmDocManager>(), "btnBrowse");
    store("Trailer");
    // Browse has filled the document fields, so the refresh is held back until the user's save.
    // After that save both "licence" and "Trailer" appear, ordered by name regardless of case.
    EXPECT_EQ(column(0), (QStringList{"Driver", "Photo", "Cab"})) << "the outline waits for the user's typing";
    EXPECT_EQ(text("txtDoc_Name"), "licence");
    pick(forms::find<frmDocManager>(), "cmbDoc_Category", "Photo");
    click(forms::find<frmDocManager>(), "btnUpdateDocument");
    EXPECT_EQ(column(0), (QStringList{"Driver", "Photo", "Cab", "licence", "Trailer"}));
    EXPECT_TRUE(messages.empty()) << messages.texts().join("\n").toStdString();
}

// A document another workstation renamed after the outline was read shows as it is stored once
// chosen, and a save of it keeps that change: the outline's old name is not written over it.
TEST_F(DocManager, AChosenDocumentShowsAnotherWorkstationsChangeAndASaveKeepsIt)
{
    const qint64 id = storeDocument("Cab", "jpg", category("Photo"), 1, "Driver", driver);
    open("Driver", driver);
    {
        // A second connection renames the row, passing the version it just read so the update is
        // expected to be Saved. The scope closes that connection before the window is touched.
        auto other = tdb.openSecond();
        ASSERT_EQ(db::updateRecord(*other, "Documents", id, db::recordVersion(*other, "Documents", id),
                                   {{"Name", "Cab, front"}}),
                  db::SaveOutcome::Saved);
    }
    // The outline still says "Cab", but choosing the row must read the stored name afresh.
    select("Cab");
    EXPECT_EQ(text("txtDoc_Name").toStdString(), "Cab, front");
    pick(forms::find<frmDocManager>(), "cmbDoc_Category", "Insurance");
    click(forms::find<frmDocManager>(), "btnUpdateDocument");
    EXPECT_TRUE(messages.empty()) << messages.texts().join("\n").toStdString();
    // The save changes only the category; the name typed on the other workstation survives.
    EXPECT_EQ(tdb.db().scalar("SELECT Name FROM Documents WHERE ID = ?", {id}).toString().toStdString(), "Cab, front");
    EXPECT_EQ(tdb.db().scalar("SELECT CategoryID FROM Documents WHERE ID = ?", {id}).toLongLong(), category("Insurance"));
}

TEST_F(DocManager, TheOutlineGroupsByCategoryAndShowsSizesInThousands)
{
    const qint64 photo = category("Photo"), insurance = category("Insurance");
    // The documents are written for owner 4 and then moved to the vehicle's real ID. The UPDATE
    // touches only Vehicle rows with MapID 4, so "other kind" (Driver 4) and "elsewhere" (Vehicle
    // 5) stay behind. This shows that neither another owner nor another kind with the same number
    // is listed.
    storeDocument("zeta", "pdf", photo, 0, "Vehicle", 4);
    storeDocument("Alpha", "pdf", photo, 999, "Vehicle", 4);
    storeDocument("Alpha", "jpg", photo, 1234567, "Vehicle", 4);
    storeDocument("policy", "pdf", insurance, 2500000, "Vehicle", 4);
    // Category 9999 has no row, so the expected outline places "lost" straight under the kind,
    // before any category node.
    storeDocument("lost", "tif", 9999, 10, "Vehicle", 4);   // its category row is gone
    storeDocument("elsewhere", "pdf", photo, 10, "Vehicle", 5);
    storeDocument("other kind", "pdf", photo, 10, "Driver", 4);
    const qint64 unit = insert("Vehicle", {{"ContractID", contract}, {"Unit", "T-12"}});
    tdb.db().exec("UPDATE DocumentMap SET MapID = ? WHERE MapType = 'Vehicle' AND MapID = 4", {unit});
    open("Vehicle", unit);

    // DocSize is shown in thousands, rounded to the nearest, with a group separator. 999 gives
    // "1K", 10 gives "0K", 1234567 gives "1,235K" and 2,500,000 gives "2,500K". Node rows are
    // subtotal rows, the kind at level 0 and the categories at level 1. Documents of one category
    // are sorted by name regardless of case, then by type.
    struct Row {
        QString name, type, size;
        bool node;
        int level;
    } rows[] = {
        {"Vehicle", "", "", true, 0},   {"lost", "tif", "0K", false, 0},  {"Insurance", "", "", true, 1},
        {"policy", "pdf", "2,500K", false, 0}, {"Photo", "", "", true, 1}, {"Alpha", "jpg", "1,235K", false, 0},
        {"Alpha", "pdf", "1K", false, 0}, {"zeta", "pdf", "0K", false, 0},
    };
    ASSERT_EQ(tree()->rows(), int(std::size(rows))) << column(0).join(", ").toStdString();
    for (int r = 0; r < tree()->rows(); ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(tree()->textMatrix(r, 0), rows[r].name);
        EXPECT_EQ(tree()->textMatrix(r, 1), rows[r].type);
        EXPECT_EQ(tree()->textMatrix(r, 5), rows[r].size);
        EXPECT_EQ(tree()->isSubtotal(r), rows[r].node);
        if (rows[r].node)
            EXPECT_EQ(tree()->rowOutlineLevel(r), rows[r].level);
    }
    // Seven columns, of which only 0 (name), 1 (type) and 5 (size) are visible.
    EXPECT_EQ(tree()->cols(), 7);
    for (int c : {2, 3, 4, 6})
        EXPECT_TRUE(tree()->colHidden(c)) << c;
    // The kind row is current when the outline is first shown.
    EXPECT_EQ(tree()->row(), 0);

    // Choosing a node row leaves the fields and the viewer empty.
    select("Insurance");
    EXPECT_TRUE(text("txtDocID").isEmpty());
    select("lost");
    // The document has no category row, so the category box is left with no choice.
    EXPECT_EQ(w<QComboBox>("cmbDoc_Category")->currentIndex(), -1) << "no category to choose";
}

TEST_F(DocManager, RemovingAsksPermissionThenConfirmation)
{
    const qint64 id = storeDocument("licence", "docx", category("Photo"), 1, "Driver", driver);
    // The Employee row's ID becomes the user ID, so the permission rows below apply to this user.
    const qint64 user = insert("Employee", {{"Username", "tb"}, {"Inactive", 0}});
    modMain::SetUser(user, "tb", "User");
    tdb.db().exec("INSERT INTO UserPermission (UserID, PermissionID) SELECT ?, ID FROM Permission WHERE Name = ?",
                  {user, "Document Manager"});
    open("Driver", driver);
    select("licence");
    // Holding only "Document Manager", the user is refused removal with an exclamation box. The
    // chosen document stays in the fields.
    click(forms::find<frmDocManager>(), "btnRemoveDocument");
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.last().text, "You do not have permission to delete this document.");
    EXPECT_EQ(messages.last().title, "Invalid Permission");
    EXPECT_EQ(messages.last().icon, ferrow::vbExclamation);
    EXPECT_EQ(text("txtDocID"), QString::number(id)) << "a refusal changes nothing";

    tdb.db().exec("INSERT INTO UserPermission (UserID, PermissionID) SELECT ?, ID FROM Permission WHERE Name = ?",
                  {user, "Document Removal"});
    messages.clear();
    // Once "Document Removal" is granted, the confirmation is asked. No keeps the document but
    // still clears the fields.
    messages.answer({ferrow::vbNo});
    click(forms::find<frmDocManager>(), "btnRemoveDocument");
    EXPECT_EQ(messages.last().title, "Delete Confirmation");
    EXPECT_EQ(count("Documents"), 1);
    EXPECT_TRUE(text("txtDocID").isEmpty()) << "No still clears the fields";
}

TEST_F(DocManager, OpeningAsksAboutLargeFilesAndPrograms)
{
    // At 1000 the "at limit" file asks nothing and 1001 asks, so only a size above the limit asks.
    // The type check ignores case: "EXE" asks like "sh". An empty type asks too, while jpg and
    // xlsx do not.
    modMain::FilePreviewMaxSize = 1000;
    struct Case {
        const char* name;
        const char* type;
        qint64 size;
        std::initializer_list<int> answers;
        QStringList asked;
        bool opened;
    } cases[] = {
        {"at limit", "jpg", 1000, {}, {}, true},
        {"above no", "jpg", 1001, {ferrow::vbNo}, {"Large File"}, false},
        {"above yes", "jpg", 2500000, {ferrow::vbYes}, {"Large File"}, true},
        {"script no", "sh", 10, {ferrow::vbNo}, {"Open Program"}, false},
        {"script yes", "EXE", 10, {ferrow::vbYes}, {"Open Program"}, true},
        {"sheet", "xlsx", 10, {}, {}, true},
        {"web page", "html", 10, {ferrow::vbNo}, {"Open Program"}, false},
        {"macros", "docm", 10, {ferrow::vbNo}, {"Open Program"}, false},
        {"no type", "", 10, {ferrow::vbYes}, {"Open Program"}, true},
    };
    // Every case is stored before the window opens, so one outline lists them all.
    for (const Case& c : cases)
        storeDocument(c.name, c.type, category("Photo"), c.size, "Driver", driver);
    open("Driver", driver);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        opened.clear();
        select(c.name);
        EXPECT_TRUE(viewer()->isEmpty()) << "not previewed on selection";
        messages.answer(c.answers);
        doubleClick(c.name);
        QStringList titles;
        for (const auto& m : messages.shown())
            titles << m.title;
        EXPECT_EQ(titles, c.asked);
        EXPECT_EQ(opened.size(), c.opened ? 1 : 0);
        // The extracted file exists exactly when the document was opened: a refused question
        // writes nothing.
        EXPECT_EQ(QFile::exists(extracted(idOf(c.name), c.type)), c.opened) << "nothing written when refused";
    }
    messages.clear();
    select("web page");
    messages.answer({ferrow::vbNo});
    doubleClick("web page");
    EXPECT_EQ(messages.last().text, "\"web page\" is not a plain document or picture; opening it may run a program "
                                    "on this computer. Do you want to open it?");
    EXPECT_EQ(messages.last().icon, ferrow::vbExclamation);
    messages.clear();
    select("above yes");
    messages.answer({ferrow::vbNo});
    doubleClick("above yes");
    // The large-file question uses the same thousands form as the outline: 2,500,000 bytes read
    // "2,500K".
    EXPECT_EQ(messages.last().text, "This file is 2,500K, are you sure you want to download it?");
    EXPECT_EQ(messages.last().buttons, ferrow::vbYesNo);
    EXPECT_EQ(messages.last().icon, ferrow::vbNoIcon);
}

TEST_F(DocManager, AFailedWriteShowsWhyAndNeverAnOlderCopy)
{
    // The blob holds real JPEG bytes, so only the missing row, not an unreadable file, can stop
    // the preview.
    const qint64 id = storeDocument("licence", "jpg", category("Photo"), 409, "Driver", driver,
                                    [] {
                                        QFile f(kFixtures + "/photo.jpg");
                                        f.open(QIODevice::ReadOnly);
                                        return f.readAll();
                                    }());
    open("Driver", driver);
    // An older copy from an earlier preview lies in the folder; the document has since gone.
    QDir().mkpath(modMain::DocumentFolder);
    QFile::copy(kFixtures + "/photo.jpg", extracted(id, "jpg"));
    // The DocumentMap row is left, so the outline still lists "licence" while its Documents row is
    // gone.
    tdb.db().exec("DELETE FROM Documents");
    select("licence");
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.last().title, "Document Not Available");
    EXPECT_TRUE(viewer()->isEmpty());
    emit tree()->DblClick();
    settle();
    // A second "Document Not Available" for the double-click shows the older copy is not opened
    // either.
    ASSERT_EQ(messages.shown().size(), 2) << messages.texts().join("\n").toStdString();
    EXPECT_EQ(messages.last().title, "Document Not Available");
    EXPECT_TRUE(opened.isEmpty());
}

// A large file shows progress while it is stored and written out. Cancel stores nothing and
// writes no file, keeps the fields as they were and says so; let through, the save and the
// delete say what they did.
TEST_F(DocManager, ALargeTransferShowsProgressAndCancelSaysSo)
{
    const QString big = folder.filePath("fleet scan.pdf");
    {
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // 5 MiB (5,242,880 bytes) of 'x', well above the 1,000,000-byte preview limit.
        f.write(QByteArray(5 * 1024 * 1024, 'x'));
    }
    open("Driver", driver);
    QStringList labels;
    bool cancel = true;
    // Each progress report is recorded. While cancel is set, the handler returns false on its
    // second call, so the transfer is stopped after it has begun rather than before.
    ferrow::setProgressHandler([&](const QString& label, qint64, qint64) {
        labels << label;
        return !(cancel && labels.size() == 2);
    });
    dialogAnswers << big;
    click(forms::find<frmDocManager>(), "btnBrowse");
    pick(forms::find<frmDocManager>(), "cmbDoc_Category", "Photo");
    click(forms::find<frmDocManager>(), "btnUpdateDocument");
    EXPECT_EQ(labels.value(0), "Storing \"fleet scan\"...");
    EXPECT_EQ(count("Documents"), 0);
    EXPECT_EQ(count("DocumentMap"), 0);
    EXPECT_EQ(core::lastStatus(), "Storing document fleet scan was cancelled; nothing was stored.");
    // The chosen file and fields are kept after the cancel, so the same save can be repeated.
    EXPECT_EQ(text("txtDoc_FileName"), big) << "the file stays chosen";
    EXPECT_TRUE(messages.empty()) << messages.texts().join("\n").toStdString();

    cancel = false;
    click(forms::find<frmDocManager>(), "btnUpdateDocument");
    EXPECT_EQ(core::lastStatus(), "Document fleet scan saved.");
    const qint64 id = idOf("fleet scan");
    // The stored size is the file's full 5,242,880 bytes.
    EXPECT_EQ(tdb.db().scalar("SELECT DocSize FROM Documents").toLongLong(), 5 * 1024 * 1024);

    // Above the preview limit: asked, then written out with progress, and cancelled.
    labels.clear();
    // The Yes answers the large-file question. The write-out is then cancelled at its second
    // progress report, leaving neither the file nor any hidden partial file in the folder.
    cancel = true;
    messages.answer({ferrow::vbYes});
    doubleClick("fleet scan");
    EXPECT_EQ(labels.value(0), "Writing out \"fleet scan\"...");
    EXPECT_EQ(core::lastStatus(), "Writing out document fleet scan was cancelled; no file was written.");
    EXPECT_FALSE(QFile::exists(extracted(id, "pdf")));
    EXPECT_TRUE(!QDir(modMain::DocumentFolder).exists() ||
                QDir(modMain::DocumentFolder).entryList(QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_TRUE(opened.isEmpty());
    // The handler is removed before the delete, so nothing cancels it.
    ferrow::setProgressHandler(nullptr);

    messages.clear();
    messages.answer({ferrow::vbYes});
    click(forms::find<frmDocManager>(), "btnRemoveDocument");
    EXPECT_EQ(core::lastStatus(), "Document fleet scan deleted.");
    EXPECT_EQ(count("Documents"), 0);
}

TEST_F(DocManager, ChoosingTheOwner)
{
    // An inactive customer with a document-free row. The invoice owner is named by customer,
    // invoice ID and date.
    const qint64 gone = insert("Customer", {{"Name", "Gone"}, {"InActive", 1}});
    const qint64 invoice = insert("Invoice", {{"CustomerID", acme}, {"InvoiceDate", QDate(2010, 12, 31)}});
    storeDocument("bill", "pdf", category("Invoice"), 1, "Invoice", invoice);
    open("Customer", gone);
    EXPECT_EQ(w<QComboBox>("cmbType")->currentText(), "Customer");
    // The kind is chosen, but "Gone" is inactive and so is not listed. No owner is chosen and no
    // outline is read.
    EXPECT_EQ(w<QComboBox>("cmbName")->currentIndex(), -1) << "an inactive client is not listed";
    EXPECT_EQ(tree()->rows(), 0);

    open("Invoice", invoice);
    EXPECT_EQ(w<QComboBox>("cmbName")->currentText(), "Acme - " + QString::number(invoice) + " - 12/31/2010");
    // The category here is named "Invoice" too, so the kind row and the category row read alike.
    EXPECT_EQ(column(0), (QStringList{"Invoice", "Invoice", "bill"}));

    open("Customers", acme);
    // "Customers" is not a kind: nothing is chosen, nothing is read and no message is shown.
    EXPECT_EQ(w<QComboBox>("cmbType")->currentIndex(), -1) << "no such kind";
    EXPECT_EQ(w<QComboBox>("cmbName")->count(), 0);
    EXPECT_EQ(tree()->rows(), 0);
    EXPECT_TRUE(messages.empty()) << messages.texts().join("\n").toStdString();
}

// A Docs button reads its owner alone; the kind's whole list is read when the list is first
// dropped down or typed into, the chosen owner staying chosen.
TEST_F(DocManager, TheOwnerListIsFilledWhenItIsFirstNeeded)
{
    // A second customer, contract and driver whose owner name sorts after Acme's, with a document
    // of its own.
    const qint64 zeta = insert("Customer", {{"Name", "Zeta"}, {"InActive", 0}});
    const qint64 other = insert("ServiceContract", {{"CustomerID", zeta}});
    const qint64 second = insert("Driver", {{"ContractID", other}, {"LastName", "Ames"}, {"FirstName", "Cy"}});
    storeDocument("permit", "pdf", category("Photo"), 1, "Driver", second);
    const QString diaz = "Acme - " + QString::number(contract) + " - Diaz, Bo";
    const QString ames = "Zeta - " + QString::number(other) + " - Ames, Cy";
    open("Driver", driver);
    auto* owners = w<QComboBox>("cmbName");
    EXPECT_EQ(owners->count(), 1) << "only the owner asked for is read";
    EXPECT_EQ(owners->currentText(), diaz);

    // Dropping the list down reads the kind's whole list: two owners, in name order.
    owners->showPopup();
    settle();
    owners->hidePopup();
    QStringList listed;
    for (int i = 0; i < owners->count(); ++i)
        listed << owners->itemText(i);
    EXPECT_EQ(listed, (QStringList{diaz, ames}));
    EXPECT_EQ(owners->currentText(), diaz) << "the owner stays chosen";
    EXPECT_EQ(column(0), QStringList{"Driver"});

    // Choosing a kind empties the list; typing into it searches the kind's whole list.
    pick(forms::find<frmDocManager>(), "cmbType", "Vehicle");
    pick(forms::find<frmDocManager>(), "cmbType", "Driver");
    EXPECT_EQ(owners->count(), 0);
    EXPECT_EQ(tree()->rows(), 0);
    // Type-ahead state is cleared so that 'z' starts a new search. That search matches Zeta's
    // driver, fills the list and shows that owner's outline.
    modMain::ResetTypeAhead();
    QTest::keyClick(owners, 'z');
    settle();
    EXPECT_EQ(owners->count(), 2);
    EXPECT_EQ(owners->currentText(), ames);
    EXPECT_EQ(column(0), (QStringList{"Driver", "Photo", "permit"}));
    EXPECT_TRUE(messages.empty()) << messages.texts().join("\n").toStdString();
}

TEST_F(DocManager, AFileHandedToTheViewerReplacesTheShownDocument)
{
    const qint64 id = storeDocument("licence", "jpg", category("Photo"), 1, "Driver", driver);
    open("Driver", driver);
    select("licence");
    // A file received with a document chosen replaces that document. The ID and category stay,
    // while the name, type, size and preview come from the new file.
    emit viewer()->FileReceived(fixture("two-pages.pdf", "renewed licence.pdf"));
    settle();
    EXPECT_EQ(text("txtDocID"), QString::number(id));
    EXPECT_EQ(text("txtDoc_Name"), "renewed licence");
    EXPECT_EQ(w<QComboBox>("cmbDoc_Category")->currentText(), "Photo");
    EXPECT_EQ(viewer()->pageCount(), 2);
    click(forms::find<frmDocManager>(), "btnUpdateDocument");
    // The save updates the same row: still one Documents row, now a pdf with the fixture's size.
    EXPECT_EQ(count("Documents"), 1);
    EXPECT_EQ(tdb.db().scalar("SELECT FileType FROM Documents").toString(), "pdf");
    EXPECT_EQ(tdb.db().scalar("SELECT DocSize FROM Documents").toLongLong(),
              QFileInfo(kFixtures + "/two-pages.pdf").size());
    EXPECT_EQ(column(0), (QStringList{"Driver", "Photo", "renewed licence"}));
}

// An empty file chosen is refused, and nothing of it is stored; a file the viewer cannot read
// is said so in the viewer; and Print with nothing shown says so.
TEST_F(DocManager, AnEmptyFileIsRefusedAndAnUnreadableOneSaidSo)
{
    open("Driver", driver);
    auto* m = forms::find<frmDocManager>();
    const QString empty = folder.filePath("blank scan.pdf");
    {
        QFile file(empty);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    dialogAnswers << empty;
    // A 0-byte file is refused at Browse, with the byte count in the message. The file field stays
    // empty, so a later save lacks information.
    click(m, "btnBrowse");
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.last().title, "Empty File");
    EXPECT_EQ(messages.last().text, "\"blank scan.pdf\" is empty (0 bytes), so it cannot be stored as a document.");
    EXPECT_TRUE(text("txtDoc_FileName").isEmpty());
    pick(m, "cmbDoc_Category", "Photo");
    type(m, "txtDoc_Name", "blank scan");
    messages.clear();
    click(m, "btnUpdateDocument");
    EXPECT_EQ(messages.last().title, "Not Enough Information");
    EXPECT_EQ(count("Documents"), 0);

    messages.clear();
    // PNG content under a .pdf name: the viewer judges the content, not the extension, and says so
    // inside itself, with no message box.
    dialogAnswers << fixture("scan.png", "licence.pdf");
    click(m, "btnBrowse");
    EXPECT_EQ(text("txtDoc_Name"), "licence") << "still to be stored, if the user wants";
    EXPECT_TRUE(viewer()->isEmpty());
    EXPECT_EQ(viewer()->message(), "This file is not a PDF file, so it cannot be shown.");
    EXPECT_TRUE(messages.empty()) << messages.texts().join("\n").toStdString();
    click(m, "btnPrintImage");
    ASSERT_EQ(messages.shown().size(), 1);
    EXPECT_EQ(messages.last().title, "Document Not Printed");
    EXPECT_EQ(messages.last().text, "No document is shown, so there is nothing to print.");
    // The file not stored is let go, so the window closes without asking.
    messages.answer({ferrow::vbDiscard});
    click(m, "btnBrowse");
    EXPECT_TRUE(text("txtDoc_FileName").isEmpty());
}

TEST_F(DocManager, DocsButtonsOpenTheManagerOnTheirOwner)
{
    const qint64 employee = insert("Employee", {{"LastName", "Lee"}, {"FirstName", "Ann"}, {"Inactive", 0}});
    // Checks the kind and the owner ID the manager opened with, then unloads it so the next Docs
    // button opens a fresh manager.
    auto ownerShown = [&](const QString& kind, qint64 id) {
        auto* m = forms::find<frmDocManager>();
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(w<QComboBox>("cmbType")->currentText(), kind);
        EXPECT_EQ(modMain::LookupID(w<QComboBox>("cmbName")), id);
        forms::unload<frmDocManager>();
        settle();
    };

    auto* client = forms::load<frmCustomerEntry>();
    pick(client, "cmbCustomer", "Acme");
    click(client, "btnDocuments");
    ownerShown("Customer", acme);

    auto* employees = forms::load<frmEmployeeEntry>();
    pick(employees, "cmbName", "Lee, Ann");
    click(employees, "btnDocs");
    ownerShown("Employee", employee);

    auto* workspace = forms::load<frmContractEntry>();
    workspace->LoadContractByID(contract);
    settle();
    click(workspace, "btnDocs");
    ownerShown("Service Contract", contract);
    // The drivers tab is shown before its grid's row 1 is made current for btnItemDocs_1.
    child<QTabWidget>(workspace, "SSTab1")->setCurrentIndex(frmContractEntry::TabDrivers);
    settle();
    child<ferrow::FlexGrid>(workspace, "vsfgDriver")->setRow(1);
    click(workspace, "btnItemDocs_1");
    ownerShown("Driver", driver);
    EXPECT_TRUE(messages.empty()) << messages.texts().join("\n").toStdString();
}

// A print the print system took is said on the status line; one it refused is told in a
// message, and the status line no longer says "sent".
TEST_F(DocManager, APrintSentIsSaidOnTheStatusLine)
{
    // choosePrinter sends output to a PDF file at path_ and accepts. submit either refuses with a
    // reason or leaves the job to the base class.
    class Printer : public ferrow::Printers {
    public:
        explicit Printer(QString path) : path_(std::move(path)) {}
        QStringList printerNames() override { return {"Office"}; }
        bool choosePrinter(QPrinter& printer, QWidget*, const ferrow::PrintOffer&) override
        {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(path_);
            return true;
        }
        ferrow::PrintOutcome submit(const ferrow::PrintRequest& job) override
        {
            return refuses ? ferrow::PrintOutcome{false, "the printer Office is not accepting jobs"}
                           : ferrow::Printers::submit(job);
        }
        bool refuses = false;

    private:
        QString path_;
    };
    const QString out = folder.filePath("printed.pdf");
    auto* printer = new Printer(out);
    // setPrinters takes ownership; the raw pointer is kept to switch `refuses`, and
    // setPrinters(nullptr) at the end releases it.
    ferrow::setPrinters(std::unique_ptr<ferrow::Printers>(printer));
    QFile pdf(kFixtures + "/two-pages.pdf");
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    const QByteArray bytes = pdf.readAll();
    // Real PDF bytes and their true size are stored, so the viewer can show both pages and the
    // print has content.
    storeDocument("licence", "pdf", category("Photo"), bytes.size(), "Driver", driver, bytes);
    open("Driver", driver);
    select("licence");
    ASSERT_EQ(viewer()->pageCount(), 2);
    click(forms::find<frmDocManager>(), "btnPrintImage");
    EXPECT_TRUE(QFile::exists(out));
    EXPECT_EQ(core::lastStatus(), "The document was sent to the file " + out + ".");

    printer->refuses = true;
    click(forms::find<frmDocManager>(), "btnPrintImage");
    ASSERT_EQ(messages.shown().size(), 1);
    // The printer's reason is quoted after "because", and the status line is emptied rather than
    // left saying "sent".
    EXPECT_EQ(messages.last().text, "The document was not printed because the printer Office is not accepting jobs.");
    EXPECT_EQ(core::lastStatus(), QString());
    ferrow::setPrinters(nullptr);
}

} // namespace
