#pragma once
// TFcodes1, the codes editor: lists the appointment codes, creates a code
// from a colour, renames and re-prices codes in place, re-colours and
// deletes them. Every change goes into the shared transaction, which the
// planner commits when the window closes without an abort; the shared code
// cache is reloaded then. The list is a list page (lists/listpage.h).

#include "app/fbase.h"
#include "lists/listpage.h"

class QAction;
class QColorDialog;
class QMenuBar;
class TFcodes1;

// The codes list: its statements, conversions, colours and the store that
// refuses a conflict without losing the window.
class TCodesPage : public TListPage {
    Q_OBJECT
public:
    explicit TCodesPage(TFcodes1& window);

    int nameCol = -1;
    int chargeCol = -1;
    int colorCol = -1;

protected:
    std::string listStatement() override;
    std::string rowStatement(const id_t& id) override;
    // A code's row is only read before editing; a conflict shows at the update.
    bool lockOnCompare() const override { return false; }
    void afterRead(const id_t& id) override;
    void store(const id_t& id) override;
    void keyDown(int& key, Qt::KeyboardModifiers shift) override;
    void adjustCell(CellLook& look) const override;

private:
    TFcodes1& codes_;
};

class TFcodes1 : public TFbase1 {
    Q_OBJECT
public:
    explicit TFcodes1(QWidget* owner = nullptr);
    ~TFcodes1() override;

    void Refresh() override;
    // The grid leaves editing before the shared transaction is rolled back.
    void rollback() override;

    // Menu commands.
    void new1Click();
    void modify1Click();
    void delete1Click();
    void colors1Click();

    // ---- components
    QMenuBar* MainMenu = nullptr;
    QAction* new1 = nullptr;
    QAction* modify1 = nullptr;
    QAction* delete1 = nullptr;
    QAction* colors1 = nullptr;
    QColorDialog* ColorDialog1 = nullptr;
    TCodesPage* Codes = nullptr;
    TDataRows* CodeRows = nullptr; // the page's grid

    int nameCol = -1;
    int chargeCol = -1;
    int colorCol = -1;

    // Set by a rollback: the store that caused it leaves the row alone.
    bool rolledBack = false;

protected:
    void FormShow() override;
    void FormClose() override;
    bool FormKeyPress(QKeyEvent* event) override;

private:
    void FormCreate();
    // What the window does on showing: the rows are read afresh. Not on
    // every activation: closing a message box during an edit must not
    // read the rows again under the editor.
    void openRows();
    // The name of the code a command works on (and its row): "" without a
    // current data row, while editing, or for a row without a name.
    std::string commandCode(int& row);

    bool opened = false;
};

// The one codes editor, created at start-up.
extern TFcodes1* Fcodes1;
