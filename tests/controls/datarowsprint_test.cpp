// Printing a data grid into real PDF files and a text file, read back with
// pdftotext: the header row on every page, rows moved whole to the next
// page, copies, skipped rows, the owner's page rectangle, text mode, and an
// aborted job that leaves no file.

#include "controls/datarows.h"
#include "platform/exceptions.h"
#include "platform/printing.h"
#include "support/pdftext.h"
#include "support/widgetsenvironment.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QFile>
#include <QFontMetrics>
#include <QImage>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>

#include <memory>
#include <string>
#include <vector>

using testing::HasSubstr;
using testing::Not;

namespace {

// The initializer runs while the program's static objects are set up, so the environment is
// registered before the tests start. googletest takes ownership of the pointer, and nothing here
// may delete it.
[[maybe_unused]] testing::Environment* const widgets =
    testing::AddGlobalTestEnvironment(new WidgetsEnvironment);

// One fixed family and size for every job. The page counts expected below depend on the row
// height, which follows from this font.
QFont printFont() {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(9);
    return font;
}

class DataRowsPrintTest : public testing::Test {
protected:
    // Three columns but only two labels: the third column gets data in fill() and no label, and
    // the tests expect its text to stay off the paper.
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        grid.resize(500, 300);
        grid.SetMetaData("ITEM,CITY,HIDDEN_ID");
        grid.SetMetaLabels("ITEM,CITY");
        grid.SetColWidths(0, 200);
        grid.SetColWidths(1, 200);
    }
    // Row 0 is the header row, so the grid needs one row more than the data: fill(3) makes four
    // rows and puts item1 to item3 into rows 1 to 3. Note that "item1" is also the start of
    // "item10", so a search for that row alone needs the blank after it.
    void fill(int rows) {
        grid.SetRowCount(rows + 1);
        for (int r = 1; r <= rows; ++r) {
            grid.SetCells(0, r, "item" + std::to_string(r));
            grid.SetCells(1, r, "city" + std::to_string(r));
            grid.SetCells(2, r, "secret" + std::to_string(r));
        }
    }
    std::unique_ptr<QPrinter> printer(const QString& name) {
        auto p = std::make_unique<QPrinter>(QPrinter::HighResolution);
        p->setOutputFormat(QPrinter::PdfFormat);
        p->setOutputFileName(folder.filePath(name));
        return p;
    }
    // Prints the selection copies times into name and returns the pages' texts.
    std::vector<std::string> print(const QString& name, int copies = 1) {
        auto p = printer(name);
        PrintJob job(*p, printFont());
        grid.printSelection(job, copies);
        // The pages are read while job still exists, so the file has to be complete when
        // printSelection returns.
        return pdfPages(folder.filePath(name));
    }

    QTemporaryDir folder;
    TDataRows grid;
};

// One word of a PDF page as pdftotext -bbox places it, in points.
struct WordBox {
    // Counted from 1. The coordinates start at the top left corner of the page and grow to the
    // right and downwards.
    int page;
    double pageWidth, pageHeight, left, top, right, bottom;
};

// Runs pdftotext with its output sent to stdout and picks the page and word tags out of it line by
// line. A tool that is missing, fails or takes longer than a minute gives an empty list, the same
// as a document without words, so callers check the size first.
std::vector<WordBox> pdfWordBoxes(const QString& path) {
    QProcess process;
    process.start(QStringLiteral("pdftotext"),
                  {QStringLiteral("-bbox"), path, QStringLiteral("-")});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return {};
    const QString html = QString::fromUtf8(process.readAllStandardOutput());
    static const QRegularExpression pageTag(
        QStringLiteral(R"re(<page width="([\d.]+)" height="([\d.]+)">)re"));
    static const QRegularExpression wordTag(QStringLiteral(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">)re"));
    std::vector<WordBox> boxes;
    int page = 0;
    double width = 0, height = 0;
    for (const QString& line : html.split(QLatin1Char('\n'))) {
        // A page tag carries the size for the words that follow it, up to the next page tag. Each
        // word copies that size, so it can be measured against its own page later.
        if (const auto m = pageTag.match(line); m.hasMatch()) {
            ++page;
            width = m.captured(1).toDouble();
            height = m.captured(2).toDouble();
        } else if (const auto w = wordTag.match(line); w.hasMatch()) {
            boxes.push_back({page, width, height, w.captured(1).toDouble(),
                             w.captured(2).toDouble(), w.captured(3).toDouble(),
                             w.captured(4).toDouble()});
        }
    }
    return boxes;
}

// The first page rendered at 72 dots per inch (a dot is a point).
QImage pdfFirstPage(const QString& path, const QString& folder) {
    QProcess process;
    // With -singlefile the picture is named page.png, without a page number, which is the name
    // loaded below. A failed run gives a null image.
    process.start(QStringLiteral("pdftoppm"),
                  {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-f"),
                   QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
                   QStringLiteral("-png"), QStringLiteral("-singlefile"), path,
                   folder + QStringLiteral("/page")});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return {};
    return QImage(folder + QStringLiteral("/page.png"));
}

} // namespace

// Every printer leaves an edge it cannot print on: a list keeps at least 10 mm
// (28.35 points) from each edge of the paper, its texts and its rules alike.
TEST_F(DataRowsPrintTest, AListKeepsTenMillimetresFromEveryEdge) {
    const double margin = 10 / 25.4 * 72;
    grid.SetColWidths(0, 260);
    grid.SetColWidths(1, 239); // the columns fill the grid's whole width
    fill(120);
    // Long texts make the rows wrap, so words come near the right edge of the column and the list
    // runs over more than one page.
    for (int r = 1; r <= 120; ++r)
        grid.SetCells(1, r, "a city with a long name that wraps in its cell " + std::to_string(r));
    grid.selectAll();
    auto p = printer("margins.pdf");
    {
        PrintJob job(*p, printFont());
        grid.printSelection(job, 1);
    }
    const std::vector<WordBox> boxes = pdfWordBoxes(folder.filePath("margins.pdf"));
    // Stops the test when the tool gave nothing; boxes.back() below needs at least one word.
    ASSERT_GT(boxes.size(), 200u);
    EXPECT_GT(boxes.back().page, 1);
    double leftmost = 1e9, topmost = 1e9, rightmost = -1e9, lowest = -1e9;
    for (const WordBox& box : boxes) {
        leftmost = std::min(leftmost, box.left);
        topmost = std::min(topmost, box.top);
        // Right and bottom are taken relative to the far edge of the word's own page, so they are
        // negative inside the paper. On a page 595 points wide a word ending at 560 gives -35,
        // which is below -28.35 and passes.
        rightmost = std::max(rightmost, box.right - box.pageWidth);
        lowest = std::max(lowest, box.bottom - box.pageHeight);
    }
    EXPECT_GE(leftmost, margin);
    EXPECT_GE(topmost, margin);
    EXPECT_LE(rightmost, -margin);
    EXPECT_LE(lowest, -margin);

    // Nothing at all is drawn in the edge: the rules stay inside too.
    const QImage page = pdfFirstPage(folder.filePath("margins.pdf"), folder.path());
    ASSERT_FALSE(page.isNull());
    // The margin of 28.35 becomes 28, less one is 27. The spare dot lets a rule drawn exactly on
    // the margin blur into the neighbouring dot without counting as ink in the edge.
    const int edge = static_cast<int>(margin) - 1;
    int inked = 0, inkedInside = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            // Anything lighter than this counts as blank paper.
            if (qGray(page.pixel(x, y)) > 200)
                continue;
            const bool inEdge =
                x < edge || y < edge || x >= page.width() - edge || y >= page.height() - edge;
            (inEdge ? inked : inkedInside) += 1;
        }
    EXPECT_EQ(inked, 0);
    // Guards the check above, which an entirely blank page would pass as well.
    EXPECT_GT(inkedInside, 1000);
}

TEST_F(DataRowsPrintTest, ALongListRepeatsTheHeaderRowOnEveryPage) {
    fill(200);
    grid.selectAll();
    int newPages = 0;
    // The handler gets the page rectangle by reference and may change it; here it makes the
    // printing area narrower by 100 on both sides of every page.
    grid.OnNewPage = [&](TDataRows&, TRect& rect) {
        ++newPages;
        rect.Left += 100;
        rect.Right -= 100;
    };
    TRect end;
    grid.OnEndDoc = [&](TDataRows&, TRect& rect) { end = rect; };
    const auto pages = print("list.pdf");
    // Four pages inside the 10 mm margins.
    ASSERT_EQ(pages.size(), 4u);
    EXPECT_EQ(newPages, 4);
    int printed = 0;
    for (const std::string& page : pages) {
        EXPECT_EQ(occurrences(page, "ITEM"), 1);
        EXPECT_EQ(occurrences(page, "CITY"), 1);
        // The search is for lower case, so the header's "ITEM" is not counted and each data row
        // counts once.
        printed += occurrences(page, "item");
        EXPECT_THAT(page, Not(HasSubstr("secret"))); // columns without a label
    }
    EXPECT_EQ(printed, 200);
    // Rows keep their order across the pages.
    EXPECT_THAT(pages[0], HasSubstr("item1 "));
    EXPECT_THAT(pages.back(), HasSubstr("item200"));
    EXPECT_GT(end.Top, 0);
}

TEST_F(DataRowsPrintTest, ARowThatDoesNotFitMovesWholeToTheNextPage) {
    fill(5);
    grid.SetCells(1, 4, "line one\nline two\nline three");
    grid.selectAll();
    // A page holds six and a half one-line rows: the header and rows 1-3
    // leave no room for the three lines of row 4.
    auto p = printer("moved.pdf");
    // Measured with the printer as the paint device, so the height is in the same units as the
    // page rectangle. That is why this test makes its printer itself instead of calling print().
    const int row = QFontMetrics(printFont(), p.get()).height() + 2 * grid.PrintCellPadding();
    // Multiplying before dividing keeps the half row; 13 / 2 on its own would be 6. The second
    // page then has room for its header, the three lines of row 4 and row 5.
    grid.OnNewPage = [&](TDataRows&, TRect& rect) { rect.Bottom = rect.Top + row * 13 / 2; };
    {
        PrintJob job(*p, printFont());
        grid.printSelection(job, 1);
    }
    const auto pages = pdfPages(folder.filePath("moved.pdf"));
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_THAT(pages[0], HasSubstr("item3"));
    EXPECT_THAT(pages[0], Not(HasSubstr("item4")));
    EXPECT_THAT(pages[0], Not(HasSubstr("line one")));
    EXPECT_THAT(pages[1], HasSubstr("ITEM"));
    EXPECT_THAT(pages[1], HasSubstr("item4"));
    EXPECT_THAT(pages[1], HasSubstr("line three"));
    EXPECT_THAT(pages[1], HasSubstr("item5"));
}

TEST_F(DataRowsPrintTest, ARowTallerThanAPageIsDroppedAndPrintingGoesOn) {
    fill(3);
    // At the 1200 dots per inch of a high resolution PDF, 9 points are 150 units, so forty lines
    // need about 6000 units or more against the 1500 that the handler leaves on a page.
    std::string tall;
    for (int i = 0; i < 40; ++i)
        tall += "tall line " + std::to_string(i) + "\n";
    grid.SetCells(1, 2, tall);
    grid.selectAll();
    grid.OnNewPage = [](TDataRows&, TRect& rect) { rect.Bottom = rect.Top + 1500; };
    const auto pages = print("dropped.pdf");
    // The tall row leaves the first page, does not fit on the second either and is dropped there;
    // row 3 then goes on that second page.
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_THAT(pages[0], HasSubstr("item1"));
    EXPECT_THAT(pages[1], Not(HasSubstr("tall line")));
    EXPECT_THAT(pages[1], HasSubstr("item3"));
}

TEST_F(DataRowsPrintTest, TheSelectionIsPrintedOncePerCopy) {
    fill(8);
    grid.MoveCurrent(0, 3);
    // The third argument extends the selection from row 3 to row 5 instead of moving it.
    grid.MoveCurrent(0, 5, true);
    const auto pages = print("copies.pdf", 2);
    // Each copy starts on a page of its own, with its own header row.
    ASSERT_EQ(pages.size(), 2u);
    for (const std::string& page : pages) {
        EXPECT_THAT(page, HasSubstr("ITEM"));
        EXPECT_THAT(page, Not(HasSubstr("item2")));
        EXPECT_THAT(page, HasSubstr("item3"));
        EXPECT_THAT(page, HasSubstr("item5"));
        EXPECT_THAT(page, Not(HasSubstr("item6")));
    }
    EXPECT_EQ(pages[0], pages[1]);
}

TEST_F(DataRowsPrintTest, OwnersSkipRowsAndMoveCellTexts) {
    fill(4);
    grid.selectAll();
    // A row refused here takes its cells with it: OnPrintCell is not called for row 2, as the last
    // count below checks.
    grid.OnPrintRow = [](TDataRows&, long row, TRect&, bool& canPrint) { canPrint = row != 2; };
    std::vector<std::pair<long, long>> cells;
    grid.OnPrintCell = [&](TDataRows& sender, long col, long row, TRect&) {
        // The canvas is there only during printing; after the job the grid returns null again.
        EXPECT_NE(sender.printCanvas(), nullptr);
        cells.emplace_back(col, row);
    };
    const auto pages = print("skipped.pdf");
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_THAT(pages[0], Not(HasSubstr("item2")));
    EXPECT_THAT(pages[0], HasSubstr("item3"));
    // The owner sees each printed cell once.
    EXPECT_EQ(std::count(cells.begin(), cells.end(), std::make_pair(1L, 3L)), 1);
    EXPECT_EQ(std::count(cells.begin(), cells.end(), std::make_pair(0L, 2L)), 0);
    EXPECT_EQ(grid.printCanvas(), nullptr);
}

TEST_F(DataRowsPrintTest, WithoutDefaultPrintingARowIsOnlyThePaddingHigh) {
    fill(3);
    grid.selectAll();
    grid.DefaultPrinting = false;
    grid.setPrintCellPadding(25);
    TRect end;
    grid.OnEndDoc = [&](TDataRows&, TRect& rect) { end = rect; };
    const auto pages = print("bare.pdf");
    // The header and three data rows, each 25 high, add up to 100. The rectangle passed at the end
    // has its top just below the last printed row.
    EXPECT_EQ(end.Top, 4 * 25);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_THAT(pages[0], Not(HasSubstr("item")));
}

TEST_F(DataRowsPrintTest, TextModeWritesQuotedCommaSeparatedLines) {
    grid.SetRowCount(3);
    grid.SetCells(0, 1, "a");
    grid.SetCells(1, 1, "b");
    grid.SetCells(0, 2, "it's");
    grid.SetCells(1, 2, "");
    grid.selectAll();
    // Apart from its name this printer is set up like the others, so the ending .txt is what
    // selects text mode.
    auto p = printer("list.txt");
    EXPECT_TRUE(Printing::isTextMode(*p));
    {
        PrintJob job(*p, printFont());
        EXPECT_TRUE(job.textMode());
        grid.printSelection(job, 1);
    }
    QFile file(folder.filePath("list.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Every cell is quoted and followed by a comma, the last one of a line too. A quote inside a
    // text is doubled, and an empty cell is still written as a pair of quotes.
    EXPECT_EQ(QString::fromUtf8(file.readAll()).toStdString(),
              "'ITEM','CITY',\n'a','b',\n'it''s','',\n");
}

TEST_F(DataRowsPrintTest, AFailureAbortsTheJobAndLeavesNoFile) {
    fill(3);
    grid.selectAll();
    // Throws in the middle of the job, when the header and row 1 are already printed. The file is
    // looked for only after the block has destroyed the job.
    grid.OnPrintCell = [](TDataRows&, long, long row, TRect&) {
        if (row == 2)
            throw Exception("printer jammed");
    };
    auto p = printer("failed.pdf");
    {
        PrintJob job(*p, printFont());
        EXPECT_THROW(grid.printSelection(job, 1), Exception);
    }
    EXPECT_FALSE(QFile::exists(folder.filePath("failed.pdf")));
    // The job is gone by now, so the grid must not keep a pointer to it.
    EXPECT_EQ(grid.printJob(), nullptr);
}

TEST_F(DataRowsPrintTest, TheProgramsPrinterWritesTheRequestedFile) {
    fill(2);
    grid.selectAll();
    const QString target = folder.filePath("requested.pdf");
    // The variable is needed only during the call to systemPrinter(), which has to take the file
    // name over then. It is removed at once so that other tests do not see it.
    qputenv("VELKORA_PRINT_TO", target.toLocal8Bit());
    QPrinter& p = Printing::systemPrinter();
    qunsetenv("VELKORA_PRINT_TO");
    EXPECT_EQ(p.outputFileName(), target);
    {
        PrintJob job(p, printFont());
        grid.printSelection(job, 1);
    }
    const auto pages = pdfPages(target);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_THAT(pages[0], HasSubstr("item2"));
}

TEST_F(DataRowsPrintTest, TheEndOfACopyMayPrintRowsBeyondTheSelection) {
    // As the appointments' printout ends with its separator and total rows.
    fill(6);
    grid.MoveCurrent(0, 2);
    grid.MoveCurrent(0, 3, true);
    std::vector<int> ends;
    // Called once per copy, after the selected rows. Both calls get the same rectangle, and row 6
    // has to land below row 5.
    grid.OnEndDoc = [&](TDataRows& sender, TRect& rect) {
        ends.push_back(rect.Top);
        sender.printRow(5, rect);
        sender.printRow(6, rect);
    };
    const auto pages = print("total.pdf", 2);
    ASSERT_EQ(ends.size(), 2u);
    int rows = 0;
    for (const std::string& page : pages) {
        for (const char* item : {"item2", "item3", "item5", "item6"})
            rows += occurrences(page, item);
        EXPECT_THAT(page, Not(HasSubstr("item4")));
        EXPECT_THAT(page, Not(HasSubstr("item1 ")));
    }
    // Two copies with four rows each: the selected rows 2 and 3 and the added rows 5 and 6.
    EXPECT_EQ(rows, 8);
    // The extra rows come after the selection.
    const std::string& first = pages[0];
    EXPECT_LT(first.find("item3"), first.find("item5"));
    EXPECT_LT(first.find("item5"), first.find("item6"));
}
