#pragma once
// The seven lookup-type editors: one window over a table of the kinds that other records
// point to by ID. They differ only in their table, the table and column that use the kind,
// and (for contact task types) two fields more, so one class does the work and each form
// is a thin subclass that gives it the form's own name.
#include "core/UnsavedChanges.h"
#include "data/LookupTypes.h"

#include <QList>
#include <QString>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
namespace ferrow {
class FormattedTextBox;
}

namespace admin {

// A member: the table it keeps (data::LookupTable), and the window over it.
struct LookupType : data::LookupTable {
    const char* formName;     // class and objectName of the window
    const char* caption;      // window title
    const char* noun;         // one row, as a sentence names it: "vehicle type"
    QWidget* (*create)();     // a new instance of the form
};

// The seven members, in menu order.
const QList<LookupType>& lookupTypes();
// The member of that form name; null when there is none.
const LookupType* findLookupType(const QString& formName);

// Text of an amount box read as the editors read it: blanks around it, a leading "$" and
// thousands separators are allowed; anything else (or an infinite value) is not a number.
bool parseAmount(const QString& text, double& value);

} // namespace admin

class LookupTypeEditor : public QWidget, public core::UnsavedChanges {
    Q_OBJECT
public:
    // The kind chosen in the list as loaded (id 0: a new one; the ID box only shows it), and as
    // the boxes show it now (an amount that is no number counts 0).
    const data::LookupTypeRecord& storedRecord() const { return stored_; }
    data::LookupTypeRecord shownRecord() const;

    bool hasUnsavedChanges() const override;
    QString unsavedChangesName() const override;
    bool saveUnsavedChanges() override;

protected:
    LookupTypeEditor(const char* formName, QWidget* parent);
    void closeEvent(QCloseEvent* e) override;

private slots:
    void cmbName_Click();
    void btnNew_Click();
    void btnSave_Click();
    void btnDelete_Click();
    void btnExit_Click();

private:
    void Form_Load();
    void ClearFields();
    void FillItemList();
    void LoadItem();
    bool fieldsPass();
    bool save();
    // What the fields show now is what the row holds (after a load, a clear or a save).
    void markUnchanged();
    // "Vehicle type Tractor": one row as the status line names it.
    QString rowName(const QString& name) const;
    void limitDescription();

    const admin::LookupType& type_;
    QComboBox* cmbName = nullptr;
    QLineEdit* txtID = nullptr;
    QLineEdit* txtName = nullptr;
    QPlainTextEdit* txtDescription = nullptr;
    ferrow::FormattedTextBox* txtAmount = nullptr;
    QLineEdit* txtQBItemName = nullptr;
    QLabel* lblEntered = nullptr;
    QLabel* lblEdited = nullptr;
    QPushButton* btnDelete = nullptr;
    QPushButton* btnNew = nullptr;
    QPushButton* btnSave = nullptr;
    QPushButton* btnExit = nullptr;
    // The row as loaded (its version, so a save never overwrites another copy's change).
    data::LookupTypeRecord stored_;
    // The fields as they showed the row (or the empty form) when it was loaded; the amount's
    // text too, since text that is no number reads as 0.
    data::LookupTypeRecord unchanged_;
    QString unchangedAmount_;
};

// Each form is its own class so the form registry and the menus find it by name.
class frmCustomerTypeEntry : public LookupTypeEditor {
    Q_OBJECT
public:
    explicit frmCustomerTypeEntry(QWidget* parent = nullptr) : LookupTypeEditor("frmCustomerTypeEntry", parent) {}
};

class frmCustomerContactTypeEntry : public LookupTypeEditor {
    Q_OBJECT
public:
    explicit frmCustomerContactTypeEntry(QWidget* parent = nullptr) : LookupTypeEditor("frmCustomerContactTypeEntry", parent) {}
};

class frmCustomerContactTaskTypeEntry : public LookupTypeEditor {
    Q_OBJECT
public:
    explicit frmCustomerContactTaskTypeEntry(QWidget* parent = nullptr) : LookupTypeEditor("frmCustomerContactTaskTypeEntry", parent) {}
};

class frmDrugTestTypeEntry : public LookupTypeEditor {
    Q_OBJECT
public:
    explicit frmDrugTestTypeEntry(QWidget* parent = nullptr) : LookupTypeEditor("frmDrugTestTypeEntry", parent) {}
};

class frmRegistrationDocumentTypeEntry : public LookupTypeEditor {
    Q_OBJECT
public:
    explicit frmRegistrationDocumentTypeEntry(QWidget* parent = nullptr) : LookupTypeEditor("frmRegistrationDocumentTypeEntry", parent) {}
};

class frmVehicleTypeEntry : public LookupTypeEditor {
    Q_OBJECT
public:
    explicit frmVehicleTypeEntry(QWidget* parent = nullptr) : LookupTypeEditor("frmVehicleTypeEntry", parent) {}
};

class frmEmployeeTimeTypeEntry : public LookupTypeEditor {
    Q_OBJECT
public:
    explicit frmEmployeeTimeTypeEntry(QWidget* parent = nullptr) : LookupTypeEditor("frmEmployeeTimeTypeEntry", parent) {}
};
