#pragma once
// The kinds of record the data layer announces as written or deleted (data/Changes.h) and
// windows hand to one another (the record editors are found by the kind they keep).
namespace data {

enum class RecordKind {
    // Kept under a service contract: the workspace's tabs and the record editors.
    Vehicle,
    Driver,
    Accident,
    Inspection,
    DrugTest,
    RegDoc,
    SafetyScore,
    Contact,
    Note,
    OnsiteReport,
    Invoice,
    Issue,
    // The contract itself, and records kept under none.
    Contract,
    Client,
    Employee,
    TimeEntry,
    CalendarEvent,
    Document,
    WorkNote,       // an employee's work notes and tasks
    EmployeeTask,
    OnsiteTemplate,
    Company,        // the company settings and the alert settings
    Alert,
    SyncRun,        // a queued accounting run
    SyncRunRow,     // a row of one, with its result
    QBDeletion,     // an invoice's transaction queued for deletion in the accounting package
    // The lookup types.
    CustomerType,
    ContactType,
    ContactTaskType,
    DrugTestType,
    RegDocType,
    VehicleType,
    TimeType,
};

} // namespace data
