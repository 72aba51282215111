/*
 * Builds the driver editor as two columns of fields, each tied to a column of the driver table.
 * The constructor adds fields in the order they show: personal and address data first, then
 * identity, licence and employment after nextColumn. City, state and zip share one row between
 * startRow and endRow. fillFixedLists, an override of the base editor, fills both state combos
 * from a single list.
 */
#include "records/frmDriverEntry.h"

#include "data/Drivers.h"
#include "data/Lookup.h"

#include <QComboBox>
#include <QLineEdit>

// Only first and last name are passed Required, matching the save message given to Editor. Every
// date is added with Empty, so a new driver starts with no dates rather than today's.
frmDriverEntry::frmDriverEntry(QWidget* parent)
    : Editor({data::RecordKind::Driver, "frmDriverEntry", "Driver Entry/Edit", data::kDriverTable,
                        "Driver ID:", "You must enter a First and Last Name before saving."},
                       parent)
{
    // Personal data on the left.
    addText("txtFirstName", "First Name:", "FirstName", Required);
    addText("txtMiddleName", "Middle Name:", "MiddleName");
    addText("txtLastName", "Last Name:", "LastName", Required);
    addText("txtSuffix", "Suffix:", "Suffix");
    addText("txtAddress1", "Address 1:", "Address1");
    addText("txtAddress2", "Address 2:", "Address2");
    // The three fields on this row pass empty captions, since the row's own caption labels them.
    // endRow closes the row before the phone fields.
    startRow("City/State/Zip:");
    addText("txtCity", QString(), "City");
    // The combo is kept in a member so fillFixedLists can fill it later.
    cmbState = addNameList("cmbState", QString(), "State");
    cmbState->setMinimumWidth(70);
    addText("txtZip", QString(), "Zip")->setMaximumWidth(80);
    endRow();
    addText("txtPhone1", "Phone 1:", "Phone1");
    addText("txtPhone2", "Phone 2:", "Phone2");
    addText("txtPhone3", "Phone 3:", "Phone3");
    addText("txtEmail", "Email:", "Email");
    addDate("dtDOB", "DOB:", "DOB", Empty);
    addMemo("txtNotes", "Notes:", "Notes");

    // Identity, licence and employment on the right.
    nextColumn();
    // Fields from here on go into the right-hand column opened by nextColumn.
    addCheck("chkCDL", "CDL", "CDL");
    addText("txtLocation", "Location:", "Location");
    addText("txtSSN", "SSN:", "SSN");
    addText("txtPassport", "Passport No.:", "PassportNo");
    addDate("dtPassport", "Passport Expire:", "PassportExpiration", Empty);
    addText("txtDL", "DL No.:", "DLNumber");
    cmbDLState = addNameList("cmbDLState", "DL State:", "DLState");
    addText("txtDLClass", "DL Class:", "DLClass");
    addDate("dtDL", "DL Expire:", "DLExpire", Empty);
    addDate("dtMC", "MC Expire:", "MCExpire", Empty);
    addDate("dtMVR", "MVR Expire:", "MVRExpire", Empty);
    addDate("dtCOV", "COV Expire:", "COVExpire", Empty);
    addDate("dtHire", "Hire Date:", "HireDate", Empty);
    addCheck("chkTerm", "Terminated:", "Terminated");
    addDate("dtTerm", "Term. Date:", "TermDate", Empty);
    addText("txtReason", "Reason:", "TerminatedReason");
    addCheck("chkPreEmp", "Pre-Emp:", "PreEmp");
    addCheck("chkSuspend", "Suspended:", "Suspended");
    // Called only once every field of both columns has been added.
    Form_Load();
}

void frmDriverEntry::fillFixedLists()
{
    // The states are read once and given to both combos, so home state and licence state offer the
    // same names.
    const data::LookupList states = data::states();
    fillNameList(cmbState, states);
    fillNameList(cmbDLState, states);
}
