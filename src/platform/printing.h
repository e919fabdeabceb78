#pragma once
// The printer layer shared by every printout: which printer a job goes to
// (the system's default printer, or a PDF file when the machine has none or
// VELKORA_PRINT_TO names one), the print job with its canvas, pages and text
// mode, a canvas that only measures (to find out whether a block fits before
// it is drawn), a progress window for long jobs, and the messages around a
// printout.

#include <QFont>
#include <QPainter>
#include <QString>
#include <QStringList>

#include <exception>
#include <memory>

class QPaintDevice;
class QPrinter;
class QProgressDialog;
class QWidget;

namespace Printing {

// The printer whose name or description selects text mode.
inline constexpr const char* textOnlyPrinterName = "Generic / Text Only";

// The program's one printer, its output chosen anew at every call: a file
// named by VELKORA_PRINT_TO (PDF, or plain text for a name ending in .txt);
// else the system's default printer; else, when the machine has none, the
// PDF file velkora.pdf in the program's home folder.
QPrinter& systemPrinter();

// The font a canvas gets when a job begins (initPrinter sets the window's
// font at 9 points); the application's font at 9 points until then.
void setCanvasFont(const QFont& font);
QFont canvasFont();

// Text mode: the printer's name or description equals textOnlyPrinterName,
// or its output file ends in ".txt".
bool isTextMode(const QPrinter& printer);

// The toolkit's standard exception box (caption "Velkora") for a failed printout.
void showPrintFailure(const std::exception& e);
// Tells the user in which file a printout went ("" = a real printer: nothing).
void tellOutputFile(const QString& path);

} // namespace Printing

// One print document on a printer: the canvas of the current page, its size
// in device units, new pages, and the end or the abort of the document. An
// aborted document leaves nothing behind (a PDF file begun is removed). In
// text mode to a file the canvas draws nothing and the lines given to
// textLine make up the file.
class PrintJob {
public:
    // Begins the document; the canvas gets a white brush, a black solid pen
    // of width 1 and font. Throws Exception when the printer cannot start.
    PrintJob(QPrinter& printer, const QFont& font);
    explicit PrintJob(QPrinter& printer);
    // Aborts the document unless finish() ran.
    ~PrintJob();
    PrintJob(const PrintJob&) = delete;
    PrintJob& operator=(const PrintJob&) = delete;

    QPainter& canvas() { return canvas_; }
    // A canvas with the page's resolution that draws nothing: painting on
    // it measures what the same painting would take on the page. Take over
    // the real canvas's font before use (measureLike).
    QPainter& measureCanvas() { return measure_; }
    QPainter& measureLike(const QPainter& canvas);

    // The page in device units (the printable area, origin at its top left).
    int pageWidth() const { return pageWidth_; }
    int pageHeight() const { return pageHeight_; }

    bool textMode() const { return textMode_; }
    // Adds a line to a text-mode file (ignored otherwise).
    void textLine(const QString& line);
    const QStringList& textLines() const { return lines_; }

    void newPage();
    int pageCount() const { return pages_; }

    // Ends the document (writes the text file in text mode).
    void finish();
    // Drops the document; nothing is printed.
    void abort();

    // The file the document goes to, "" for a real printer.
    QString outputFile() const;

private:
    void setUp(QPainter& painter, const QFont& font);

    QPrinter& printer_;
    std::unique_ptr<QPaintDevice> textDevice_;
    std::unique_ptr<QPaintDevice> measureDevice_;
    QPainter canvas_;
    QPainter measure_;
    QStringList lines_;
    int pageWidth_ = 0;
    int pageHeight_ = 0;
    int pages_ = 1;
    bool textMode_ = false;
    bool textFile_ = false;
    bool open_ = false;
};

// The progress of a long printout: a small window that appears once the job
// has run for half a second and is repainted at every step (no input is
// handled meanwhile).
class PrintProgress {
public:
    PrintProgress(QWidget* owner, int total);
    ~PrintProgress();
    PrintProgress(const PrintProgress&) = delete;
    PrintProgress& operator=(const PrintProgress&) = delete;

    void setValue(int done);
    bool shown() const { return dialog_ != nullptr; }

private:
    QWidget* owner_;
    int total_;
    qint64 started_;
    std::unique_ptr<QProgressDialog> dialog_;
};
