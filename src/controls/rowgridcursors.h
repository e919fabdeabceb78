#pragma once
// Screen cursors by number, as the grid and its owner choose them: the
// toolkit's built-in shapes (zero and below) and the six arrows the grid
// registers from the program's cursor images (1..6).

#include <QCursor>

enum TCursor : int {
    crDefault = 0,
    crArrow = -2,
    crCross = -3,
    crIBeam = -4,
    crSizeNS = -7,
    crSizeWE = -9,
    crHourGlass = -11,
    crNo = -18,
    crHelp = -20,
    crHandPoint = -21,
    crSizeAll = -22,
    // Registered by the grid.
    crArrowLeft = 1,
    crArrowRight = 2,
    crArrowTop = 3,
    crArrowBottom = 4,
    crArrowHoriz = 5,
    crArrowVert = 6,
};

// Loads the six arrow cursors from the bundled images once.
void registerGridCursors();
// The Qt cursor for a cursor number; unknown numbers give the arrow.
QCursor screenCursor(TCursor cursor);
