/*
 * Runs a modal dialog in which the user sets a date and time span, two repeat numbers and a ticked
 * list of employees. The caller puts the span into the pickers with setSpan and then calls view,
 * which takes the daily time window from its from and until arguments. While the dialog is open,
 * picker changes and arrow keys go through snapToWeek for dates and through the window for times,
 * with signals blocked during each correction so that it does not trigger itself. On OK, FormClose
 * checks the input and hands the ticked ids and the new span back through members that view shares
 * with it. The row order of the list and of itemIds must stay the same, since ids are looked up by
 * row.
 */
#include "planner/frange.h"

#include "app/basetools.h"
#include "app/dialogkeys.h"
#include "controls/calendarpopup.h"
#include "controls/fixedcheckbox.h"
#include "planner/cell.h"

#include <QCalendarWidget>
#include <QDateEdit>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimeEdit>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

TFrange1* Frange1 = nullptr;

namespace {

constexpr int minutesPerDay = 1440;

// The remainder keeps the result below 1440, so a time part that comes out as a full 1440 minutes
// becomes 0:00 and not an invalid time.
QTime timeOfDay(TDateTime value) {
    const long long minutes = toMinutes(DateTime::timePart(value)) % minutesPerDay;
    return QTime(0, 0).addSecs(static_cast<int>(minutes) * 60);
}

// The reverse of timeOfDay, to the minute: 18:00 gives 1080 / 1440 = 0.75. Seconds are dropped.
TDateTime dayFraction(const QTime& time) {
    return (time.hour() * 60 + time.minute()) / static_cast<double>(minutesPerDay);
}

long long minuteOfDay(TDateTime value) {
    return toMinutes(DateTime::timePart(value)) % minutesPerDay;
}

// The mask permits two digits but requires none, so the field can be left empty or hold 0.
// rangeNumber deals with both when the value is read.
QLineEdit* numberEdit(const char* name) {
    auto* edit = new QLineEdit;
    edit->setObjectName(QString::fromUtf8(name));
    edit->setInputMask(QStringLiteral("00; "));
    edit->setMaxLength(2);
    edit->setFixedWidth(32);
    return edit;
}

QDateEdit* datePicker(const char* name) {
    auto* picker = new QDateEdit;
    picker->setObjectName(QString::fromUtf8(name));
    // A QDateEdit has a calendarWidget() only while its calendar popup is enabled, and
    // connectHandlers and eventFilter use that widget without a null check.
    CalendarPopup::prepare(picker);
    picker->setDisplayFormat(QLocale().dateFormat(QLocale::LongFormat));
    picker->setDateRange(QDate(1900, 1, 1), QDate(2999, 12, 31));
    // A typed date counts once the typing ends (Enter, a key other than a
    // digit, leaving the field): the first digit of "15" alone is not the day.
    picker->setKeyboardTracking(false);
    picker->setMinimumWidth(256);
    return picker;
}

QTimeEdit* timePicker(const char* name) {
    auto* picker = new QTimeEdit;
    picker->setObjectName(QString::fromUtf8(name));
    picker->setDisplayFormat(QStringLiteral("H:mm"));
    // The "1" of "12" alone lies before the day's window and would be pushed
    // back to its start; a typed time counts once the typing ends.
    picker->setKeyboardTracking(false);
    picker->setMinimumWidth(105);
    return picker;
}

} // namespace

// Turns a total in days into minutes, rounded to tens: 0.3 days are 432 minutes, 43.2 tens, so
// 430. A quotient of exactly 2.5 gives 20, and 3.5 gives 40.
int plannedMinutes(double plannedTotal) {
    // nearbyint rounds halves to even in the default rounding mode.
    return static_cast<int>(std::nearbyint(plannedTotal * minutesPerDay / 10.0)) * 10;
}

// Tests that the start leaves at least one unit before the day's closing time and that the end
// lies at least one unit after its opening time. With a window of 8:00 to 18:00 and a unit of
// 1/24, the start may be 17:00 at the latest and the end 9:00 at the earliest. It does not test
// whether the start lies before 8:00; TimePickerChange handles that.
bool spanWithinDayWindow(TDateTime from, TDateTime until, TDateTime rangeFrom, TDateTime rangeUntil,
                         double unit) {
    double dayStart = DateTime::timePart(rangeFrom);
    double dayEnd = DateTime::timePart(rangeUntil);
    // A window that ends at midnight has a time part of 0, which would put the closing time at the
    // start of the day. As 1.0 it means the end of the day, so with a unit of 1/24 a start up to
    // 23:00 passes.
    if (minuteOfDay(rangeUntil) == 0)
        dayEnd = 1.0;
    // An end at midnight closes the previous day: it always passes.
    if (minuteOfDay(until) == 0)
        dayStart = -1.0;
    // Both sides are compared as whole minutes, so that tiny errors in the day fractions cannot
    // reject a time lying exactly on the limit.
    return toMinutes(from) <= toMinutes(DateTime::datePart(from) + dayEnd - unit) &&
           toMinutes(until) >= toMinutes(DateTime::datePart(until) + dayStart + unit);
}

// The result is at least 1: "7" gives 7, while "0" and text that strToInt rejects with an
// Exception give 1.
int rangeNumber(const std::string& text) {
    try {
        const int value = strToInt(text);
        return value <= 0 ? 1 : value;
    } catch (const Exception&) {
        return 1;
    }
}

// ---------------------------------------------------------------- construction

TFrange1::TFrange1(QWidget* owner) : TFbase1(owner) {
    setObjectName(QStringLiteral("Frange1"));
    setWindowTitle(QStringLiteral("Set range"));
    setFixedDialogLook();
    // The widgets must exist before connectHandlers, which connects their signals and walks
    // through the dialog's children.
    buildLayout();
    connectHandlers();
}

TFrange1::~TFrange1() {
    // Another instance may have taken over the global pointer, so it is cleared only if it still
    // points here.
    if (Frange1 == this)
        Frange1 = nullptr;
}

void TFrange1::buildLayout() {
    DatePicker1 = datePicker("DatePicker1");
    TimePicker1 = timePicker("TimePicker1");
    DatePicker2 = datePicker("DatePicker2");
    TimePicker2 = timePicker("TimePicker2");
    CountEdit = numberEdit("CountEdit");
    TotalEdit = numberEdit("TotalEdit");
    Label1 = new QLabel(QStringLiteral("&Repeat range every"));
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setBuddy(CountEdit);
    Label2 = new QLabel(QStringLiteral("weeks for as long as"));
    Label2->setObjectName(QStringLiteral("Label2"));
    Label3 = new QLabel(QStringLiteral("weeks"));
    Label3->setObjectName(QStringLiteral("Label3"));
    CheckListBox1 = new QListWidget;
    CheckListBox1->setObjectName(QStringLiteral("CheckListBox1"));
    SelectBox = new TFixedCheckBox(QStringLiteral("Select &all"));
    SelectBox->setObjectName(QStringLiteral("SelectBox"));
    OkButton = new QPushButton(QStringLiteral("&OK"));
    OkButton->setObjectName(QStringLiteral("OkButton"));
    CancelButton = new QPushButton(QStringLiteral("&Cancel"));
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    // An auto-default button in a dialog can be pressed by Enter on its own. With this off, Enter
    // is left to FormKeyPress, which treats the date pickers differently.
    for (QPushButton* button : {OkButton, CancelButton}) {
        button->setAutoDefault(false);
        button->setFixedWidth(75);
    }

    Grid = new QGridLayout(this);
    Grid->setContentsMargins(7, 8, 8, 11);
    Grid->setVerticalSpacing(14);
    Grid->addWidget(DatePicker1, 0, 0, 1, 4);
    Grid->addWidget(TimePicker1, 0, 4);
    Grid->addWidget(DatePicker2, 1, 0, 1, 4);
    Grid->addWidget(TimePicker2, 1, 4);
    // A nested layout takes its spacing from the grid, which has none of its
    // own once its two spacings differ: the labels keep theirs explicitly.
    auto* numbers = new QHBoxLayout;
    numbers->setSpacing(6);
    numbers->addWidget(Label1);
    numbers->addWidget(CountEdit);
    numbers->addWidget(Label2);
    numbers->addWidget(TotalEdit);
    numbers->addWidget(Label3);
    numbers->addStretch(1);
    Grid->addLayout(numbers, 2, 0, 1, 5);
    Grid->addWidget(CheckListBox1, 3, 0, 1, 5);
    Grid->setRowStretch(3, 1);
    Grid->addWidget(SelectBox, 4, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OkButton);
    buttons->addStretch(1);
    buttons->addWidget(CancelButton);
    buttons->addStretch(1);
    Grid->addLayout(buttons, 5, 0, 1, 5);

    setTabOrder(DatePicker1, TimePicker1);
    setTabOrder(TimePicker1, DatePicker2);
    setTabOrder(DatePicker2, TimePicker2);
    setTabOrder(TimePicker2, CountEdit);
    setTabOrder(CountEdit, TotalEdit);
    setTabOrder(TotalEdit, CheckListBox1);
    setTabOrder(CheckListBox1, SelectBox);
    setTabOrder(SelectBox, OkButton);
    setTabOrder(OkButton, CancelButton);
    fitSize();
    Panel1->raise();
}

void TFrange1::fitSize() {
    // Width and height grow separately: a layout minimum of 430 x 380 gives 430 x 400.
    setDesignedSize(QSize(416, 400).expandedTo(layout()->totalMinimumSize()));
}

void TFrange1::connectHandlers() {
    connect(DatePicker1, &QDateEdit::dateChanged, this,
            [this] { guarded([this] { DatePicker1Change(); }); });
    connect(DatePicker2, &QDateEdit::dateChanged, this,
            [this] { guarded([this] { DatePicker2Change(); }); });
    connect(TimePicker1, &QTimeEdit::timeChanged, this,
            [this] { guarded([this] { TimePickerChange(TimePicker1); }); });
    connect(TimePicker2, &QTimeEdit::timeChanged, this,
            [this] { guarded([this] { TimePickerChange(TimePicker2); }); });
    // The loop over all children at the end of this method may install the same filter again. Qt
    // then moves it and does not add a second one, so each event still passes through eventFilter
    // once.
    for (QDateEdit* picker : {DatePicker1, DatePicker2}) {
        picker->installEventFilter(this);
        picker->calendarWidget()->installEventFilter(this);
    }
    setExitHandler(CountEdit, [this] { CountEditExit(); });
    setExitHandler(TotalEdit, [this] { TotalEditExit(); });
    SelectBox->OnClick = [this](QObject*) { guarded([this] { SelectBoxClick(); }); };
    connect(OkButton, &QPushButton::clicked, this, [this] { setModalResult(mrOk); });
    // With mrIgnore, FormClose skips its checks and leaves the span as it was.
    connect(CancelButton, &QPushButton::clicked, this, [this] { setModalResult(mrIgnore); });
    // The wheel moves through the list wherever the pointer is.
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
}

// ---------------------------------------------------------------- showing

int TFrange1::view(TDateTime& from, TDateTime& until, std::vector<std::string>& out, int total,
                   int count) {
    // The ids and the rows are cleared together, because fillList appends to both and FormClose
    // matches them by index.
    itemIds.clear();
    CheckListBox1->clear();
    fillList();
    // FormClose writes the ticked ids through this pointer. It refers to the caller's vector, so
    // it is set only while exec runs and is null afterwards.
    output = &out;
    // The count parameter is the interval in weeks and total the number of weeks the repetition
    // lasts. In the signature total comes first, so two swapped arguments would still compile.
    CountEdit->setText(QString::number(count));
    TotalEdit->setText(QString::number(total));
    // The picked dates start from what the pickers show, not from the arguments, so setSpan has to
    // come before view. datePickerChange later compares against them to detect a real change.
    pickedFrom = DateTime::fromQDate(DatePicker1->date());
    pickedUntil = DateTime::fromQDate(DatePicker2->date());
    // During exec these hold the caller's span and serve as the daily window. FormClose replaces
    // them after a valid OK; otherwise the caller gets its own values back below.
    rangeFrom = from;
    rangeUntil = until;
    const int result = exec();
    output = nullptr;
    from = rangeFrom;
    until = rangeUntil;
    return result;
}

// Signals are blocked because the change handlers would snap the new dates relative to the old
// picked ones and push the times into a window left from an earlier call. The picked dates are not
// updated here; view reads them from the pickers.
void TFrange1::setSpan(TDateTime from, TDateTime until) {
    for (QWidget* picker :
         std::initializer_list<QWidget*>{DatePicker1, DatePicker2, TimePicker1, TimePicker2})
        picker->blockSignals(true);
    DatePicker1->setDate(DateTime::toQDate(from));
    DatePicker2->setDate(DateTime::toQDate(until));
    TimePicker1->setTime(timeOfDay(from));
    TimePicker2->setTime(timeOfDay(until));
    for (QWidget* picker :
         std::initializer_list<QWidget*>{DatePicker1, DatePicker2, TimePicker1, TimePicker2})
        picker->blockSignals(false);
}

int TFrange1::countValue() const {
    return rangeNumber(CountEdit->text().trimmed().toStdString());
}

int TFrange1::totalValue() const {
    return rangeNumber(TotalEdit->text().trimmed().toStdString());
}

void TFrange1::Refresh() {
    TRACE_METHOD("TFrange1", "Refresh");
}

// The id goes to the end of itemIds and the row to the end of the list, so row i belongs to
// itemIds[i]. Sorting the list or adding rows elsewhere would break this.
void TFrange1::addItem(const std::string& id, const std::string& text, bool checked) {
    itemIds.push_back(id);
    auto* item = new QListWidgetItem(QString::fromStdString(text), CheckListBox1);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

// New rows take their tick from "Select all" as it stands, so the box and the list agree when the
// dialog opens.
void TFrange1::fillList() {
    const bool checked = SelectBox->isChecked();
    for (const Person& person : employees) {
        addItem(person.PERSONAL_ID,
                person.LASTNAME + " (" + minutesToText(plannedMinutes(person.plannedTotal)) + "/" +
                    std::to_string(person.plannedEntries) + ")",
                checked);
    }
}

// isHidden() reports only an explicit hide, so the test does not depend on whether the dialog
// itself is already on screen.
void TFrange1::FormActivate() {
    if (!CountEdit->isHidden())
        CountEdit->setFocus();
    else
        CheckListBox1->setFocus();
}

void TFrange1::SelectBoxClick() {
    const Qt::CheckState state = SelectBox->isChecked() ? Qt::Checked : Qt::Unchecked;
    for (int i = 0; i < CheckListBox1->count(); ++i)
        CheckListBox1->item(i)->setCheckState(state);
    CheckListBox1->setFocus();
}

// ---------------------------------------------------------------- pickers

void TFrange1::showDate(QDateEdit* picker, TDateTime date) {
    // Without the blocker, setDate would emit dateChanged and lead back into datePickerChange.
    const QSignalBlocker block(picker);
    picker->setDate(DateTime::toQDate(date));
    if (CalendarPopup::isOpen(picker)) {
        picker->calendarWidget()->setSelectedDate(DateTime::toQDate(date));
        picker->calendarWidget()->update();
    }
}

// The picked reference is pickedFrom or pickedUntil and still holds the previous date, which
// snapToWeek receives along with the new one. The result is stored and shown again, as it can
// differ from the date the user chose.
void TFrange1::datePickerChange(QDateEdit* picker, TDateTime& picked) {
    const TDateTime chosen = DateTime::fromQDate(picker->date());
    if (toMinutes(chosen) == toMinutes(picked))
        return;
    picked = snapToWeek(chosen, picked);
    showDate(picker, picked);
}

void TFrange1::DatePicker1Change() {
    datePickerChange(DatePicker1, pickedFrom);
}

void TFrange1::DatePicker2Change() {
    datePickerChange(DatePicker2, pickedUntil);
}

// Puts the stored date back into the picker once the calendar is closed, so that both agree.
void TFrange1::DatePicker1CloseUp() {
    showDate(DatePicker1, pickedFrom);
}

void TFrange1::DatePicker2CloseUp() {
    showDate(DatePicker2, pickedUntil);
}

void TFrange1::DatePickerDropDown(QDateEdit* picker) {
    CalendarPopup::fitToContents(picker);
}

// Returns true if the key has been used up, which keeps QDateEdit from also acting on it. An open
// calendar handles its own keys.
bool TFrange1::DatePickerKeyDown(QDateEdit* picker, QKeyEvent* event) {
    if (CalendarPopup::isOpen(picker))
        return false;
    // Keyboard tracking is off, so typed digits have not reached the picked date yet. If "15" is
    // typed over day 10 and Right follows, interpretText first emits dateChanged, and the step
    // then starts from the date just typed, not from day 10.
    if (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right ||
        event->key() == Qt::Key_Up || event->key() == Qt::Key_Down ||
        event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        picker->interpretText(); // a typed date first, then the key
    int step = 0;
    switch (event->key()) {
    case Qt::Key_Left:
        step = -1;
        break;
    case Qt::Key_Right:
        step = 1;
        break;
    // Up goes back a week and Down forward, as in a calendar sheet; the spin box's own Up would
    // raise the value.
    case Qt::Key_Up:
        step = -7;
        break;
    case Qt::Key_Down:
        step = 7;
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        CalendarPopup::open(picker);
        return true;
    default:
        return false;
    }
    TDateTime& picked = picker == DatePicker1 ? pickedFrom : pickedUntil;
    picked = snapToWeek(picked + step, picked);
    showDate(picker, picked);
    return true;
}

// With a window of 8:00 to 18:00, 7:15 becomes 8:00 and 19:00 becomes 18:00. A window ending at
// midnight has latest 0 and so no upper limit.
void TFrange1::TimePickerChange(QTimeEdit* picker) {
    // The times stay inside the daily window of the span given by the caller.
    const long long chosen = picker->time().hour() * 60 + picker->time().minute();
    const long long earliest = minuteOfDay(rangeFrom);
    const long long latest = minuteOfDay(rangeUntil);
    // A default QTime is invalid, which here means that the chosen time can stay.
    QTime kept;
    if (chosen < earliest)
        kept = timeOfDay(rangeFrom);
    else if (latest != 0 && chosen > latest)
        kept = timeOfDay(rangeUntil);
    if (kept.isValid()) {
        const QSignalBlocker block(picker);
        picker->setTime(kept);
    }
}

// ---------------------------------------------------------------- edits, keys, wheel

void TFrange1::numberExit(QLineEdit* edit) {
    // Shows the number that will really be used: "07" becomes 7, and 0 becomes 1.
    edit->setText(QString::number(rangeNumber(edit->text().trimmed().toStdString())));
}

void TFrange1::CountEditExit() {
    numberExit(CountEdit);
}

void TFrange1::TotalEditExit() {
    numberExit(TotalEdit);
}

// The focus can be on the line edit inside a picker, so descendants count as the picker too.
bool TFrange1::isPicker(const QWidget* widget) const {
    for (const QWidget* picker :
         std::initializer_list<const QWidget*>{DatePicker1, DatePicker2, TimePicker1, TimePicker2})
        if (widget && (widget == picker || picker->isAncestorOf(widget)))
            return true;
    return false;
}

bool TFrange1::FormKeyPress(QKeyEvent* event) {
    QWidget* focus = focusWidget();
    // Space has no use in a picker, so it toggles the current row of the list while the focus
    // stays where it is. Without a current row the key goes on to the tests below.
    if (event->key() == Qt::Key_Space && isPicker(focus) && CheckListBox1->currentItem()) {
        QListWidgetItem* item = CheckListBox1->currentItem();
        item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        return true;
    }
    if (clickByCaptionKey(event, {OkButton, CancelButton}))
        return true;
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Enter means OK except in a date picker, where DatePickerKeyDown uses it to open the
        // calendar.
        const bool datePicker =
            focus && (focus == DatePicker1 || DatePicker1->isAncestorOf(focus) ||
                      focus == DatePicker2 || DatePicker2->isAncestorOf(focus));
        if (!datePicker) {
            setModalResult(mrOk);
            return true;
        }
    }
    return TFbase1::FormKeyPress(event);
}

void TFrange1::moveCurrentItem(int step) {
    // An empty list has to leave here, since std::clamp needs its lower limit not to exceed the
    // upper one, and count - 1 would be -1.
    const int count = CheckListBox1->count();
    if (count == 0)
        return;
    // Without a current row currentRow() is -1, so the first step selects row 0 in either
    // direction: -2 is clamped to 0, and -1 + 1 is 0.
    const int row = std::clamp(CheckListBox1->currentRow() + step, 0, count - 1);
    CheckListBox1->setCurrentRow(row);
}

void TFrange1::FormMouseWheelUp() {
    moveCurrentItem(-1);
}

void TFrange1::FormMouseWheelDown() {
    moveCurrentItem(1);
}

void TFrange1::wheelEvent(QWheelEvent* event) {
    // Each event moves one row, however large the delta. A purely horizontal movement has a delta
    // of 0 and moves nothing.
    const int delta = event->angleDelta().y();
    if (delta > 0)
        FormMouseWheelUp();
    else if (delta < 0)
        FormMouseWheelDown();
    event->accept();
}

bool TFrange1::eventFilter(QObject* watched, QEvent* event) {
    // The code below uses both pickers, so while either is null the event goes straight to the
    // base class.
    if (!DatePicker1 || !DatePicker2)
        return TFbase1::eventFilter(watched, event);
    // Returning true keeps the wheel from the widget under the pointer; a date or time picker
    // would otherwise change its value.
    if (event->type() == QEvent::Wheel) {
        wheelEvent(static_cast<QWheelEvent*>(event));
        return true;
    }
    for (QDateEdit* picker : {DatePicker1, DatePicker2}) {
        if (watched == picker && event->type() == QEvent::KeyPress) {
            bool consumed = false;
            guarded([&] { consumed = DatePickerKeyDown(picker, static_cast<QKeyEvent*>(event)); });
            if (consumed)
                return true;
        } else if (watched == picker->calendarWidget()) {
            if (event->type() == QEvent::Show) {
                guarded([&] { DatePickerDropDown(picker); });
            } else if (event->type() == QEvent::Hide) {
                // After the calendar's own choice has been taken.
                QTimer::singleShot(0, this, [this, picker] {
                    // This runs from the event loop after the Hide event. The dialog as context
                    // object cancels the call if it is destroyed first, and picker is captured by
                    // value because the loop variable is gone by then.
                    guarded([&] {
                        picker == DatePicker1 ? DatePicker1CloseUp() : DatePicker2CloseUp();
                    });
                });
            }
        }
    }
    return TFbase1::eventFilter(watched, event);
}

// ---------------------------------------------------------------- closing

void TFrange1::FormClose() {
    // A failed check throws before the range members are replaced and before the base class's
    // FormClose is reached. The ticked ids are written ahead of the checks.
    if (modalResult() == mrOk) {
        // A date or time still being typed (OK by its key) counts as typed.
        for (QDateTimeEdit* picker : std::initializer_list<QDateTimeEdit*>{
                 DatePicker1, TimePicker1, DatePicker2, TimePicker2})
            picker->interpretText();
        std::vector<std::string> checked;
        for (int i = 0; i < CheckListBox1->count(); ++i)
            if (CheckListBox1->item(i)->checkState() == Qt::Checked &&
                i < static_cast<int>(itemIds.size()))
                checked.push_back(itemIds[static_cast<std::size_t>(i)]);
        if (output)
            *output = checked;
        if (checked.empty())
            throw UserException(71);
        const TDateTime from =
            DateTime::fromQDate(DatePicker1->date()) + dayFraction(TimePicker1->time());
        const TDateTime until =
            DateTime::fromQDate(DatePicker2->date()) + dayFraction(TimePicker2->time());
        // Compared in whole minutes; a start and end in the same minute pass this test.
        if (toMinutes(from) > toMinutes(until))
            throw UserException(72);
        // One planning unit as a fraction of a day: 24 units give 1/24, one hour. The lower limit
        // of 1 prevents a division by zero and keeps the unit at one day at most.
        const double unit = 1.0 / std::max(1, currentSchedule.DAY_UNITS);
        if (!spanWithinDayWindow(from, until, rangeFrom, rangeUntil, unit))
            throw UserException(73);
        // Replaced only now, because the window test above still needs the caller's span. view
        // copies these values to the caller after exec.
        rangeFrom = from;
        rangeUntil = until;
    }
    TFbase1::FormClose();
}
