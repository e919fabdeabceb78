#include "platform/wraptext.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace {

// Writes one line at (left, top - 2), clipped to the band it owns.
void writeLine(QPainter& canvas, const QString& line, int left, int top, int right, int bottom) {
    if (line.isEmpty() || right <= left || bottom <= top)
        return;
    canvas.save();
    canvas.setClipRect(QRect(left, top, right - left, bottom - top), Qt::IntersectClip);
    canvas.setBackgroundMode(Qt::TransparentMode);
    canvas.drawText(QPoint(left, top - 2 + canvas.fontMetrics().ascent()), line);
    canvas.restore();
}

} // namespace

int wrapText(const QString& text, QPainter& canvas, const TRect& rect) {
    const QFontMetrics metrics = canvas.fontMetrics();
    // The toolkit's text height does not depend on the text.
    const int textHeight = metrics.height();
    // A line always advances, even with a font too small to print.
    const int lineStep = std::max(textHeight - 2, 1);
    const int bottom = rect.Bottom;
    const int width = rect.Right - rect.Left;

    int y = rect.Top;
    int lineTop = rect.Top;
    QString line, word, measure;
    int lastBreak = 0; // 1-based position of the last blank or line feed read on this line
    int i = 1;
    const int length = static_cast<int>(text.size());
    while (i <= length) {
        const QChar c = text[i - 1];
        if (c == QLatin1Char('\r')) {
            ++i;
            continue;
        }
        word += c;
        measure += c;
        const bool lineFeed = c == QLatin1Char('\n');
        if (c == QLatin1Char(' ') || lineFeed) {
            lastBreak = i;
            word[word.size() - 1] = QLatin1Char(' ');
            line += word;
            word.clear();
        }
        if (metrics.horizontalAdvance(measure) <= width && !lineFeed) {
            ++i;
            continue;
        }
        // The line ends here.
        if (lastBreak == 0) {
            // No blank on this line: the word is cut.
            line += word;
            word.clear();
        }
        if (lastBreak != 0 && y + textHeight + textHeight <= bottom) {
            // Room for a further line: what follows the blank is read again.
            i = lastBreak;
        } else if (lastBreak != 0) {
            // The last line takes the rest of the word.
            line += word;
            word.clear();
        }
        if (lastBreak != i)
            --i;
        y += lineStep;
        if (y > bottom)
            break;
        line.chop(1); // the trailing blank, or the character that did not fit
        writeLine(canvas, line, rect.Left, lineTop, rect.Right, y);
        lineTop = y;
        lastBreak = 0;
        line.clear();
        measure.clear();
        word.clear();
        ++i;
    }
    line += word;
    writeLine(canvas, line, rect.Left, lineTop, rect.Right, bottom);
    return lineTop + textHeight;
}

int wrapText(const std::string& text, QPainter& canvas, const TRect& rect) {
    return wrapText(QString::fromStdString(text), canvas, rect);
}
