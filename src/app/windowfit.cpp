/*
 * Bounds a window frame to the screen area, then shifts it the least way inside.
 */
#include "app/windowfit.h"

#include <algorithm>

namespace WindowFit {

QRect fit(const QRect& frame, const QRect& available) {
    if (!available.isValid())
        return frame;
    QRect fitted(frame.topLeft(), frame.size().boundedTo(available.size()));
    // The size was bounded first, so the upper limit never falls below the lower one, as
    // std::clamp requires.
    const int left = std::clamp(fitted.left(), available.left(),
                                available.left() + available.width() - fitted.width());
    const int top = std::clamp(fitted.top(), available.top(),
                               available.top() + available.height() - fitted.height());
    fitted.moveTopLeft(QPoint(left, top));
    return fitted;
}

} // namespace WindowFit
