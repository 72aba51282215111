#pragma once
// The client editor: one Customer row with its contact persons, and on the "Pricing" tab the
// client's own price per contact task type (CustomerPricing).
//
// The editor holds the client as typed values: storedClient() as loaded (the ID box only shows
// its ID), shownClient() as the controls hold it now. Each row of the price
// grid names its task type by the grid's rowId; only the typed price is read from a cell.
// Closing it, "New" and choosing another client in the picker ask before they would drop a
// change to the client or its prices.
#include "core/ContactBlock.h"
#include "core/UnsavedChanges.h"
#include "data/Clients.h"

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

class frmCustomerEntry : public QWidget, public core::UnsavedChanges {
    Q_OBJECT
    // Set by the menu when only "Client View" opened the window.
    Q_PROPERTY(bool viewOnly READ viewOnly WRITE setViewOnly)
public:
    explicit frmCustomerEntry(QWidget* parent = nullptr);
    ~frmCustomerEntry() override;

    // Opened through "Client View" alone: the window browses but never writes.
    void setViewOnly(bool viewOnly);
    bool viewOnly() const { return viewOnly_; }

    // The client as loaded (id 0 while new; rowVersion -1 until the client and its prices are
    // all on screen), and as the boxes show it now.
    const data::Client& storedClient() const { return stored_; }
    data::Client shownClient() const;

    // --- core::UnsavedChanges ---
    // A window opened for viewing only, or by a user who may not save clients, has no changes
    // to keep.
    bool hasUnsavedChanges() const override;
    QString unsavedChangesName() const override;
    bool saveUnsavedChanges() override { return save(); }

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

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
    // Save with its refusals and messages, then the empty window; false when nothing was written.
    bool save();
    // Writes the client and its prices as one change; false when nothing was written.
    bool saveCustomer();
    // The client prices as typed in the grid.
    QStringList clientPriceTexts() const;
    // What the controls show now is the client as stored.
    void markUnchanged();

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

    // The client shown, as loaded: a save only overwrites the row as it was then (its
    // RowVersion).
    data::Client stored_;
    // shownClient() and the typed prices when the stored client was put on screen.
    data::Client shownAsStored_;
    QStringList pricesAsStored_;
    bool viewOnly_ = false;
    bool loaded_ = false;
};
