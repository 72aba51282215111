#pragma once
// How windows of one part of the program call windows of another: small typed interfaces
// that the windows implement, so a caller needs neither the other window's header nor a
// method name in a string. A window is loaded through the form registry by class name and
// then used through the interface it implements; core::open() says "not available" when the
// window is not part of this build, so a call is never dropped silently.
//
// IDs cross as 64-bit integers. 0 means "no record". What a window saved or deleted is not
// handed back to the window that opened it: the change notifier (core/Changes.h) tells every
// window that shows such records.
#include "core/RecordKind.h"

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
    virtual RecordKind recordKind() const = 0;
};

// The issue editor also starts an issue about one item of another tab.
class IssueEditor : public RecordEditor {
public:
    using RecordEditor::SetContractID;
    virtual void SetContractID(qint64 contractID, const QString& category, qint64 itemID,
                               const QString& itemDescription) = 0;
};

// The onsite contract report editor fills a new report from the user's template.
class OnsiteReportEditor : public RecordEditor {
public:
    virtual void CreateNewLease() = 0;
};

// The contract workspace, as the editors, navigators and the calendar reach it.
class ContractWorkspace {
public:
    virtual ~ContractWorkspace() = default;
    // Shows the contract of that ID by choosing it in the picker; 0 does nothing.
    virtual void LoadContractByID(qint64 contractID) = 0;
};

// The document manager, opened on one owner.
class DocumentOwnerView {
public:
    virtual ~DocumentOwnerView() = default;
    // The owner kind as the manager lists it ("Customer", "Service Contract", "Vehicle", ...).
    virtual void SetType(const QString& ownerKind) = 0;
    virtual void SetID(qint64 ownerID) = 0;
};

// The time entry editor, opened on one time row by the time navigator.
class TimeEntryEditor {
public:
    virtual ~TimeEntryEditor() = default;
    virtual void LoadTime(qint64 id) = 0;
};

// The employee time report dialog, with one employee chosen by display text
// ("Last, First"); empty text changes nothing.
class EmployeeTimeReportDialog {
public:
    virtual ~EmployeeTimeReportDialog() = default;
    virtual void SetEmployee(const QString& employeeDisplayName) = 0;
};

// The calendar event editor.
class CalendarEventEditor {
public:
    virtual ~CalendarEventEditor() = default;
    virtual void LoadEvent(qint64 id) = 0;
};

// "This window is not available in this version of Ferrow." (the one place that says it).
void reportNotAvailable(const QString& className);

// Loads the window registered under className and returns it as I. When the window is not
// part of this build (or does not offer I) the user is told it is not available, and null
// comes back.
QWidget* openWindow(const QString& className);
template <class I> I* open(const QString& className, QWidget** window = nullptr)
{
    QWidget* w = openWindow(className);
    I* typed = w ? dynamic_cast<I*>(w) : nullptr;
    if (w && !typed)
        reportNotAvailable(className);
    if (window)
        *window = typed ? w : nullptr;
    return typed;
}
// Opens the document manager on one owner ("Customer", "Service Contract", "Employee", a record
// kind, "Invoice"); ownerID 0 leaves the owner unchosen. The caller has asked "Document Manager".
void openDocuments(const QString& ownerKind, qint64 ownerID);

} // namespace core
