/*
 * Shows the schedules in a grid with a note below it and keeps the program's current schedule in
 * step with the selected row. A selection or refresh runs showNote and then followRow, which
 * copies the row into the shared currentSchedule and refreshes the other windows. An edited row
 * goes through beforeModify, updateStatement with its value rules, and store. The commands ask the
 * archive's guard first, change the database inside conflictRule or rollbackRule, and mark the
 * window as changed.
 */
#include "archive/schedulespage.h"

#include "app/basetools.h"
#include "archive/farchive.h"
#include "archive/fdetails.h"
#include "archive/ownership.h"
#include "archive/schedulerules.h"
#include "lists/rowmemo.h"
#include "platform/messages.h"
#include "records/schedulestatements.h"
#include "records/tracks.h"

#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <vector>

namespace {

ListLayout schedulesLayout() {
    constexpr Conversion plain = Conversion::Plain;
    constexpr Align centred = Align::Center;
    // The last four columns have no label and no width; they are there so that rowSchedule and the
    // commands can read their values by name.
    return ListLayout({{"SCHEDULE_NAME", "SCHEDULE", 101},
                       {"EMPLOYEE", "EMPLOYEE", 100, Conversion::YesNo, centred},
                       {"WEEK_START", "WEEKSTART", 100, plain, centred},
                       {"WEEK_STOP", "WEEKSTOP", 100, plain, centred},
                       {"DAY_START", "DAYSTART", 100, plain, centred},
                       {"DAY_STOP", "DAYSTOP", 100, plain, centred},
                       {"DAY_UNITS", "DAYUNITS", 100, plain, centred},
                       {"SCHEDULE_ID", "ID", 67},
                       {"HIDDEN", "", 0, Conversion::EmptyZero, centred},
                       {"CREATED_BY", "", 0, plain, centred},
                       {"CREATED_DATE", "", 0, plain, centred},
                       {"NOTETEXT", "", 0, plain, centred}},
                      "SCHEDULE_ID",
                      "SCHEDULE_NAME,WEEK_START,WEEK_STOP,DAY_START,DAY_STOP,DAY_UNITS");
}

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

std::string userName() {
    return database ? database->userName() : std::string();
}

} // namespace

TSchedulesPage::TSchedulesPage(TFarchive1& archive)
    : TArchivePage(archive, ArchivePage::Schedules, QStringLiteral("Schedules"),
                   schedulesLayout()) {
    Sheet->setObjectName(QStringLiteral("SCHEDULES"));
    Rows->setObjectName(QStringLiteral("ScheduleRows"));
    // Note is created here, and NoteRow below takes a reference to it, so this has to come first.
    buildControls();
    ScheduleMenu =
        makeMenus(QStringLiteral("ScheduleMenu"), QStringLiteral("PopupMenu4"),
                  {[this] { schedulesNew1Click(); }, [this] { schedulesDelete1Click(); },
                   [this] { schedulesDuplicate1Click(); }, [this] { schedulesDetails1Click(); }},
                  {schedulesNew1, schedulesDelete1, schedulesDuplicate1, schedulesDetails1});
    NoteRow = new TRowMemo(*this, *Note, "NOTETEXT");
    NoteRow->UpdateStatement = [this](const id_t& id, const std::string& text) {
        return ScheduleStatements::noteStatement(dialect(), id, text);
    };
}

TSchedulesPage::~TSchedulesPage() = default;

void TSchedulesPage::buildControls() {
    Rows->setFixedHeight(324);
    Column->addSpacing(20);
    Note = addMemo(QStringLiteral("Note"), QStringLiteral("N&OTE"), nullptr);
    Column->addStretch(1);
    QWidget::setTabOrder(Rows, Note);
}

QWidget* TSchedulesPage::memoControl() const {
    return Note;
}

// ---------------------------------------------------------------- the current schedule

Schedule TSchedulesPage::rowSchedule(int row) const {
    Schedule schedule;
    schedule.SCHEDULE_ID = rowId(row);
    schedule.SCHEDULE_NAME = data("SCHEDULE_NAME", row);
    schedule.WEEK_START = strToInt(data("WEEK_START", row));
    schedule.WEEK_STOP = strToInt(data("WEEK_STOP", row));
    schedule.DAY_START = strToInt(data("DAY_START", row));
    schedule.DAY_STOP = strToInt(data("DAY_STOP", row));
    schedule.DAY_UNITS = strToInt(data("DAY_UNITS", row));
    // Anything but "0" counts as hidden, an empty value too.
    schedule.HIDDEN = data("HIDDEN", row) != "0";
    schedule.CREATED_BY = data("CREATED_BY", row);
    schedule.NOTETEXT = data("NOTETEXT", row);
    return schedule;
}

void TSchedulesPage::followRow(int row) {
    const id_t id = rowId(row);
    // The row that is current already stops here, which spares the other windows a refresh on a
    // mere re-read; changed values of that row reach currentSchedule through store instead.
    if (id.empty() || id == currentSchedule.SCHEDULE_ID)
        return;
    currentSchedule = rowSchedule(row);
    window().refreshForms();
}

void TSchedulesPage::clearCurrent() {
    if (currentSchedule.SCHEDULE_ID.empty())
        return;
    currentSchedule = Schedule{};
    window().refreshForms();
}

void TSchedulesPage::showNote(int row) {
    // Loading a note must not look like typing, so the memo's signals are held until this returns.
    const QSignalBlocker quiet(Note);
    Note->setPlainText(qs(cell("NOTETEXT", row)));
}

// ---------------------------------------------------------------- the list

std::string TSchedulesPage::listStatement() {
    return ScheduleStatements::listStatement(
        dialect(), archive().rememberedId(ArchivePage::Persons), userName(), administrator);
}

std::string TSchedulesPage::rowStatement(const id_t& id) {
    return ScheduleStatements::rowStatement(dialect(), id);
}

void TSchedulesPage::afterRefresh(int& selectRow, bool) {
    NoteRow->showRow();
    // Row 0 is the header, so data rows run from 1 to RowCount() - 1; with none to select, the
    // program is left without a current schedule.
    if (selectRow < 1 || selectRow >= Rows->RowCount()) {
        clearCurrent();
        return;
    }
    showNote(selectRow);
    followRow(selectRow);
}

void TSchedulesPage::afterRead(const id_t& id) {
    NoteRow->showRow();
    TListPage::afterRead(id);
}

void TSchedulesPage::selectCell(int, int row, bool&) {
    // Selecting the row that is current already changes nothing, so its note is not loaded over
    // the text in the memo.
    if (row == Rows->Row() || row < 1 || row >= Rows->RowCount())
        return;
    showNote(row);
    followRow(row);
}

// An empty value shows message 39 and a person's id message 38. The lookup is written this->col
// because the parameter col hides the member function of that name.
void TSchedulesPage::dataToCell(int col, std::string& data) {
    // The person's id where the person is an employee, else nothing.
    if (col == this->col("EMPLOYEE"))
        data = loadStr(data.empty() ? 39 : 38);
    else
        TListPage::dataToCell(col, data);
}

QString TSchedulesPage::editMask(int col, int) {
    // One optional digit for a day of the week and two for a unit of the day, with * shown in an
    // empty place and literals not stored.
    if (col == this->col("WEEK_START") || col == this->col("WEEK_STOP"))
        return QStringLiteral("9;0;*");
    if (col == this->col("DAY_START") || col == this->col("DAY_STOP") ||
        col == this->col("DAY_UNITS"))
        return QStringLiteral("99;0;*");
    return {};
}

// ---------------------------------------------------------------- editing in place

void TSchedulesPage::beforeModify() {
    Ownership::requireCreator(data("CREATED_BY"), userName(), administrator,
                              Ownership::modifyMessage);
    warningBox(loadStr(27));
}

std::string TSchedulesPage::updateStatement(const id_t& id) {
    // The texts come from the grid as typed and may differ from what is stored: week 5 to 3 is
    // written as 2 to 3, and an unreadable number keeps both ranges out of the update.
    const ScheduleRules::ScheduleCells cells{data("SCHEDULE_NAME"), data("WEEK_START"),
                                             data("WEEK_STOP"),     data("DAY_START"),
                                             data("DAY_STOP"),      data("DAY_UNITS")};
    return ScheduleStatements::updateStatement(dialect(), id, ScheduleRules::storedValues(cells));
}

// followRow passes over the schedule that is current already, so its new values are copied here.
// rowSchedule reads the grid's current row, hence the check that this is still the row stored.
void TSchedulesPage::store(const id_t& id) {
    TListPage::store(id);
    if (id.empty())
        return;
    // The planner takes the stored name and dimensions.
    if (id == currentSchedule.SCHEDULE_ID && rowId() == id)
        currentSchedule = rowSchedule();
    window().refreshForms();
}

void TSchedulesPage::dblClick() {
    if (!pickForScheduling())
        window().guarded([this] { schedulesDetails1Click(); });
}

// ---------------------------------------------------------------- commands

void TSchedulesPage::schedulesNew1Click() {
    if (!archive().newGuard())
        return;
    // The id is empty until insertSchedule has run; the refresh below relies on it being filled in
    // by then.
    Schedule schedule = ScheduleRules::newSchedule(userName());
    window().conflictRule([&] { insertSchedule(query, schedule); });
    window().setChanged(true);
    Rows->refresh(schedule.SCHEDULE_ID);
    Rows->setFocus(Qt::OtherFocusReason);
}

void TSchedulesPage::schedulesDuplicate1Click() {
    const id_t id = archive().changeGuard();
    if (id.empty())
        return;
    Schedule copy = ScheduleRules::copyOf(rowSchedule(), userName());
    window().conflictRule([&] { insertSchedule(query, copy); });
    window().setChanged(true);
    window().rollbackRule([&] {
        // The ids are gathered before the first insert, because insertEmployee uses the same query
        // object and would replace the result still being read.
        query.execSQL(ScheduleStatements::copiedEmployeesStatement(dialect(), id, userName()));
        std::vector<std::string> persons;
        while (query.next())
            persons.push_back(query.text("PERSONAL_ID"));
        for (const std::string& person : persons)
            insertEmployee(query, copy.SCHEDULE_ID, person);
    });
    Rows->refresh(copy.SCHEDULE_ID);
    Rows->setFocus(Qt::OtherFocusReason);
    // Editing starts only when the refresh did land on the copy, so that no other row is opened by
    // mistake.
    if (rowId() == copy.SCHEDULE_ID)
        Rows->editRow();
}

void TSchedulesPage::schedulesDelete1Click() {
    const id_t id = archive().changeGuard();
    if (id.empty())
        return;
    // Nothing is returned to test, so a refusal can stop the deletion only by an exception, before
    // the question is asked.
    Ownership::requireCreator(data("CREATED_BY"), userName(), administrator,
                              Ownership::deleteMessage);
    if (!yesNoBox(loadStr(34), QMessageBox::Warning, true))
        return;
    Rows->readRow(true);
    window().rollbackRule([&] {
        removeSchedule(query, id);
        window().setChanged(true);
    });
    Rows->clearRow(Rows->Row());
    Rows->refreshNext();
}

void TSchedulesPage::schedulesDetails1Click() {
    const id_t id = archive().changeGuard();
    if (id.empty())
        return;
    if (!Fdetails1)
        throw PROG_EXCEPTION("The details dialog is missing");
    bool hidden = data("HIDDEN") != "0";
    const std::string createdBy = data("CREATED_BY");
    Fdetails1->setWindowTitle(qs(cell("SCHEDULE_NAME")));
    Fdetails1->CreatedBy->setText(qs(createdBy));
    Fdetails1->Created->setText(qs(cell("CREATED_DATE")));
    // The second argument tells the dialog whether the user is the creator. On mrIgnore the flag
    // is left as it was, in the database and in the grid.
    if (Fdetails1->editSchedule(hidden, createdBy == userName()) == mrIgnore)
        return;
    Rows->readRow(true);
    window().rollbackRule([&] {
        // The grid follows only after the statement has gone through, so a failure leaves its
        // HIDDEN value as it was.
        query.execSQL(ScheduleStatements::hiddenStatement(dialect(), id, hidden));
        setData("HIDDEN", hidden ? "1" : "0");
        window().setChanged(true);
    });
}
