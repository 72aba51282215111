#pragma once
// The onsite contract report editor: a rich-text report about a client under one service
// contract, made from the user's template with today's date, the firm's address and the
// contract's open issues filled in; stored in OnsiteContract, written to .rtf files, printed.
// The contract workspace opens it; its save reaches the workspace's list through the data
// layer's announcement, and its close has the workspace list the reports again.
//
// The report is held as typed values: storedReport() as read or last saved (the hidden ID
// boxes only show its keys), shownReport() as the window shows it now.
#include "core/Interfaces.h"
#include "core/UnsavedChanges.h"
#include "data/OnsiteReports.h"
#include "db/Record.h"

#include <QWidget>

#include <initializer_list>

class QComboBox;
class QHBoxLayout;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace ferrow {
class RichTextEditor;
}

class frmOnsiteContract : public QWidget, public core::OnsiteReportEditor, public core::UnsavedChanges {
    Q_OBJECT
public:
    explicit frmOnsiteContract(QWidget* parent = nullptr);
    ~frmOnsiteContract() override;

    // Starts a clean new report of that contract.
    void SetContractID(qint64 contractID) override;
    void LoadRecord(qint64 id) override { LoadReport(id); }
    // Fills the new report from the user's own template; writes nothing.
    void CreateNewLease() override;
    data::RecordKind recordKind() const override { return data::RecordKind::OnsiteReport; }

    // Shows the stored report; 0 does nothing, an ID without a row shows an empty report.
    void LoadReport(qint64 id);

    const data::OnsiteContract& storedReport() const { return report_; }
    data::OnsiteContract shownReport() const;

    bool hasUnsavedChanges() const override;
    QString unsavedChangesName() const override;
    bool saveUnsavedChanges() override { return save(); }

    QSize sizeHint() const override;

protected:
    void closeEvent(QCloseEvent* e) override;

private slots:
    void btnSave_Click();
    void btnSaveToFile_Click();
    void btnPrint_Click();
    void btnPageSetup_Click();
    void btnExit_Click();

private:
    void Form_Load();
    void ClearReport();
    // The hidden ID boxes as report_ says.
    void showKeys();
    void ReplacePlaceholder(const QString& tag, const QString& value);
    void buildUi();
    bool save();
    // The report on screen is the stored one (or the new one as made): the date and notes as
    // they are now, and the document as it is now.
    void markUnchanged();
    void showAudit();

    ferrow::RichTextEditor* rtbLease = nullptr;
    QDateEdit* dtDate = nullptr;
    QPlainTextEdit* txtNotes = nullptr;
    QLabel* lblEntered = nullptr;
    QLabel* lblEdited = nullptr;
    QLineEdit* txtID = nullptr;          // out of sight: shows the report's ID, empty until stored
    QLineEdit* txtContractID = nullptr;  // out of sight: shows the contract's ID
    QComboBox* cmbPrinter = nullptr;
    QPushButton* btnPrint = nullptr;
    QPushButton* btnPageSetup = nullptr;
    QPushButton* btnSaveToFile = nullptr;
    QPushButton* btnSave = nullptr;
    QPushButton* btnExit = nullptr;

    // The report as read or last saved (its version, so a save never overwrites another
    // copy's change).
    data::OnsiteContract report_;
    QDate unchangedDate_;
    QString unchangedNotes_;
};

// What both onsite report windows share.
namespace onsite {
// The row along the bottom: "Printer:" with the printer list, then the buttons from left to right.
QHBoxLayout* bottomRow(QWidget* parent, QComboBox* printers, std::initializer_list<QPushButton*> buttons);
// An empty document is refused with "You must enter some text before saving."
bool hasText(ferrow::RichTextEditor* editor);
// "Print": the document (what, as the user is told of it) on the printer chosen in the list, as
// the job jobName; what was sent goes to the status line, what was not to a message.
void print(ferrow::RichTextEditor* editor, QComboBox* printers, const QString& what, const QString& jobName);
} // namespace onsite
