#pragma once
// The one thread that talks to the office. The window thread hands it one
// call at a time and waits for it with the windows painted (see
// waitPainted), never longer than the call's limit. A call that overruns is
// left to end on its own - the caller ends the office, which makes it
// return - and owns everything it touches, so it can finish late without
// harm. A thread that does not come back at all is left behind when the
// object goes.

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

class OfficeThread {
public:
    OfficeThread();
    ~OfficeThread();
    OfficeThread(const OfficeThread&) = delete;
    OfficeThread& operator=(const OfficeThread&) = delete;

    enum class Outcome {
        done,    // the call ended (what it threw is thrown on)
        overran, // the limit passed first
        gaveUp,  // giveUp() said so first
    };

    // Runs call there and waits until it ends, limit passes or giveUp()
    // (asked on this thread) is true.
    Outcome run(std::function<void()> call, std::chrono::milliseconds limit,
                const std::function<bool()>& giveUp = {});

    // After an overrun: waits up to grace for the call to end; true when it
    // did (or none was running).
    bool settle(std::chrono::milliseconds grace);

private:
    struct Job;
    struct Shared;
    std::shared_ptr<Shared> shared_;
    std::shared_ptr<Job> pending_;
    std::thread thread_;
};
