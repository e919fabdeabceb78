#pragma once
// A single row or column of equal cells drawn by its owner: the planner's
// employee column and its time labels. Cells are CellSize pixels long,
// separated by LineWidth pixels of line colour, laid out left to right
// (Horizontal) or top to bottom.

#include <QColor>
#include <QWidget>

#include <functional>

class TStripGrid : public QWidget {
    Q_OBJECT
public:
    using TDrawCellEvent = std::function<void(QPainter& painter, int index, const QRect& rect)>;
    using TMouseEvent =
        std::function<void(Qt::MouseButton button, Qt::KeyboardModifiers shift, QPoint pos)>;
    using TMouseMoveEvent = std::function<void(Qt::KeyboardModifiers shift, QPoint pos)>;

    explicit TStripGrid(QWidget* parent = nullptr);

    TDrawCellEvent OnDrawCell;
    TMouseEvent OnMouseDown; // not fired for the second press of a double-click
    TMouseMoveEvent OnMouseMove;
    TMouseEvent OnMouseUp;

    int CellCount() const { return FCount; }
    void SetCellCount(int count);
    int CellSize() const { return FCellSize; }
    void SetCellSize(int size);
    int LineWidth() const { return FLineWidth; }
    void SetLineWidth(int width);
    bool Horizontal() const { return FHorizontal; }
    void SetHorizontal(bool horizontal);
    QColor LineColor() const { return FLineColor; }
    void SetLineColor(const QColor& color);

    // The rectangle of cell index, and the cell at a point (-1 when none).
    QRect CellRect(int index) const;
    int CellAt(QPoint pos) const;
    // The length the cells take along the strip.
    int ContentLength() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    int FCount = 0;
    int FCellSize = 20;
    int FLineWidth = 1;
    bool FHorizontal = true;
    QColor FLineColor = Qt::gray;
};
