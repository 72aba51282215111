/*
 * Lists the documents stored for one owner record in a two-level outline (the kind, its
 * categories, then their documents), and lets the user view, open, add, replace, rename,
 * recategorise and remove them. Choosing a kind empties the owner list, which fills itself only
 * when it drops down or gets its first printable key; choosing an owner rebuilds the outline
 * through FillDocumentTree, and choosing a document row loads the stored document into the fields.
 * The fields are compared with a snapshot taken by markUnchanged, and with any chosen file, to
 * decide whether leaving would lose work; if so, core::mayDropChanges asks first. treeBuilds_
 * counts outline rebuilds, so a handler can tell whether a save made during its question already
 * rebuilt the outline. Saves send the row version read when the document was chosen, and change
 * notices rebuild the outline only while nothing is being edited.
 */
#include "documents/frmDocManager.h"

#include "core/Application.h"
#include "core/Changes.h"
#include "core/FormHelpers.h"
#include "core/Forms.h"
#include "core/modMain.h"
#include "data/Documents.h"
#include "db/Permissions.h"
#include "viewer/DocumentViewer.h"
#include "grid/FlexGrid.h"
#include "controls/MessageBox.h"
#include "controls/PrintJob.h"
#include "controls/ProgressDialog.h"
#include "controls/Services.h"
#include "db/Progress.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <utility>

namespace {

// Integer division drops the remainder: twips(2800) is 186 pixels and twips(500) is 33.
constexpr int twips(int t) { return t / 15; }

// The outline's columns.
enum TreeCol { colName = 0, colType, colDocID, colCategoryID, colMapID, colSize, colBytes, kTreeCols };

// Shown by save whenever the owner, the category, the name, or (for a new document) the file is
// missing.
const char* const kNotEnoughInformation =
    "You must select a Name, File, Enter a File Name, and select a category before saving.";

// Used for the kind and category lists; the owner list is an OwnerList instead, so it can be
// filled late.
QComboBox* dropDown(QWidget* parent, const char* name)
{
    auto* c = ui::dropDown(name, parent);
    modMain::InstallTypeAhead(c);
    return c;
}

// The owner list: it is told before it drops down, so it can fill itself first.
class OwnerList : public QComboBox {
public:
    // beforePopup runs on every drop-down, before the popup opens; the window passes FillOwners,
    // which returns at once once the list is full.
    OwnerList(QWidget* parent, std::function<void()> beforePopup)
        : QComboBox(parent), beforePopup_(std::move(beforePopup))
    {
        setObjectName("cmbName");
        setEditable(false);
        modMain::InstallTypeAhead(this);
    }
    void showPopup() override
    {
        // Called first, so the popup opens on the filled list rather than on the one owner SetID
        // may have put there.
        beforePopup_();
        QComboBox::showPopup();
    }

private:
    std::function<void()> beforePopup_;
};

// The object name lets the field be found by name, as the form's other widgets are.
QLineEdit* textBox(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

// Every document error this window reports uses this one title and an exclamation icon.
void tellDocumentError(const QString& message)
{
    ferrow::msgBox(message, ferrow::vbOKOnly, "Document Not Available", ferrow::vbExclamation);
}

} // namespace

// buildUi must run first: Form_Load fills the widgets it creates and connects to them.
frmDocManager::frmDocManager(QWidget* parent) : QWidget(parent)
{
    setObjectName("frmDocManager");
    setWindowTitle("Document Manager");
    buildUi();
    Form_Load();
}

frmDocManager::~frmDocManager() = default;

// Used both by the Browse dialog and by the viewer's own chooser; the filters are joined with
// ";;", the separator Qt file dialogs split on.
QString frmDocManager::browseFilter()
{
    // The whole list first, so it is the one chosen when the dialog opens. Office files match
    // in their old and their new form.
    return QStringList{"All Files (*.bmp *.jpg *.jpeg *.pcx *.png *.gif *.wbm *.wbmp *.psd *.tif *.tiff *.pdf "
                       "*.xls *.xlsx *.doc *.docx)",
                       "Bitmap Files (*.bmp)",
                       "JPEG Files (*.jpg *.jpeg)",
                       "PCX Files (*.pcx)",
                       "PNG Files (*.png)",
                       "GIF Files (*.gif)",
                       "Wireless Bitmap Files (*.wbm *.wbmp)",
                       "Adobe Photoshop Files (*.psd)",
                       "TIFF Files (*.tif *.tiff)",
                       "PDF Files (*.pdf)",
                       "Excel Files (*.xls *.xlsx)",
                       "Word Files (*.doc *.docx)"}
        .join(";;");
}

void frmDocManager::buildUi()
{
    auto* top = new QVBoxLayout(this);

    Frame2 = new QGroupBox("Selection", this);
    Frame2->setObjectName("Frame2");
    auto* selection = new QHBoxLayout(Frame2);
    selection->addWidget(new QLabel("Type", Frame2));
    cmbType = dropDown(Frame2, "cmbType");
    cmbType->setMinimumWidth(twips(2800));
    selection->addWidget(cmbType);
    selection->addSpacing(12);
    selection->addWidget(new QLabel("Select", Frame2));
    // The callback captures this, so each drop-down calls FillOwners on this window.
    cmbName = new OwnerList(Frame2, [this] { FillOwners(); });
    // Typing into the list searches the kind's whole list: it is filled before the type-ahead
    // (an earlier filter) sees the key.
    cmbName->installEventFilter(this);
    cmbName->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    selection->addWidget(cmbName, 1);
    top->addWidget(Frame2);

    Frame1 = new QGroupBox("Documents", this);
    Frame1->setObjectName("Frame1");
    auto* documents = new QHBoxLayout(Frame1);
    fgTree = new ferrow::FlexGrid(Frame1);
    fgTree->setObjectName("fgTree");
    // Binding the grid lets show() lay rows into it and lets at() map a grid row back to its
    // TreeRow.
    treeRows_.setGrid(fgTree);
    // Header clicks must not reorder rows: the outline levels and the category rows are set by row
    // index after the rows are laid out.
    fgTree->setSortOnHeaderClick(false);
    fgTree->setFixedWidth(twips(4800));
    documents->addWidget(fgTree);

    auto* right = new QVBoxLayout;
    auto* fields = new QFormLayout;
    txtDoc_FileName = textBox(Frame1, "txtDoc_FileName");
    // Read-only: the path comes only from Browse or a file dropped on the viewer, both through
    // TakeFile.
    txtDoc_FileName->setReadOnly(true);
    fields->addRow("File:", txtDoc_FileName);
    txtDoc_Name = textBox(Frame1, "txtDoc_Name");
    txtDoc_Name->setMaxLength(255);
    fields->addRow("Name:", txtDoc_Name);
    cmbDoc_Category = dropDown(Frame1, "cmbDoc_Category");
    fields->addRow("Category:", cmbDoc_Category);
    right->addLayout(fields);

    auto* buttons = new QHBoxLayout;
    btnBrowse = ui::button("btnBrowse", "Browse", Frame1);
    btnUpdateDocument = ui::button("btnUpdateDocument", "Update", Frame1);
    btnRemoveDocument = ui::button("btnRemoveDocument", "Remove", Frame1);
    btnPrintImage = ui::button("btnPrintImage", "Print", Frame1);
    btnPrevPage = ui::button("btnPrevPage", "<", Frame1);
    btnNextPage = ui::button("btnNextPage", ">", Frame1);
    for (QPushButton* b : {btnBrowse, btnUpdateDocument, btnRemoveDocument, btnPrintImage})
        buttons->addWidget(b);
    for (QPushButton* b : {btnPrevPage, btnNextPage}) {
        b->setFixedWidth(twips(500));
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    right->addLayout(buttons);

    gdViewer = new ferrow::DocumentViewer(Frame1);
    gdViewer->setObjectName("gdViewer");
    // The viewer's chooser offers the same file types as Browse.
    gdViewer->setChooseFilter(browseFilter());
    right->addWidget(gdViewer, 1);
    documents->addLayout(right, 1);
    top->addWidget(Frame1, 1);

    // Kept out of sight: the stored document's ID and its file type.
    txtDocID = textBox(this, "txtDocID");
    txtDocID->hide();
    txtDoc_FileType = textBox(this, "txtDoc_FileType");
    txtDoc_FileType->hide();

    // Connected after every widget exists; Form_Load blocks cmbType while filling it, so no click
    // handler runs on the initial list.
    connect(cmbType, &QComboBox::currentIndexChanged, this, &frmDocManager::cmbType_Click);
    connect(cmbName, &QComboBox::currentIndexChanged, this, &frmDocManager::cmbName_Click);
    connect(fgTree, &ferrow::FlexGrid::RowColChange, this, &frmDocManager::fgTree_RowColChange);
    connect(fgTree, &ferrow::FlexGrid::DblClick, this, &frmDocManager::fgTree_DblClick);
    connect(btnBrowse, &QPushButton::clicked, this, &frmDocManager::btnBrowse_Click);
    connect(btnUpdateDocument, &QPushButton::clicked, this, &frmDocManager::btnUpdateDocument_Click);
    connect(btnRemoveDocument, &QPushButton::clicked, this, &frmDocManager::btnRemoveDocument_Click);
    connect(btnPrintImage, &QPushButton::clicked, this, &frmDocManager::btnPrintImage_Click);
    connect(btnPrevPage, &QPushButton::clicked, this, &frmDocManager::btnPrevPage_Click);
    connect(btnNextPage, &QPushButton::clicked, this, &frmDocManager::btnNextPage_Click);
    connect(gdViewer, &ferrow::DocumentViewer::FileReceived, this, &frmDocManager::gdViewer_FileReceived);
}

// The call's own outcome is dropped: runGuarded is told true whenever call returns.
void frmDocManager::guarded(const std::function<void()>& call)
{
    core::runGuarded([&] {
        call();
        return true;
    });
}

// A printable key fills the whole owner list before the type-ahead sees the key, so the search
// covers every owner of the kind. Keys such as arrows fill nothing, and the event always goes on.
bool frmDocManager::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == cmbName && e->type() == QEvent::KeyPress) {
        const QString text = static_cast<QKeyEvent*>(e)->text();
        if (!text.isEmpty() && text.at(0).isPrint())
            FillOwners();
    }
    return QWidget::eventFilter(watched, e);
}

// placed_ makes the placement happen on the first show only, so a later show keeps where the user
// moved the window. The frame goes to the top left at twips(12660) by twips(10425), which is 844
// by 695.
void frmDocManager::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    if (placed_)
        return;
    placed_ = true;
    if (QMdiSubWindow* frame = forms::frameOf(this)) {
        frame->move(0, 0);
        forms::resizeFrame(this, QSize(twips(12660), twips(10425)));
    }
}

// The base handler runs only when core::mayClose lets the window close.
void frmDocManager::closeEvent(QCloseEvent* e)
{
    if (core::mayClose(*this, e))
        QWidget::closeEvent(e);
}

// --- what the fields hold against what is stored ----------------------------------------------

qint64 frmDocManager::shownCategory() const
{
    // No category chosen counts as 0, so an empty category compares equal to an empty snapshot.
    return cmbDoc_Category->currentIndex() >= 0 ? modMain::LookupID(cmbDoc_Category) : 0;
}

bool frmDocManager::hasUnsavedChanges() const
{
    // A file chosen (and not stored yet) is unsaved; so are a stored document's name and
    // category as changed. A name typed with no document at all cannot be stored anyway.
    if (!txtDoc_FileName->text().isEmpty())
        return true;
    // Name and category are compared only for a stored document, against the snapshot
    // markUnchanged last took.
    return docID_ != 0 && (txtDoc_Name->text() != unchangedName_ || shownCategory() != unchangedCategory_);
}

QString frmDocManager::unsavedChangesName() const
{
    // The name is the one as loaded, not as edited in the field.
    return docID_ != 0 ? QStringLiteral("document %1").arg(storedName_) : QStringLiteral("the new document");
}

// Called after loading and after clearing, so freshly loaded or emptied fields never count as
// changed.
void frmDocManager::markUnchanged()
{
    unchangedName_ = txtDoc_Name->text();
    unchangedCategory_ = shownCategory();
}

// Runs after the kind or owner list has already moved to the new choice. With signals blocked,
// both lists are put back on the kind and owner the fields belong to while the question is asked.
// On refusal they stay there, matching the outline; on Discard the new choice is restored.
bool frmDocManager::mayLeaveOwner()
{
    if (!hasUnsavedChanges())
        return true;
    const int kind = cmbType->currentIndex();
    const int owner = cmbName->currentIndex();
    const QSignalBlocker blockKind(cmbType);
    const QSignalBlocker blockOwner(cmbName);
    cmbType->setCurrentIndex(cmbType->findText(shownKind_, Qt::MatchExactly));
    // An owner of 0 or less means none was shown, so no owner is selected.
    cmbName->setCurrentIndex(shownOwner_ > 0 ? cmbName->findData(shownOwner_) : -1);
    if (!core::mayDropChanges(*this))
        return false;
    cmbType->setCurrentIndex(kind);
    cmbName->setCurrentIndex(owner);
    // Answered Discard: the fields go with the owner, and nothing is asked again.
    ClearDocumentFields();
    return true;
}

// --- opening and choosing the owner ---------------------------------------------------------------

void frmDocManager::Form_Load()
{
    // The wait cursor lasts to the end of Form_Load.
    ferrow::WaitCursor wait;
    resize(twips(12660), twips(10425));
    {
        const QSignalBlocker block(cmbType);
        cmbType->addItems(data::documentOwnerKinds());
        // Index -1 leaves no kind chosen, so the first outline below is empty.
        cmbType->setCurrentIndex(-1);
    }
    // A failed category read is handled by runGuarded, and the window still opens.
    guarded([this] { modMain::FillLookup(cmbDoc_Category, data::documentCategories()); });
    // With no kind or owner chosen, this only clears the grid and sets it to no columns.
    FillDocumentTree();
    // A document stored or removed shows in the outline of the owner shown, unless the user is
    // typing into the document fields, which a rebuild would empty: the save of those fields
    // builds the outline itself.
    const auto changed = [this](data::RecordKind kind) {
        // Only document changes count, only while an owner is shown, and only while the fields
        // hold nothing unsaved.
        if (kind == data::RecordKind::Document && !shownKind_.isEmpty() && shownOwner_ > 0 && !hasUnsavedChanges())
            guarded([this] { FillDocumentTree(); });
    };
    connect(&core::changes(), &core::ChangeNotifier::saved, this, changed);
    connect(&core::changes(), &core::ChangeNotifier::deleted, this, changed);
}

// typeRefused_ is set when the user keeps unsaved work, so the SetID that follows does nothing. An
// empty kind changes nothing and records no refusal.
void frmDocManager::SetType(const QString& ownerKind)
{
    typeRefused_ = false;
    if (ownerKind.isEmpty())
        return;
    if (!core::mayDropChanges(*this)) {
        typeRefused_ = true;
        return;
    }
    // Cleared before cmbType_Click, so its mayLeaveOwner finds nothing unsaved and does not ask a
    // second time.
    ClearDocumentFields();
    {
        const QSignalBlocker block(cmbType);
        // Blocked so cmbType_Click runs once, below, whether or not the index changed.
        cmbType->setCurrentIndex(cmbType->findText(ownerKind, Qt::MatchExactly));
    }
    // Choosing the kind again refills its owners all the same.
    cmbType_Click();
}

void frmDocManager::SetID(qint64 ownerID)
{
    // std::exchange reads and resets the flag, so one refusal skips only the next SetID.
    if (std::exchange(typeRefused_, false))
        return;
    // Asked before the owner list changes; unchanged fields stay until an owner is chosen.
    if (hasUnsavedChanges()) {
        if (!core::mayDropChanges(*this))
            return;
        ClearDocumentFields();
    }
    // With the full list loaded, the owner is chosen by ID; an ID not in the list leaves the
    // choice as it was.
    if (ownersFilled_) {
        const int index = cmbName->findData(ownerID);
        if (index >= 0)
            cmbName->setCurrentIndex(index);
        return;
    }
    // A Docs button names its owner: that one is read, not every record of the kind.
    guarded([&] {
        // The single owner is read; none found leaves the list empty and the outline as it is.
        const std::optional<data::LookupItem> owner = data::documentOwner(cmbType->currentText(), ownerID);
        if (!owner)
            return;
        {
            const QSignalBlocker block(cmbName);
            modMain::FillLookup(cmbName, {*owner});
        }
        // Unblocked, so cmbName_Click builds that owner's outline. ownersFilled_ stays false, so a
        // later drop-down still loads every owner and keeps this one chosen.
        cmbName->setCurrentIndex(0);
    });
}

// The owner list is emptied and marked unfilled, and the outline is rebuilt, which with no owner
// chosen leaves it empty.
void frmDocManager::cmbType_Click()
{
    if (!mayLeaveOwner())
        return;
    guarded([this] {
        {
            const QSignalBlocker block(cmbName);
            modMain::FillLookup(cmbName, {});
        }
        ownersFilled_ = false;
        FillDocumentTree();
    });
}

// The chosen owner's ID is read before the refill and found again in the full list. If it is gone,
// findData gives -1 and no owner stays chosen. Signals stay blocked throughout, so the outline is
// not rebuilt.
void frmDocManager::FillOwners()
{
    if (ownersFilled_ || cmbType->currentText().isEmpty())
        return;
    guarded([this] {
        ferrow::WaitCursor wait;
        const int index = cmbName->currentIndex();
        const qint64 chosen = index >= 0 ? modMain::LookupID(cmbName) : 0;
        const QSignalBlocker block(cmbName);
        modMain::FillLookup(cmbName, data::documentOwners(cmbType->currentText()));
        if (index >= 0)
            cmbName->setCurrentIndex(cmbName->findData(chosen));
        ownersFilled_ = true;
    });
}

void frmDocManager::cmbName_Click()
{
    if (!mayLeaveOwner())
        return;
    guarded([this] { FillDocumentTree(); });
}

// The ID of the owner now chosen in the owner list.
qint64 frmDocManager::ownerID() const { return modMain::LookupID(cmbName); }

// --- the outline ------------------------------------------------------------------------------

void frmDocManager::FillDocumentTree()
{
    ferrow::WaitCursor wait;
    // Any edits are dropped here; callers ask first through mayLeaveOwner, or rebuild only when
    // nothing is unsaved.
    ClearDocumentFields();
    // Held to the end, so clearing and refilling fire no RowColChange.
    const QSignalBlocker block(fgTree);
    fgTree->setRows(0);
    fgTree->setFixedRows(0);
    treeRows_.clear();
    // Counted on every call, empty or not, so a handler that saw the count before a question can
    // tell a rebuild happened.
    ++treeBuilds_;
    shownKind_ = cmbType->currentText();
    // Recorded even when empty; mayLeaveOwner and the change notice rely on these.
    shownOwner_ = cmbName->currentIndex() >= 0 ? ownerID() : 0;
    shownRow_ = -1;
    if (cmbName->currentText().isEmpty() || cmbType->currentText().isEmpty()) {
        fgTree->setCols(0);
        return;
    }
    fgTree->setCols(kTreeCols);

    const QString kind = cmbType->currentText();
    // A category heading is added whenever the category name changes, so documents that come
    // grouped by category get one heading each. For categories A, A, B the rows are kind 0, A 1,
    // documents 2 and 3, B 4, document 5, with categoryRows {1, 4}.
    const QList<data::OwnerDocument> documents = data::ownerDocuments(kind, ownerID());
    QList<TreeRow> rows;
    QList<int> categoryRows;
    // Heading rows carry docID 0, so treeRow returns null for them.
    rows << TreeRow{0, 0, 0, {}, {}, {kind, "", "", "", "", "", ""}};
    QString category;
    for (const data::OwnerDocument& doc : documents) {
        if (doc.categoryName != category) {
            category = doc.categoryName;
            categoryRows << int(rows.size());
            rows << TreeRow{0, 0, 0, {}, {}, {category, "", "", "", "", "", ""}};
        }
        // The category ID cell is left blank for 0 or less; colBytes keeps the raw byte count
        // beside the size text.
        rows << TreeRow{doc.id,
                        doc.categoryID,
                        doc.size,
                        doc.name,
                        doc.fileType,
                        {doc.name, doc.fileType, QString::number(doc.id),
                         doc.categoryID > 0 ? QString::number(doc.categoryID) : QString(), QString::number(doc.mapID),
                         data::documentSizeText(doc.size), QString::number(doc.size)}};
    }
    // The second function gives each row's ID, which fgTree_RowColChange reads back through rowId.
    treeRows_.show(std::move(rows), [](const TreeRow& row, int col) { return row.cells.value(col); },
                   [](const TreeRow& row) { return row.docID; });
    // The kind row is level 0 and each category row level 1, both as bold subtotal rows.
    fgTree->setIsSubtotal(0, true);
    fgTree->setRowOutlineLevel(0, 0);
    fgTree->setCellBold(0, colName, true);
    for (int r : categoryRows) {
        fgTree->setIsSubtotal(r, true);
        fgTree->setRowOutlineLevel(r, 1);
        fgTree->setCellBold(r, colName, true);
    }

    for (int c : {colDocID, colCategoryID, colMapID})
        fgTree->setColHidden(c, true);
    fgTree->setColWidth(colName, 3200);
    fgTree->setColWidth(colType, 500);
    fgTree->setColWidth(colSize, 800);
    fgTree->setColWidth(colBytes, 0);
    fgTree->setColHidden(colBytes, true);
    fgTree->setColAlignment(colName, Qt::AlignLeft | Qt::AlignVCenter);
    fgTree->setColAlignment(colSize, Qt::AlignRight | Qt::AlignVCenter);
    // Selected with signals still blocked; shownRow_ 0 then makes a later RowColChange to row 0 do
    // nothing.
    fgTree->setRow(0);
    shownRow_ = 0;
}

const frmDocManager::TreeRow* frmDocManager::treeRow(int row) const
{
    // Null for a row out of range or for a heading row.
    const TreeRow* shown = treeRows_.at(row);
    return shown && shown->docID > 0 ? shown : nullptr;
}

void frmDocManager::fgTree_RowColChange()
{
    int target = fgTree->row();
    // Another cell of the row shown changes nothing.
    if (target == shownRow_)
        return;
    // Before the question, the grid goes back to the row the fields belong to, so the question is
    // asked with that document still selected.
    if (hasUnsavedChanges()) {
        const TreeRow* chosen = treeRow(target);
        const qint64 chosenDoc = chosen ? chosen->docID : 0;
        // The document chosen is known by its ID, and the build count is kept, since a save
        // answered in the question rebuilds the outline.
        const int builds = treeBuilds_;
        {
            const QSignalBlocker block(fgTree);
            fgTree->setRow(shownRow_);
        }
        if (!core::mayDropChanges(*this))
            return;
        if (treeBuilds_ != builds) {
            // Saved: the outline was built again, the document chosen is found by its ID.
            target = 0;
            // Without a match, or when a heading was chosen (chosenDoc 0), the kind row 0 is
            // selected.
            for (int r = 0; r < fgTree->rows(); ++r)
                if (chosenDoc != 0 && fgTree->rowId(r) == chosenDoc)
                    target = r;
        }
        const QSignalBlocker block(fgTree);
        fgTree->setRow(target);
    }
    shownRow_ = target;
    ClearDocumentFields();
    const TreeRow* row = treeRow(target);
    if (!row)
        return;
    guarded([&] {
        ferrow::WaitCursor wait;
        docID_ = row->docID;
        // The document as stored now, with the version it was read at, not as the outline was
        // read: another user's change since then is shown, and a save is checked against the
        // version of what is shown (fields from the outline with a newer version would write
        // the outline's values over that change). One removed meanwhile shows as listed, and
        // its save is refused.
        const std::optional<data::DocumentFields> stored = data::storedDocument(docID_);
        data::DocumentFields shown = stored.value_or(data::DocumentFields{});
        if (!stored) {
            shown.name = row->name;
            shown.categoryID = row->categoryID;
            shown.fileType = row->fileType;
        }
        txtDoc_Name->setText(shown.name);
        txtDoc_FileType->setText(shown.fileType);
        txtDocID->setText(QString::number(row->docID));
        // A category not in the list shows none chosen.
        if (!modMain::SelectLookupID(cmbDoc_Category, shown.categoryID))
            cmbDoc_Category->setCurrentIndex(-1);
        storedName_ = shown.name;
        // Taken after the fields are set, so the document as loaded counts as unchanged.
        markUnchanged();
        loadedVersion_ = shown.rowVersion;
        // Previewing on selection depends on the size and the file type; other documents are
        // opened with a double click.
        if (data::previewOnSelection(row->size, shown.fileType, modMain::FilePreviewMaxSize))
            PreviewDocument();
    });
}

void frmDocManager::fgTree_DblClick()
{
    const TreeRow* row = treeRow(fgTree->row());
    if (!row)
        return;
    // Copied so the values outlive the questions below, during which the outline may be rebuilt.
    const TreeRow shown = *row;
    guarded([&] {
        if (data::confirmBeforeOpening(shown.size, modMain::FilePreviewMaxSize) &&
            ferrow::msgBox(data::largeFileQuestion(shown.size), ferrow::vbYesNo, "Large File") != ferrow::vbYes)
            return;
        // Anything but a plain document or picture may run as the user: never without asking.
        if (!data::opensWithoutAsking(shown.fileType) &&
            ferrow::msgBox(QStringLiteral("\"%1\" is not a plain document or picture; opening it may run a program "
                                          "on this computer. Do you want to open it?")
                               .arg(shown.name),
                           ferrow::vbYesNo, "Open Program", ferrow::vbExclamation) != ferrow::vbYes)
            return;
        // An empty path means the error or the cancel was already reported.
        const QString path = ExtractShownDocument(shown.docID, shown.name);
        if (path.isEmpty())
            return;
        if (!ferrow::shell().openFile(path))
            tellDocumentError(QStringLiteral("No program could open \"%1\". Check that a program is set up for "
                                             "files of this type.")
                                  .arg(QFileInfo(path).fileName()));
    });
}

// --- the document fields --------------------------------------------------------------------------

void frmDocManager::ClearDocumentFields()
{
    // loadedVersion_ -1 marks no stored version; save sends it as the row version.
    docID_ = 0;
    txtDocID->clear();
    txtDoc_FileName->clear();
    txtDoc_Name->clear();
    txtDoc_FileType->clear();
    cmbDoc_Category->setCurrentIndex(-1);
    gdViewer->clear();
    loadedVersion_ = -1;
    storedName_.clear();
    markUnchanged();
}

// Errors and cancels are reported here, so a caller only checks for an empty path. The progress
// dialog lasts for the extraction.
QString frmDocManager::ExtractShownDocument(qint64 id, const QString& name)
{
    try {
        ferrow::ProgressDialog progress(QStringLiteral("Writing out \"%1\"...").arg(name));
        return data::extractDocument(id, modMain::DocumentFolder, db::current(), progress.callback());
    } catch (const data::DocumentError& e) {
        tellDocumentError(e.message());
    } catch (const db::Cancelled&) {
        core::showStatus(QStringLiteral("Writing out document %1 was cancelled; no file was written.").arg(name));
    }
    return QString();
}

bool frmDocManager::ShowFile(const QString& path, const QString& fileType)
{
    // A file the viewer cannot show (empty, damaged, not of its type) is said so in the
    // viewer's pane in its place, and nothing of it is shown or printed. The document fields
    // stay: a file that is no picture (a Word document) is still stored by "Update".
    return fileType.toUpper() == "PDF" ? gdViewer->showPdf(path) : gdViewer->showImage(path);
}

void frmDocManager::PreviewDocument()
{
    // A chosen file is previewed in place of the stored one; a chosen path that no longer exists
    // shows nothing.
    if (!txtDoc_FileName->text().isEmpty()) {
        if (modMain::FileExists(txtDoc_FileName->text()))
            ShowFile(txtDoc_FileName->text(), txtDoc_FileType->text());
        return;
    }
    if (docID_ == 0)
        return;
    // The stored document is written out to a file first, then shown.
    const QString path = ExtractShownDocument(docID_, storedName_);
    if (!path.isEmpty())
        ShowFile(path, txtDoc_FileType->text());
}

void frmDocManager::TakeFile(const QString& path)
{
    // An empty file holds no document: refused here, so that none of 0 bytes is stored.
    if (QFileInfo(path).isFile() && QFileInfo(path).size() == 0) {
        ferrow::msgBox(QStringLiteral("\"%1\" is empty (0 bytes), so it cannot be stored as a document.")
                           .arg(QFileInfo(path).fileName()),
                       ferrow::vbOKOnly, "Empty File", ferrow::vbExclamation);
        return;
    }
    // docID_ is left as it is, so with a stored document shown the next save replaces its file.
    const data::FileNameParts parts = data::documentFileNameParts(path);
    txtDoc_FileName->setText(path);
    txtDoc_FileType->setText(parts.type);
    txtDoc_Name->setText(parts.name);
    PreviewDocument();
}

void frmDocManager::btnBrowse_Click()
{
    // Asked before clearing; cancelling the dialog then leaves the fields empty.
    if (!core::mayDropChanges(*this))
        return;
    // A file chosen here always starts a new document.
    ClearDocumentFields();
    const QString path = ferrow::fileDialogs().openFileName(this, "Select Document", browseFilter());
    if (!path.isEmpty())
        TakeFile(path);
}

void frmDocManager::gdViewer_FileReceived(const QString& path)
{
    // The stored document shown (if any) and its category stay: "Update" then replaces that
    // document's file.
    if (!path.isEmpty())
        TakeFile(path);
}

// --- saving and removing --------------------------------------------------------------------------

void frmDocManager::btnUpdateDocument_Click() { save(); }

bool frmDocManager::save()
{
    // A stored document can be saved with no new file, so only its name and category change; a new
    // document needs a file.
    if ((docID_ == 0 && txtDoc_FileName->text().isEmpty()) || cmbName->currentText().isEmpty() ||
        cmbDoc_Category->currentText().isEmpty() || txtDoc_Name->text().isEmpty()) {
        ferrow::msgBox(kNotEnoughInformation, ferrow::vbOKOnly, "Not Enough Information");
        return false;
    }
    return core::runGuarded([this] {
        data::DocumentFields fields;
        fields.id = docID_;
        // For a new document this is -1, since ClearDocumentFields set it.
        fields.rowVersion = loadedVersion_;
        fields.name = txtDoc_Name->text();
        fields.categoryID = modMain::LookupID(cmbDoc_Category);
        fields.fileType = txtDoc_FileType->text();
        fields.filePath = txtDoc_FileName->text();
        data::DocumentSaveResult result;
        // After a successful save the outline is rebuilt only if nothing rebuilt it during the
        // save.
        const int builds = treeBuilds_;
        try {
            ferrow::WaitCursor wait;
            // A large file shows how far it has come, and Cancel stores nothing of it.
            ferrow::ProgressDialog progress(QStringLiteral("Storing \"%1\"...").arg(fields.name));
            // The document is tied to the kind and owner chosen, with the user name and the
            // current time.
            result = data::saveDocument(fields, cmbType->currentText(), ownerID(), modMain::UserName,
                                        ferrow::clock().now(), db::current(), progress.callback());
        } catch (const data::DocumentError& e) {
            ferrow::msgBox(e.message(), ferrow::vbOKOnly, "Document Not Saved", ferrow::vbExclamation);
            return false;
        } catch (const db::Cancelled&) {
            core::showStatus(QStringLiteral("Storing document %1 was cancelled; nothing was stored.").arg(fields.name));
            return false;
        }
        // On a conflict the fields are kept, so the user still has what they typed.
        if (result.outcome != db::SaveOutcome::Saved) {
            ferrow::msgBox(db::saveConflictMessage(result.outcome), ferrow::vbOKOnly, db::saveConflictTitle(),
                           ferrow::vbExclamation);
            return false;
        }
        ClearDocumentFields();
        if (treeBuilds_ == builds)
            FillDocumentTree();
        core::showStatus(QStringLiteral("Document %1 saved.").arg(fields.name));
        return true;
    }, core::BusyWith::Record);
}

void frmDocManager::btnRemoveDocument_Click()
{
    // Checked first: without the permission nothing else happens, not even clearing the fields.
    if (!modMain::HasPermission(perm::DocumentRemoval)) {
        ferrow::msgBox("You do not have permission to delete this document.", ferrow::vbOKOnly, "Invalid Permission",
                       ferrow::vbExclamation);
        return;
    }
    // Only a stored document with an owner chosen, and only after Yes.
    if (docID_ != 0 && !cmbName->currentText().isEmpty() &&
        ferrow::msgBox("Are you sure you want to permanently delete the selected File?", ferrow::vbYesNo,
                       "Delete Confirmation") == ferrow::vbYes) {
        guarded([this] {
            // Copied before the fields are cleared, for the removal and the status line.
            const qint64 id = docID_;
            const QString name = storedName_;
            ClearDocumentFields();
            // The outline drops it on hearing of the removal; one another user removed first
            // was no removal of ours, and the outline shows the owner's documents as they are.
            const bool removed = data::removeDocument(id, modMain::DocumentFolder);
            if (!removed)
                FillDocumentTree();
            core::showStatus(removed ? QStringLiteral("Document %1 deleted.").arg(name)
                                     : QStringLiteral("Document %1 had already been deleted by another user.").arg(name));
        });
    }
    // The fields are emptied whether or not the document was removed, including after No.
    ClearDocumentFields();
}

// --- the viewer ----------------------------------------------------------------------------------

void frmDocManager::btnPrintImage_Click()
{
    // A line left from an earlier print must not say "sent" beside a message that says not.
    core::showStatus(QString());
    // An empty answer means nothing was printed, and no status line is shown.
    const QString where = gdViewer->print();
    if (!where.isEmpty())
        core::showStatus(ferrow::sentTo(QStringLiteral("the document"), where));
}

// Paging is left to the viewer, which knows the page count.
void frmDocManager::btnPrevPage_Click() { gdViewer->previousPage(); }

void frmDocManager::btnNextPage_Click() { gdViewer->nextPage(); }
