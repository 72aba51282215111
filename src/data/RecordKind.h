#pragma once
// The kinds of record windows hand to one another and hear about from the change notifier
// (core/Changes.h).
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
};

} // namespace data
