// The planner's side of the work lists: opening the pending-documents
// window from the "&Current" menu and committing what it changed.

#include "planner/fmain.h"

#include "controls/rowcontrol.h"
#include "worklists/fpending.h"

#include <QAction>

void TFmain1::pendingWindowCreated() {
    pending1->setEnabled(Fpending1 && Fpending1->anyPageVisible());
    disconnect(pending1, &QAction::triggered, this, nullptr);
    connect(pending1, &QAction::triggered, this, [this] { guarded([this] { pending1Click(); }); });
}

void TFmain1::pending1Click() {
    if (!Fpending1)
        return;
    auto* active = qobject_cast<TTabSheet*>(Fpending1->RowControl->currentWidget());
    int result = mrNone;
    pendingOpen = true;
    try {
        result = Fpending1->view(active, locateDocId);
    } catch (...) {
        pendingOpen = false;
        throw;
    }
    pendingOpen = false;
    // Unless aborted, what the window changed is committed at once.
    if (result == mrAbort)
        return;
    if (Fpending1->isChanged())
        setChanged(true);
    commit();
}
