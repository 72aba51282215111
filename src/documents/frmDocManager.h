#pragma once
// The document manager: one owner at a time (a kind and a record of that kind), its stored
// documents as an outline by category, a preview of the selected one, and the commands that
// store, replace, rename, remove, print and open documents.
//
// The document fields (name and category of a stored document, or a file chosen and not yet
// stored) are asked about before they would be dropped: closing the window, quitting, Browse,
// choosing another document, kind or owner, or a Docs button choosing another owner.
#include "core/Interfaces.h"
#include "core/UnsavedChanges.h"
#include "grid/GridRows.h"

#include <QWidget>
#include <functional>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

namespace ferrow {
class DocumentViewer;
class FlexGrid;
}

class frmDocManager : public QWidget, public core::DocumentOwnerView, public core::UnsavedChanges {
    Q_OBJECT
public:
    explicit frmDocManager(QWidget* parent = nullptr);
    ~frmDocManager() override;

    // Chooses the owner kind, which empties the owner list with no owner chosen; empty text
    // changes nothing, a text that is no owner kind leaves no kind chosen. The owner list is
    // filled with every record of the kind when it is first dropped down or typed into.
    // Unsaved document fields are asked about first; Cancel keeps everything, and the SetID
    // that follows is then ignored too.
    void SetType(const QString& ownerKind) override;
    // Chooses the owner of that ID in the owner list; an ID the kind's list does not hold (an
    // inactive client, say) changes nothing and says nothing. Before the list is filled only
    // that owner is read.
    void SetID(qint64 ownerID) override;

    bool hasUnsavedChanges() const override;
    QString unsavedChangesName() const override;
    bool saveUnsavedChanges() override { return save(); }
    // Rebuilds the outline for the current owner.
    void FillDocumentTree();

    // The file-dialog filters of "Browse".
    static QString browseFilter();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private slots:
    void cmbType_Click();
    void cmbName_Click();
    void fgTree_RowColChange();
    void fgTree_DblClick();
    void btnBrowse_Click();
    void btnUpdateDocument_Click();
    void btnRemoveDocument_Click();
    void btnPrintImage_Click();
    void btnPrevPage_Click();
    void btnNextPage_Click();
    void gdViewer_FileReceived(const QString& path);

private:
    void buildUi();
    void Form_Load();
    void ClearDocumentFields();
    void PreviewDocument();
    // Takes a file from disk as the document's file: path, type, proposed name, preview.
    void TakeFile(const QString& path);
    // Shows a file in the viewer as its type says; false when it cannot be shown (the
    // viewer's pane then says why).
    bool ShowFile(const QString& path, const QString& fileType);
    // Writes the stored document out, with progress for a large one; empty (after telling the
    // user why) when that failed or was cancelled.
    QString ExtractShownDocument(qint64 id, const QString& name);
    // Stores the document fields (Update); false when nothing was stored.
    bool save();
    // What the fields show now is the document as stored.
    void markUnchanged();
    qint64 shownCategory() const;
    // The kind and owner lists back at the owner the outline shows while the question is asked
    // (a Save stores for that owner), then at the new choice when it may go ahead.
    bool mayLeaveOwner();
    qint64 ownerID() const;
    // Fills the owner list with every record of the kind, the chosen owner staying chosen.
    void FillOwners();
    // Runs a handler; a database failure is reported and leaves the window usable.
    void guarded(const std::function<void()>& call);

    QGroupBox* Frame2 = nullptr;
    QComboBox* cmbType = nullptr;
    QComboBox* cmbName = nullptr;            // items carry the owner's ID (the hidden ID list)
    QGroupBox* Frame1 = nullptr;
    ferrow::FlexGrid* fgTree = nullptr;
    QLineEdit* txtDocID = nullptr;           // hidden
    QLineEdit* txtDoc_FileName = nullptr;
    QLineEdit* txtDoc_Name = nullptr;
    QLineEdit* txtDoc_FileType = nullptr;    // hidden
    QComboBox* cmbDoc_Category = nullptr;    // items carry the category ID
    QPushButton* btnBrowse = nullptr;
    QPushButton* btnUpdateDocument = nullptr;
    QPushButton* btnRemoveDocument = nullptr;
    QPushButton* btnPrintImage = nullptr;
    QPushButton* btnPrevPage = nullptr;
    QPushButton* btnNextPage = nullptr;
    ferrow::DocumentViewer* gdViewer = nullptr;

    // What each row of the outline stands for (the kind's and the categories' rows hold no
    // document), with the texts of its cells.
    struct TreeRow {
        qint64 docID = 0;
        qint64 categoryID = 0;
        qint64 size = 0;   // bytes
        QString name;
        QString fileType;
        QStringList cells;
    };
    // The document of an outline row; null for the kind's and the categories' rows.
    const TreeRow* treeRow(int row) const;
    ferrow::GridRows<TreeRow> treeRows_;
    // The stored document shown (0: none, or a file from disk not stored yet).
    qint64 docID_ = 0;
    // RowVersion of the stored document shown, read when it was selected: a save only
    // overwrites the document as it was then.
    int loadedVersion_ = -1;
    // The owner list holds every record of the kind (else the chosen owner alone, or nothing).
    bool ownersFilled_ = false;
    // The owner the outline shows, and the outline row whose document the fields show.
    QString shownKind_;
    qint64 shownOwner_ = 0;
    int shownRow_ = -1;
    int treeBuilds_ = 0;
    // The stored document's name, and the name and category as shown when it was selected.
    QString storedName_;
    QString unchangedName_;
    qint64 unchangedCategory_ = 0;
    // The user kept his unsaved fields when SetType asked: the SetID after it changes nothing.
    bool typeRefused_ = false;
    bool placed_ = false;
};
