#pragma once
// Ends the program in order when the session asks it to: SIGTERM (logout,
// shutdown, a package upgrade), SIGINT (Ctrl+C) and SIGHUP (its terminal
// closed). The signal only wakes the message loop, which then calls onSignal
// on the window thread; the signals' previous handling comes back when the
// object goes. One object at a time.

#include <csignal>
#include <functional>
#include <iterator>
#include <memory>

class QSocketNotifier;

class EndSignals {
public:
    explicit EndSignals(std::function<void(int signal)> onSignal);
    ~EndSignals();
    EndSignals(const EndSignals&) = delete;
    EndSignals& operator=(const EndSignals&) = delete;

    static constexpr int handled[] = {SIGTERM, SIGINT, SIGHUP};

private:
    void deliver();

    std::function<void(int)> onSignal_;
    int fds_[2] = {-1, -1};
    struct sigaction previous_[std::size(handled)] = {};
    std::unique_ptr<QSocketNotifier> notifier_;
};
