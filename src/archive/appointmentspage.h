#pragma once
// The archive's second page, "Appointments": the appointments of the
// selected person with their code, first and last entry, hours, number of
// entries, paid state and price, and under them a blank row and the
// outstanding total of the selected rows. Here appointments are made (without
// entries: the planner places them), duplicated, deleted, given a code from
// the code menu, marked paid or cancelled, described in their info text, and
// handed to the planner, which then selects their entries.

#include "archive/archivepage.h"

#include <string>

class QAction;
class QMenuBar;
class QPlainTextEdit;
class TFixedCheckBox;
class TRowMemo;
struct Code;

class TAppointmentsPage : public TArchivePage {
    Q_OBJECT
public:
    explicit TAppointmentsPage(TFarchive1& archive);
    ~TAppointmentsPage() override;

    // ---- commands (AppointmentMenu and PopupMenu2)
    void appsNew1Click();
    void appsDuplicate1Click();
    void appsDelete1Click();
    void appsDetails1Click();
    // The planner is to select the current appointment's entries.
    void appsSelect1Click();
    // A code of the code menu chosen while the row is edited.
    void codeChosen(const Code& code);
    // A click on the schedule filter.
    void ScheduleBoxEnter();

    // The total row for count rows from first (clipped to the data rows).
    void updateSummary(int first, int count);

    // ---- the archive's questions
    QWidget* memoControl() const override;
    void preparePage() override;
    bool swallowsF2() const override;
    void afterSelectAll() override;
    QMenu* editingPopup() const override;

    // ---- components
    TFixedCheckBox* ScheduleBox = nullptr;
    QPlainTextEdit* Info = nullptr;
    TRowMemo* InfoRow = nullptr;
    QMenuBar* AppointmentMenu = nullptr;
    QAction* appsNew1 = nullptr;
    QAction* appsDelete1 = nullptr;
    QAction* appsDuplicate1 = nullptr;
    QAction* appsDetails1 = nullptr;
    QAction* appsSelect1 = nullptr;

protected:
    std::string listStatement() override;
    std::string rowStatement(const id_t& id) override;
    void afterRefresh(int& selectRow, bool isIdRow) override;
    void afterRead(const id_t& id) override;
    std::string updateStatement(const id_t& id) override;
    void store(const id_t& id) override;
    RowStyle rowStyle(int row) const override;
    void adjustCell(CellLook& look) const override;
    void printCell(int col, int row, TRect& rect) override;
    void endDoc(TRect& rect) override;
    void selectCell(int col, int row, bool& canSelect) override;
    void mouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) override;
    void dblClick() override;

private:
    void buildControls();
    void buildMenus();
    // CODE_NAME and PRICE of a data row, from its COLOR, CHARGE and minutes.
    void writeDerived(int row);
    // Shows a row's info text without taking it for the user's typing.
    void showInfo(int row);
    const std::string& personId();
    // Whether the grid holds the separator and total rows.
    bool hasExtraRows() const;
    std::string insertFor(int color, const std::string& info, const std::string& charge);
};
