/*
 * Carries a signal from its handler into the Qt event loop by writing the signal's number to one
 * end of a socket pair, whose other end a QSocketNotifier watches. The handler finds the socket
 * through the global writeEnd, so a second object would take it away from the first.
 */
#include "platform/endsignals.h"

#include <QSocketNotifier>

#include <sys/socket.h>
#include <unistd.h>

#include <iterator>

namespace {

// The end of the socket pair the handler writes to (-1: none).
volatile sig_atomic_t writeEnd = -1;

extern "C" void wakeLoop(int signal) {
    const unsigned char number = static_cast<unsigned char>(signal);
    if (writeEnd >= 0) {
        // Nothing else is safe in a signal handler; a full pipe already
        // holds a wake-up.
        [[maybe_unused]] const ssize_t written = ::write(writeEnd, &number, 1);
    }
}

} // namespace

EndSignals::EndSignals(std::function<void(int)> onSignal) : onSignal_(std::move(onSignal)) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, fds_) != 0)
        return;
    notifier_ = std::make_unique<QSocketNotifier>(fds_[1], QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { deliver(); });
    // Set before the handlers are installed, so that a signal arriving at once already finds the
    // socket.
    writeEnd = fds_[0];
    struct sigaction action = {};
    action.sa_handler = wakeLoop;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(handled); ++i)
        ::sigaction(handled[i], &action, &previous_[i]);
}

EndSignals::~EndSignals() {
    if (fds_[0] < 0)
        return;
    // The previous handling returns first; otherwise a signal could still write to a closed
    // descriptor.
    for (std::size_t i = 0; i < std::size(handled); ++i)
        ::sigaction(handled[i], &previous_[i], nullptr);
    writeEnd = -1;
    notifier_.reset();
    ::close(fds_[0]);
    ::close(fds_[1]);
}

void EndSignals::deliver() {
    unsigned char number = 0;
    // Several signals may wait behind one activation, so the non-blocking socket is read until it
    // is empty.
    while (::read(fds_[1], &number, 1) == 1)
        if (onSignal_)
            onSignal_(number);
}
