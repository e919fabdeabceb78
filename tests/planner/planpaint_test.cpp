// The colours of planner cells and the row lines painted into an image.

#include "planner/planpaint.h"
#include "platform/datetime.h"
#include "platform/textcolour.h"

#include "plannertest.h"

#include <QImage>
#include <QPainter>

namespace {

[[maybe_unused]] testing::Environment* const widgets =
    testing::AddGlobalTestEnvironment(new WidgetsEnvironment);

struct BrushCase {
    const char* name;
    bool selected, changed, found;
    const char* appId;
    int color;
    int week; // ISO week of DATE_FROM
    bool alternate;
    int expected; // 0x00BBGGRR
};

class CellColours : public testing::TestWithParam<BrushCase> {};

TEST_P(CellColours, FollowTheFlagsAndTheAppointment) {
    const BrushCase& c = GetParam();
    Cell cell;
    cell.Selected = c.selected;
    cell.Changed = c.changed;
    cell.Found = c.found;
    cell.entry.APP_ID = c.appId;
    cell.data.COLOR = c.color;
    // 2024-01-08 lies in ISO week 2, a week later in week 3.
    cell.entry.DATE_FROM = DateTime::encodeDate(2024, 1, c.week == 3 ? 15 : 8);
    EXPECT_EQ(PlanPaint::cellBrush(cell, c.alternate), PlanPaint::color(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Cells, CellColours,
    testing::Values(BrushCase{"selected", true, false, true, "7", 255, 2, false, 0xFFFF00},
                    BrushCase{"red", true, true, true, "7", 255, 2, false, 0x3D3DF0},
                    BrushCase{"block", false, false, true, "", 0, 2, false, 0xA56E3A},
                    BrushCase{"coded", false, false, true, "7", 0x80FF00, 3, true, 0x80FF00},
                    BrushCase{"uncoded", false, false, true, "7", 0, 2, false, 0xB0958F},
                    BrushCase{"evenWeek", false, false, true, "7", 0, 2, true, 0xB0958F},
                    BrushCase{"oddWeek", false, false, true, "7", 0, 3, true, 0x60C060}),
    [](const testing::TestParamInfo<BrushCase>& info) { return std::string(info.param.name); });

// An entry's text on its code's colour: the entry font's colour where it reads
// (4.5:1 or better), else black or white, whichever contrasts more. The seeded
// "charge 12.50" purple gave 3.4:1 with black text.
TEST(EntryText, ReadsOnEveryCodeColour) {
    struct Case {
        const char* code;
        int colour;   // 0x00BBGGRR
        QColor font;  // the entry font's colour
        QColor shown; // the colour the text gets
    };
    const Case cases[] = {
        {"appointment", 0x80FF00, Qt::black, Qt::black},
        {"charge 12.50", 0xFF0080, Qt::black, Qt::white},
        {"not available", 0x80FFFF, Qt::black, Qt::black},
        {"req attention", 0x0000FF, Qt::black, Qt::black},
        {"navy", 0x800000, Qt::black, Qt::white},
        {"black", 0x000000, Qt::black, Qt::white},
        {"white", 0xFFFFFF, Qt::black, Qt::black},
        {"mid grey", 0x777777, Qt::black, Qt::black},
        {"dark green, white font", 0x004000, Qt::white, Qt::white},
        {"light blue, blue font kept", 0xFFE0C0, QColor(0, 0, 160), QColor(0, 0, 160)},
        {"yellow, white font", 0x00FFFF, Qt::white, Qt::black},
        {"selected cyan", 0xFFFF00, Qt::black, Qt::black},
        {"block blue", 0xA56E3A, Qt::black, Qt::white},
    };
    for (const Case& c : cases) {
        const QColor cell = PlanPaint::color(c.colour);
        const QColor text = PlanPaint::textColour(c.font, cell);
        EXPECT_EQ(text, c.shown) << c.code;
        EXPECT_GE(TextColour::contrast(text, cell), 4.5) << c.code;
    }
    EXPECT_LT(TextColour::contrast(Qt::black, PlanPaint::color(0xFF0080)), 3.5);
    // No colour at all leaves black and white both below 4.5:1.
    double worst = 21;
    for (int v = 0; v < 256; v += 3)
        for (const QColor& colour : {QColor(v, v, v), QColor(v, 0, 255 - v), QColor(255, v, 0)})
            worst = std::min(worst, TextColour::contrast(TextColour::on(colour), colour));
    EXPECT_GE(worst, 4.5);
}

// The painted cell of the purple code carries white text.
TEST(EntryText, IsPaintedInTheReadableColour) {
    Cell cell;
    cell.Found = true;
    cell.entry.APP_ID = "7";
    cell.data.COLOR = 0xFF0080;
    cell.data.LASTNAME = "Miller";
    cell.data.INFOTEXT = "charge";
    PlanPaint::CellView view;
    view.clientLength = 200;
    view.font = QFont(QStringLiteral("DejaVu Sans"), 10);
    QImage image(202, 40, QImage::Format_RGB32);
    image.fill(Qt::gray);
    {
        QPainter painter(&image);
        PlanPaint::drawCell(painter, QRect(1, 1, 200, 38), cell, view);
    }
    int white = 0, black = 0;
    for (int y = 3; y < 37; ++y)
        for (int x = 3; x < 199; ++x) {
            const QRgb pixel = image.pixel(x, y);
            white += qGray(pixel) > 230 ? 1 : 0;
            black += qGray(pixel) < 25 ? 1 : 0;
        }
    EXPECT_GT(white, 20);
    EXPECT_EQ(black, 0);
}

TEST(CellFrame, IsRedForACancelledEntryUnlessTheCellIsRed) {
    Cell cell;
    cell.Found = true;
    cell.entry.APP_ID = "7";
    EXPECT_EQ(PlanPaint::cellFrame(cell), QColor(Qt::black));
    cell.entry.CANCELLED = true;
    EXPECT_EQ(PlanPaint::cellFrame(cell), PlanPaint::color(0x3D3DF0));
    cell.Changed = true;
    EXPECT_EQ(PlanPaint::cellFrame(cell), QColor(Qt::black));
}

TEST(RowLines, DaySeparatorsFallOnMultiplesOfTheShownUnits) {
    PlanPaint::RowLineView view;
    view.units = 30; // three days of ten units
    view.unitWidth = 10;
    view.frameWidth = 1;
    view.rowLineWidth = 8;
    view.rowHeight = 20;
    view.shownPerDay = 10;
    view.week = true;
    view.rowLineColor = PlanPaint::color(0xDAC09B);
    QImage image(310, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        PlanPaint::drawRowLine(painter, QRect(1, 1, 300, 8), view);
    }
    const QColor red = PlanPaint::color(0x0000FF);
    auto redAlong = [&](int x) {
        int count = 0;
        for (int y = 1; y < 29; ++y)
            count += QColor(image.pixel(x, y)) == red ? 1 : 0;
        return count;
    };
    // Day boundaries at units 10 and 20 run red into the row below.
    EXPECT_GT(redAlong(1 + 10 * 10), 5);
    EXPECT_GT(redAlong(1 + 20 * 10), 5);
    EXPECT_EQ(redAlong(1 + 5 * 10), 0);
    // A unit tick is black and stays inside the row line.
    EXPECT_EQ(QColor(image.pixel(1 + 5 * 10, 4)), QColor(Qt::black));
    EXPECT_EQ(QColor(image.pixel(1 + 5 * 10, 15)), QColor(Qt::white));

    // Vertical rows: the same picture turned.
    view.vertical = true;
    QImage turned(40, 310, QImage::Format_RGB32);
    turned.fill(Qt::white);
    {
        QPainter painter(&turned);
        PlanPaint::drawRowLine(painter, QRect(1, 1, 8, 300), view);
    }
    int red10 = 0;
    for (int x = 1; x < 29; ++x)
        red10 += QColor(turned.pixel(x, 1 + 10 * 10)) == red ? 1 : 0;
    EXPECT_GT(red10, 5);
}

TEST(RowLines, LabelBoundariesAndTicks) {
    // Twelve units with a label every four: day view marks label boundaries
    // with a dotted line into the row below, week view (one day of twelve
    // units) with a full line across the row line only.
    struct Case {
        bool week;
        int x;           // unit boundary
        int darkInLine;  // minimum dark pixels inside the row line (y 1..8)
        bool reachesRow; // dark pixels below the row line
    };
    const Case cases[] = {
        {false, 4, 1, true}, {false, 8, 1, true}, {false, 3, 1, false},
        {true, 4, 8, false}, {true, 8, 8, false}, {true, 3, 1, false},
    };
    for (const Case& c : cases) {
        PlanPaint::RowLineView view;
        view.units = 12;
        view.unitWidth = 10;
        view.frameWidth = 1;
        view.rowLineWidth = 8;
        view.rowHeight = 20;
        view.shownPerDay = 12;
        view.unitsPerLabel = 4;
        view.week = c.week;
        view.rowLineColor = PlanPaint::color(0xDAC09B);
        QImage image(130, 40, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            PlanPaint::drawRowLine(painter, QRect(1, 1, 120, 8), view);
        }
        const int x = 1 + c.x * 10;
        auto dark = [&](int from, int to) {
            int n = 0;
            for (int y = from; y <= to; ++y)
                n += qGray(image.pixel(x, y)) < 60 ? 1 : 0;
            return n;
        };
        EXPECT_GE(dark(1, 8), c.darkInLine) << c.week << " " << c.x;
        EXPECT_EQ(dark(10, 28) > 0, c.reachesRow) << c.week << " " << c.x;
        // Never red outside a day boundary.
        for (int y = 1; y < 29; ++y)
            EXPECT_NE(QColor(image.pixel(x, y)), PlanPaint::color(0x0000FF));
    }
}

} // namespace
