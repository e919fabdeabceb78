// The planner's commands that open the work lists of the day: the
// appointment lists and the recently created items, each on the page it
// showed last. What such a window changed is committed when it returns,
// unless it was aborted.

#include "controls/rowcontrol.h"
#include "planner/fmain.h"
#include "worklists/fcreated.h"
#include "worklists/fentries.h"

#include <QAction>

namespace {

template <class ListWindow> void openWorkList(TFmain1& planner, ListWindow* list) {
    if (!list || planner.RowGrid->DragState() != dsIdle)
        return;
    auto* page = qobject_cast<TTabSheet*>(list->RowControl->currentWidget());
    if (list->view(page) == mrAbort)
        return;
    if (list->isChanged())
        planner.setChanged(true);
    planner.commit();
}

} // namespace

void TFmain1::currentEntries1Click() {
    openWorkList(*this, Fentries1);
}

void TFmain1::currentCreated1Click() {
    openWorkList(*this, Fcreated1);
}

void TFmain1::connectWorkLists() {
    const std::pair<QAction*, void (TFmain1::*)()> commands[] = {
        {currentEntries1, &TFmain1::currentEntries1Click},
        {currentCreated1, &TFmain1::currentCreated1Click},
    };
    for (const auto& [action, handler] : commands) {
        action->setEnabled(true);
        connect(action, &QAction::triggered, this,
                [this, handler = handler] { guarded([&] { (this->*handler)(); }); });
    }
}
