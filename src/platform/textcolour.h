#pragma once
// Text colours that stay readable on the backgrounds the program paints
// itself, whatever the desktop's palette: the contrast ratio of two colours
// (WCAG 2: (L1 + 0.05) / (L2 + 0.05) of their relative luminances) and the
// text colour for a background.

#include <QColor>
#include <QPalette>

namespace TextColour {

// The relative luminance of a colour, 0 (black) to 1 (white).
double luminance(const QColor& colour);

// The contrast ratio of two colours, 1 to 21, the same either way round.
double contrast(const QColor& a, const QColor& b);

// Black or white, whichever contrasts more with background (at least 4.58:1
// for any background).
QColor on(const QColor& background);

// wanted when it contrasts at least least:1 with background, else black or
// white, whichever contrasts more.
QColor readable(const QColor& wanted, const QColor& background, double least = 4.5);

// palette with a fixed background of its own for the window role and the text
// colour that goes with it, so that a dark desktop palette does not put light
// text on it.
QPalette withFixedBackground(QPalette palette, const QColor& background);

} // namespace TextColour
