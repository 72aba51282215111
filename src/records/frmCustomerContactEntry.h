#pragma once
// The client contact editor: one CustomerContact row (who of the firm made a billable contact
// with a contract's client, when it started and ended, travel, kind, descriptions, status) on
// its "Contact Info" tab, and the contact's task lines on its "Task Info" tab. The contact, its
// lines and the lines taken out are saved together as one change.
//
// The editor holds the contact as typed values: storedContact() / storedLines() as loaded or
// last saved (the labels and the grid only show them), shownContact() / lines() as the controls
// and the task editor have made them since. Closing it, "New", SetContractID and LoadContact ask
// before they would drop a change to the contact or its lines.
#include "core/Interfaces.h"
#include "core/UnsavedChanges.h"
#include "data/Contacts.h"
#include "records/UnlistedChoice.h"

#include <QDateTime>
#include <QList>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTimeEdit;

namespace ferrow {
class FlexGrid;
class FormattedTextBox;
} // namespace ferrow
namespace records {
class DatePicker;
}

class frmCustomerContactEntry : public QWidget, public core::RecordEditor, public core::UnsavedChanges {
    Q_OBJECT
public:
    explicit frmCustomerContactEntry(QWidget* parent = nullptr);
    ~frmCustomerContactEntry() override;

    // A new contact of that contract, made by the logged-in user.
    void SetContractID(qint64 contractID) override;
    void LoadRecord(qint64 id) override { LoadContact(id); }
    data::RecordKind recordKind() const override { return data::RecordKind::Contact; }
    void LoadContact(qint64 id);

    // The contact as loaded or last saved (id 0 while new; version -1 until the whole contact
    // is on screen), and its lines as they were then.
    const data::ContractRecord& storedContact() const { return stored_; }
    const QList<data::ContactTaskLine>& storedLines() const { return storedLines_; }
    // The contact as the controls show it now (a travel time that is no number counts 0),
    // its lines as the grid shows them, and the stored lines taken out since.
    data::ContractRecord shownContact() const;
    const QList<data::ContactTaskLine>& lines() const { return lines_; }
    const QList<qint64>& removedLines() const { return lstDelete; }

    // --- core::UnsavedChanges ---
    // The contact's fields, its lines or the lines taken out differ from what is stored, or the
    // task editor holds typing not yet taken into the list with Update.
    bool hasUnsavedChanges() const override;
    QString unsavedChangesName() const override;
    // A task line typed but not taken into the list goes in first, as Update takes it (its
    // refusal keeps the window open), then the contact is saved with its lines.
    bool saveUnsavedChanges() override;

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private slots:
    void btnNew_Click();
    void btnSave_Click();
    void btnExit_Click();
    void btnPrint_Click();
    void dtStartDate_Change();
    void dtStart_Change();
    // the task lines
    void vsfgTasks_Click();
    void cmbCategory_Click();
    void btnUpdate_Click();
    void btnDelete_Click();
    void bntNew_Click();

private:
    void buildContactTab(QWidget* page);
    void buildTaskTab(QWidget* page);
    void Form_Load();
    void ClearContactFields();
    // The contract and ID labels as storedContact() says.
    void showIdentity();
    void selectLoggedInUser();
    void showTimes(const QDateTime& start, const QDateTime& end);
    // The end keeps its distance from the start when the start moves; an end not after the
    // start (a new contact's) goes to a quarter of an hour after a new start time.
    void startMoved(bool timeChanged);
    // Save with its refusals and messages; false when nothing was written.
    bool save();
    // What the contact's controls hold; markUnchanged() takes it as the stored contact's.
    QVariantList contactControls() const;
    void markUnchanged();
    // The moment a start or end pair of pickers shows; the stored moment, seconds and all,
    // while the user has not changed it.
    QDateTime composedTime(const records::DatePicker* date, const QTimeEdit* time, const QDateTime& stored) const;
    // What a date and a time picker show together, for reckoning lengths (no time zone).
    static QDateTime moment(const records::DatePicker* date, const QTimeEdit* time);

    // the task lines
    void LoadTasksGrid();
    void SetupTasksGrid();
    void FormatTasksGrid();
    // Shows line i of lines_ in grid row i + 1.
    void showLine(int i);
    void ClearTaskFields();
    // What the task editor's controls hold; compared with what they held when the editor was
    // last cleared or showed a line, it tells typing not yet taken into the list.
    QVariantList taskEditorControls() const;
    // The line the task editor holds into the list (Update); false, with its message, when
    // the line is refused.
    bool takeTaskLine();
    // The task tab anew: no lines but those given, an empty editor, nothing queued.
    void resetTasks(const QList<data::ContactTaskLine>& lines);
    // Reads a quantity, price or travel time as typed ("1.5", "$1,250.00", "(5)", or a
    // number in the user's locale).
    static bool readNumberText(const QString& text, double* value);

    // Contact Info
    QTabWidget* SSTab1;
    QLabel* lblContractID;
    QLabel* lblID;
    QComboBox* cmbEmployee;
    records::DatePicker* dtStartDate;
    QTimeEdit* dtStart;
    records::DatePicker* dtEndDate;
    QTimeEdit* dtEnd;
    ferrow::FormattedTextBox* txtTravel;
    QComboBox* cmbType;
    QLineEdit* txtShort;
    QPlainTextEdit* txtDesc;
    QLineEdit* txtLocation;
    QComboBox* cmbStatus;
    QLabel* lblEntered;
    QLabel* lblEdited;
    QPushButton* btnPrint;
    QPushButton* btnNew;
    QPushButton* btnSave;
    QPushButton* btnExit;

    // Task Info
    ferrow::FlexGrid* vsfgTasks;
    QComboBox* cmbTask;
    QLineEdit* txtQty;
    QComboBox* cmbCategory;
    QComboBox* cmbItem;
    QCheckBox* chkComplete;
    QPlainTextEdit* txtNotes;
    ferrow::FormattedTextBox* txtAmount;
    QPushButton* bntNew;
    QPushButton* btnUpdate;
    QPushButton* btnDelete;
    int editing_ = -1;              // the line of lines_ the task editor holds; -1 for a new one
    QList<qint64> lstDelete;        // stored lines to remove at the next save

    data::ContractRecord stored_;
    QList<data::ContactTaskLine> storedLines_;
    QList<data::ContactTaskLine> lines_;   // the grid's rows, in order (the grid does not sort)
    records::UnlistedChoice employees_;
    QVariantList shownAsStored_;
    QVariantList taskEditorAsShown_;
    QDateTime shownStart_;          // the start the pickers showed before their last change
    bool placed_ = false;
};
