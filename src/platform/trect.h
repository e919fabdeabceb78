#pragma once
// The toolkit's rectangle as the printing code counts it: left and top are
// inside, right and bottom are the first coordinates outside, so the width is
// Right - Left. Page rectangles, cell rectangles and the text writer use it.

#include <QRect>

struct TRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;

    int width() const { return Right - Left; }
    int height() const { return Bottom - Top; }
    // The same area as a QRect (whose right and bottom are inside).
    QRect toQRect() const { return QRect(Left, Top, Right - Left, Bottom - Top); }

    friend bool operator==(const TRect&, const TRect&) = default;
};
