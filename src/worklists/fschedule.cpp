/*
 * Leads the user from a person or a document through an appointment to the planner's cells, then
 * creates the entries and completes the document. The state lives in wizard: handlers pass it what
 * was picked, showState copies it to the controls, and focusStep goes to the step that comes next.
 * Picks travel through the planner link's locate values, which are set before another window opens
 * and read after it closes. A picked document is known by its row in the pending list, so
 * checkDocId tests it again whenever that list may have changed, and can start the wizard over.
 */
#include "worklists/fschedule.h"

#include "app/configfile.h"
#include "app/dialogkeys.h"
#include "app/plannerlink.h"
#include "archive/farchive.h"
#include "archive/personspage.h"
#include "controls/rowcontrol.h"
#include "platform/messages.h"
#include "worklists/fpending.h"

#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include <utility>
#include <vector>

TFschedule1* Fschedule1 = nullptr;

namespace {

using Step = ScheduleWizard::Step;

// Called before a step alters anything, so a missing window ends the step with the wizard's state
// untouched.
TFarchive1& requireArchive() {
    if (!Farchive1)
        throw PROG_EXCEPTION("TFschedule1: no archive");
    return *Farchive1;
}

TFpending1& requirePending() {
    if (!Fpending1)
        throw PROG_EXCEPTION("TFschedule1: no pending window");
    return *Fpending1;
}

// A window of pages opened for picking one row, for as long as this lives:
// only the page's tab shows (the page itself only when asked to), its grid
// shows the help cursor, and with makeCurrent the page is the active one.
// Afterwards the tabs, the cursor and the active page are as they were.
class Picking {
public:
    // The initialisers note the active page before the loop hides any tab, because hiding tabs may
    // move the current page.
    Picking(TFmdetail1& window, TTabSheet* page, bool showPage, bool makeCurrent)
        : control_(window.RowControl), active_(window.RowControl->currentWidget()),
          restoreActive_(makeCurrent) {
        for (int i = 0; i < control_->count(); ++i) {
            auto* sheet = qobject_cast<TTabSheet*>(control_->widget(i));
            if (!sheet)
                continue;
            // Noted before the tab is hidden; otherwise the destructor would restore the hidden
            // state.
            tabs_.emplace_back(sheet, sheet->TabVisible());
            if (sheet != page)
                sheet->SetTabVisible(false);
        }
        if (showPage)
            page->SetTabVisible(true);
        if (makeCurrent)
            control_->setCurrentWidget(page);
        const int index = control_->indexOf(page);
        // pageRows runs parallel to the tabs. A page without an entry there simply gets no help
        // cursor.
        if (index >= 0 && index < static_cast<int>(window.pageRows.size())) {
            grid_ = window.pageRows[static_cast<std::size_t>(index)];
            // Tells a cursor set on the grid itself from one inherited from its parent. In the
            // second case the destructor unsets the cursor, so the grid follows its parent again.
            hadCursor_ = grid_->testAttribute(Qt::WA_SetCursor);
            cursor_ = grid_->cursor();
            grid_->setCursor(Qt::WhatsThisCursor);
        }
    }
    // Runs also when the opened window ends with an exception. The tabs come back before the
    // active page, which may have been hidden until then.
    ~Picking() {
        for (const auto& [sheet, visible] : tabs_)
            sheet->SetTabVisible(visible);
        if (grid_) {
            if (hadCursor_)
                grid_->setCursor(cursor_);
            else
                grid_->unsetCursor();
        }
        if (restoreActive_ && active_)
            control_->setCurrentWidget(active_);
    }
    // A copy would restore the same window a second time, possibly after the user has moved on.
    Picking(const Picking&) = delete;
    Picking& operator=(const Picking&) = delete;

private:
    QTabWidget* control_;
    // The QPointer turns null if the page is destroyed while the window is open, and the
    // destructor then skips it. The plain pointers to the tab control and the sheets have to stay
    // valid throughout.
    QPointer<QWidget> active_;
    bool restoreActive_;
    std::vector<std::pair<TTabSheet*, bool>> tabs_;
    QPointer<QWidget> grid_;
    bool hadCursor_ = false;
    QCursor cursor_;
};

// Runs step, then after in every case.
template <class Action, class After> void withFinally(Action&& action, After&& after) {
    try {
        action();
    } catch (...) {
        after();
        throw;
    }
    // Outside the try block, so an exception thrown by after itself does not run it a second time.
    after();
}

} // namespace

// The pending window has to exist before this one: its schedule tab decides here whether
// openDocument is enabled, and without the window the button is disabled.
TFschedule1::TFschedule1(QWidget* owner) : TFbase1(owner) {
    setObjectName(QStringLiteral("Fschedule1"));
    setWindowTitle(QStringLiteral("Schedule entries"));
    setFixedDialogLook();
    buildLayout();
    connectHandlers();
    new ArrowFocus(*this, [this](QKeyEvent* key) { return FormKeyDown(key); });
    // Keeps the bare text "Entries:", to which a count is added later. It must be read before the
    // first update of the display.
    entriesCaption = Entries->text().toStdString();
    // Documents are picked only from a database that lists them for scheduling.
    openDocument->setEnabled(Fpending1 && Fpending1->SCHEDULE->TabVisible());
    // Comes last, because it needs the finished controls and focusStep asks whether openDocument
    // is enabled.
    reset();
}

TFschedule1::~TFschedule1() {
    // The buttons lose the focus while they go.
    disconnect(focusWatch);
    if (Fschedule1 == this)
        Fschedule1 = nullptr;
}

void TFschedule1::buildLayout() {
    auto button = [this](const char* name, const char* caption) {
        auto* b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(QString::fromUtf8(name));
        // In a dialog Qt lets Enter press a focused auto-default button, but FormKeyPress gives
        // Enter its own meaning here.
        b->setAutoDefault(false);
        return b;
    };
    auto display = [this](const char* name, const char* text) {
        auto* edit = new QLineEdit(QString::fromUtf8(text), this);
        edit->setObjectName(QString::fromUtf8(name));
        edit->setReadOnly(true);
        // Keeps the displays out of the tab order, so the focus stays on the buttons that the step
        // logic compares.
        edit->setFocusPolicy(Qt::NoFocus);
        return edit;
    };
    auto stepLabel = [this](const char* text) {
        auto* label = new QLabel(QString::fromUtf8(text), this);
        QFont large = label->font();
        large.setPointSize(18);
        large.setBold(true);
        label->setFont(large);
        return label;
    };
    // The step buttons' blanks line their texts up.
    selectPerson = button("selectPerson", "Select &person     ");
    openDocument = button("openDocument", "Open &document    ");
    selectAppointment = button("selectAppointment", "&Select appointment");
    selectEntries = button("selectEntries", "Select &entries    ");
    FinishButton = button("FinishButton", "&Finish");
    AbortButton = button("AbortButton", "&Abort");
    Edit1 = display("Edit1", "");
    Edit2 = display("Edit2", "");
    Entries = display("Entries", "Entries:");
    for (QPushButton* step : {selectPerson, openDocument, selectAppointment, selectEntries})
        step->setMinimumWidth(150);

    // The two ways of step 1, joined by a connector line.
    auto* connector = new QFrame(this);
    connector->setFrameShape(QFrame::VLine);
    connector->setFrameShadow(QFrame::Sunken);

    auto* steps = new QGridLayout;
    steps->setHorizontalSpacing(10);
    steps->setVerticalSpacing(22);
    steps->addWidget(stepLabel("1."), 0, 0, 2, 1, Qt::AlignTop);
    steps->addWidget(connector, 0, 1, 2, 1);
    steps->addWidget(selectPerson, 0, 2);
    steps->addWidget(openDocument, 1, 2);
    steps->addWidget(Edit1, 0, 3, 2, 1, Qt::AlignVCenter);
    steps->addWidget(stepLabel("2."), 2, 0);
    steps->addWidget(selectAppointment, 2, 2);
    steps->addWidget(Edit2, 2, 3);
    steps->addWidget(stepLabel("3."), 3, 0);
    steps->addWidget(selectEntries, 3, 2);
    steps->addWidget(Entries, 3, 3);
    steps->setColumnStretch(3, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(FinishButton);
    buttons->addWidget(AbortButton);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 12);
    layout->addLayout(steps);
    layout->addStretch(1);
    layout->addLayout(buttons);

    setTabOrder(selectPerson, openDocument);
    setTabOrder(openDocument, selectAppointment);
    setTabOrder(selectAppointment, selectEntries);
    setTabOrder(selectEntries, FinishButton);
    setTabOrder(FinishButton, AbortButton);
    // Takes the larger value in each direction: a size hint of 400 by 250 gives 400 by 304.
    setDesignedSize(sizeHint().expandedTo(QSize(371, 304)));
    // Brings the panel in front of the controls created above.
    Panel1->raise();
}

void TFschedule1::connectHandlers() {
    const std::pair<QPushButton*, void (TFschedule1::*)()> clicks[] = {
        {selectPerson, &TFschedule1::selectPersonClick},
        {openDocument, &TFschedule1::openDocumentClick},
        {selectAppointment, &TFschedule1::selectAppointmentClick},
        {selectEntries, &TFschedule1::selectEntriesClick},
        {FinishButton, &TFschedule1::FinishButtonClick},
        {AbortButton, &TFschedule1::AbortButtonClick},
    };
    // The handler is copied into the lambda, because the table is gone by the time a button is
    // clicked; the init capture is needed as C++17 cannot capture a structured binding by its
    // name.
    for (const auto& [control, handler] : clicks)
        connect(control, &QPushButton::clicked, this,
                [this, handler = handler] { guarded([&] { (this->*handler)(); }); });
    // A step button that takes the focus becomes the step button.
    focusWatch = connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        // The signal covers the whole application, so focus changes in other windows arrive here
        // too. Finish and Abort are not step buttons and leave stepButton as it is, which lets
        // Escape return to the last step.
        for (QPushButton* step : {selectPerson, openDocument, selectAppointment, selectEntries})
            if (now == step)
                stepButton = step;
    });
}

void TFschedule1::Refresh() {
    TRACE_METHOD("TFschedule1", "Refresh");
}

// ---------------------------------------------------------------- state shown

QPushButton* TFschedule1::stepFor(Step step) const {
    switch (step) {
    case Step::Person:
        return selectPerson;
    case Step::Document:
        return openDocument;
    case Step::Appointment:
        return selectAppointment;
    case Step::Entries:
        return selectEntries;
    case Step::Finish:
        // Finish leaves the switch for the common return, which also serves as the answer for a
        // value without a case.
        break;
    }
    return FinishButton;
}

void TFschedule1::focusStep(QPushButton* button) {
    if (button == openDocument && !openDocument->isEnabled())
        button = selectPerson;
    // Set directly and not left to focusWatch, because setFocus on a window not yet shown, as
    // during construction, brings no focus change.
    stepButton = button;
    button->setFocus(Qt::OtherFocusReason);
}

// Controls are not tied to the wizard, so this has to follow each change of its state.
void TFschedule1::showState() {
    Edit1->setText(QString::fromStdString(wizard.personText));
    Edit2->setText(QString::fromStdString(wizard.appointmentText));
    selectAppointment->setEnabled(wizard.appointmentEnabled);
}

void TFschedule1::updateEntries() {
    const PlannerLink* planner = plannerLink();
    Entries->setText(QString::fromStdString(
        entriesText(entriesCaption, planner ? planner->selectedCount() : 0)));
}

// The wizard is cleared before the controls are filled from it. The planner's help cursor goes off
// in case selectEntriesClick had switched it on. A missing planner is tolerated, as the
// constructor calls this too.
void TFschedule1::reset() {
    wizard.reset();
    showState();
    if (PlannerLink* planner = plannerLink())
        planner->setGridHelpCursor(false);
    focusStep(openDocument);
}

void TFschedule1::AbortButtonClick() {
    reset();
    setModalResult(mrCancel);
}

// ---------------------------------------------------------------- the document

ScheduleWizard::DocumentRow TFschedule1::documentRow() const {
    ScheduleWizard::DocumentRow row;
    if (!Fpending1)
        return row;
    const TPendingPage& list = *Fpending1->Schedule;
    const int r = wizard.docRow;
    // Row 0 is the heading, so with a RowCount of 5 the rows 1 to 4 exist and a remembered row 5
    // does not.
    row.exists = r >= 1 && r < list.Rows->RowCount() && list.Rows->FixedRows() == 1;
    if (!row.exists)
        return row;
    // The row is found by its number alone, so its person and document name go along for the
    // wizard's check.
    row.personId = list.cell("PERSONAL_ID", r);
    row.docName = list.cell("DOC_NAME", r);
    row.appId = list.cell("APP_ID", r);
    // Read in the same way as by isSet in fpending.cpp: an empty text and "0" both mean not
    // handled.
    const std::string handled = list.cell("INV_HANDLED", r);
    row.invoiceHandled = !handled.empty() && handled != "0";
    return row;
}

// Empty when no document is open, when its row no longer exists, or when the document has no
// appointment.
std::string TFschedule1::documentAppId() const {
    return wizard.docOpened ? documentRow().appId : std::string();
}

void TFschedule1::checkDocId() {
    if (!wizard.docOpened)
        return;
    // Asked before showState can disable the button, because Qt takes the focus away from a
    // disabled widget and the answer would be lost.
    const bool stepTwoFocused = focusWidget() == selectAppointment;
    if (wizard.checkDocument(documentRow()) == ScheduleWizard::Check::Reset) {
        reset();
        return;
    }
    showRefreshed(stepTwoFocused);
}

// Takes over the row's present state but, unlike checkDocId, does not start the wizard over.
// FinishButtonClick uses it when completing the document has failed.
void TFschedule1::refreshDocId() {
    const bool stepTwoFocused = focusWidget() == selectAppointment;
    wizard.refreshDocument(documentRow());
    showRefreshed(stepTwoFocused);
}

// Moves the focus only if it was on the appointment button and that button is now disabled; the
// number of selected cells decides where it goes.
void TFschedule1::showRefreshed(bool stepTwoFocused) {
    showState();
    // Step 2 is closed to a document whose invoice was handled.
    if (!selectAppointment->isEnabled() && stepTwoFocused)
        focusStep(stepFor(ScheduleWizard::focusAfterRefresh(requirePlannerLink().selectedCount())));
}

// ---------------------------------------------------------------- steps

void TFschedule1::selectPersonClick() {
    PlannerLink& planner = requirePlannerLink();
    TFarchive1& archive = requireArchive();
    int result = mrNone;
    {
        // The enclosing block ends the picking, and so restores the archive's tabs, before the
        // result is looked at.
        Picking picking(archive, archive.sheet(ArchivePage::Persons), false, false);
        // With the remember setting the planner's person stands in for none.
        if (!(config.remember && wizard.personId.empty()))
            planner.locatePersonId() = wizard.personId;
        result = planner.view_archive(ArchivePage::Persons);
    }
    // Without a pick the wizard keeps the person it had.
    if (result == mrIgnore || planner.locatePersonId().empty())
        return;
    // The name comes from the grid's current row, so this relies on the archive leaving the picked
    // person current when it closes.
    const TDataRows& rows = *archive.Persons->Rows;
    wizard.personPicked(planner.locatePersonId(), rows.Row(),
                        archive.Persons->cell("LASTNAME", rows.Row()));
    showState();
    focusStep(selectAppointment);
}

void TFschedule1::openDocumentClick() {
    PlannerLink& planner = requirePlannerLink();
    TFpending1& pending = requirePending();
    int result = mrNone;
    // The entries text is brought up to date even if the window ends with an exception.
    withFinally(
        [&] {
            Picking picking(pending, pending.SCHEDULE, true, true);
            // Offers the wizard's document again; without one the planner's own value stays.
            if (!wizard.docId.empty())
                planner.locateDocId() = wizard.docId;
            result = planner.pending1Click();
        },
        [this] { updateEntries(); });
    // Nothing was picked, but the list may have changed while it was open, so the document chosen
    // earlier is tested again.
    if (result == mrIgnore || planner.locateDocId().empty()) {
        checkDocId();
        return;
    }
    const TPendingPage& list = *pending.Schedule;
    // The row number is stored with the document and is later the only way documentRow finds it.
    const int row = list.Rows->Row();
    wizard.documentPicked(planner.locateDocId(), row, list.cell("PERSONAL_ID", row),
                          list.cell("DOC_NAME", row));
    showState();
    // The planner now holds the document's person and no appointment, so an earlier choice is not
    // carried over to this document.
    planner.locatePersonId() = wizard.personId;
    planner.locateAppId().clear();
    // The document is shown to the user; its appointment comes with it.
    withFinally([&] { pending.openDocument1Click(); }, [this] { checkDocId(); });
    if (!wizard.docOpened)
        return; // the list changed meanwhile: the wizard started over
    focusStep(stepFor(wizard.focusAfterDocument(planner.selectedCount(), documentAppId())));
}

void TFschedule1::selectAppointmentClick() {
    // The wizard decides by the document's own appointment whether the user must confirm first;
    // answering No changes nothing.
    if (wizard.asksBeforeAppointment(documentAppId()) && !yesNoBox(loadStr(70)))
        return;
    if (wizard.personId.empty())
        return;
    PlannerLink& planner = requirePlannerLink();
    TFarchive1& archive = requireArchive();
    int result = mrNone;
    withFinally(
        [&] {
            Picking picking(archive, archive.sheet(ArchivePage::Appointments), false, false);
            planner.scheduleFilter() = false;
            planner.locatePersonId() = wizard.personId;
            // Overwrites the shared value even when the wizard has no appointment yet. It is then
            // empty, so a leftover id cannot pass for a pick in the test below.
            planner.locateAppId() = wizard.appId;
            result = planner.view_archive(ArchivePage::Appointments);
        },
        [this] { updateEntries(); });
    if (result == mrIgnore || planner.locateAppId().empty())
        return;
    wizard.appointmentPicked(planner.locateAppId());
    showState();
    // The next step depends on the cells already selected in the planner and on the document's own
    // appointment.
    focusStep(stepFor(wizard.focusAfterAppointment(planner.selectedCount(), documentAppId())));
}

void TFschedule1::selectEntriesClick() {
    // The user now selects the cells on the planner's grid and comes back.
    requirePlannerLink().setGridHelpCursor(true);
    // Closes the wizard without a reset, so the person, document and appointment are still there
    // when it opens again.
    setModalResult(mrOk);
}

void TFschedule1::FinishButtonClick() {
    if (!wizard.finishReady())
        return;
    PlannerLink& planner = requirePlannerLink();
    // Both ids must be in the planner link before the calls below; scheduleComplete1Click reads
    // the appointment from it in scheduling mode.
    planner.locatePersonId() = wizard.personId;
    planner.locateAppId() = wizard.appId;
    // Counted before the entries are made, so the text set afterwards shows the number the command
    // started with, whatever it does to the selection.
    const int selected = planner.selectedCount();
    if (wizard.finishCreatesEntries(selected, documentAppId())) {
        focusStep(selectEntries);
        withFinally([&] { planner.entriesNew1Click(this); },
                    [&] {
                        Entries->setText(
                            QString::fromStdString(entriesText(entriesCaption, selected)));
                    });
    }
    if (wizard.docOpened) {
        focusStep(openDocument);
        TFpending1& pending = requirePending();
        // scheduleComplete1Click works on the list's current row, which need not be the wizard's
        // document any more.
        pending.Schedule->Rows->MoveCurrent(0, wizard.docRow);
        try {
            pending.scheduleComplete1Click();
        } catch (...) {
            // On an error the wizard stays open with its picks, updated from the list, and the
            // error goes on to the caller.
            refreshDocId();
            throw;
        }
    }
    // Also reached when the completion dialog was cancelled, since scheduleComplete1Click then
    // returns normally.
    reset();
    setModalResult(mrOk);
}

// ---------------------------------------------------------------- window events

void TFschedule1::FormActivate() {
    // The focus of the last closing comes back once, when the wizard opens
    // again; activations after a window it opened leave the step's focus.
    if (lastFocus && lastFocus->isEnabled() && isAncestorOf(lastFocus))
        lastFocus->setFocus(Qt::OtherFocusReason);
    lastFocus = nullptr;
    // The pending list may have changed while the wizard was closed or behind another window.
    checkDocId();
    updateEntries();
    const PlannerLink* planner = plannerLink();
    // The user comes back from selecting cells with the focus on selectEntries, restored above, so
    // this test has to follow that. With at least one cell selected the wizard moves on to Finish.
    if (planner && planner->selectedCount() != 0 && focusWidget() == selectEntries)
        focusStep(FinishButton);
}

void TFschedule1::FormClose() {
    // Noted before the base class closes the window, while the focus is still in place.
    lastFocus = focusWidget();
    TFbase1::FormClose();
}

bool TFschedule1::FormKeyPress(QKeyEvent* event) {
    // The caption keys of Finish and Abort come first; a key used there goes no further.
    if (clickByCaptionKey(event, {FinishButton, AbortButton}))
        return true;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter ends the window without running FinishButtonClick or reset, so the picks are kept.
        setModalResult(mrOk);
        return true;
    case Qt::Key_Escape:
        // The focus goes back to the last step first, so a closing that follows remembers that
        // step and not Finish or Abort. The key then goes on to the base class.
        if (stepButton)
            stepButton->setFocus(Qt::OtherFocusReason);
        break;
    default:
        break;
    }
    return TFbase1::FormKeyPress(event);
}

bool TFschedule1::FormKeyDown(QKeyEvent* event) {
    // The list gives the order in which the arrow keys walk, the same as the tab order set in
    // buildLayout.
    return moveFocusByArrow(event->key(), {selectPerson, openDocument, selectAppointment,
                                           selectEntries, FinishButton, AbortButton});
}
