#include "archive/farchive.h"

#include "archive/appointmentspage.h"
#include "archive/archivepage.h"
#include "archive/documentspage.h"
#include "archive/personspage.h"
#include "archive/schedulespage.h"
#include "controls/fixedcheckbox.h"
#include "controls/rowcontrol.h"
#include "records/clients.h"
#include "records/codes.h"
#include "records/tracks.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

TFarchive1* Farchive1 = nullptr;

namespace {

// The enum value is used directly as an index, so reordering ArchivePage means reordering the
// constructor's addArchivePage calls too.
constexpr int index(ArchivePage page) {
    return static_cast<int>(page);
}

bool isMemoKey(int key) {
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Up:
    case Qt::Key_Down:
        return true;
    default:
        return false;
    }
}

} // namespace

TFarchive1::TFarchive1(QWidget* owner) : TFmdetail1(owner) {
    setObjectName(QStringLiteral("Farchive1"));
    setWindowTitle(QStringLiteral("Archive"));
    // Kept before any page shows, since showArchivePage appends a person's text to the title and
    // needs the bare caption to start from.
    savedCaption = windowTitle().toStdString();
    if (database)
        database->link(&checkQuery);
    CodePopup = new QMenu(this);
    CodePopup->setObjectName(QStringLiteral("CodePopup"));
    CodePopup->setSeparatorsCollapsible(false);

    // The order of these four blocks fixes the tab indexes. sheet() and archivePage() would return
    // the wrong page if one were moved.
    Persons = new TPersonsPage(*this);
    addArchivePage(*Persons, Persons->PersonMenu);
    Appointments = new TAppointmentsPage(*this);
    addArchivePage(*Appointments, Appointments->AppointmentMenu);
    Documents = new TDocumentsPage(*this);
    addArchivePage(*Documents, Documents->DocumentMenu);
    Schedules = new TSchedulesPage(*this);
    addArchivePage(*Schedules, Schedules->ScheduleMenu);
    setupPages();
    RowControl->setCurrentIndex(index(ArchivePage::Persons));

    const QScreen* screen = QGuiApplication::primaryScreen();
    creationPlace_ = creationPlace(screen ? screen->availableGeometry().size() : QSize(), size());
    move(creationPlace_);
}

TFarchive1::~TFarchive1() {
    if (Farchive1 == this)
        Farchive1 = nullptr;
    // The query is unlinked only if its connection still lists it.
    if (Odbc* connection = checkQuery.connection(); connection && connection->isLinked(&checkQuery))
        connection->unlink(&checkQuery);
}

// A window of 800 x 600 on an area of 1920 x 1040 goes to (560, 220). One 5 pixels wider than the
// area gets x = -5 / 2 = -2, not -3.
QPoint TFarchive1::creationPlace(const QSize& workArea, const QSize& window) {
    // Integer division rounds towards zero, also for a window larger than the area.
    return {(workArea.width() - window.width()) / 2, (workArea.height() - window.height()) / 2};
}

void TFarchive1::addArchivePage(TArchivePage& page, QMenuBar* menu) {
    page.Sheet->OnShow = [this](QObject* sheet) { showArchivePage(sheet); };
    addPage(page, menu);
    // Filed under the page's own which(), while the tab index comes from the order of adding, so
    // the two have to agree.
    pages_[static_cast<std::size_t>(index(page.which()))] = &page;
}

// Sets no entry in pages_, so that slot stays null. This is why loops over pages_ and users of
// archivePage() have to test for null.
void TFarchive1::addLaterPage(ArchivePage page, const QString& caption) {
    auto* sheet = new TTabSheet(caption, this);
    auto* layout = new QVBoxLayout(sheet);
    layout->addWidget(new TDataRows(sheet));
    sheet->OnShow = [this](QObject* s) { showArchivePage(s); };
    addPage(sheet);
    sheet->SetTabVisible(false);
    Q_ASSERT(RowControl->indexOf(sheet) == index(page));
}

TTabSheet* TFarchive1::sheet(ArchivePage page) const {
    return qobject_cast<TTabSheet*>(RowControl->widget(index(page)));
}

TArchivePage* TFarchive1::archivePage(ArchivePage page) const {
    return pages_[static_cast<std::size_t>(index(page))];
}

// Null when currentPage lies outside the array, for example -1, or when the slot has no page
// object.
TArchivePage* TFarchive1::currentArchivePage() const {
    return currentPage >= 0 && currentPage < static_cast<int>(pages_.size())
               ? pages_[static_cast<std::size_t>(currentPage)]
               : nullptr;
}

// Returns a reference into pageIds, so assigning to the result changes the stored id.
std::string& TFarchive1::rememberedId(ArchivePage page) {
    return pageIds.at(static_cast<std::size_t>(index(page)));
}

// ---------------------------------------------------------------- opening

int TFarchive1::view(std::string& personId, std::string& appId, bool& scheduleFilter,
                     bool& selectRequested_, TTabSheet* page, std::string& docId) {
    Persons->resetSearch();
    CancelButton->setEnabled(true);
    planChanged = false;
    selectRequested = false;
    infoAffectsPlan = true;
    ScheduleBox->SetChecked(scheduleFilter);
    // The ids must be in place before the base view runs, as the pages select their rows from
    // them. The schedule's id comes from currentSchedule and, unlike the other three, is not
    // handed back to the caller.
    rememberedId(ArchivePage::Persons) = personId;
    rememberedId(ArchivePage::Appointments) = appId;
    rememberedId(ArchivePage::Documents) = docId;
    rememberedId(ArchivePage::Schedules) = currentSchedule.SCHEDULE_ID;
    const int result = TFmdetail1::view(page);
    // Copied back whatever the modal result is, so a cancelled opening also reports the last
    // selected rows. planChanged is left in the member, where it lasts until the next view()
    // clears it.
    personId = rememberedId(ArchivePage::Persons);
    appId = rememberedId(ArchivePage::Appointments);
    docId = rememberedId(ArchivePage::Documents);
    selectRequested_ = selectRequested;
    scheduleFilter = ScheduleBox->isChecked();
    return result;
}

void TFarchive1::showEvent(QShowEvent* event) {
    TFmdetail1::showEvent(event);
    // The place it was made at, not over the planner.
    if (!placed_) {
        placed_ = true;
        move(creationPlace_);
        fitToScreen();
    }
}

void TFarchive1::showArchivePage(QObject* sheet) {
    const int shown = RowControl->indexOf(qobject_cast<QWidget*>(sheet));
    TArchivePage* page = shown >= 0 ? pages_[static_cast<std::size_t>(shown)] : nullptr;
    // Reset first, so that a failed look-up of the person leaves the plain caption and not the
    // text of the previous person.
    setWindowTitle(QString::fromStdString(savedCaption));
    // A failure here is shown; the page opens all the same.
    guarded([&] {
        if (shown != index(ArchivePage::Persons))
            setWindowTitle(QString::fromStdString(
                savedCaption + ": " +
                getPersonText(checkQuery, rememberedId(ArchivePage::Persons))));
        // Inside the same guard as the caption: if the look-up above throws, preparePage is
        // skipped as well.
        if (page)
            page->preparePage();
    });
    // The page names its preferred control; without one the focus goes to the sheet's grid.
    QWidget* target = page ? page->focusControl() : nullptr;
    if (!target && shown >= 0)
        target = pageRows[static_cast<std::size_t>(shown)];
    if (target)
        target->setFocus(Qt::OtherFocusReason);
    // Runs after preparePage and outside the guard, so it is reached even when the preparation
    // failed.
    pageShow(sheet);
}

void TFarchive1::Refresh() {
    // The grids are read when their page shows.
}

void TFarchive1::FormActivate() {
    TFmdetail1::FormActivate();
    // A reload of the codes only raises a flag; the menu is rebuilt when the window is next
    // activated.
    if (codesChangedForArchive)
        rebuildCodePopup();
}

void TFarchive1::rebuildCodePopup() {
    codesChangedForArchive = false;
    CodePopup->clear();
    forEachCode([this](Code& code) {
        QAction* item = CodePopup->addAction(QString::fromStdString(code.name));
        // The action outlives this loop, so it captures its own copy of the code and not the
        // reference passed in.
        const Code chosen = code;
        connect(item, &QAction::triggered, this, [this, chosen] {
            guarded([&] {
                // Tested at the click, not when the menu is built, so the handler may be set or
                // replaced later without a rebuild.
                if (CodeChosen)
                    CodeChosen(chosen);
            });
        });
    });
}

// ---------------------------------------------------------------- page rules

void TFarchive1::RowControlChanging(QObject* Sender, bool& AllowChange, int NewPage) {
    // Read before the base handler, so the carry-over starts from the page being left even if that
    // call changes currentPage.
    const int leaving = currentPage;
    TFmdetail1::RowControlChanging(Sender, AllowChange, NewPage);
    // The pages of a person need one; NewPage is the page about to open,
    // also for a change by key.
    AllowChange = AllowChange && (NewPage == index(ArchivePage::Persons) ||
                                  NewPage == index(ArchivePage::Schedules) ||
                                  !rememberedId(ArchivePage::Persons).empty());
    // Only a permitted change carries the selection. AllowChange is already decided here, so a
    // failing look-up does not hold the user on the old page.
    if (AllowChange)
        guarded([&] { carrySelection(leaving); });
}

// Runs before the new page shows, so that page finds the matching record already remembered. With
// no id on the page being left, the other page keeps the id it had.
void TFarchive1::carrySelection(int leavingPage) {
    if (leavingPage == index(ArchivePage::Appointments)) {
        const std::string& appId = rememberedId(ArchivePage::Appointments);
        if (!appId.empty())
            rememberedId(ArchivePage::Documents) = getAppDocId(checkQuery, appId);
    } else if (leavingPage == index(ArchivePage::Documents)) {
        const std::string& docId = rememberedId(ArchivePage::Documents);
        if (!docId.empty())
            rememberedId(ArchivePage::Appointments) = getDocField(checkQuery, docId, "APP_ID");
    }
}

// ---------------------------------------------------------------- keys

QWidget* TFarchive1::focusControl() const {
    if (const TArchivePage* page = currentArchivePage())
        return page->focusControl();
    return currentRows();
}

bool TFarchive1::memoHasFocus() const {
    QWidget* focus = QApplication::focusWidget();
    if (!focus)
        return false;
    for (const TArchivePage* page : pages_)
        if (QWidget* memo = page ? page->memoControl() : nullptr)
            if (focus == memo || memo->isAncestorOf(focus))
                return true;
    return false;
}

bool TFarchive1::FormKeyPress(QKeyEvent* event) {
    if (event->key() != Qt::Key_Escape)
        return TFmdetail1::FormKeyPress(event);
    // Escape undoes one level at a time: to the postcode on the persons page, then storing an
    // edited row, then from a memo to its grid. Each step consumes the key; the base class sees
    // Escape only when none applies.
    TDataRows* grid = currentRows();
    // On the persons page Escape first goes back to the postcode; leaving
    // the grid stores a row being edited.
    if (currentPage == index(ArchivePage::Persons) &&
        QApplication::focusWidget() != Persons->Postcode) {
        Persons->Postcode->setFocus(Qt::OtherFocusReason);
        return true;
    }
    if (grid && grid->RowState() == rsEditing) {
        grid->storeRow();
        return true;
    }
    if (grid && memoHasFocus()) {
        grid->setFocus(Qt::OtherFocusReason);
        return true;
    }
    return TFmdetail1::FormKeyPress(event);
}

bool TFarchive1::FormKeyDown(QKeyEvent* event) {
    const int key = event->key();
    // A memo keeps its own lines and pages.
    if (isMemoKey(key) && memoHasFocus())
        return false;
    TDataRows* grid = currentRows();
    if (key == Qt::Key_F2 && grid) {
        TArchivePage* page = currentArchivePage();
        if (page && page->swallowsF2())
            return true;
        // F2 is consumed without effect when no row is selected (0) or one is already being
        // edited, so beforeModify runs only ahead of a fresh edit.
        if (grid->rowSelected() == 0 || grid->RowState() == rsEditing)
            return true;
        if (page)
            page->beforeModify();
    }
    return TFmdetail1::FormKeyDown(event);
}

void TFarchive1::endMemoEdit() {
    if (!memoHasFocus())
        return;
    exitFirst();
    if (TDataRows* grid = currentRows())
        grid->setFocus(Qt::OtherFocusReason);
}

void TFarchive1::CancelButtonClick() {
    // A memo being edited is stored as it loses the focus.
    if (QWidget* target = focusControl())
        target->setFocus(Qt::OtherFocusReason);
    TFmdetail1::CancelButtonClick();
}

// ---------------------------------------------------------------- shared commands

void TFarchive1::DataRowsContextPopup(TArchivePage& page, QPoint mousePos, bool& handled) {
    TDataRows& grid = *page.Rows;
    if (page.editing()) {
        // While a row is edited only a page's editing menu opens, at the cell.
        grid.PopupMenu = page.editingPopup();
        // Set even when the page has no editing menu, so that nothing else opens a menu during the
        // edit.
        handled = true;
        if (grid.PopupMenu)
            defaultContextPopup(grid, QPoint(-1, -1), handled);
        return;
    }
    // The editing branch replaces a grid's menu, so the normal ones are put back before the next
    // popup.
    for (TArchivePage* each : pages_)
        if (each)
            each->Rows->PopupMenu = each->Popup;
    defaultContextPopup(grid, mousePos, handled);
}

void TFarchive1::modify1Click() {
    // A made-up F2 takes the keyboard's path, including swallowsF2() and beforeModify(). Whether
    // editing really began is therefore asked of the page afterwards.
    QKeyEvent f2(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier);
    FormKeyDown(&f2);
    TArchivePage* page = currentArchivePage();
    if (page && page->editing() && page->editingPopup()) {
        bool handled = false;
        DataRowsContextPopup(*page, QPoint(-1, -1), handled);
    }
}

void TFarchive1::selectAll1Click() {
    TDataRows* grid = currentRows();
    if (!grid)
        return;
    // The focus moves first, so a memo does not keep it while the grid's rows are selected.
    grid->setFocus(Qt::OtherFocusReason);
    QKeyEvent ctrlA(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier);
    FormKeyDown(&ctrlA);
    if (TArchivePage* page = currentArchivePage())
        page->afterSelectAll();
}

void TFarchive1::print1Click() {
    PrintSelection();
}
