#pragma once
// The archive's fourth page, "Schedules": the planning boards with a flag
// telling whether the selected person is an employee of each. Selecting a
// row makes that schedule the current schedule of the whole program; an
// empty list leaves the program without one. The user creates, duplicates
// (with its employees), renames and re-dimensions, hides and deletes
// schedules and writes a note per schedule; only the creator and the
// administrator delete and modify one. The page opens also without a
// selected person.

#include "archive/archivepage.h"

#include <string>

class QAction;
class QMenuBar;
class QPlainTextEdit;
class TRowMemo;
struct Schedule;

class TSchedulesPage : public TArchivePage {
    Q_OBJECT
public:
    explicit TSchedulesPage(TFarchive1& archive);
    ~TSchedulesPage() override;

    // ---- commands (ScheduleMenu and PopupMenu4)
    void schedulesNew1Click();
    void schedulesDuplicate1Click();
    void schedulesDelete1Click();
    void schedulesDetails1Click();

    // ---- the archive's questions
    QWidget* memoControl() const override;
    // Only the creator or the administrator modifies a schedule (message
    // 36); the warning of message 27 comes before every edit.
    void beforeModify() override;

    // ---- components
    QPlainTextEdit* Note = nullptr;
    TRowMemo* NoteRow = nullptr;
    QMenuBar* ScheduleMenu = nullptr;
    QAction* schedulesNew1 = nullptr;
    QAction* schedulesDelete1 = nullptr;
    QAction* schedulesDuplicate1 = nullptr;
    QAction* schedulesDetails1 = nullptr;

protected:
    std::string listStatement() override;
    std::string rowStatement(const id_t& id) override;
    void afterRefresh(int& selectRow, bool isIdRow) override;
    void afterRead(const id_t& id) override;
    std::string updateStatement(const id_t& id) override;
    void store(const id_t& id) override;
    void dataToCell(int col, std::string& data) override;
    QString editMask(int col, int row) override;
    void selectCell(int col, int row, bool& canSelect) override;
    void dblClick() override;

private:
    void buildControls();
    // The schedule of a data row as the grid holds it (0: the current row).
    Schedule rowSchedule(int row = 0) const;
    // The note of a data row, shown without writing it.
    void showNote(int row);
    // The schedule of the row becomes the program's current schedule, and
    // the other windows follow, unless it is current already.
    void followRow(int row);
    // No schedule is current any more (an empty list), and the other
    // windows follow.
    void clearCurrent();
};
