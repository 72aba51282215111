/*
 * Builds the issue editor and starts new issues about one item of a contract. The item's category,
 * ID and description are shown in info labels tied to stored columns, beside dates, status,
 * priority and a required description. SetContractID starts a new record, fills those labels, then
 * marks the form unchanged. The Delete button removes the stored issue after a yes/no confirmation
 * and then clears the form.
 */
#include "records/frmIssueEntry.h"

#include "core/UnsavedChanges.h"
#include "data/ContractRecords.h"
#include "data/Issues.h"
#include "controls/MessageBox.h"

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

frmIssueEntry::frmIssueEntry(QWidget* parent)
    : Editor({data::RecordKind::Issue, "frmIssueEntry", "Issue Entry/Edit", data::kIssuesTable, "ID:",
                        "You must enter a Status, Priority, and Description before saving."},
                       parent)
{
    lblCategory = addInfoLabel("lblCategory", "Category:", "Category");
    lblItemID = addInfoLabel("lblItemID", "Item ID:", "ItemID");
    lblItemDescription = addInfoLabel("lblItemDescription", "Item:", "ItemDesc");
    lblItemDescription->setMinimumWidth(300);
    addDate("dtDate", "Issue Date:", "IssueDate", Today);
    addDate("dtDue", "Due Date:", "DueDate", Today);
    cmbStatus = addNameList("cmbStatus", "Status:", "Status", Required);
    cmbPriority = addNameList("cmbPriority", "Priority:", "Priority", Required);
    addMemo("txtDescription", "Description:", "Description", Required)->setMinimumSize(380, 160);
    btnDelete = addCommand("btnDelete", "Delete");
    connect(btnDelete, &QPushButton::clicked, this, &frmIssueEntry::btnDelete_Click);
    Form_Load();
}

void frmIssueEntry::fillFixedLists()
{
    fillNameList(cmbStatus, data::issueStatuses());
    fillNameList(cmbPriority, data::issuePriorities());
}

void frmIssueEntry::SetContractID(qint64 contractID, const QString& category, qint64 itemID,
                                  const QString& itemDescription)
{
    // If startNewRecord returns false, the item labels keep whatever they showed before.
    if (!startNewRecord(contractID))
        return;
    setInfo(lblCategory, category);
    // An item ID of 0 or less leaves the label empty rather than showing "0". The one-argument
    // overload passes 0 this way.
    setInfo(lblItemID, itemID > 0 ? QVariant(itemID) : QVariant());
    setInfo(lblItemDescription, itemDescription);
    // Called after the labels are filled, so the prefilled item alone does not count as an unsaved
    // edit.
    markUnchanged();
}

void frmIssueEntry::SetContractID(qint64 contractID) { SetContractID(contractID, QString(), 0, QString()); }

void frmIssueEntry::btnDelete_Click()
{
    const qint64 id = storedRecord().id;
    // An issue that was never saved has an ID of 0 or below and nothing to delete.
    if (id <= 0)
        return;
    if (ferrow::msgBox("Are you sure you want to permanently delete the selected issue?", ferrow::vbYesNo,
                       "Delete Confirmation") != ferrow::vbYes)
        return;
    const bool deleted = data::deleteIssue(id);
    // Blank, but still about the same item: a save now raises a new issue about it.
    ClearForm();
    // A false result from deleteIssue is reported as the issue having been deleted already. The
    // form is cleared either way.
    core::showStatus(deleted ? QStringLiteral("Issue %1 deleted.").arg(id)
                             : QStringLiteral("Issue %1 had already been deleted.").arg(id));
}
