#pragma once
// Kills an office's whole process group half a second from now, from a
// thread of its own, so that a call into the office is surely under way
// when the office dies; tells how long after the kill the call failed.

#include <signal.h>

#include <chrono>
#include <thread>

class DelayedOfficeKill {
public:
    explicit DelayedOfficeKill(long long processGroup)
        : killer_([this, processGroup] {
              std::this_thread::sleep_for(std::chrono::milliseconds(500));
              killedAt_ = std::chrono::steady_clock::now();
              ::kill(-static_cast<pid_t>(processGroup), SIGKILL);
          }) {}
    ~DelayedOfficeKill() {
        if (killer_.joinable())
            killer_.join();
    }
    DelayedOfficeKill(const DelayedOfficeKill&) = delete;
    DelayedOfficeKill& operator=(const DelayedOfficeKill&) = delete;

    // Seconds from the kill until now (after waiting for the kill).
    double secondsSinceKill() {
        const auto now = std::chrono::steady_clock::now();
        killer_.join();
        return std::chrono::duration<double>(now - killedAt_).count();
    }

private:
    std::chrono::steady_clock::time_point killedAt_;
    std::thread killer_;
};
