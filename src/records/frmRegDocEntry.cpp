/*
 * Builds the registration document editor with three fields: a required document type from the
 * RegistrationDocType lookup, an expiration date that starts blank, and required notes.
 * fillFixedLists fills the type list.
 */
#include "records/frmRegDocEntry.h"

#include "core/modMain.h"
#include "data/LookupTypes.h"

frmRegDocEntry::frmRegDocEntry(QWidget* parent)
    : Editor({data::RecordKind::RegDoc, "frmRegDocEntry", "Registration Document Entry/Edit", "RegistrationDoc",
              "Doc ID:", "You must enter a Type and Notes before saving."},
             parent)
{
    cmbType = addLookup("cmbType", "Doc Type:", "TypeID", QString(), Required);
    dtDate = addDate("dtDate", "Expiration Date:", "ExpDate", Empty);
    txtNotes = addMemo("txtNotes", "Notes:", "Notes", Required);
    Form_Load();
}

void frmRegDocEntry::fillFixedLists() { modMain::FillLookup(cmbType, data::lookupTypeList(data::tables::RegistrationDocType)); }
