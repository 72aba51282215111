#pragma once
// The client contact editor: one CustomerContact row (who of the firm made a billable contact
// with a contract's client, when it started and ended, travel, kind, descriptions, status) on
// its "Contact Info" tab, and the contact's task lines on its "Task Info" tab. The contact, its
// lines and the lines taken out are saved together as one change.
#include "core/Interfaces.h"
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

class frmCustomerContactEntry : public QWidget, public core::RecordEditor {
    Q_OBJECT
public:
    explicit frmCustomerContactEntry(QWidget* parent = nullptr);
    ~frmCustomerContactEntry() override;

    // A new contact of that contract, made by the logged-in user.
    void SetContractID(qint64 contractID) override;
    void LoadRecord(qint64 id) override { LoadContact(id); }
    core::RecordKind recordKind() const override { return core::RecordKind::Contact; }
    void LoadContact(qint64 id);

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
    void Form_Unload();
    void ClearContactFields();
    void selectLoggedInUser();
    void showTimes(const QDateTime& start, const QDateTime& end);
    // The moment a start or end pair of pickers shows; the stored moment, seconds and all,
    // while the user has not changed it.
    QDateTime composedTime(const records::DatePicker* date, const QTimeEdit* time, const QDateTime& stored) const;

    // the task lines
    void LoadTasksGrid(const QList<data::ContactTaskLine>& lines);
    void SetupTasksGrid();
    void FormatTasksGrid();
    void ClearTaskFields();
    // The task tab anew: no lines but those given, an empty editor, nothing queued.
    void resetTasks(const QList<data::ContactTaskLine>& lines);
    QList<data::ContactTaskLine> gridLines() const;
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
    int txtRow = 0;                 // the grid row the task editor holds; 0 for a new line
    QString txtTaskID;              // that line's ID, empty while unsaved
    QString txtInvoice;             // that line's invoice, empty while not billed
    QList<qint64> lstDelete;        // lines to remove at the next save

    records::UnlistedChoice employees_;
    int version_ = -1;              // the contact's version once the whole contact is on screen
    QDateTime storedStart_;
    QDateTime storedEnd_;
    bool placed_ = false;
    bool unloaded_ = false;
};
