#pragma once
// The archive's first page, "Personal data": the persons, searched while
// typing by postcode, name and address and optionally only the current
// schedule's employees; their address data edited in place with the
// postcode completing city and street; a memo per person; and the commands
// New, Duplicate, Delete, Details and Search. Selecting a person here is what
// opens the archive's other pages.

#include "archive/archivepage.h"
#include "platform/docjournal.h"

#include <optional>

class ControlChoice;
class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class TFixedCheckBox;
class TRowMemo;

class TPersonsPage : public TArchivePage {
    Q_OBJECT
public:
    explicit TPersonsPage(TFarchive1& archive);
    ~TPersonsPage() override;

    // ---- commands (PersonMenu and PopupMenu1)
    void personsNew1Click();
    void personsDuplicate1Click();
    void personsDelete1Click();
    void personsDetails1Click();
    void personsSearch1Click();
    // Any change of a search field: the list follows when the setting asks.
    void SearchChange();
    // A click on the employee filter.
    void EmployeesBoxEnter();

    // The search fields emptied and the postcode mask of the settings given
    // to Postcode, without a search (each opening of the archive).
    void resetSearch();

    // ---- the archive's questions
    QWidget* focusControl() const override;
    QWidget* memoControl() const override;
    void preparePage() override;

    // ---- components
    QLineEdit* Postcode = nullptr;
    QLineEdit* Lastname = nullptr;
    QLineEdit* Address = nullptr;
    TFixedCheckBox* EmployeesBox = nullptr;
    QPlainTextEdit* Memo = nullptr;
    TRowMemo* MemoRow = nullptr;
    QMenuBar* PersonMenu = nullptr;
    QAction* personsNew1 = nullptr;
    QAction* personsDelete1 = nullptr;
    QAction* personsDuplicate1 = nullptr;
    QAction* personsDetails1 = nullptr;
    QAction* personsSearch1 = nullptr;

protected:
    std::string listStatement() override;
    std::string rowStatement(const id_t& id) override;
    void afterRefresh(int& selectRow, bool isIdRow) override;
    void afterRead(const id_t& id) override;
    std::string updateStatement(const id_t& id) override;
    void store(const id_t& id) override;
    QString editMask(int col, int row) override;
    RowStyle rowStyle(int row) const override;
    void selectCell(int col, int row, bool& canSelect) override;
    void dblClick() override;

private:
    void settle(std::optional<DocJournal::Record>& record);
    void buildControls();
    void buildMenus();
    // The three search fields' texts; Postcode as stored (no blanks shown).
    std::string postcodeText() const;
    // Search texts filled by code do not search.
    void setSearchText(QLineEdit* field, const std::string& text);
    // A new person's list: the filter off, the row shown and edited.
    void showNewPerson(const std::string& id);
    void completePostcode();

    bool searchAttached_ = true;
    ControlChoice* deleteChoice_ = nullptr;
};
