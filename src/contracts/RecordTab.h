#pragma once
// The workspace's record tabs, each described once: the list it shows, its grid, the index its
// command buttons carry (btnAdd_N, btnEdit_N, btnDelete_N, btnNewIssue_N, btnItemDocs_N), what
// Add, Edit, the double-click, Delete, New Issue and Docs do on it, and the width of its
// free-text column. A new tab, or a new command of an existing one, is one entry here.
#include "contracts/frmContractEntry.h"
#include "data/ContractRecords.h"
#include "db/Permissions.h"

#include <array>

namespace contract_entry {

struct RecordTab {
    int tab;                      // frmContractEntry::Tab
    data::RecordList list;        // what its grid lists; the kind of record is data::recordKind(list)
    const char* grid;             // the grid's name
    const char* caption;          // the tab's caption
    const char* frameCaption;     // the caption of the frame around its grid
    int index;                    // the index of its command buttons
    // Add, Edit and the double-click: the right they ask; whether an editor opens (the
    // invoices have none: Add and Edit only ask the right).
    perm::Name editPermission;
    bool editor;
    // Delete (no question: no Delete button): the right, the question followed by the record's
    // text in that column and "?", and what the status line calls the record.
    perm::Name deletePermission;
    const char* deleteQuestion;
    const char* deleteShown;
    const char* deleteNoun;
    // New Issue (no category: no button): the issue's category and the columns that describe
    // the item, joined by " - ".
    const char* issueCategory;
    std::array<const char*, 2> issueColumns;
    // Docs: the index of its button (-1: none); the owner is the record chosen.
    int docsIndex;
    // The free-text column kept at a fixed width (in twips); none when null.
    const char* fixedColumn;
    int fixedWidth;

    data::RecordKind kind() const { return data::recordKind(list); }
};

// Every record tab, in the tabs' order.
extern const RecordTab kTabs[frmContractEntry::TabCount - 1];

// The tab of that number, of that kind of record, of that command index, of that Docs index;
// null when there is none.
const RecordTab* recordTab(int tab);
const RecordTab* tabOfKind(data::RecordKind kind);
const RecordTab* tabOfIndex(int index);
const RecordTab* tabOfDocsIndex(int index);

} // namespace contract_entry
