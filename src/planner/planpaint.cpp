/*
 * Paints the row lines and cells of the plan grid with functions that keep no state of their own.
 * drawRowLine serves horizontal and vertical grids with one set of code by swapping the painter's
 * axes, while drawCell stays in device coordinates and picks which edges to cut. The text colour
 * of a cell is fitted to the fill chosen for it. Both save and restore the painter, so pen, font,
 * clip and transform do not leak to the caller.
 */
#include "planner/planpaint.h"

#include "platform/textcolour.h"

#include "platform/datetime.h"

#include <QPainter>
#include <QVarLengthArray>

#include <algorithm>

namespace {

constexpr int changedRed = 0x3D3DF0;
constexpr int selectedCyan = 0xFFFF00;
constexpr int blockColor = 0xA56E3A;
constexpr int neutralColor = 0xB0958F;
constexpr int oddWeekGreen = 0x60C060;
constexpr int separatorRed = 0x0000FF;

// Swaps x and y, so that vertical rows are drawn with the horizontal code.
const QTransform swapAxes(0, 1, 1, 0, 0, 0);

QRect flipped(const QRect& r) {
    return QRect(r.top(), r.left(), r.height(), r.width());
}

// bottom is exclusive, while drawLine includes its end point; hence the - 1 here and the + 1 that
// callers add to QRect::bottom().
void line(QPainter& painter, const QColor& color, Qt::PenStyle style, int x, int top, int bottom) {
    QPen pen(color, 1, style);
    painter.setPen(pen);
    painter.drawLine(x, top, x, bottom - 1);
}

} // namespace

namespace PlanPaint {

QColor color(int value) {
    // Red sits in the lowest byte: 0x3D3DF0 gives red 0xF0, green 0x3D and blue 0x3D.
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

// The first match wins, so selection hides the other colours and a block ignores its appointment's
// colour. A COLOR of 0 counts as none set and falls through to the week colours.
QColor cellBrush(const Cell& cell, bool alternate) {
    if (cell.Selected)
        return color(cell.Changed ? changedRed : selectedCyan);
    if (cell.isBlock())
        return color(blockColor);
    if (cell.Found && cell.data.COLOR != 0)
        return color(cell.data.COLOR);
    if (alternate && DateTime::weekOfYear(cell.entry.DATE_FROM) % 2 == 1)
        return color(oddWeekGreen);
    return color(neutralColor);
}

QColor textColour(const QColor& fontColour, const QColor& cellColour) {
    return TextColour::readable(fontColour, cellColour);
}

QColor cellFrame(const Cell& cell) {
    // A selected changed cell is filled with this same red, so a red frame would not show on it.
    const bool cancelled = cell.entry.CANCELLED && cell.Found && !cell.Changed;
    return cancelled ? color(changedRed) : QColor(Qt::black);
}

void drawRowLine(QPainter& painter, const QRect& rect, const RowLineView& view) {
    painter.save();
    painter.fillRect(rect, view.rowLineColor);
    // Everything below is drawn with units along x.
    QRect r = rect;
    if (view.vertical) {
        r = flipped(rect);
        painter.setTransform(swapAxes, true);
    }
    const int tickInset = view.rowLineWidth / 4;
    // At least 1, since it is the divisor of u % perLabel below.
    const int perLabel = std::max(1, view.unitsPerLabel);
    // The solid lines, by far the most, go to the painter in one call; they
    // never cross the dotted ones, so the order does not show.
    QVarLengthArray<QLine, 512> solid;
    auto addSolid = [&](int x, int top, int bottom) { solid.append(QLine(x, top, x, bottom - 1)); };
    for (int u = 1; u < view.units; ++u) {
        // Measured from the grid's frame, not from the rectangle: with a frame of 1 and units of
        // 15, the line for u = 2 is at 31.
        const int x = view.frameWidth + u * view.unitWidth;
        if (view.week && view.shownPerDay > 0 && u % view.shownPerDay == 0) {
            // Day separator: from the row line across the row below.
            line(painter, color(separatorRed), Qt::DotLine, x, r.top(),
                 r.bottom() + 1 + view.rowHeight);
        } else if (perLabel == 1 || u % perLabel != 0) {
            addSolid(x, r.top() + tickInset, r.bottom() + 1 - tickInset);
        } else if (view.week) {
            addSolid(x, r.top(), r.bottom() + 1);
        } else {
            line(painter, Qt::black, Qt::DotLine, x, r.top(), r.bottom() + 1 + view.rowHeight);
        }
    }
    painter.setPen(QPen(Qt::black, 1, Qt::SolidLine));
    painter.drawLines(solid.constData(), static_cast<int>(solid.size()));
    painter.restore();
}

void drawCell(QPainter& painter, const QRect& rect, const Cell& cell, const CellView& view) {
    // A cell sticking out past an end of its row is cut at the row's units.
    const int low = view.frameWidth - view.cellFrameWidth;
    // high is exclusive: with both frames 1 and a client length of 300, the pixels kept run from 0
    // to 301.
    const int high = view.frameWidth + view.cellFrameWidth + view.clientLength;
    QRect r = rect;
    if (view.vertical) {
        r.setTop(std::max(r.top(), low));
        r.setBottom(std::min(r.bottom(), high - 1));
    } else {
        r.setLeft(std::max(r.left(), low));
        r.setRight(std::min(r.right(), high - 1));
    }
    if (r.width() <= 0 || r.height() <= 0)
        return;
    painter.save();
    painter.fillRect(r, cellFrame(cell));
    const int f = view.cellFrameWidth;
    const QRect inside = r.adjusted(f, f, -f, -f);
    if (inside.width() > 0 && inside.height() > 0) {
        const QColor background = cellBrush(cell, view.alternate);
        painter.fillRect(inside, background);
        const std::string text = infoText(cell, view.cityFirst);
        if (!text.empty()) {
            // Word wrap does not limit the height, so long text is clipped to keep it off the
            // frame and the neighbours.
            painter.setClipRect(inside);
            painter.setFont(view.font);
            painter.setPen(textColour(view.fontColor, background));
            painter.drawText(inside.adjusted(1, 0, -1, 0),
                             Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                             QString::fromStdString(text));
        }
    }
    painter.restore();
}

} // namespace PlanPaint
