/*
 * Carries out the cross-window calls that the interfaces header declares. openWindow checks the
 * form registry, loads the window and brings it to the front, and reports "not available" for any
 * name it cannot load. recordEditorClass maps a record kind to the class name of its editor.
 * openDocuments and openContract reach their typed windows through open<I>() and hand them an
 * owner or a contract to show.
 */
#include "core/Interfaces.h"

#include "core/Forms.h"
#include "core/MDI.h"
#include "core/modMain.h"
#include "data/Documents.h"
#include "controls/Services.h"

#include <QMdiSubWindow>

namespace core {

void reportNotAvailable(const QString& className) { showWindowNotAvailable(className); }

QWidget* openWindow(const QString& className)
{
    // The registry is asked first, so a name that no subsystem registered is reported to the user
    // instead of just yielding null.
    if (!forms::isRegistered(className)) {
        reportNotAvailable(className);
        return nullptr;
    }
    QWidget* w = forms::loadByName(className);
    // A registered factory can still yield null, and that case gets the same message.
    if (!w) {
        reportNotAvailable(className);
        return nullptr;
    }
    // Brought to the front in its normal size, as every caller wants it.
    if (QMdiSubWindow* frame = forms::frameOf(w)) {
        frame->showNormal();
        frame->raise();
    } else {
        w->showNormal();
        w->raise();
    }
    return w;
}

QString recordEditorClass(data::RecordKind kind)
{
    using K = data::RecordKind;
    switch (kind) {
    case K::Vehicle: return QStringLiteral("frmVehicleEntry");
    case K::Driver: return QStringLiteral("frmDriverEntry");
    case K::Accident: return QStringLiteral("frmAccidentEntry");
    case K::Inspection: return QStringLiteral("frmRoadsideInspectionEntry");
    case K::DrugTest: return QStringLiteral("frmDrugTestEntry");
    case K::RegDoc: return QStringLiteral("frmRegDocEntry");
    case K::SafetyScore: return QStringLiteral("frmSafetyScoreEntry");
    case K::Contact: return QStringLiteral("frmCustomerContactEntry");
    case K::Note: return QStringLiteral("frmContractNotesEntry");
    // These two names come from the interface constants, the same strings that open<I>() uses for
    // these editors.
    case K::OnsiteReport: return QString::fromLatin1(OnsiteReportEditor::className);
    case K::Issue: return QString::fromLatin1(IssueEditor::className);
    default: return QString();
    }
}

void openDocuments(data::RecordKind ownerKind, qint64 ownerID)
{
    if (auto* manager = open<DocumentOwnerView>()) {
        manager->SetType(data::documentOwnerKind(ownerKind));
        // An ownerID of 0 or below sets only the owner kind and leaves the owner unchosen.
        if (ownerID > 0)
            manager->SetID(ownerID);
    }
}

void openContract(qint64 contractID)
{
    // A contract ID of 0 or below returns before any permission check, so the user sees no
    // message.
    if (contractID <= 0)
        return;
    if (!modMain::HasPermission(perm::ServiceContractView) &&
        !modMain::HasPermission(perm::ServiceContractEntryEdit)) {
        modMain::ShowNoViewPermission();
        return;
    }
    ferrow::WaitCursor wait;
    if (auto* workspace = open<ContractWorkspace>())
        workspace->LoadContractByID(contractID);
}

} // namespace core
