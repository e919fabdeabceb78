#pragma once
// TFbase1, the base of every window: the common look, the owner relations
// between windows, the unsaved-changes flag, commit and rollback with the
// two rules that decide what a failed change does, the refresh of all
// windows, the status panel, printer preparation, and the loading of the
// current schedule's employees and of the schedule list. The program-wide
// state shared by the windows is defined here too.

#include "app/basetools.h"
#include "data/odbc.h"
#include "platform/docfiles.h"
#include "platform/exceptions.h"
#include "platform/office/wordprocessor.h"
#include "records/clients.h"
#include "records/tracks.h"

#include <QDialog>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QKeyEvent;
class QLabel;
class QPainter;
class QPrinter;
class Query;

// Modal results keep their numbers.
enum ModalResult : int {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7
};

// ---- program-wide state (`database` is in data/odbc.h, `tracing` in app/exceptions.h)

// The schedule shown in the planner (id "", HIDDEN true, the integers 0).
extern Schedule currentSchedule;
// The current schedule's employees, filled by TFbase1::addEmployee.
extern std::vector<Person> employees;
// The schedules the user may see, filled by TFbase1::addSchedule.
extern std::vector<Schedule> schedules;
// The earliest and latest day the planner can show (0 until it refreshes).
extern TDateTime firstVisibleDate;
extern TDateTime lastVisibleDate;
// The connection's user is the administrator (set by the main window).
extern bool administrator;
// The scheduling wizard runs: the planner's New makes entries of its appointment.
extern bool schedulingMode;

// The administrator's user name: the setting "administrator name", "omni"
// when it is not set.
std::string administratorName();

// `date` moved onto a working day of currentSchedule in the direction of
// travel and kept between firstVisibleDate and lastVisibleDate.
TDateTime snapToWeek(TDateTime date, TDateTime previous);

// Repaints the windows now without handling input or timers, so that a
// long operation keeps its windows painted.
void pumpPaintMessages();

class TFbase1 : public QDialog {
    Q_OBJECT
public:
    explicit TFbase1(QWidget* owner = nullptr);
    ~TFbase1() override;

    // The window holds changes that are not committed yet.
    virtual void setChanged(bool value);
    bool isChanged() const { return changed; }
    // Ends the current transaction (rollback rule on failure) and clears
    // the changed flag.
    virtual void commit();
    // Undoes the current transaction, clears the changed flag, and aborts
    // the windows shown above this one (mrAbort); the main window only
    // loses its changed flag.
    virtual void rollback();
    // Re-reads and redisplays the window's data; the base repaints.
    virtual void Refresh();

    // Takes the focus off the active control so that its exit handler runs
    // now; with modal result mrAbort the handler is skipped and a silent
    // abort is raised. Returns the control that had the focus.
    QWidget* exitFirst();
    // Refresh of every other window, in screen order (the front window first).
    void refreshForms();
    // The program's printer (Printing::systemPrinter: a PDF file when
    // VELKORA_PRINT_TO is set or the machine has no printer); the print jobs
    // that follow draw with the window's font at 9 points. preparePainter
    // gives a painter the white brush, black pen and that font.
    QPrinter* initPrinter();
    void preparePainter(QPainter& painter) const;
    // Shows the status panel with message messageId, painted at once.
    void showStatus(int messageId);
    void hideStatus();

    // Appends persons to `employees`: the current schedule's employees in
    // their order, or the one person personalId. True when a row was read.
    static bool addEmployee(Query& q, const std::string& personalId = {});
    // Appends schedules to `schedules`: all visible ones by name, or the one
    // schedule scheduleId. True when a row was read.
    static bool addSchedule(Query& q, const std::string& scheduleId = {});
    // Position in the list by id; the list's size when absent.
    static int indexOfEmployee(const std::string& personalId);
    static int indexOfSchedule(const std::string& scheduleId);

    // ---- documents and macros (fbasedocs.cpp); the file functions they use
    // are in platform/docfiles.h.

    // At the program's start: the file functions work in the documents
    // folder of the settings, and offices that killed programs left behind
    // are ended (right after the first painting while a start waits for it).
    static void startDocumentServices();

    // Opens a document or a folder for viewing, or a document for editing in
    // its associated program (with macro run at its start) and waits until
    // that program ends. True when the edited file changed; newSize then
    // holds its size. Programs and scripts are never started.
    bool shellExecute(const std::string& path, std::int64_t& newSize, const std::string& macro,
                      bool edit, TDateTime stamp);
    // Runs the program's macro on the .doc or .odt file, opened read-only,
    // with arguments as a delimited text; the macro's Boolean result, or
    // true. False without starting anything for any other file.
    bool macroExecute(const std::string& file, const std::string& macro,
                      const std::string& arguments, TDateTime stamp);
    // One automation call on wordApp: path "Documents.Open",
    // "ActiveDocument.Close", "Application.Quit" or "ActiveDocument." +
    // macro, with 1 to 16 texts of arguments (none for more).
    bool doExecMacro(const std::string& path, const std::string& arguments);
    // Opens the file (quoted with single quotes) in the word processor,
    // starting it when needed; with retry a failure is tried once more with
    // a fresh word processor.
    bool openDocument(const std::string& quotedFile, bool retry);
    void closeDocument();
    void quitWordProcessor();
    // The full path of a document below the documents folder, its folders
    // created; a path that would leave the folder is refused.
    static std::string docFilePath(const std::string& relativePath);
    // The word processor, started by the first macro; null until then and
    // after quitWordProcessor.
    static std::unique_ptr<WordProcessor> wordApp;

    // The rollback rule: a UserException passes unchanged; any other
    // failure rolls this window back and passes on.
    template <class Change> decltype(auto) rollbackRule(Change&& change);
    // The conflict rule: as the rollback rule, except that a database
    // conflict becomes message 84 (locked) or 85 (already present) without
    // a rollback.
    template <class Change> decltype(auto) conflictRule(Change&& change);

    // The modal result; a non-zero result closes a modally shown window.
    int modalResult() const { return modalResult_; }
    void setModalResult(int result);
    // Shows the window modally; returns its modal result.
    int exec() override;
    bool showingModal() const { return inModalLoop_; }

    // Every window in creation order.
    static const std::vector<TFbase1*>& forms();
    // The windows in screen order: the most recently shown or activated first.
    static const std::vector<TFbase1*>& screenForms();
    // The first window named name ("Fmain1") or of class "T" + name.
    static TFbase1* findForm(const std::string& name);
    // The application's main window: Fmain1 when present, else the first window.
    static TFbase1* mainForm();
    // The window this one stays above: Fmain1 for the dialogs and lists,
    // Fpending1 for the completion dialog, Farchive1 for the details
    // dialog, none for the main window.
    TFbase1* ownerForm() const;

    // Registers handler as the exit handler of control: it runs when the
    // control loses the focus, and from exitFirst.
    void setExitHandler(QWidget* control, std::function<void()> handler);

    // Runs an event handler; a failure goes to the central handler.
    void guarded(const std::function<void()>& handler);

    // The key preview of the window (see FormKeyPress); true when consumed.
    bool previewKey(QKeyEvent* event);

    // The window became the active one (also when it is shown); the base
    // does nothing.
    virtual void FormActivate();

    QLabel* Panel1 = nullptr; // the status panel

protected:
    // Form events; overrides call the base version.
    virtual void FormShow();
    virtual void FormClose();
    // Key preview: Escape sets mrIgnore and is consumed. True when consumed.
    virtual bool FormKeyPress(QKeyEvent* event);

    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // A dialog with a single fixed border, system-menu and minimise icons,
    // in the button-face colour.
    void setFixedDialogLook();
    // The window's designed size, its size by default: the user may resize it,
    // and it shrinks to fit a smaller screen when shown (fitToScreen).
    void setDesignedSize(const QSize& size);
    // Menu bar captions in the text colour that reads on the window's colour.
    void readableMenuBars();

public:
    // Keeps the window whole on its screen's available area, smaller and
    // moved where needed; a maximised window (the planner opens so) is the
    // screen's already.
    void fitToScreen();
    void fitInto(const QRect& available);

protected:
    bool changed = false;

private:
    void bringToFront();
    void placeOverOwner();
    void runExitHandlers(QWidget* control);

    int modalResult_ = mrNone;
    bool inModalLoop_ = false;
    bool placed_ = false;
    bool exitSuspended_ = false;
    std::vector<std::pair<QWidget*, std::function<void()>>> exitHandlers_;
};

template <class Change> decltype(auto) TFbase1::rollbackRule(Change&& change) {
    try {
        return change();
    } catch (const UserException&) {
        throw;
    } catch (...) {
        rollback();
        throw;
    }
}

template <class Change> decltype(auto) TFbase1::conflictRule(Change&& change) {
    try {
        return change();
    } catch (const UserException&) {
        throw;
    } catch (const DBException& e) {
        if (const int messageId = conflictMessageId(e))
            throw UserException(messageId);
        rollback();
        throw;
    } catch (...) {
        rollback();
        throw;
    }
}
