/*
 * Writes a copy into a newly created file and gives it the target's name only once the data are on
 * disk. The constructors go through create(), which keeps its own descriptor of the folder, so
 * that creating, renaming and removing work on that same folder. A caller checks isOpen(), writes,
 * then calls commit(); destruction without a successful commit removes the file. In staged mode
 * the data go under the final name from the start, so publishing has nothing left to do.
 */
#include "platform/filestreamprogress.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <random>

namespace {

std::string temporaryName(const std::string& name) {
    static std::mt19937 random{std::random_device{}()};
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string suffix(6, 'x');
    for (char& c : suffix)
        c = letters[random() % (sizeof letters - 1)];
    // For example, a.odt may become .a.odt.k3x9qa; whether that name is free is found out only
    // when create() opens it exclusively.
    return "." + name + "." + suffix;
}

} // namespace

TFileStreamProgress::TFileStreamProgress(const ContainedPath& target, QProgressBar* bar,
                                         std::int64_t totalSize)
    : bar_(bar), total_(totalSize) {
    create(target);
}

TFileStreamProgress::TFileStreamProgress(const std::string& target, QProgressBar* bar,
                                         std::int64_t totalSize)
    : bar_(bar), total_(totalSize) {
    try {
        create(ContainedPath::resolve(target));
    } catch (const PathRefused&) {
        // Never opened.
    }
}

TFileStreamProgress::TFileStreamProgress(const ContainedPath& staged, QProgressBar* bar,
                                         std::int64_t totalSize, Staged)
    : bar_(bar), total_(totalSize), staged_(true) {
    create(staged);
}

void TFileStreamProgress::create(const ContainedPath& target) {
    if (target.folder() < 0 || target.name().empty() ||
        target.kind() != ContainedPath::Kind::absent) {
        targetExists_ = target.kind() != ContainedPath::Kind::absent;
        return;
    }
    folder_.reset(::fcntl(target.folder(), F_DUPFD_CLOEXEC, 0));
    name_ = target.name();
    for (int attempt = 0; attempt < 10 && folder_.valid(); ++attempt) {
        const std::string candidate = staged_ ? name_ : temporaryName(name_);
        const int fd = ::openat(folder_.get(), candidate.c_str(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) {
            // A clash of random names is tried again, up to ten times in all; a staged name is
            // fixed, so there a clash means that the file exists.
            if (errno == EEXIST && !staged_)
                continue;
            targetExists_ = errno == EEXIST;
            return;
        }
        // Recorded before open(), so that the destructor also removes the file when Qt cannot take
        // over the descriptor.
        temporary_ = candidate;
        if (!open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered, AutoCloseHandle)) {
            ::close(fd);
            return;
        }
        break;
    }
    if (isOpen() && bar_) {
        bar_->setValue(0);
        bar_->show();
    }
}

TFileStreamProgress::~TFileStreamProgress() {
    if (isOpen())
        close();
    if (!committed_ && !temporary_.empty())
        ::unlinkat(folder_.get(), temporary_.c_str(), 0);
    if (bar_)
        bar_->hide();
}

bool TFileStreamProgress::commit() {
    if (!isOpen() || committed_)
        return false;
    // The sync needs the descriptor, which close() gives up, so it must come first.
    const bool written = error() == QFileDevice::NoError && ::fdatasync(handle()) == 0;
    close();
    if (!written || error() != QFileDevice::NoError)
        return false;
    committed_ = publish();
    return committed_;
}

// The temporary file takes the target's name unless a file of that name
// appeared meanwhile.
bool TFileStreamProgress::publish() {
    if (staged_)
        return true;
    const int folder = folder_.get();
    if (::renameat2(folder, temporary_.c_str(), folder, name_.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno == EEXIST) {
        targetExists_ = true;
        return false;
    }
    // Only these two errors lead to the fallback; after another one the destructor removes the
    // temporary file.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the no-replace rename: a hard link never
    // replaces either.
    if (::linkat(folder, temporary_.c_str(), folder, name_.c_str(), 0) == 0) {
        ::unlinkat(folder, temporary_.c_str(), 0);
        return true;
    }
    targetExists_ = errno == EEXIST;
    return false;
}

qint64 TFileStreamProgress::writeData(const char* data, qint64 length) {
    const qint64 n = QFile::writeData(data, length);
    if (n <= 0 || !bar_)
        return n;
    written_ += n;
    if (chunk_ == 0) {
        chunk_ = n;
        // With a total of 1000000 and a first write of 65536 the maximum is 15; the last write
        // also gives 15, as both divisions round down.
        bar_->setMaximum(static_cast<int>(total_ / chunk_));
    }
    bar_->setValue(static_cast<int>(written_ / chunk_));
    // The bar moves while the copy runs, before any event is handled.
    if (bar_->isVisible())
        bar_->repaint();
    return n;
}
