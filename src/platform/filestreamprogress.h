#pragma once
// A file stream that drives a progress bar while it is written. The data go
// to a new temporary file beside the target, in the folder the target's path
// was checked to lie in; commit makes it the target, never in place of a file
// that exists by then, so that a failed or refused copy leaves neither a
// partial document nor a replaced one behind.

#include "platform/containedpath.h"

#include <QFile>
#include <QPointer>
#include <QProgressBar>

#include <cstdint>
#include <string>

class TFileStreamProgress : public QFile {
public:
    // Creates the temporary file (see isOpen) for target and shows bar at
    // position 0; bar may be null. totalSize is the number of bytes the
    // stream will receive.
    TFileStreamProgress(const ContainedPath& target, QProgressBar* bar, std::int64_t totalSize);
    // The same for a path below the documents folder; a refused path is
    // never opened.
    TFileStreamProgress(const std::string& target, QProgressBar* bar, std::int64_t totalSize);
    // A stream into the new file staged itself (no temporary, no rename):
    // commit leaves it complete on disk under that name.
    struct Staged {};
    TFileStreamProgress(const ContainedPath& staged, QProgressBar* bar, std::int64_t totalSize,
                        Staged);
    // Hides the bar; an uncommitted file is discarded.
    ~TFileStreamProgress() override;

    TFileStreamProgress(const TFileStreamProgress&) = delete;
    TFileStreamProgress& operator=(const TFileStreamProgress&) = delete;

    // Makes the data written the target; false when they could not be
    // written completely or the target exists (see targetExists).
    bool commit();
    bool targetExists() const { return targetExists_; }

protected:
    // Writes through; the first write that writes n > 0 bytes fixes the chunk
    // size n and the bar's maximum total / n; afterwards the bar shows the
    // bytes written / chunk size.
    qint64 writeData(const char* data, qint64 length) override;

private:
    void create(const ContainedPath& target);
    bool publish();

    QPointer<QProgressBar> bar_;
    std::int64_t total_ = 0;
    std::int64_t chunk_ = 0;
    std::int64_t written_ = 0;
    FileDescriptor folder_;
    std::string name_;
    std::string temporary_;
    bool committed_ = false;
    bool staged_ = false;
    bool targetExists_ = false;
};
