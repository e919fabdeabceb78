#pragma once
// Drawing the planner's grid parts: the colours of a cell, the row lines with
// their unit ticks and day separators, and a cell with its frame and text.
// Plain functions over a painter, so that they can paint into an image.

#include "planner/cell.h"

#include <QColor>
#include <QFont>
#include <QRect>

class QPainter;

namespace PlanPaint {

// A 0x00BBGGRR colour value as a Qt colour.
QColor color(int value);

// The fill of a cell: selected cells cyan (red when changed); plain ones the
// block colour, their appointment's colour, or the neutral colour (green in
// odd ISO weeks when alternate week colours are on).
QColor cellBrush(const Cell& cell, bool alternate);
// The frame of a cell: red for a cancelled entry that is not red itself.
QColor cellFrame(const Cell& cell);

// The colour of an entry's text on its cell colour: the entry font's colour
// where it reads (4.5:1 or more), else black or white, whichever contrasts more.
QColor textColour(const QColor& fontColour, const QColor& cellColour);

// What the row lines need to know of the grid and the view.
struct RowLineView {
    int units = 0;
    int unitWidth = 15;
    int frameWidth = 1;
    int rowLineWidth = 8;
    int rowHeight = 20;
    int shownPerDay = 10; // S, units of one shown day
    int unitsPerLabel = 1;
    bool week = true;
    bool vertical = false;
    QColor rowLineColor;
};

// Row line rect (device coordinates): the fill, a short tick at every unit
// boundary, red dotted day separators in week view across the row below,
// and the label boundaries.
void drawRowLine(QPainter& painter, const QRect& rect, const RowLineView& view);

struct CellView {
    int frameWidth = 1;     // the grid's frame
    int cellFrameWidth = 1; // the frame drawn inside each cell
    int clientLength = 0;   // the grid's client length along the units
    bool vertical = false;
    bool alternate = false;
    bool cityFirst = false; // the info option
    QFont font;
    QColor fontColor = Qt::black;
};

// A cell in rect (device coordinates): clipped to the row's units, framed,
// filled, and its info text word-wrapped inside.
void drawCell(QPainter& painter, const QRect& rect, const Cell& cell, const CellView& view);

} // namespace PlanPaint
