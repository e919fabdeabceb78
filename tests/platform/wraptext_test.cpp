// The word-wrapping text writer on an image canvas with a fixed-pitch font:
// what it writes is compared with the expected lines drawn one by one, and
// what it returns with the line heights of the font.

#include "platform/wraptext.h"
#include "support/widgetsenvironment.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <string>
#include <vector>

namespace {

[[maybe_unused]] testing::Environment* const widgets =
    testing::AddGlobalTestEnvironment(new WidgetsEnvironment);

QFont fixedFont() {
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setPixelSize(20);
    font.setStyleHint(QFont::Monospace);
    return font;
}

QImage blankPage() {
    QImage image(400, 300, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

struct Canvas {
    QImage image = blankPage();
    QPainter painter{&image};
    Canvas() {
        painter.setFont(fixedFont());
        painter.setPen(Qt::black);
    }
    int lineHeight() { return painter.fontMetrics().height(); }
    int charWidth() { return painter.fontMetrics().horizontalAdvance(QLatin1Char('x')); }
};

// The image of the lines written one below the other as the writer spaces
// them (text height - 2), the last one clipped at the rectangle's bottom.
QImage expectedImage(const std::vector<QString>& lines, const TRect& rect) {
    Canvas canvas;
    const int step = canvas.lineHeight() - 2;
    int top = rect.Top;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const int bottom = i + 1 < lines.size() ? top + step : rect.Bottom;
        canvas.painter.save();
        canvas.painter.setClipRect(QRect(rect.Left, top, rect.width(), bottom - top));
        canvas.painter.drawText(QPoint(rect.Left, top - 2 + canvas.painter.fontMetrics().ascent()),
                                lines[i]);
        canvas.painter.restore();
        top = bottom;
    }
    canvas.painter.end();
    return canvas.image;
}

} // namespace

TEST(WrapText, LineFeedGivesTwoLines) {
    Canvas canvas;
    const TRect rect{10, 20, 390, 290};
    const int end = wrapText(QStringLiteral("first\nsecond"), canvas.painter, rect);
    const int h = canvas.lineHeight();
    EXPECT_EQ(end, rect.Top + (h - 2) + h);
    canvas.painter.end();
    EXPECT_EQ(canvas.image, expectedImage({"first", "second"}, rect));
}

TEST(WrapText, CarriageReturnsAreSkipped) {
    Canvas canvas;
    const TRect rect{10, 20, 390, 290};
    wrapText(QStringLiteral("first\r\nsecond"), canvas.painter, rect);
    canvas.painter.end();
    EXPECT_EQ(canvas.image, expectedImage({"first", "second"}, rect));
}

TEST(WrapText, BreaksAtTheLastBlankThatFits) {
    Canvas canvas;
    const int cw = canvas.charWidth();
    // Room for 12 characters: "hello world " does not fit with "again".
    const TRect rect{10, 20, 10 + 12 * cw + cw / 2, 290};
    const int end = wrapText(QStringLiteral("hello world again"), canvas.painter, rect);
    EXPECT_EQ(end, rect.Top + (canvas.lineHeight() - 2) + canvas.lineHeight());
    canvas.painter.end();
    EXPECT_EQ(canvas.image, expectedImage({"hello world", "again"}, rect));
}

TEST(WrapText, WordWiderThanTheRectangleIsCutWhereItNoLongerFits) {
    Canvas canvas;
    const int cw = canvas.charWidth();
    const TRect rect{10, 20, 10 + 4 * cw + cw / 2, 290};
    const int end = wrapText(QStringLiteral("abcdefghij"), canvas.painter, rect);
    const int h = canvas.lineHeight();
    EXPECT_EQ(end, rect.Top + 2 * (h - 2) + h);
    canvas.painter.end();
    EXPECT_EQ(canvas.image, expectedImage({"abcd", "efgh", "ij"}, rect));
}

TEST(WrapText, EmptyTextWritesNothingAndReturnsTheTopPlusOneLine) {
    Canvas canvas;
    const TRect rect{10, 20, 390, 290};
    EXPECT_EQ(wrapText(QString(), canvas.painter, rect), rect.Top + canvas.lineHeight());
    canvas.painter.end();
    EXPECT_EQ(canvas.image, blankPage());
}

TEST(WrapText, TextTallerThanTheRectangleStopsAtItsBottom) {
    Canvas canvas;
    const int h = canvas.lineHeight();
    const int cw = canvas.charWidth();
    // Three lines of two words each; the rectangle holds a line and a half.
    const TRect rect{10, 20, 10 + 6 * cw, 20 + h + h / 2};
    const int end = wrapText(QStringLiteral("aa bb cc dd ee ff"), canvas.painter, rect);
    canvas.painter.end();
    // The first line is written whole; the second, lacking room for a further
    // line, takes the rest of its word and is clipped at the bottom.
    EXPECT_LE(end, rect.Top + (h - 2) + h);
    EXPECT_EQ(canvas.image, expectedImage({"aa bb", "cc dd"}, rect));
    // Nothing below the rectangle.
    for (int y = rect.Bottom; y < canvas.image.height(); ++y)
        for (int x = 0; x < canvas.image.width(); ++x)
            ASSERT_EQ(canvas.image.pixel(x, y), QColor(Qt::white).rgb()) << x << "," << y;
}

TEST(WrapText, StdStringTextIsUtf8) {
    Canvas canvas;
    const TRect rect{10, 20, 390, 290};
    wrapText(std::string("Gr\xC3\xBC\xC3\x9F"
                         "e"),
             canvas.painter, rect);
    canvas.painter.end();
    EXPECT_EQ(canvas.image, expectedImage({QString::fromUtf8("Grüße")}, rect));
}
