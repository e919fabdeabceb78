#include "platform/filestreamprogress.h"

TFileStreamProgress::TFileStreamProgress(const std::string& file, QProgressBar* bar,
                                         std::int64_t totalSize)
    : QSaveFile(QString::fromStdString(file)), bar_(bar), total_(totalSize) {
    // Never write in place: a folder that refuses the temporary file
    // refuses the copy.
    setDirectWriteFallback(false);
    if (!open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return;
    if (bar_) {
        bar_->setValue(0);
        bar_->show();
    }
}

TFileStreamProgress::~TFileStreamProgress() {
    if (bar_)
        bar_->hide();
}

qint64 TFileStreamProgress::writeData(const char* data, qint64 length) {
    const qint64 n = QSaveFile::writeData(data, length);
    if (n <= 0 || !bar_)
        return n;
    written_ += n;
    if (chunk_ == 0) {
        chunk_ = n;
        bar_->setMaximum(static_cast<int>(total_ / chunk_));
    }
    bar_->setValue(static_cast<int>(written_ / chunk_));
    // The bar moves while the copy runs, before any event is handled.
    if (bar_->isVisible())
        bar_->repaint();
    return n;
}
