#pragma once
// Where a window fits on its screen: a window keeps its designed size where
// the screen has room for it, and shrinks and moves to stay whole on a small
// screen (a laptop at 2x scaling offers 800 x 500 logical pixels).

#include <QRect>

namespace WindowFit {

// The frame rectangle that lies inside available: frame's size bounded by
// the available size, moved the least way inside it.
QRect fit(const QRect& frame, const QRect& available);

} // namespace WindowFit
