#pragma once
// TFcodes1, the codes editor: lists the appointment codes, creates a code
// from a colour, renames and re-prices codes in place, re-colours and
// deletes them. Every change goes into the shared transaction, which the
// planner commits when the window closes without an abort; the shared code
// cache is reloaded then.

#include "app/fbase.h"
#include "controls/datarows.h"
#include "data/query.h"

class QAction;
class QColorDialog;
class QMenuBar;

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

    // Grid events.
    void CodeRowsDrawCell(TDataRows* Sender, QPainter& Canvas, int ACol, int ARow,
                          const QRect& Rect, TGridDrawState State);
    void CodeRowsKeyDown(TDataRows* Sender, int& Key, Qt::KeyboardModifiers Shift);
    void CodeRowsBeforeRefresh(QObject* Sender, Query*& ResultSet, std::string& Id);
    void CodeRowsBeforeReadRow(QObject* Sender, Query*& ResultSet, std::string Id, bool& Compare);
    void CodeRowsAfterReadRow(QObject* Sender, std::string Id);
    void CodeRowsStoreRow(QObject* Sender, std::string Id);
    void CodeRowsDataToCell(QObject* Sender, int meta, std::string& data);
    void CodeRowsCellToData(QObject* Sender, int meta, std::string& data);

    // ---- components
    QMenuBar* MainMenu = nullptr;
    QAction* new1 = nullptr;
    QAction* modify1 = nullptr;
    QAction* delete1 = nullptr;
    QAction* colors1 = nullptr;
    QColorDialog* ColorDialog1 = nullptr;
    TDataRows* CodeRows = nullptr;

    // The window's statement (linked to the connection while the window lives).
    Query query;
    int nameCol = -1;
    int chargeCol = -1;
    int colorCol = -1;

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
    int currentDataRow();
    // The name of the code a command works on (and its row): "" without a
    // current data row, while editing, or for a row without a name.
    std::string commandCode(int& row);

    bool opened = false;
    bool rolledBack = false;
};

// The one codes editor, created at start-up.
extern TFcodes1* Fcodes1;
