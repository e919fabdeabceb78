/*
 * Shows a row or column of equal cells with lines between them, leaving cell content and mouse
 * handling to callbacks. Cell size plus line width gives the pitch that both CellRect and CellAt
 * count in, so hit tests agree with what is painted. The numeric setters raise negative values to
 * zero, and a changed setting requests a repaint.
 */
#include "planner/stripgrid.h"

#include "platform/exceptions.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

TStripGrid::TStripGrid(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
    // Qt won't clear the background, so paintEvent must cover the whole exposed area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TStripGrid::SetCellCount(int count) {
    FCount = std::max(0, count);
    update();
}

void TStripGrid::SetCellSize(int size) {
    FCellSize = std::max(0, size);
    update();
}

void TStripGrid::SetLineWidth(int width) {
    FLineWidth = std::max(0, width);
    update();
}

void TStripGrid::SetHorizontal(bool horizontal) {
    FHorizontal = horizontal;
    update();
}

void TStripGrid::SetLineColor(const QColor& color) {
    FLineColor = color;
    update();
}

QRect TStripGrid::CellRect(int index) const {
    const int offset = index * (FCellSize + FLineWidth);
    return FHorizontal ? QRect(offset, 0, FCellSize, height())
                       : QRect(0, offset, width(), FCellSize);
}

int TStripGrid::CellAt(QPoint pos) const {
    const int along = FHorizontal ? pos.x() : pos.y();
    const int pitch = FCellSize + FLineWidth;
    if (along < 0 || pitch <= 0 || !rect().contains(pos))
        return -1;
    const int index = along / pitch;
    // The rest of the pitch is line: with cells of 20 and lines of 1, position 62 gives index 2
    // and remainder 20, so no cell.
    if (index >= FCount || along - index * pitch >= FCellSize)
        return -1;
    return index;
}

int TStripGrid::ContentLength() const {
    return FCount <= 0 ? 0 : FCount * FCellSize + (FCount - 1) * FLineWidth;
}

void TStripGrid::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    // The lines are what the cells leave uncovered of this fill.
    painter.fillRect(event->rect(), FLineColor);
    for (int index = 0; index < FCount; ++index) {
        const QRect cell = CellRect(index);
        if (!cell.intersects(event->rect()))
            continue;
        painter.save();
        painter.setClipRect(cell);
        if (OnDrawCell) {
            try {
                OnDrawCell(painter, index, cell);
            } catch (...) {
                // The first failure ends the painting, so the cells after it keep the line colour.
                painter.restore();
                Exceptions::handleCurrentException(this);
                return;
            }
        } else {
            painter.fillRect(cell, palette().base());
        }
        painter.restore();
    }
}

void TStripGrid::mousePressEvent(QMouseEvent* event) {
    if (OnMouseDown)
        OnMouseDown(event->button(), event->modifiers(), event->position().toPoint());
}

void TStripGrid::mouseMoveEvent(QMouseEvent* event) {
    if (OnMouseMove)
        OnMouseMove(event->modifiers(), event->position().toPoint());
}

void TStripGrid::mouseReleaseEvent(QMouseEvent* event) {
    if (OnMouseUp)
        OnMouseUp(event->button(), event->modifiers(), event->position().toPoint());
}

// OnMouseDown isn't called here, yet the release that follows still reaches OnMouseUp, so that
// handler must cope with an up that had no down.
void TStripGrid::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second press of a double-click starts nothing.
    event->accept();
}
