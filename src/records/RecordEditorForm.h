#pragma once
// What every editor of a contract's records (vehicles, drivers, accidents, notes, ...) shares:
// the contract and ID labels at the top, the audit labels and the New / Save / Exit buttons at
// the bottom, loading one row and saving it (insert, then updates of the same row, never over
// another user's change); the save is announced by the data layer (core/Changes.h), so the
// windows that list such records reload them.
//
// The editor holds the record it shows as a typed value: storedRecord() is the record as loaded
// or last saved (its ID, contract and version among it; the labels only show them), and
// shownRecord() the same record with the values the controls hold now.
//
// Declaring an editor is mostly its field list. In the constructor:
//
//   frmVehicleEntry::frmVehicleEntry(QWidget* parent)
//       : Editor({data::RecordKind::Vehicle, "frmVehicleEntry", "Vehicle Entry/Edit",
//                           data::kVehicleTable, "Vehicle ID:",
//                           "You must enter a Unit Number and select a type before saving."},
//                parent)
//   {
//       txtUnitNumber = addText("txtUnitNumber", "Unit Number:", "Unit", Required);
//       txtGVWR = addNumber("txtGVWR", "GVWR:", "GVWR");
//       dtPAI = addDate("dtPAI", "PAI Due", "PAIDue");
//       cmbType = addLookup("cmbType", "Type:", "TypeID", {}, Required);
//       ...
//       Form_Load();          // last: fills the fixed lists, sets the dates to today
//   }
//
// Each add... creates the control with that objectName, puts it under its caption in the
// current column of fields (nextColumn() starts another), binds it to its column and makes it
// part of the tab order in declaration order. The first field takes the focus after "New".
// Fields marked Required must be filled before a save; otherwise the editor's message is shown
// titled "Required Information" and nothing is written. A number box holding text that is no
// number is refused the same way, after the editor's own checks (checkBeforeSave).
//
// Overridable steps: fillFixedLists() (once, when the window loads), fillContractLists() (the
// lists that depend on the contract: rebuilt by SetContractID and by every load, each with no
// choice), checkBeforeSave() (refusals beyond the required fields), afterLoad() and afterNew()
// (what an editor shows beyond its fields after a load and after "New"), store() (how the record
// is written; the default writes its one row).
//
// The public operations: SetContractID starts a clean new record of that contract (fields
// cleared, no ID, the contract's lists rebuilt), so a stored record can never be moved to another
// contract; LoadRecord shows a stored row (0 does nothing; an ID without a row leaves the editor
// blank, keeping its contract). Each editor also keeps its own name for the load (LoadVehicle...).
//
// Nothing typed is dropped without a question: the close box, "Exit", "New", SetContractID and
// LoadRecord first ask "Save changes to ...?" (core/UnsavedChanges.h) while the controls hold
// other values than they held when the stored record (or the blank new one) was put on screen.
// A save says what it stored: the audit labels show it and the status bar names the record.
#include "core/Interfaces.h"
#include "core/UnsavedChanges.h"
#include "data/Lookup.h"
#include "data/Records.h"
#include "db/Record.h"
#include "controls/DateBox.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace records {

// A date picker that shows a date the database holds as NULL as empty, so that saving the
// record does not invent that date. A date the record may lack (a driver's passport expiry)
// starts empty on a new record and Delete empties it again; a date the record is about (a
// note's, an accident's) starts on today and the user cannot empty it.
class DatePicker : public ferrow::DateBox {
    Q_OBJECT
public:
    explicit DatePicker(QWidget* parent = nullptr, bool mayBeEmpty = false);
    bool mayBeEmpty() const { return mayBeEmpty_; }
    // The blank state of a new record: empty, or today.
    void clearToDefault();

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    bool mayBeEmpty_;
};

// How a kind of record is named to the user: "Vehicle", "Client Contact".
QString recordNoun(data::RecordKind kind);

class RecordEditorForm : public QWidget, public core::UnsavedChanges {
    Q_OBJECT
public:
    struct Setup {
        data::RecordKind kind;
        QString className;         // the form's class name (its objectName)
        QString caption;           // window title
        QString table;
        QString idCaption;         // "Vehicle ID:"
        QString requiredMessage;   // shown when a required field is empty
    };

    ~RecordEditorForm() override;

    // What SetContractID and LoadRecord of the editor interfaces do (see Editor below); false
    // when the user kept the record shown (cancelled the question, or its save failed).
    bool startNewRecord(qint64 contractID);
    bool loadRecord(qint64 id);
    data::RecordKind kind() const { return setup_.kind; }

    // The record as loaded or last saved: id 0 while it is a new one; version -1 until the
    // whole record is on screen (a save then writes nothing over the stored row).
    const data::ContractRecord& storedRecord() const { return stored_; }
    // The record as the controls show it now: the stored record's identity and audit, with
    // the values of the fields (and of the information labels) as they stand.
    data::ContractRecord shownRecord() const;

    // --- core::UnsavedChanges ---
    bool hasUnsavedChanges() const override;
    QString unsavedChangesName() const override;
    bool saveUnsavedChanges() override { return save(); }

protected:
    RecordEditorForm(const Setup& setup, QWidget* parent);

    enum Need { Optional, Required };
    // A date field's value on a new record: today (a date the record is about), or none until
    // the user sets one (a date the record may not have).
    enum DateDefault { Today, Empty };

    // --- the field list ---------------------------------------------------------------------
    QLineEdit* addText(const char* name, const QString& caption, const QString& column, Need need = Optional);
    // Text read as a number (empty: 0); shown in the plain form of the number. Save refuses
    // text that is no number, naming the box by its caption ("GVWR must be a number.").
    QLineEdit* addNumber(const char* name, const QString& caption, const QString& column);
    QPlainTextEdit* addMemo(const char* name, const QString& caption, const QString& column, Need need = Optional);
    DatePicker* addDate(const char* name, const QString& caption, const QString& column, DateDefault start);
    QCheckBox* addCheck(const char* name, const QString& caption, const QString& column);
    // A list of (ID, name) pairs: idColumn gets the chosen item's ID (NULL when none is chosen or
    // its name is empty); textColumn, when given, the name shown (empty text when none).
    QComboBox* addLookup(const char* name, const QString& caption, const QString& idColumn,
                         const QString& textColumn = QString(), Need need = Optional);
    // A list of names that stores the chosen name itself (empty text when none). A stored name
    // the list lacks is shown as an extra entry while that record is on screen.
    QComboBox* addNameList(const char* name, const QString& caption, const QString& column, Need need = Optional);
    // A read-only label showing a column that only the window's openers set (setInfo) or a
    // load; "New" keeps it.
    QLabel* addInfoLabel(const char* name, const QString& caption, const QString& column);
    // The value of an information label's column (a null or empty value is stored as NULL).
    void setInfo(QLabel* label, const QVariant& value);
    // Starts the next column of fields to the right.
    void nextColumn();
    // The fields added between startRow and endRow stand side by side under one caption.
    void startRow(const QString& caption);
    void endRow();
    // A command button placed before "New".
    QPushButton* addCommand(const char* name, const QString& caption);
    // Fills a name list (no choice) with the names of a lookup list.
    void fillNameList(QComboBox* combo, const data::LookupList& items);

    // --- steps an editor may replace --------------------------------------------------------
    virtual void fillFixedLists() {}
    virtual void fillContractLists(qint64 contractID) { Q_UNUSED(contractID); }
    virtual db::SaveOutcome store(data::ContractRecord& record);
    // Refusals beyond the required fields (the editor shows its own message); false writes nothing.
    virtual bool checkBeforeSave() { return true; }
    // After a load has put the row on screen (found) or left the editor blank (not found).
    virtual void afterLoad(bool found) { Q_UNUSED(found); }
    // After "New" has cleared the fields.
    virtual void afterNew() {}
    // What the controls show now is the record as stored: no unsaved changes. Called after
    // every load, clear and save; an editor that shows more after one of them calls it again.
    void markUnchanged();
    // Ends the constructor: dates to today, the fixed lists, the tab order.
    void Form_Load();
    // The blank new-record state; the contract (and the information labels) stay.
    void ClearForm();

    // Show storedRecord()'s contract and ID; nothing reads them back.
    QLabel* lblContractID = nullptr;
    QLabel* lblID = nullptr;
    QLabel* lblEntered = nullptr;
    QLabel* lblEdited = nullptr;
    QPushButton* btnNew = nullptr;
    QPushButton* btnSave = nullptr;
    QPushButton* btnExit = nullptr;

    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private slots:
    void btnNew_Click();
    void btnSave_Click();
    void btnExit_Click();

private:
    enum class Kind { Text, Number, Memo, Date, Check, Lookup, Name, Label };
    struct Field {
        Kind kind;
        QWidget* control;
        QString column;
        QString textColumn;
        bool required;
        QString caption;
    };

    void addField(Kind kind, QWidget* control, const QString& caption, const QString& column,
                  const QString& textColumn, bool required);
    // The first required field left empty, or null.
    QWidget* missingRequiredField() const;
    // The first number box holding text that is no number, or null.
    const Field* wordInNumberField() const;
    // Save with its refusals and messages; false when nothing was written.
    bool save();
    // What each field's control holds, as typed (a number as its text).
    QVariantList controlValues() const;
    QVariant valueOf(const Field& f) const;
    void show(const Field& f, const QVariant& value);
    void clear(const Field& f);
    // The contract and ID labels as storedRecord() says.
    void showIdentity();
    // How the user knows the stored record, after its noun: a vehicle by its unit ("Unit 101"), a
    // driver by name, a registration document by its type, the rest by their date ("of
    // 12/2/2010"); empty when the record lacks it, and the question names the ID shown instead.
    QString knownAs() const;

    Setup setup_;
    data::ContractRecord stored_;
    QVariantMap info_;      // the information labels' values, by column
    QVariantList shownAsStored_;   // controlValues() when the stored record was put on screen
    QList<Field> fields_;
    QFormLayout* header_ = nullptr;
    QHBoxLayout* columns_ = nullptr;
    QFormLayout* column_ = nullptr;
    QHBoxLayout* row_ = nullptr;
    QHBoxLayout* buttons_ = nullptr;
    bool placed_ = false;
};

// An editor window: the form above, offered to its openers through the interface they use
// (core::RecordEditor, or core::IssueEditor for the issue editor).
template <class Interface = core::RecordEditor>
class Editor : public RecordEditorForm, public Interface {
public:
    void SetContractID(qint64 contractID) override { startNewRecord(contractID); }
    void LoadRecord(qint64 id) override { loadRecord(id); }
    data::RecordKind recordKind() const override { return kind(); }

protected:
    Editor(const Setup& setup, QWidget* parent) : RecordEditorForm(setup, parent) {}
};

} // namespace records
