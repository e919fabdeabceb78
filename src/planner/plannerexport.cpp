// The planner's File > Export > "Plan as iCalendar...": the days and the
// employees from the export dialog (the shown range and every employee to
// begin with), the file from a save dialog, then the export itself.

#include "controls/fixedcheckbox.h"
#include "planner/fexport.h"
#include "planner/fmain.h"
#include "planner/icsexport.h"
#include "planner/plancells.h"
#include "platform/filedialogs.h"
#include "platform/messages.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>

namespace {

// The file to write, "" when the user cancels. The dialog lives only while
// it is asked and starts in the user's home folder, never beside the database.
std::string askCalendarFile(QWidget* owner) {
    QFileDialog dialog(owner, QStringLiteral("Export plan as iCalendar"));
    dialog.setObjectName(QStringLiteral("ExportFileDialog"));
    FileDialogs::makeSafe(dialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QStringLiteral("iCalendar (*.ics)"));
    dialog.setDefaultSuffix(QStringLiteral("ics"));
    dialog.setDirectory(QDir::homePath());
    dialog.selectFile(QStringLiteral("plan.ics"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().front().toStdString();
}

std::vector<IcsExport::Employee> employeesOf(const std::vector<std::string>& ids) {
    std::vector<IcsExport::Employee> out;
    for (const std::string& id : ids)
        for (const Person& person : employees)
            if (person.PERSONAL_ID == id) {
                out.push_back({id, person.LASTNAME});
                break;
            }
    return out;
}

} // namespace

void TFmain1::exportCalendar1Click() {
    if (!connected())
        return;
    TFexport1 dialog(this);
    dialog.SelectBox->SetChecked(true);
    dialog.setSpan(Cells->rangeStart, Cells->rangeEnd);
    TDateTime from = Cells->rangeStart;
    TDateTime until = Cells->rangeEnd;
    std::vector<std::string> chosen;
    if (dialog.view(from, until, chosen, 1, 1) != mrOk)
        return;
    IcsExport::Job job;
    job.employees = employeesOf(chosen);
    exportDays(from, until, job.from, job.until);
    job.cancelled = viewCancelled1->isChecked();
    job.busyOnly = dialog.BusyBox->isChecked();
    job.file = askCalendarFile(this);
    if (job.file.empty())
        return;
    const IcsExport::Result result = IcsExport::run(*Connection, job);
    informationBox("Wrote " + std::to_string(result.events) + " events to " + job.file);
}
