/*
 * Shows the appointments of the archive's remembered person in a grid, with a memo for the text of
 * the current row, and carries out the commands on them. After the list or one row has been read,
 * the code name and the price are derived from the stored colour, charge and minutes. A list with
 * appointments ends in two rows without an id, a blank separator and a total that follows the
 * selection. Changes to the database run under the window's conflict and rollback rules, and flags
 * on the archive record whether the plan is affected.
 */
#include "archive/appointmentspage.h"

#include "app/configfile.h"
#include "archive/apprules.h"
#include "archive/farchive.h"
#include "archive/fdetails.h"
#include "controls/fixedcheckbox.h"
#include "lists/rowmemo.h"
#include "platform/messages.h"
#include "records/appstatements.h"
#include "records/codes.h"
#include "records/tracks.h"

#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QSignalBlocker>

#include <charconv>
#include <vector>

namespace {

ListLayout appointmentsLayout() {
    // The columns without a caption carry data for other places: COLOR gives CODE_NAME, CHARGE and
    // the minutes give PRICE, and the rest serve the painting, the details dialog and the memo.
    return ListLayout(
        {{"CODE_NAME", "CODE", 90},
         {"min_entries_date_from", "FROM", 171},
         {"max_entries_date_until", "UNTIL", 171},
         {"sum_entries_date_diff", "HOURS", 90, Conversion::Minutes, Align::Right, 35, 280},
         {"PAID", "PAID", 90, Conversion::YesNo, Align::Center},
         {"PRICE", "PRICE", 90, Conversion::Currency, Align::Right, 10, 50},
         {"APP_ID", "ID", 67},
         {"CANCELLED", "", 0, Conversion::EmptyZero},
         {"COLOR", ""},
         {"CHARGE", "", 0, Conversion::EmptyZero},
         {"count_entries_date_from", ""},
         {"CREATED_BY", ""},
         {"CREATED_DATE", ""},
         {"INFOTEXT", ""}},
        "APP_ID", "CODE_NAME");
}

// The margins of the hours on the label row, on screen and on paper.
constexpr int hoursLabelMargin = 28;
constexpr int hoursLabelPrintMargin = 210;

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

std::string userName() {
    return database ? database->userName() : std::string();
}

// A colour as the database holds it; 0 for a text that is none.
int colorValue(const std::string& text) {
    int value = 0;
    // from_chars does not throw and leaves value alone when it fails, so an empty or overflowing
    // text keeps the 0.
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

Currency::Amount amountOf(const std::string& data) {
    return Currency::parse(data).value_or(Currency::Amount());
}

} // namespace

TAppointmentsPage::TAppointmentsPage(TFarchive1& archive)
    : TArchivePage(archive, ArchivePage::Appointments, QStringLiteral("Appointments"),
                   appointmentsLayout()) {
    Sheet->setObjectName(QStringLiteral("APPS"));
    Rows->setObjectName(QStringLiteral("AppRows"));
    Rows->setToolTip(QStringLiteral("Click new to make a new appointment"));
    buildControls();
    buildMenus();
    // Has to follow buildControls, which creates the Info memo it is bound to.
    InfoRow = new TRowMemo(*this, *Info, "INFOTEXT");
    InfoRow->UpdateStatement = [this](const id_t& id, const std::string& text) {
        return AppStatements::infoStatement(dialect(), id, text);
    };
    InfoRow->OnStored = [this] {
        // A new appointment's first text is not on the plan yet.
        if (this->archive().infoAffectsPlan)
            this->archive().planChanged = true;
        // The exemption set by appsNew1Click covers one stored text; from the next one on the plan
        // is marked as changed again.
        this->archive().infoAffectsPlan = true;
    };
    archive.ScheduleBox = ScheduleBox;
    // The callback captures this page, so the archive may call it only while the page exists.
    archive.CodeChosen = [this](const Code& code) { codeChosen(code); };
}

TAppointmentsPage::~TAppointmentsPage() = default;

void TAppointmentsPage::buildControls() {
    ScheduleBox = new TFixedCheckBox(QStringLiteral("&FILTER SCHEDULE"));
    ScheduleBox->setObjectName(QStringLiteral("ScheduleBox"));
    // No tab stop; a click gives it the focus, so that the memo or the
    // edited row is stored before the list is read again.
    ScheduleBox->setFocusPolicy(Qt::ClickFocus);
    // addMemo takes ScheduleBox, so the box has to be made before the memo.
    Info = addMemo(QStringLiteral("Info"), QStringLiteral("INF&O"), ScheduleBox);
    QWidget::setTabOrder(Rows, Info);
    ScheduleBox->OnClick = [this](QObject*) { window().guarded([this] { ScheduleBoxEnter(); }); };
}

void TAppointmentsPage::buildMenus() {
    AppointmentMenu = makeMenus(
        QStringLiteral("AppointmentMenu"), QStringLiteral("PopupMenu2"),
        {[this] { appsNew1Click(); }, [this] { appsDelete1Click(); },
         [this] { appsDuplicate1Click(); }, [this] { appsDetails1Click(); }},
        {appsNew1, appsDelete1, appsDuplicate1, appsDetails1}, [this](QMenu& popup) {
            // Select gets two actions, this one in the popup and one in the menu below; just the
            // menu's is kept, in appsSelect1.
            onTriggered(popup.addAction(QStringLiteral("&Select")), [this] { appsSelect1Click(); });
        });
    appsSelect1 = AppointmentMenu->addAction(QStringLiteral("&Select"));
    onTriggered(appsSelect1, [this] { appsSelect1Click(); });
}

// Asked of the archive at each use and not kept here, so the next statement follows a change of
// the remembered person.
const std::string& TAppointmentsPage::personId() {
    return archive().rememberedId(ArchivePage::Persons);
}

// ---------------------------------------------------------------- showing the page

QWidget* TAppointmentsPage::memoControl() const {
    return Info;
}

void TAppointmentsPage::preparePage() {
    // A remembered appointment deleted elsewhere is reported (message 20).
    const std::string& app = archive().rememberedId(ArchivePage::Appointments);
    // The value read is not used; the call is made for its check alone.
    if (!app.empty())
        getAppField(query, app, "APP_ID");
}

// True on the separator and the total, which stand for no appointment.
bool TAppointmentsPage::swallowsF2() const {
    return hasExtraRows() && AppRules::isExtraRow(Rows->Row(), Rows->RowCount());
}

QMenu* TAppointmentsPage::editingPopup() const {
    return archive().CodePopup;
}

// ---------------------------------------------------------------- the list

std::string TAppointmentsPage::listStatement() {
    if (personId().empty())
        return {};
    return AppStatements::listStatement(dialect(), personId(), ScheduleBox->isChecked(),
                                        currentSchedule.SCHEDULE_ID);
}

std::string TAppointmentsPage::rowStatement(const id_t& id) {
    return id.empty() ? std::string() : AppStatements::rowStatement(dialect(), id);
}

// One appointment makes four rows: labels, appointment, separator and total. Three appointments
// without the extra rows also make four, so the empty id in the last row has to tell the two cases
// apart.
bool TAppointmentsPage::hasExtraRows() const {
    return Rows->RowCount() >= 4 && Rows->getId(Rows->RowCount() - 1).empty();
}

// Has to run again whenever COLOR, CHARGE or the minutes of a row change, since neither result is
// updated by itself.
void TAppointmentsPage::writeDerived(int row) {
    setCell("CODE_NAME", codeByColor(data("COLOR", row)).name, row);
    setData("PRICE", AppRules::priceData(data("CHARGE", row), data("sum_entries_date_diff", row)),
            row);
}

void TAppointmentsPage::afterRefresh(int& selectRow, bool) {
    // Row 0 holds the labels. With three appointments RowCount is 4 and dataRows 3; the grid then
    // grows to 6 rows, with the separator in row 4 and the total in row 5.
    const int dataRows = Rows->RowCount() - 1;
    for (int row = 1; row <= dataRows; ++row)
        writeDerived(row);
    if (dataRows > 0) {
        // The blank separator and the total.
        Rows->SetRowCount(dataRows + 3);
        // Cleared before updateSummary, which does nothing unless hasExtraRows finds the last row
        // without an id.
        Rows->clearRow(dataRows + 1);
        Rows->clearRow(dataRows + 2);
        updateSummary(selectRow, 1);
    }
    InfoRow->showRow();
    // Comes after showRow so that the memo ends up with the text of selectRow, which need not be
    // the grid's current row yet.
    if (dataRows > 0)
        showInfo(selectRow);
}

void TAppointmentsPage::afterRead(const id_t& id) {
    if (Rows->RowState() != rsEmpty && currentRow() != 0)
        writeDerived(Rows->Row());
    // Also for a row that vanished: the total no longer counts it.
    if (currentRow() != 0)
        updateSummary(Rows->Row(), 1);
    InfoRow->showRow();
    TListPage::afterRead(id);
}

void TAppointmentsPage::showInfo(int row) {
    if (row < 1 || row >= Rows->RowCount())
        return;
    // Without the blocker setPlainText would emit textChanged as if the user had typed.
    const QSignalBlocker quiet(Info);
    Info->setPlainText(qs(Rows->Cells(col("INFOTEXT"), row)));
}

// Totals count rows starting at first, not the whole list: callers pass a single row or the range
// of a selection.
void TAppointmentsPage::updateSummary(int first, int count) {
    if (!hasExtraRows())
        return;
    const int rowCount = Rows->RowCount();
    // The loop's upper end rests on this result; the test inside the loop leaves out the label
    // row.
    count = AppRules::summaryCount(first, count, rowCount);
    std::vector<AppRules::PricedRow> rows;
    for (int row = first; row < first + count; ++row)
        if (row >= 1)
            rows.push_back({data("PAID", row), cell("PRICE", row)});
    const int total = rowCount - 1;
    setCell("PAID", loadStr(40), total);
    setCell("PRICE", AppRules::summaryTotal(rows).text(2), total);
}

// ---------------------------------------------------------------- the user on the grid

void TAppointmentsPage::selectCell(int, int row, bool&) {
    if (row < 1 || row >= Rows->RowCount())
        return;
    // While a row is being edited the total stays as it was.
    if (!editing())
        updateSummary(row, 1);
    // Rows->Row() is still the row being left. Moving along the same row must not reload the memo,
    // or text typed there and not yet stored would be replaced.
    if (row != Rows->Row())
        showInfo(row);
}

void TAppointmentsPage::mouseUp(Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
    const auto selection = Rows->Selection();
    // A single row is left to selectCell. A drag over rows 2 to 4 passes first 2 and count 3.
    if (selection.Bottom > selection.Top && currentRow() != 0)
        updateSummary(selection.Top, selection.Bottom - selection.Top + 1);
}

void TAppointmentsPage::afterSelectAll() {
    const auto selection = Rows->Selection();
    if (selection.Bottom > selection.Top)
        updateSummary(selection.Top, selection.Bottom - selection.Top + 1);
}

void TAppointmentsPage::dblClick() {
    // Picking for the scheduling goes first; the archive's Select follows only when that reports
    // false.
    if (!pickForScheduling())
        appsSelect1Click();
}

void TAppointmentsPage::ScheduleBoxEnter() {
    // The click toggled the box; taking the focus stored an edited row.
    if (editing())
        return;
    // The current id is handed over so that the same appointment can be found again in the new
    // list; the focus then goes back from the box to the grid.
    Rows->refresh(rowId());
    Rows->setFocus(Qt::OtherFocusReason);
}

// ---------------------------------------------------------------- painting and printing

RowStyle TAppointmentsPage::rowStyle(int row) const {
    // isExtraRow is given just the position and the row count, so hasExtraRows must confirm that
    // the extra rows exist; otherwise the last appointments of a plain list could lose their alert
    // style.
    if (AppRules::isExtraRow(row, Rows->RowCount()) && hasExtraRows())
        return RowStyle::Normal;
    const std::string cancelled = data("CANCELLED", row);
    return cancelled != "0" && !cancelled.empty() ? RowStyle::Alert : RowStyle::Normal;
}

void TAppointmentsPage::adjustCell(CellLook& look) const {
    const int hours = col("sum_entries_date_diff");
    if (look.row == 0) {
        if (look.col == hours)
            look.margin = hoursLabelMargin;
        return;
    }
    // Empty cells, such as the separator's, get no suffix; the hours column would otherwise show a
    // bare slash there. With three entries the hours gain "/3".
    if (look.text.isEmpty())
        return;
    // Week numbers and entry counts are for the screen only.
    if (look.col == col("min_entries_date_from") || look.col == col("max_entries_date_until"))
        look.text += qs(AppRules::weekSuffix(Rows->Cells(look.col, look.row)));
    else if (look.col == hours)
        look.text += qs("/" + Rows->Cells(col("count_entries_date_from"), look.row));
}

void TAppointmentsPage::printCell(int col, int row, TRect& rect) {
    QPainter* canvas = Rows->printCanvas();
    if (!canvas)
        return;
    if (hasExtraRows() && row == Rows->RowCount() - 2) {
        // The separator is one text line of blank paper.
        const int line = canvas->fontMetrics().height();
        rect.Top += line;
        rect.Bottom += line;
    }
    if (row == 0 && col == this->col("sum_entries_date_diff")) {
        const int width = canvas->fontMetrics().horizontalAdvance(qs(Rows->Cells(col, row)));
        // With a right edge of 1000 and a label 200 wide the left edge becomes 590; a cell that
        // already starts further right keeps its own edge.
        rect.Left = std::max(rect.Left, rect.Right - hoursLabelPrintMargin - width);
    }
}

void TAppointmentsPage::endDoc(TRect& rect) {
    if (!hasExtraRows())
        return;
    // A printout always ends with its total.
    const int last = Rows->Selection().Bottom;
    const int separator = Rows->RowCount() - 2;
    const int total = Rows->RowCount() - 1;
    // With the separator in row 4 and the total in row 5, a selection ending in row 3 adds both,
    // one ending in row 4 adds the total, and one ending in row 5 adds nothing.
    if (last >= total)
        return;
    if (last < separator)
        Rows->printRow(separator, rect);
    Rows->printRow(total, rect);
}

// ---------------------------------------------------------------- storing the code

void TAppointmentsPage::codeChosen(const Code& code) {
    if (!editing())
        return;
    // updateStatement takes the code from this cell, so the name has to be there before the row is
    // stored.
    setCell("CODE_NAME", code.name);
    Rows->storeRow();
}

std::string TAppointmentsPage::updateStatement(const id_t& id) {
    // The code's charge replaces the row's, also a charge cancelled in time.
    const Code code = codeByName(cell("CODE_NAME"));
    // The code is stored as its colour, not its name; writeDerived turns the colour back into the
    // name.
    return AppStatements::codeStatement(dialect(), id, colorValue(code.color),
                                        amountOf(code.charge));
}

void TAppointmentsPage::store(const id_t& id) {
    // The base stores first, so an exception from it leaves planChanged as it was.
    TListPage::store(id);
    if (!id.empty())
        archive().planChanged = true;
}

// ---------------------------------------------------------------- commands

std::string TAppointmentsPage::insertFor(int color, const std::string& info,
                                         const std::string& charge) {
    // Filled in by insertApp; the refresh is given it so that the callers can go on with the new
    // appointment.
    std::string id;
    window().conflictRule([&] {
        insertApp(query, false, color, id, userName(), info, personId(), personId(),
                  amountOf(charge).plain());
    });
    window().setChanged(true);
    Rows->refresh(id);
    return id;
}

void TAppointmentsPage::appsNew1Click() {
    // An appointment is made for the selected person only.
    if (editing() || personId().empty())
        return;
    const Code code = codeByColor(std::to_string(config.newCodeColor));
    insertFor(colorValue(code.color), {}, code.charge);
    // Cleared after the insert so that it applies to the new appointment's first text; OnStored
    // sets it again.
    archive().infoAffectsPlan = false;
    Info->setFocus(Qt::OtherFocusReason);
}

void TAppointmentsPage::appsDuplicate1Click() {
    if (archive().changeGuard().empty())
        return;
    // The colour, text and charge are handed to the copy; the paid and cancelled marks are not.
    insertFor(colorValue(data("COLOR")), data("INFOTEXT"), data("CHARGE"));
    archive().modify1Click();
}

void TAppointmentsPage::appsDelete1Click() {
    const id_t id = archive().changeGuard();
    if (id.empty())
        return;
    if (!yesNoBox(loadStr(30), QMessageBox::Warning, true))
        return;
    Rows->readRow(true);
    // Its documents go back to the work lists.
    window().conflictRule([&] { cancelLinks(query, id); });
    // The flags are set after removeApp, so a removal that throws does not mark the plan as
    // changed.
    window().rollbackRule([&] {
        removeApp(query, id);
        archive().planChanged = true;
        window().setChanged(true);
    });
    Rows->clearRow(Rows->Row());
    Rows->refreshNext();
}

void TAppointmentsPage::appsDetails1Click() {
    const id_t id = archive().changeGuard();
    if (id.empty())
        return;
    if (!Fdetails1)
        throw PROG_EXCEPTION("The details dialog is missing");
    const Currency::Amount charge = amountOf(data("CHARGE"));
    bool paid = data("PAID") != "0";
    const bool wasCancelled = data("CANCELLED") != "0";
    bool cancelled = wasCancelled;
    // The sign of the charge carries the in-time mark: a stored -50 opens the dialog with it set,
    // and signedCharge takes the dialog's answer back into the amount.
    bool inTime = charge.sign() < 0;
    Fdetails1->setWindowTitle(qs(id));
    Fdetails1->CreatedBy->setText(qs(cell("CREATED_BY")));
    Fdetails1->Created->setText(qs(cell("CREATED_DATE")));
    // The dialog changes the three values in place; mrIgnore leaves before anything is written.
    if (Fdetails1->editAppointment(paid, cancelled, inTime) == mrIgnore)
        return;
    const Currency::Amount signedCharge = AppRules::signedCharge(charge, inTime);
    Rows->readRow(true);
    // Links are cancelled on the step to cancelled; storing an appointment that was cancelled
    // before, or reviving one, leaves them alone.
    if (cancelled && !wasCancelled)
        window().conflictRule([&] { cancelLinks(query, id); });
    window().rollbackRule([&] {
        query.execSQL(
            AppStatements::detailsStatement(dialect(), id, cancelled, paid, signedCharge));
        // Written after the statement, so one that throws leaves the grid's data unchanged. CHARGE
        // has to be in place before writeDerived works out the price from it.
        setData("PAID", paid ? "1" : "0");
        setData("CANCELLED", cancelled ? "1" : "0");
        setData("CHARGE", signedCharge.plain());
        writeDerived(Rows->Row());
        archive().planChanged = true;
        window().setChanged(true);
    });
    // The paid mark and the price both enter the total, so it is worked out again.
    updateSummary(Rows->Row(), 1);
}

void TAppointmentsPage::appsSelect1Click() {
    if (Rows->rowSelected() == 0)
        return;
    // The plan's entries are not selected here: the flag leaves that to whoever opened the
    // archive, once the modal result has ended it.
    archive().selectRequested = true;
    archive().setModalResult(mrOk);
}
