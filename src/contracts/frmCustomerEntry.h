#pragma once
// The client editor: one Customer row with its contact persons, and on the "Pricing" tab the
// client's own price per contact task type (CustomerPricing).
#include "core/ContactBlock.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace ferrow {
class FlexGrid;
}

class frmCustomerEntry : public QWidget {
    Q_OBJECT
    // Set by the menu when only "Client View" opened the window.
    Q_PROPERTY(bool viewOnly READ viewOnly WRITE setViewOnly)
public:
    explicit frmCustomerEntry(QWidget* parent = nullptr);
    ~frmCustomerEntry() override;

    // Opened through "Client View" alone: the window browses but never writes.
    void setViewOnly(bool viewOnly);
    bool viewOnly() const { return viewOnly_; }

protected:
    void showEvent(QShowEvent* e) override;

private slots:
    void cmbCustomer_Click();
    void btnNew_Click();
    void btnSave_Click();
    void btnDocuments_Click();
    void btnExit_Click();
    void vsfgPrice_BeforeEdit(int row, int col, bool& cancel);

private:
    void Form_Load();
    void ClearCustomerFields();
    void FillPricingGrid();
    void FillCustomerCombos();
    void LoadCustomer();

    void buildUi();
    // The client chosen in the picker, 0 when none.
    qint64 pickedCustomerID() const;
    // Writes the client and its prices as one change; false when nothing was written.
    bool saveCustomer();

    QComboBox* cmbCustomer = nullptr;   // items carry the client ID (the picker's ID list)
    QTabWidget* SSTab1 = nullptr;
    QLineEdit* txtID = nullptr;
    QLineEdit* txtName = nullptr;
    QLineEdit* txtAddress1 = nullptr;
    QLineEdit* txtAddress2 = nullptr;
    QLineEdit* txtCity = nullptr;
    QComboBox* cmbState = nullptr;
    QLineEdit* txtZip = nullptr;
    QLineEdit* txtPhone1 = nullptr;
    QLineEdit* txtPhone2 = nullptr;
    QLineEdit* txtFax = nullptr;
    QLineEdit* txtEmail = nullptr;
    QLineEdit* txtWebsite = nullptr;
    QLineEdit* txtDOT = nullptr;
    QComboBox* cmbType = nullptr;       // items carry the CustomerType ID
    QCheckBox* chkIfta = nullptr;
    QCheckBox* chkPassenger = nullptr;
    QCheckBox* chkHasmat = nullptr;
    QCheckBox* chkInactive = nullptr;
    QPlainTextEdit* txtNotes = nullptr;

    core::ContactBlock contact1_, contact2_;

    QLabel* lblEntered = nullptr;
    QLabel* lblEdited = nullptr;
    ferrow::FlexGrid* vsfgPrice = nullptr;
    QPushButton* btnDocuments = nullptr;
    QPushButton* btnNew = nullptr;
    QPushButton* btnSave = nullptr;
    QPushButton* btnExit = nullptr;

    // RowVersion of the client shown, read when it was loaded: a save only overwrites the
    // row as it was then.
    int loadedVersion_ = -1;
    bool viewOnly_ = false;
    bool loaded_ = false;
};
