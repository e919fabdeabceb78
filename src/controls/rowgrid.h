#pragma once
// TRowGrid: the planner's grid control. Parallel rows, each Units time units
// long, carry cells of whole units. The control paints them and turns mouse
// gestures into insert, move, copy, resize and range operations, asking its
// owner through its events before every change of its rows. It knows nothing
// of dates or the database.

#include "controls/rowgridcell.h"
#include "controls/rowgridcursors.h"
#include "controls/rowgridgeometry.h"
#include "controls/rowgridgesture.h"

#include <QColor>
#include <QRect>
#include <QWidget>

#include <functional>
#include <vector>

class QPainter;

class TRowGrid : public QWidget {
    Q_OBJECT

public:
    // The owner answers through the reference parameters.
    using TRowCellEvent = std::function<void(TRowGrid* Sender, RowCell& rowCell, bool& CanInsert)>;
    using TDragRowCellEvent = std::function<void(TRowGrid* Sender, RowCell& rowCell,
                                                 TCellState CellState, bool IsCopy, bool& CanDrag)>;
    using TDrawRowLineEvent = std::function<void(TRowGrid* Sender, int Row, QRect Rect)>;
    using TDrawRowCellEvent = std::function<void(TRowGrid* Sender, RowCell rowCell, QRect Rect)>;
    using TDrawFocusRectEvent = std::function<void(TRowGrid* Sender, QRect Rect)>;
    using TDblClickRowCellEvent = std::function<void(TRowGrid* Sender, RowCell rowCell)>;
    using TNotifyEvent = std::function<void(TRowGrid* Sender)>;
    using TMouseEvent = std::function<void(TRowGrid* Sender, Qt::MouseButton Button,
                                           Qt::KeyboardModifiers Shift, int X, int Y)>;
    using TMouseMoveEvent =
        std::function<void(TRowGrid* Sender, Qt::KeyboardModifiers Shift, int X, int Y)>;

    explicit TRowGrid(QWidget* parent = nullptr);

    // Events; none is assigned by the constructor.
    TRowCellEvent OnInsertRowCell;
    TRowCellEvent OnRemoveRowCell;
    TRowCellEvent OnClearRowCell;
    TDragRowCellEvent OnDragRowCell;
    TDrawRowLineEvent OnDrawRowLine;
    TDrawRowCellEvent OnDrawRowCell;
    TDrawFocusRectEvent OnDrawFocusRect;
    TDblClickRowCellEvent OnDblClickRowCell;
    TNotifyEvent OnPaint;
    // The owner's mouse events, fired after the control's own handling.
    TMouseEvent OnMouseDown;
    TMouseMoveEvent OnMouseMove;
    TMouseEvent OnMouseUp;
    TNotifyEvent OnDblClick;

    // The toggle state of Scroll Lock; reads the keyboard indicator where the
    // system shows it, otherwise off. Replaceable for other input sources.
    std::function<bool()> ScrollLockState;

    // Row contents: the lower-case forms ask the owner, the capitalised ones
    // change the rows silently.
    void insertRowCell(int Row, int Start, int Units, int Level, void* Object);
    void InsertRowCell(RowCell& cell);
    void removeRowCell(RowCell& cell);
    void RemoveRowCell(RowCell& cell);
    void ClearRow(int Row);
    void SortRow(int Row);
    void SetRowCount(int Count);
    int GetRowCount() const { return static_cast<int>(FRows.size()); }
    // A row's cells in storage order.
    const RowCells& Cells(int Row) const;
    const std::vector<RowCells>& Rows() const { return FRows; }
    // The answers of the last insert and remove.
    bool CanInsert() const { return FCanInsert; }
    bool CanRemove() const { return FCanRemove; }
    bool NotifyNext() const { return FNotifyNext; }

    // Published properties.
    int GetClientWidth() const;
    void SetClientWidth(int Value);
    int GetClientHeight() const;
    void SetClientHeight(int Value);
    int Units() const { return FUnits; }
    void SetUnits(int Value);
    int RowHeight() const { return FRowHeight; }
    void SetRowHeight(int Value);
    int RowLineWidth() const { return FRowLineWidth; }
    void SetRowLineWidth(int Value);
    int UnitWidth() const { return FUnitWidth; }
    void SetUnitWidth(int Value);
    int FrameWidth() const { return FFrameWidth; }
    void SetFrameWidth(int Value);
    int CellFrameWidth() const { return FCellFrameWidth; }
    void SetCellFrameWidth(int Value);
    int CellBorderWidth() const { return FCellBorderWidth; }
    void SetCellBorderWidth(int Value);
    bool DefaultDrawing() const { return FDefaultDrawing; }
    void SetDefaultDrawing(bool Value);
    bool CheckPosition() const { return FCheckPosition; }
    void SetCheckPosition(bool Value) { FCheckPosition = Value; }
    bool VerticalRows() const { return FVerticalRows; }
    void SetVerticalRows(bool Value);
    bool AltKeyInserts() const { return FAltKeyInserts; }
    void SetAltKeyInserts(bool Value) { FAltKeyInserts = Value; }
    bool ShiftKeyHolds() const { return FShiftKeyHolds; }
    void SetShiftKeyHolds(bool Value) { FShiftKeyHolds = Value; }
    bool ShiftKeySwaps() const { return FShiftKeySwaps; }
    void SetShiftKeySwaps(bool Value) { FShiftKeySwaps = Value; }
    int MinVisible() const { return FMinVisible; }
    void SetMinVisible(int Value);
    QColor RowLineColor() const { return FRowLineColor; }
    void SetRowLineColor(const QColor& Value);
    QColor CellColor() const { return FCellColor; }
    void SetCellColor(const QColor& Value);
    QColor TickColor() const { return FTickColor; }
    void SetTickColor(const QColor& Value);
    // The control's background, also used to erase cells.
    QColor Color() const { return FColor; }
    void SetColor(const QColor& Value);

    // Cursors: the live one and the resting one restored after every gesture.
    using QWidget::setCursor;
    void setCursor(TCursor Cursor);
    TCursor GetCursor() const { return FLiveCursor; }
    void SetCursor(TCursor Cursor);
    TCursor RestingCursor() const { return FRestingCursor; }

    // Geometry and hit-testing.
    RowGridMetrics Metrics() const;
    bool MouseToRow(int Y, int& Row) const;
    RowCell MouseToCell(int X, int Y, TCellState& State) const;
    int doMouseToShift(int X, int Y, int& Unit);
    bool MouseToShift(int X, int Y, int& Unit);
    bool checkPosition(int X, int Y, int& Unit) const;

    // Gesture state, for owners that end a gesture themselves: erase the
    // outline with drawFocusRect on FocusRect(), offer a carried cell to
    // OnClearRowCell, then doClearDragState.
    TDragState DragState() const { return FDragState; }
    const RowCell& DragCell() const { return FDragCell; }
    // The owner moves a running gesture's cell when it re-lays its rows
    // (employees reloaded, another date shown).
    void SetDragCell(const RowCell& cell) {
        FDragCell = cell;
        update();
    }
    TCellState HitState() const { return FHitState; }
    void dragRowCell(RowCell& cell, TDragState& state);
    void doClearDragState();

    // Repainting: these schedule the areas concerned; everything is painted
    // from the rows in paintEvent.
    void PaintRow(int Row);
    void PaintRowLine(int Row);
    void PaintFrame();
    void doPaintCell(const RowCell& cell, bool erase);
    void updateCursor();
    // Draws the focus outline, or erases it when called again with the
    // remembered rectangle; the outline is kept as state and painted over the
    // picture while a gesture runs.
    void drawFocusRect(const QRect& rect);
    QRect FocusRect() const { return FFocusRect; }
    bool FocusRectDrawn() const { return FFocusDrawn; }
    // The painter of the paint in progress, for the owner's drawing events.
    QPainter* Canvas() const { return FCanvas; }

    // The control's mouse handling; each ends with the owner's event.
    virtual void MouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    virtual void MouseMove(Qt::KeyboardModifiers Shift, int X, int Y);
    virtual void MouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);
    virtual void DblClick();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    DragContext dragContext() const;
    void takeDragContext(const DragContext& drag);
    bool scrollLockOn() const;
    bool rightPressWasGesture() const;
    bool mayStartHold(Qt::KeyboardModifiers Shift) const;
    void startDrag();
    void followPointer(int X, int Y);
    void eraseFocusRect();
    void updateOutlineArea(const QRect& rect);
    void dropRange(int X, int Y);
    void dropCarriedCell(Qt::KeyboardModifiers Shift, int X, int Y);
    void completeSwap(const RowCell& dropped, bool accepted, Qt::KeyboardModifiers Shift, int X,
                      int Y);
    void dropResize(int X, int Y);
    void updateCursorAt(int X, int Y);
    void chooseGestureCursor();
    int& pressAlongRows();
    int& pressAlongUnits();

    void paintRow(QPainter& painter, int Row, const QRect& exposed);
    void paintCell(QPainter& painter, const RowCell& cell, const QRect& exposed);
    void paintRowLine(QPainter& painter, int Row, const QRect& exposed);
    void paintFrame(QPainter& painter);
    void paintFocusRect(QPainter& painter);

    std::vector<RowCells> FRows;
    bool FNotifyNext = false;
    bool FCanInsert = false;
    bool FCanRemove = false;

    int FUnits = 36;
    int FRowHeight = 20;
    int FRowLineWidth = 10;
    int FUnitWidth = 15;
    int FFrameWidth = 2;
    int FCellFrameWidth = 1;
    int FCellBorderWidth = 8;
    bool FDefaultDrawing = true;
    bool FCheckPosition = true;
    bool FVerticalRows = false;
    bool FAltKeyInserts = false;
    bool FShiftKeyHolds = true;
    bool FShiftKeySwaps = true;
    int FMinVisible = 1;
    QColor FRowLineColor;
    QColor FCellColor;
    QColor FTickColor;
    QColor FColor;

    TCursor FLiveCursor = crDefault;
    TCursor FRestingCursor = crDefault;

    // The gesture under way.
    TDragState FDragState = dsIdle;
    bool FArmed = false;
    bool FHold = false;
    bool FCheck = true;
    Qt::MouseButton FButton = Qt::NoButton;
    QPoint FPress;
    TCellState FHitState = csNone;
    RowCell FDragCell;
    bool FClick = false;
    // The right button also starts a copy: its context menu waits for the
    // release and opens only when the press did not become a gesture.
    bool FRightDown = false;
    bool FRightPressIdle = false;
    bool FContextPending = false;
    QRect FFocusRect;
    bool FFocusDrawn = false;

    QPainter* FCanvas = nullptr;
};
