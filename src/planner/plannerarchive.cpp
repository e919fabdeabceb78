// The planner and the archive: opening the archive from the menu and from an
// appointment's entry, and what the planner does with what the archive
// reports (commit or roll back, a refreshed plan, the appointment's entries
// selected).

#include "planner/fmain.h"

#include "app/configfile.h"
#include "archive/farchive.h"
#include "controls/rowgrid.h"
#include "planner/cells.h"

int TFmain1::view_archive(ArchivePage page) {
    TRACE_METHOD("TFmain1", "view_archive");
    if (!Farchive1)
        return 0;
    const int result = Farchive1->view(locatePersonId, locateAppId, filter, selectAfterArchive,
                                       Farchive1->sheet(page), locateDocId);
    // The hand-over values are the archive's for this visit only.
    struct Reset {
        TFmain1& planner;
        ~Reset() {
            planner.selectAfterArchive = false;
            planner.filter = config.filter;
        }
    } reset{*this};
    if (result == mrAbort) {
        abort1Click();
    } else {
        const TFbase1* pending = findForm("Fpending1");
        if (Farchive1->isChanged() || (pending && pending->isChanged()))
            setChanged(true);
        commit();
        if (Farchive1->planChanged) {
            // The selected cells show the appointments' and clients' new data.
            for (Cell& cell : cells().selection.getAll()) {
                Cells::readData(cellQuery, cell);
                cells().selection.reHash(cell, cell, false);
            }
            if (!selectAfterArchive)
                refreshGrid();
        }
    }
    if (selectAfterArchive)
        entriesSelect1Click();
    return result;
}

void TFmain1::archive1Click() {
    if (RowGrid->DragState() != dsIdle)
        return;
    // The person stays only when the settings ask to remember it.
    if (!config.remember)
        locatePersonId.clear();
    locateAppId.clear();
    locateDocId.clear();
    view_archive(ArchivePage::Persons);
}

void TFmain1::openAppointment(const RowCell& rowCell) {
    const Cell* cell = PlanCells::cellOf(rowCell);
    if (!cell)
        return;
    locatePersonId = cell->data.PERSONAL_ID;
    locateAppId = cell->entry.APP_ID;
    locateDocId.clear();
    // A row of someone who is no employee of the schedule: the appointments
    // of every schedule show.
    const auto row = static_cast<std::size_t>(rowCell.Row);
    if (row >= employees.size() || !employees[row].isEmployee)
        filter = false;
    view_archive(ArchivePage::Appointments);
}
