/*
 * Picks text colours by measured contrast: channels are made linear, weighted into a luminance and
 * compared as a ratio, on which the choice of black, white or a wanted colour rests.
 */
#include "platform/textcolour.h"

#include <algorithm>
#include <cmath>

namespace TextColour {

namespace {

// Undoes the sRGB gamma for a channel from 0 to 1; 0.5 becomes about 0.21.
double linear(double channel) {
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

} // namespace

double luminance(const QColor& colour) {
    // Colours given as HSV or CMYK are converted first; alpha plays no part.
    const QColor rgb = colour.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) +
           0.0722 * linear(rgb.blueF());
}

double contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    // Black on white gives 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor on(const QColor& background) {
    return contrast(Qt::black, background) >= contrast(Qt::white, background) ? QColor(Qt::black)
                                                                              : QColor(Qt::white);
}

QColor readable(const QColor& wanted, const QColor& background, double least) {
    return contrast(wanted, background) >= least ? wanted : on(background);
}

QPalette withFixedBackground(QPalette palette, const QColor& background) {
    const QColor text = on(background);
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Window, background);
        palette.setColor(group, QPalette::WindowText, text);
    }
    palette.setColor(QPalette::Disabled, QPalette::Window, background);
    // Greyed text still readable, between the text and the background.
    const QColor grey = text == QColor(Qt::black) ? QColor(90, 90, 90) : QColor(200, 200, 200);
    // Grey 90 on white reaches about 6.9 and stays; on a mid-tone below 3.0 it gives way to black
    // or white.
    palette.setColor(QPalette::Disabled, QPalette::WindowText, readable(grey, background, 3.0));
    return palette;
}

} // namespace TextColour
