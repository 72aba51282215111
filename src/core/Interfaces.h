#pragma once
// How windows of one part of the program call windows of another: small typed interfaces
// that the windows implement, so a caller needs neither the other window's header nor a
// method name in a string. Each interface names the one window that offers it (className),
// and the record editors are found by the kind of record they keep:
//
//     if (auto* editor = core::open<core::CalendarEventEditor>())
//         editor->LoadEvent(id);
//     if (auto* editor = core::openRecordEditor(data::RecordKind::Vehicle))
//         editor->LoadRecord(id);
//
// core::open() says "not available" when the window is not part of this build, so a call is
// never dropped silently.
//
// IDs cross as 64-bit integers. 0 means "no record". What a window saved or deleted is not
// handed back to the window that opened it: the data layer announces it (core/Changes.h).
#include "data/RecordKind.h"

#include <QString>
#include <QWidget>

class QDate;

namespace core {

// A record editor of a contract's records (vehicles, drivers, ... client contacts).
class RecordEditor {
public:
    virtual ~RecordEditor() = default;
    // Starts a clean new record of that contract.
    virtual void SetContractID(qint64 contractID) = 0;
    // Shows the stored record; 0 does nothing, an ID without a row leaves the editor blank.
    virtual void LoadRecord(qint64 id) = 0;
    // Which kind of record the editor keeps (the grid the workspace reloads when the editor it
    // opened is gone).
    virtual data::RecordKind recordKind() const = 0;
};

// The issue editor also starts an issue about one item of another tab.
class IssueEditor : public RecordEditor {
public:
    static constexpr const char* className = "frmIssueEntry";
    using RecordEditor::SetContractID;
    virtual void SetContractID(qint64 contractID, const QString& category, qint64 itemID,
                               const QString& itemDescription) = 0;
};

// The onsite contract report editor fills a new report from the user's template.
class OnsiteReportEditor : public RecordEditor {
public:
    static constexpr const char* className = "frmOnsiteContract";
    virtual void CreateNewLease() = 0;
};

// The contract workspace, as the editors, navigators and the calendar reach it.
class ContractWorkspace {
public:
    static constexpr const char* className = "frmContractEntry";
    virtual ~ContractWorkspace() = default;
    // Shows the contract of that ID by choosing it in the picker; 0 does nothing.
    virtual void LoadContractByID(qint64 contractID) = 0;
};

// The document manager, opened on one owner.
class DocumentOwnerView {
public:
    static constexpr const char* className = "frmDocManager";
    virtual ~DocumentOwnerView() = default;
    // The owner kind as the manager lists it ("Customer", "Service Contract", "Vehicle", ...).
    virtual void SetType(const QString& ownerKind) = 0;
    virtual void SetID(qint64 ownerID) = 0;
};

// The time entry editor, opened on one time row by the time navigator.
class TimeEntryEditor {
public:
    static constexpr const char* className = "frmTimeEntry";
    virtual ~TimeEntryEditor() = default;
    virtual void LoadTime(qint64 id) = 0;
};

// The employee time report dialog, with one employee chosen.
class EmployeeTimeReportDialog {
public:
    static constexpr const char* className = "frmEmployeeTimeReport";
    virtual ~EmployeeTimeReportDialog() = default;
    // Chooses the employee of that ID, active or not; 0, or an ID without a row, changes nothing.
    virtual void SetEmployee(qint64 employeeID) = 0;
};

// The calendar event editor.
class CalendarEventEditor {
public:
    static constexpr const char* className = "frmCalendarEvent";
    virtual ~CalendarEventEditor() = default;
    virtual void LoadEvent(qint64 id) = 0;
};

// "This window is not available in this version of Ferrow." (the one place that says it).
void reportNotAvailable(const QString& className);

// Loads the window registered under className and brings it to the front; null (the user
// told it is not available) when no part of this build registered it.
QWidget* openWindow(const QString& className);
// Loads the window registered under className as I: null, the user told, when it is not part
// of this build or does not offer I. window, when given, receives the window itself.
template <class I> I* openAs(const QString& className, QWidget** window = nullptr)
{
    QWidget* w = openWindow(className);
    I* typed = w ? dynamic_cast<I*>(w) : nullptr;
    if (w && !typed)
        reportNotAvailable(className);
    if (window)
        *window = typed ? w : nullptr;
    return typed;
}
// Loads the one window that offers I (I::className).
template <class I> I* open(QWidget** window = nullptr)
{
    return openAs<I>(QString::fromLatin1(I::className), window);
}

// The class name of the editor of a kind of record kept under a contract (the record editors,
// the issue editor, the onsite report editor); empty for other kinds.
QString recordEditorClass(data::RecordKind kind);
// Loads the editor of that kind of record as I (a RecordEditor, or the IssueEditor or
// OnsiteReportEditor it is); null, the user told, when there is none in this build.
template <class I = RecordEditor> I* openRecordEditor(data::RecordKind kind, QWidget** window = nullptr)
{
    return openAs<I>(recordEditorClass(kind), window);
}

// Opens the document manager on one owner: a client, a contract, an employee or a record kept
// under a contract (the owner kind data::documentOwnerKind names); ownerID 0 leaves the owner
// unchosen. The caller has asked "Document Manager".
void openDocuments(data::RecordKind ownerKind, qint64 ownerID);

// Shows the contract of that ID in the contract workspace, after the permission "Service
// Contract View" or "Service Contract Entry/Edit" (the refusal is told); 0 does nothing.
void openContract(qint64 contractID);

} // namespace core
