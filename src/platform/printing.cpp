/*
 * Sets up the program's printer and runs single documents on it. systemPrinter points one shared
 * QPrinter at a file or a real printer; a PrintJob built on it settles the margins, copies the
 * printer's metrics into a silent device and opens two painters, one for the page and one for
 * measuring. A job for a .txt file paints its page into nothing as well and gathers text lines,
 * which finish writes out. finish and abort both close the job and the first one wins, with the
 * destructor falling back on abort. PrintProgress stands apart from the job and is told the step
 * reached.
 */
#include "platform/printing.h"

#include "platform/exceptions.h"
#include "platform/messages.h"
#include "platform/programfiles.h"
#include "platform/programtitle.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QMessageBox>
#include <QPageLayout>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressDialog>
#include <QTextStream>

#include <algorithm>
#include <cstdlib>
#include <optional>

namespace {

// A paint engine that draws nothing: the measuring canvas and the canvas of
// a text-mode file run on it.
class NullPaintEngine : public QPaintEngine {
public:
    // Claims every feature so that QPainter has nothing to emulate and hands its work straight to
    // the empty overrides below.
    NullPaintEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    // Has to report success, or QPainter::begin would fail and leave an inactive painter that
    // can't measure text.
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawTextItem(const QPointF&, const QTextItem&) override {}
    void drawPath(const QPainterPath&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawPolygon(const QPoint*, int, PolygonDrawMode) override {}
    void drawRects(const QRect*, int) override {}
    void drawRects(const QRectF*, int) override {}
    void drawLines(const QLine*, int) override {}
    void drawLines(const QLineF*, int) override {}
    void drawEllipse(const QRectF&) override {}
    void drawEllipse(const QRect&) override {}
    void drawPoints(const QPointF*, int) override {}
    void drawPoints(const QPoint*, int) override {}
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {
    }
    void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override {}
    Type type() const override { return QPaintEngine::User; }
};

// A device with the metrics of a printer whose painting goes nowhere, so
// that fonts measure as they will on the page.
class MeasureDevice : public QPaintDevice {
public:
    // Copies the figures once and keeps no link to model, so later changes to the printer's layout
    // don't show here.
    explicit MeasureDevice(const QPaintDevice& model)
        : width_(model.width()), height_(model.height()), widthMM_(model.widthMM()),
          heightMM_(model.heightMM()), dpiX_(model.logicalDpiX()), dpiY_(model.logicalDpiY()),
          physicalDpiX_(model.physicalDpiX()), physicalDpiY_(model.physicalDpiY()) {}
    ~MeasureDevice() override = default;

    QPaintEngine* paintEngine() const override { return &engine_; }

protected:
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
        case PdmWidth:
            return width_;
        case PdmHeight:
            return height_;
        case PdmWidthMM:
            return widthMM_;
        case PdmHeightMM:
            return heightMM_;
        case PdmNumColors:
            return 256;
        case PdmDepth:
            return 32;
        case PdmDpiX:
            return dpiX_;
        case PdmDpiY:
            return dpiY_;
        case PdmPhysicalDpiX:
            return physicalDpiX_;
        case PdmPhysicalDpiY:
            return physicalDpiY_;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return static_cast<int>(devicePixelRatioFScale());
        }
        return 0;
    }

private:
    int width_, height_, widthMM_, heightMM_, dpiX_, dpiY_, physicalDpiX_, physicalDpiY_;
    // Mutable because paintEngine() is const yet must hand out a pointer through which the painter
    // changes the engine.
    mutable NullPaintEngine engine_;
};

// Hands out the slot itself, so that systemPrinter can fill it and the post routine can empty it.
std::unique_ptr<QPrinter>& printerInstance() {
    static std::unique_ptr<QPrinter> printer;
    return printer;
}

// Empty until setCanvasFont runs, which is how canvasFont knows to fall back on the application's
// font.
std::optional<QFont>& canvasFontSetting() {
    static std::optional<QFont> font;
    return font;
}

// The ending alone decides, in either case: REPORT.TXT counts, the empty name of a real printer
// doesn't.
bool isTextFile(const QString& fileName) {
    return fileName.endsWith(QStringLiteral(".txt"), Qt::CaseInsensitive);
}

// Every printout keeps inside what the printer can print, and at least
// 10 mm from the paper's edges even where a printer or a PDF could print up
// to them.
void keepMargins(QPrinter& printer) {
    constexpr double least = 10.0;
    QPageLayout layout = printer.pageLayout();
    // The minimum margins come in the layout's own units, so these are set before reading them.
    layout.setUnits(QPageLayout::Millimeter);
    const QMarginsF printable = layout.minimumMargins();
    // Each side takes the larger figure: minimums of 4 mm on the left and 12.5 mm at the bottom
    // give margins of 10 mm and 12.5 mm.
    const QMarginsF margins(std::max(least, printable.left()), std::max(least, printable.top()),
                            std::max(least, printable.right()),
                            std::max(least, printable.bottom()));
    printer.setPageMargins(margins, QPageLayout::Millimeter);
}

} // namespace

namespace Printing {

QPrinter& systemPrinter() {
    auto& printer = printerInstance();
    if (!printer) {
        printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        // Qt runs this while the application object is being destroyed, so the printer doesn't
        // linger until static destruction, when the application is gone.
        qAddPostRoutine([] { printerInstance().reset(); });
    }
    const char* target = std::getenv("VELKORA_PRINT_TO");
    if (target && *target) {
        // A .txt target gets the PDF format too, but PrintJob goes by the ending and then never
        // begins painting on the printer.
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(QString::fromLocal8Bit(target));
    } else if (QPrinterInfo::availablePrinterNames().isEmpty()) {
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(QString::fromStdString(ProgramFiles::programPath(".pdf")));
    } else {
        // The same object serves every call, so a file name left by an earlier one has to be
        // cleared or the job would go to that file.
        printer->setOutputFileName({});
        printer->setOutputFormat(QPrinter::NativeFormat);
        printer->setPrinterName(QPrinterInfo::defaultPrinterName());
    }
    printer->setCopyCount(1);
    return *printer;
}

void setCanvasFont(const QFont& font) {
    canvasFontSetting() = font;
}

QFont canvasFont() {
    if (canvasFontSetting())
        return *canvasFontSetting();
    QFont font = QApplication::font();
    font.setPointSize(9);
    return font;
}

bool isTextMode(const QPrinter& printer) {
    const QString name = QString::fromUtf8(textOnlyPrinterName);
    // Tested before the format, because systemPrinter gives a .txt target the PDF format and the
    // next test would turn it down.
    if (isTextFile(printer.outputFileName()))
        return true;
    if (printer.outputFormat() != QPrinter::NativeFormat)
        return false;
    return printer.printerName() == name ||
           QPrinterInfo::printerInfo(printer.printerName()).description() == name;
}

void showPrintFailure(const std::exception& e) {
    // An open modal dialog comes first, so that the box appears above it and not behind; with no
    // window at all it has no owner.
    QWidget* owner = QApplication::activeModalWidget();
    if (!owner)
        owner = QApplication::activeWindow();
    QMessageBox::critical(owner, QString::fromStdString(applicationTitle()),
                          QString::fromUtf8(e.what()));
}

void tellOutputFile(const QString& path) {
    if (!path.isEmpty())
        informationBox("The printout was written to the file\n" + path.toStdString());
}

} // namespace Printing

// ---------------------------------------------------------------- PrintJob

PrintJob::PrintJob(QPrinter& printer) : PrintJob(printer, Printing::canvasFont()) {}

PrintJob::PrintJob(QPrinter& printer, const QFont& font) : printer_(printer) {
    // The two flags differ for a text-only printer: textMode_ is true but textFile_ false, so the
    // pages go to the printer and textLine adds nothing.
    textMode_ = Printing::isTextMode(printer);
    textFile_ = isTextFile(printer.outputFileName());
    // Comes before the MeasureDevice is made: the printer's width and height cover the area inside
    // the margins, and the copy has to match the page.
    keepMargins(printer);
    measureDevice_ = std::make_unique<MeasureDevice>(printer);
    if (textFile_) {
        textDevice_ = std::make_unique<MeasureDevice>(printer);
        canvas_.begin(textDevice_.get());
    } else if (!canvas_.begin(&printer)) {
        throw Exception("The printer could not start printing" +
                        (printer.outputFileName().isEmpty()
                             ? std::string()
                             : " to the file " + printer.outputFileName().toStdString()));
    }
    open_ = true;
    measure_.begin(measureDevice_.get());
    setUp(canvas_, font);
    setUp(measure_, font);
    pageWidth_ = printer.width();
    pageHeight_ = printer.height();
}

PrintJob::~PrintJob() {
    if (open_)
        abort();
}

void PrintJob::setUp(QPainter& painter, const QFont& font) {
    painter.setBrush(Qt::white);
    painter.setPen(QPen(Qt::black, 1, Qt::SolidLine));
    painter.setFont(font);
    painter.setBackgroundMode(Qt::TransparentMode);
}

QPainter& PrintJob::measureLike(const QPainter& canvas) {
    // Only font, pen and brush are carried over; a transform set on the canvas has to be repeated
    // on the measuring painter.
    measure_.setFont(canvas.font());
    measure_.setPen(canvas.pen());
    measure_.setBrush(canvas.brush());
    return measure_;
}

void PrintJob::textLine(const QString& line) {
    if (textFile_)
        lines_.append(line);
}

void PrintJob::newPage() {
    // Pages of a text file are merely counted, and no break enters its lines. When the printer
    // fails, the count stays as it was.
    if (!textFile_ && !printer_.newPage())
        throw Exception("The printer could not start a new page");
    ++pages_;
}

void PrintJob::finish() {
    if (!open_)
        return;
    // Cleared before anything can throw: if the text file can't be opened, the destructor finds
    // the job closed and doesn't abort it.
    open_ = false;
    measure_.end();
    canvas_.end();
    if (!textFile_)
        return;
    QFile file(printer_.outputFileName());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        throw Exception("Error opening " + printer_.outputFileName().toStdString());
    QTextStream out(&file);
    for (const QString& line : lines_)
        out << line << '\n';
}

void PrintJob::abort() {
    if (!open_)
        return;
    open_ = false;
    measure_.end();
    // Has to precede canvas_.end(), which would otherwise complete the document and let it print.
    if (!textFile_)
        printer_.abort();
    canvas_.end();
    // A text file is left alone because only finish writes it, so one from an earlier job survives
    // an abort.
    if (!textFile_ && !printer_.outputFileName().isEmpty())
        QFile::remove(printer_.outputFileName());
}

QString PrintJob::outputFile() const {
    return printer_.outputFileName();
}

// ---------------------------------------------------------------- PrintProgress

PrintProgress::PrintProgress(QWidget* owner, int total)
    : owner_(owner), total_(total), started_(QDateTime::currentMSecsSinceEpoch()) {}

// Defined here, where QProgressDialog is a complete type; the header only declares it, and
// unique_ptr needs the full type to delete it.
PrintProgress::~PrintProgress() = default;

void PrintProgress::setValue(int done) {
    if (!dialog_) {
        // Calls at 200, 450 and 700 ms after construction bring up the window at the third; a job
        // that ends sooner shows none.
        if (QDateTime::currentMSecsSinceEpoch() - started_ < 500)
            return;
        // Not modal: a modal progress window would handle input meanwhile.
        dialog_ = std::make_unique<QProgressDialog>(QString::fromStdString(loadStr(77)), QString(),
                                                    0, total_, owner_);
        dialog_->setWindowTitle(QString::fromStdString(applicationTitle()));
        dialog_->setWindowModality(Qt::NonModal);
        // The wait was already done above, so the dialog's own delay is switched off.
        dialog_->setMinimumDuration(0);
        dialog_->show();
    }
    // A count past the total is cut, 12 of 10 showing as 10. On reaching the total the dialog
    // hides itself by Qt's defaults, yet shown() stays true.
    dialog_->setValue(std::min(done, total_));
    dialog_->repaint();
}
