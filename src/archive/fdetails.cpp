/*
 * Serves persons, appointments, documents and schedules with one modal dialog whose three check
 * boxes are relabelled for each use. An edit function has applyForm set up the boxes, tabs and
 * Cancel, attaches a click hook where one box drives another, and hands over to showForm. showForm
 * notes the states, runs the dialog and compares afterwards; the caller's arguments are written
 * only when its result is not mrIgnore. The hooks would outlive a use, so they are removed both
 * before a form is set up and when the dialog closes.
 */
#include "archive/fdetails.h"

#include "app/configfile.h"
#include "app/dialogkeys.h"
#include "controls/fixedcheckbox.h"
#include "platform/messages.h"

#include <QCloseEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

TFdetails1* Fdetails1 = nullptr;

namespace {

QLabel* valueLabel(const char* name) {
    auto* label = new QLabel;
    label->setObjectName(QString::fromUtf8(name));
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    return label;
}

} // namespace

TFdetails1::TFdetails1(QWidget* owner) : TFbase1(owner) {
    setObjectName(QStringLiteral("Fdetails1"));
    setWindowTitle(QStringLiteral("Details"));
    setFixedDialogLook();
    buildLayout();
    connect(OkButton, &QPushButton::clicked, this, [this] { setModalResult(mrOk); });
    connect(CancelButton, &QPushButton::clicked, this,
            [this] { guarded([this] { CancelButtonClick(); }); });
}

TFdetails1::~TFdetails1() {
    // A pointer to another instance is left alone.
    if (Fdetails1 == this)
        Fdetails1 = nullptr;
}

void TFdetails1::buildLayout() {
    PageControl1 = new QTabWidget;
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setFocusPolicy(Qt::NoFocus);

    ATTRIBUTES = new QWidget;
    ATTRIBUTES->setObjectName(QStringLiteral("ATTRIBUTES"));
    CreatedBy = valueLabel("CreatedBy");
    Created = valueLabel("Created");
    auto* attributes = new QVBoxLayout(ATTRIBUTES);
    auto* who = new QFormLayout;
    who->addRow(QStringLiteral("created by:"), CreatedBy);
    who->addRow(QStringLiteral("created on:"), Created);
    attributes->addLayout(who);
    int index = 1;
    for (TFixedCheckBox** box : {&AttributeBox1, &AttributeBox2, &AttributeBox3}) {
        *box = new TFixedCheckBox;
        (*box)->setObjectName(QStringLiteral("AttributeBox%1").arg(index++));
        (*box)->setMinimumWidth(257);
        attributes->addWidget(*box);
    }
    attributes->addStretch(1);
    PageControl1->addTab(ATTRIBUTES, QStringLiteral("Attributes"));

    HISTORY = new QWidget;
    HISTORY->setObjectName(QStringLiteral("HISTORY"));
    Reviewed = valueLabel("Reviewed");
    Planned = valueLabel("Planned");
    Ordered = valueLabel("Ordered");
    ChargeDate = valueLabel("ChargeDate");
    auto* history = new QFormLayout(HISTORY);
    history->addRow(QStringLiteral("reviewed:"), Reviewed);
    history->addRow(QStringLiteral("planned:"), Planned);
    history->addRow(QStringLiteral("ordered:"), Ordered);
    history->addRow(QStringLiteral("charge date:"), ChargeDate);
    PageControl1->addTab(HISTORY, QStringLiteral("History"));

    OkButton = new QPushButton(QStringLiteral("&OK"));
    OkButton->setObjectName(QStringLiteral("OkButton"));
    CancelButton = new QPushButton(QStringLiteral("&Cancel"));
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    auto* buttons = new QVBoxLayout;
    for (QPushButton* button : {OkButton, CancelButton}) {
        // Qt lets an auto-default button answer Enter in a dialog; with this off, Enter is left to
        // FormKeyPress.
        button->setAutoDefault(false);
        button->setFixedWidth(75);
        buttons->addWidget(button);
    }
    buttons->addStretch(1);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(PageControl1, 1);
    layout->addLayout(buttons);
    // Both widgets of setTabOrder must already be in the same window, so these calls follow the
    // layouts that make the boxes and buttons children of this dialog.
    setTabOrder(AttributeBox1, AttributeBox2);
    setTabOrder(AttributeBox2, AttributeBox3);
    setTabOrder(AttributeBox3, OkButton);
    setTabOrder(OkButton, CancelButton);
    // The designed client size, grown where the font needs more.
    const QSize hint = sizeHint();
    // Each side is taken separately: a hint of 380 by 200 gives 409 by 200.
    setDesignedSize(QSize(std::max(409, hint.width()), std::max(177, hint.height())));
    // Later children stack above earlier ones, so the inherited Panel1 is brought back to the
    // front.
    Panel1->raise();
}

// This order ties the boxes to form.boxes and shownStates_, which are indexed the same way.
std::array<TFixedCheckBox*, 3> TFdetails1::boxes() const {
    return {AttributeBox1, AttributeBox2, AttributeBox3};
}

// ---------------------------------------------------------------- the four forms

int TFdetails1::editPerson(bool& employee, bool& hidden, bool isCreator) {
    applyForm(DetailsForms::person(employee, hidden, isCreator, administrator));
    const int result = showForm();
    if (result != mrIgnore) {
        employee = AttributeBox1->isChecked();
        hidden = AttributeBox2->isChecked();
    }
    return result;
}

int TFdetails1::editAppointment(bool& paid, bool& cancelled, bool& inTime) {
    applyForm(DetailsForms::appointment(paid, cancelled, inTime));
    // The hook is attached after applyForm, which clears all hooks. A click on box 2 recomputes
    // box 3 from its present state, and only the checked and enabled parts of the answer are
    // applied.
    AttributeBox2->OnClick = [this](QObject*) {
        const AttributeBoxForm inTimeBox = DetailsForms::inTimeAfterCancelledClick(
            {true, 59, AttributeBox3->isChecked(), AttributeBox3->isEnabled()},
            AttributeBox2->isChecked());
        AttributeBox3->SetChecked(inTimeBox.checked);
        AttributeBox3->setEnabled(inTimeBox.enabled);
    };
    const int result = showForm();
    if (result != mrIgnore) {
        paid = AttributeBox1->isChecked();
        cancelled = AttributeBox2->isChecked();
        inTime = AttributeBox3->isChecked();
    }
    return result;
}

int TFdetails1::editDocument(bool& isSigned, bool& schedule, const DocumentDates& dates) {
    applyForm(DetailsForms::document(isSigned, schedule, dates, administrator));
    Reviewed->setText(QString::fromStdString(dates.reviewedDate));
    Planned->setText(QString::fromStdString(dates.plannedDate));
    Ordered->setText(QString::fromStdString(dates.orderedDate));
    ChargeDate->setText(QString::fromStdString(DetailsForms::shownChargeDate(dates)));
    // The window title takes part in the decision, so the caller's caption must be set before this
    // call. The hook can only tick box 2; clearing box 1 again does not untick it.
    AttributeBox1->OnClick = [this](QObject*) {
        if (DetailsForms::signingSchedules(AttributeBox1->isChecked(), AttributeBox2->isEnabled(),
                                           config.signedScheduled, windowTitle().toStdString()))
            AttributeBox2->SetChecked(true);
    };
    const int result = showForm();
    if (result != mrIgnore) {
        isSigned = AttributeBox1->isChecked();
        schedule = AttributeBox2->isChecked();
    }
    return result;
}

int TFdetails1::editSchedule(bool& hidden, bool isCreator) {
    applyForm(DetailsForms::schedule(hidden, isCreator, administrator));
    const int result = showForm();
    if (result != mrIgnore)
        hidden = AttributeBox1->isChecked();
    return result;
}

void TFdetails1::applyForm(const DetailsForm& form) {
    // The hooks go first, so that none from an earlier form is attached while the states are set
    // here.
    removeHooks();
    const auto all = boxes();
    for (std::size_t i = 0; i < all.size(); ++i) {
        const AttributeBoxForm& box = form.boxes[i];
        all[i]->setVisible(box.visible);
        // The string is loaded only for a box that is shown; a hidden one gets an empty text, so
        // its captionId does not matter.
        all[i]->setText(box.visible ? QString::fromStdString(loadStr(box.captionId)) : QString());
        all[i]->SetChecked(box.checked);
        all[i]->setEnabled(box.enabled);
    }
    PageControl1->setTabVisible(PageControl1->indexOf(HISTORY), form.history);
    // The last use may have ended on the History tab, which may now be hidden.
    PageControl1->setCurrentWidget(ATTRIBUTES);
    CancelButton->setEnabled(form.cancelEnabled);
}

int TFdetails1::showForm() {
    // The starting states are taken after applyForm, so a tick that is later taken back counts as
    // no change. With boxes false, true, false, ticking and unticking the first and pressing OK
    // leaves boxesChanged false and gives mrIgnore, though exec returned mrOk.
    const auto all = boxes();
    for (std::size_t i = 0; i < all.size(); ++i)
        shownStates_[i] = all[i]->isChecked();
    const int result = exec();
    if (result == mrIgnore || !boxesChanged())
        return mrIgnore;
    return result;
}

bool TFdetails1::boxesChanged() const {
    const auto all = boxes();
    for (std::size_t i = 0; i < all.size(); ++i)
        if (all[i]->isChecked() != shownStates_[i])
            return true;
    return false;
}

void TFdetails1::removeHooks() {
    for (TFixedCheckBox* box : boxes())
        box->OnClick = nullptr;
}

// ---------------------------------------------------------------- events

void TFdetails1::FormActivate() {
    // isVisible is also false while the History page is in front, so activating the window then
    // leaves the focus where it is.
    if (AttributeBox1->isVisible() && AttributeBox1->isEnabled())
        AttributeBox1->setFocus(Qt::ActiveWindowFocusReason);
}

void TFdetails1::FormClose() {
    TFbase1::FormClose();
    // The hooks of one form never act in another.
    removeHooks();
}

void TFdetails1::CancelButtonClick() {
    // A call that does not come from the button must respect the disabled state as well.
    if (CancelButton->isEnabled())
        setModalResult(mrIgnore);
}

void TFdetails1::closeEvent(QCloseEvent* event) {
    // The window's close box is the Cancel button: it does nothing while
    // Cancel is disabled, so that an answer that must be stored is kept.
    if (modalResult() == mrNone) {
        if (!CancelButton->isEnabled()) {
            event->ignore();
            return;
        }
        setModalResult(mrIgnore);
    }
    TFbase1::closeEvent(event);
}

bool TFdetails1::FormKeyPress(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
        moveFocus(false);
        return true;
    case Qt::Key_Right:
    case Qt::Key_Down:
        moveFocus(true);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter accepts wherever the focus is; showForm still turns the result into mrIgnore when
        // no box changed.
        setModalResult(mrOk);
        return true;
    case Qt::Key_Escape:
        // click does nothing on a disabled button, so Escape cannot leave a dialog whose Cancel is
        // disabled.
        CancelButton->click();
        return true;
    default:
        break;
    }
    if (clickByCaptionKey(event, {OkButton, CancelButton}))
        return true;
    return TFbase1::FormKeyPress(event);
}

void TFdetails1::moveFocus(bool next) {
    // Qt's own focus step follows the tab order set in buildLayout and passes over hidden and
    // disabled widgets.
    focusNextPrevChild(next);
}
