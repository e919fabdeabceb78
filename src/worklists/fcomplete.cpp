/*
 * Builds a modal dialog of three check boxes, a date picker and two buttons, and turns clicks and
 * keys into a modal result. The caller runs preset, shows the dialog, and reads answer afterwards;
 * the answers live only in the controls. A click on a charge box takes a snapshot of both boxes
 * and the picker, passes it through CompletionRules with the invoice-fixed flag, and writes the
 * result back. OK gives mrOk, while Cancel, Escape and the close box give mrIgnore, subject to the
 * Cancel button being enabled. An event filter on the picker and its calendar keeps track of when
 * the calendar opens and closes.
 */
#include "worklists/fcomplete.h"

#include "app/dialogkeys.h"
#include "controls/calendarpopup.h"
#include "controls/fixedcheckbox.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCloseEvent>
#include <QDateEdit>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <array>

TFcomplete1* Fcomplete1 = nullptr;

TFcomplete1::TFcomplete1(QWidget* owner) : TFbase1(owner) {
    setObjectName(QStringLiteral("Fcomplete1"));
    setWindowTitle(QStringLiteral("Completion"));
    setFixedDialogLook();
    buildLayout();
    connectHandlers();
    new ArrowFocus(*this, [this](QKeyEvent* key) { return FormKeyDown(key); });
}

TFcomplete1::~TFcomplete1() {
    // Deleting another instance must leave the global pointer to the shared dialog intact.
    if (Fcomplete1 == this)
        Fcomplete1 = nullptr;
}

void TFcomplete1::buildLayout() {
    RepurchaseBox = new TFixedCheckBox(QStringLiteral("&Repurchase"));
    RepurchaseBox->setObjectName(QStringLiteral("RepurchaseBox"));
    ChargeUntilBox =
        new TFixedCheckBox(QStringLiteral("Charge &using the appointment its until date"));
    ChargeUntilBox->setObjectName(QStringLiteral("ChargeUntilBox"));
    ChargeDateBox = new TFixedCheckBox(QStringLiteral("Charge &date:"));
    ChargeDateBox->setObjectName(QStringLiteral("ChargeDateBox"));
    DatePicker1 = new QDateEdit;
    DatePicker1->setObjectName(QStringLiteral("DatePicker1"));
    CalendarPopup::prepare(DatePicker1);
    DatePicker1->setDisplayFormat(QLocale().dateFormat(QLocale::LongFormat));
    DatePicker1->setDateRange(QDate(1900, 1, 1), QDate(2999, 12, 31));
    DatePicker1->setMinimumWidth(249);
    OkButton = new QPushButton(QStringLiteral("&OK"));
    OkButton->setObjectName(QStringLiteral("OkButton"));
    CancelButton = new QPushButton(QStringLiteral("&Cancel"));
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    // Without auto-default, Return does not press a focused button; FormKeyPress decides what it
    // means.
    for (QPushButton* button : {OkButton, CancelButton}) {
        button->setAutoDefault(false);
        button->setFixedSize(75, 25);
    }

    Bevel1 = new QFrame;
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameShape(QFrame::Box);
    Bevel1->setFrameShadow(QFrame::Sunken);
    auto* boxes = new QVBoxLayout(Bevel1);
    boxes->setContentsMargins(16, 10, 16, 10);
    boxes->setSpacing(10);
    boxes->addWidget(RepurchaseBox);
    boxes->addWidget(ChargeUntilBox);
    boxes->addWidget(ChargeDateBox);
    boxes->addWidget(DatePicker1, 0, Qt::AlignLeft);

    auto* buttons = new QVBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OkButton);
    buttons->addSpacing(20);
    buttons->addWidget(CancelButton);
    buttons->addStretch(1);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 8, 16, 8);
    layout->setSpacing(15);
    layout->addWidget(Bevel1, 1);
    layout->addLayout(buttons);

    setTabOrder(RepurchaseBox, ChargeUntilBox);
    setTabOrder(ChargeUntilBox, ChargeDateBox);
    setTabOrder(ChargeDateBox, DatePicker1);
    setTabOrder(DatePicker1, OkButton);
    setTabOrder(OkButton, CancelButton);
    // Each dimension takes the larger value: a hint of 380 by 170 gives 409 by 170.
    setDesignedSize(sizeHint().expandedTo(QSize(409, 158)));
    Panel1->raise();
}

void TFcomplete1::connectHandlers() {
    ChargeUntilBox->OnClick = [this](QObject*) { guarded([this] { ChargeUntilBoxClick(); }); };
    ChargeDateBox->OnClick = [this](QObject*) { guarded([this] { ChargeDateBoxClick(); }); };
    connect(OkButton, &QPushButton::clicked, this, [this] { setModalResult(mrOk); });
    connect(CancelButton, &QPushButton::clicked, this,
            [this] { guarded([this] { CancelButtonClick(); }); });
    DatePicker1->installEventFilter(this);
    DatePicker1->calendarWidget()->installEventFilter(this);
}

void TFcomplete1::Refresh() {
    TRACE_METHOD("TFcomplete1", "Refresh");
}

// ---------------------------------------------------------------- the caller's side

void TFcomplete1::preset(const CompletionRules::Presets& presets) {
    invoiceFixed = presets.invoiceFixed;
    // A flag left from an earlier showing would make the picker's first Return pass by without
    // opening the calendar.
    closeUp = false;
    const std::array<std::pair<TFixedCheckBox*, CompletionRules::Box>, 3> boxes{{
        {RepurchaseBox, presets.repurchase},
        {ChargeUntilBox, presets.chargeUntil},
        {ChargeDateBox, presets.chargeDate},
    }};
    for (const auto& [box, state] : boxes) {
        box->SetChecked(state.checked);
        box->setEnabled(state.enabled);
    }
    // The picker limits the date to its range of 1900 to 2999 and ignores an invalid one, which
    // would leave the previously shown date in place.
    DatePicker1->setDate(DateTime::toQDate(presets.date));
    DatePicker1->setEnabled(presets.picker.enabled);
    CancelButton->setEnabled(presets.cancelEnabled);
}

CompletionRules::Answer TFcomplete1::answer() const {
    // The order must match the fields of Answer: the first three are all bool, so a swap would
    // still compile. The date is returned even while the picker is disabled; chargeDate tells
    // whether that box was checked.
    return {RepurchaseBox->isChecked(), ChargeUntilBox->isChecked(), ChargeDateBox->isChecked(),
            DateTime::fromQDate(DatePicker1->date())};
}

// ---------------------------------------------------------------- the boxes

void TFcomplete1::FormActivate() {
    // A disabled box cannot take the focus, so in that case it stays where it is.
    if (RepurchaseBox->isEnabled())
        RepurchaseBox->setFocus(Qt::OtherFocusReason);
}

CompletionRules::ChargeBoxes TFcomplete1::chargeBoxes() const {
    return {ChargeUntilBox->isChecked(), ChargeDateBox->isChecked(), DatePicker1->isEnabled()};
}

void TFcomplete1::setChargeBoxes(const CompletionRules::ChargeBoxes& boxes) {
    ChargeUntilBox->SetChecked(boxes.chargeUntil);
    ChargeDateBox->SetChecked(boxes.chargeDate);
    DatePicker1->setEnabled(boxes.pickerEnabled);
}

void TFcomplete1::ChargeDateBoxClick() {
    // The new states are applied before the focus moves, because a picker that is still disabled
    // would refuse it. Checking the date while until is checked turns until, date, picker from
    // true, true, false into false, true, true.
    setChargeBoxes(CompletionRules::chargeDateClicked(chargeBoxes(), invoiceFixed));
    if (ChargeDateBox->isChecked())
        DatePicker1->setFocus(Qt::OtherFocusReason);
}

void TFcomplete1::ChargeUntilBoxClick() {
    setChargeBoxes(CompletionRules::chargeUntilClicked(chargeBoxes(), invoiceFixed));
}

void TFcomplete1::CancelButtonClick() {
    // Escape and the caption key also arrive here without a real button click, so the enabled
    // state has to be tested explicitly.
    if (CancelButton->isEnabled())
        setModalResult(mrIgnore);
}

void TFcomplete1::closeEvent(QCloseEvent* event) {
    // Only a modal showing without a result is handled here; once OK or Cancel has set one, the
    // close goes straight to the base class.
    if (modalResult() == mrNone && showingModal()) {
        // The close box closes as Cancel does, and not while Cancel may not.
        if (!CancelButton->isEnabled()) {
            event->ignore();
            return;
        }
        setModalResult(mrIgnore);
    }
    TFbase1::closeEvent(event);
}

// ---------------------------------------------------------------- keys

bool TFcomplete1::pickerHasFocus() const {
    const QWidget* focus = QApplication::focusWidget();
    // Counts children of the picker in the same window as well; no focus widget at all means
    // false.
    return focus && (focus == DatePicker1 || DatePicker1->isAncestorOf(focus));
}

bool TFcomplete1::FormKeyPress(QKeyEvent* event) {
    if (clickByCaptionKey(event, {OkButton}))
        return true;
    // Escape and the Cancel key go through the rule of its button: nothing
    // happens while Cancel is disabled.
    if (event->key() == Qt::Key_Escape || plainKey(event) == captionKey(CancelButton)) {
        CancelButtonClick();
        return true;
    }
    // Inside the picker Return belongs to DatePicker1KeyDown, which opens the calendar with it.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !pickerHasFocus()) {
        setModalResult(mrOk);
        return true;
    }
    return TFbase1::FormKeyPress(event);
}

bool TFcomplete1::FormKeyDown(QKeyEvent* event) {
    // The picker needs the arrows itself, to move between the date's sections and change their
    // values.
    if (pickerHasFocus())
        return false;
    return moveFocusByArrow(event->key(), {RepurchaseBox, ChargeUntilBox, ChargeDateBox,
                                           DatePicker1, OkButton, CancelButton});
}

bool TFcomplete1::DatePicker1KeyDown(QKeyEvent* event) {
    if (closeUp || CalendarPopup::isOpen(DatePicker1)) {
        // The key that follows the closing of the calendar goes on as it is.
        closeUp = false;
        return false;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        CalendarPopup::open(DatePicker1);
        return true;
    }
    return false;
}

void TFcomplete1::DatePicker1DropDown() {
    CalendarPopup::fitToContents(DatePicker1);
}

void TFcomplete1::DatePicker1CloseUp() {
    // Set before the timer is queued, so that a Return arriving in between does not reopen the
    // calendar.
    closeUp = true;
    // A Right arrow for the picker once the calendar is gone: it clears the
    // flag and moves on in the picker's text.
    QTimer::singleShot(0, this, [this] {
        // If the focus has gone elsewhere, the flag stays set until the picker's next key press or
        // the next preset.
        if (!DatePicker1->hasFocus())
            return;
        QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
        // sendEvent delivers at once, so the local event object is enough. The key passes through
        // eventFilter to DatePicker1KeyDown, which clears closeUp and returns false, and then the
        // picker itself handles it.
        QApplication::sendEvent(DatePicker1, &right);
    });
}

bool TFcomplete1::eventFilter(QObject* watched, QEvent* event) {
    if (watched == DatePicker1 && event->type() == QEvent::KeyPress) {
        // Starts as false, so the key goes on to the base class and the picker unless
        // DatePicker1KeyDown claims it.
        bool consumed = false;
        guarded([&] { consumed = DatePicker1KeyDown(static_cast<QKeyEvent*>(event)); });
        if (consumed)
            return true;
    } else if (watched == DatePicker1->calendarWidget()) {
        // QDateEdit has no signals for its popup, so showing and hiding the calendar widget stand
        // in for them.
        if (event->type() == QEvent::Show)
            guarded([this] { DatePicker1DropDown(); });
        else if (event->type() == QEvent::Hide)
            guarded([this] { DatePicker1CloseUp(); });
    }
    return TFbase1::eventFilter(watched, event);
}
