#pragma once
// The word-wrapping text writer of every printout: writes a text inside a
// rectangle of a canvas, line by line from its top, breaking at blanks (a
// word wider than the rectangle is cut where it no longer fits, a line feed
// always breaks), and stops at the rectangle's bottom.

#include "platform/trect.h"

#include <QString>

#include <string>

class QPainter;

// Writes text into rect with the canvas's font and pen, with a transparent
// background. Lines are spaced by their text height minus 2 and drawn 2
// units above their top; the last line is clipped at rect's bottom. Returns
// the y just below the last line written: rect.Top plus one line height for
// an empty text.
int wrapText(const QString& text, QPainter& canvas, const TRect& rect);
int wrapText(const std::string& text, QPainter& canvas, const TRect& rect);
