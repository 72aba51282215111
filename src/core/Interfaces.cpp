#include "core/Interfaces.h"

#include "core/Forms.h"
#include "core/MDI.h"

#include <QMdiSubWindow>

namespace core {

void reportNotAvailable(const QString& className) { showWindowNotAvailable(className); }

QWidget* openWindow(const QString& className)
{
    if (!forms::isRegistered(className)) {
        reportNotAvailable(className);
        return nullptr;
    }
    QWidget* w = forms::loadByName(className);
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

void openDocuments(const QString& ownerKind, qint64 ownerID)
{
    if (auto* manager = open<DocumentOwnerView>(QStringLiteral("frmDocManager"))) {
        manager->SetType(ownerKind);
        if (ownerID > 0)
            manager->SetID(ownerID);
    }
}

} // namespace core
