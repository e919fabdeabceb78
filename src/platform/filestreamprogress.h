#pragma once
// A file stream that drives a progress bar while it is written. The data go
// to a temporary file beside the target that becomes the target on commit,
// so that a failed copy never leaves a partial document behind.

#include <QPointer>
#include <QProgressBar>
#include <QSaveFile>

#include <cstdint>
#include <string>

class TFileStreamProgress : public QSaveFile {
public:
    // Creates the file (see isOpen) and shows bar at position 0; bar may be
    // null. totalSize is the number of bytes the stream will receive.
    TFileStreamProgress(const std::string& file, QProgressBar* bar, std::int64_t totalSize);
    // Hides the bar; an uncommitted file is discarded.
    ~TFileStreamProgress() override;

    TFileStreamProgress(const TFileStreamProgress&) = delete;
    TFileStreamProgress& operator=(const TFileStreamProgress&) = delete;

protected:
    // Writes through; the first write that writes n > 0 bytes fixes the chunk
    // size n and the bar's maximum total / n; afterwards the bar shows the
    // bytes written / chunk size.
    qint64 writeData(const char* data, qint64 length) override;

private:
    QPointer<QProgressBar> bar_;
    std::int64_t total_ = 0;
    std::int64_t chunk_ = 0;
    std::int64_t written_ = 0;
};
