/*
 * Runs calls one after another on a worker thread while the calling thread waits for each with a
 * time limit. The queue and the stop flag are owned jointly by the object and the thread, so a
 * thread that has to be left behind can still use them. A call that outlasts its wait is
 * remembered as pending until settle finds it ended.
 */
#include "platform/office/officethread.h"

#include "platform/paintedwait.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>

using namespace std::chrono_literals;

struct OfficeThread::Job {
    std::function<void()> call;
    std::exception_ptr error;
    std::atomic<bool> done{false};
};

struct OfficeThread::Shared {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::shared_ptr<Job>> jobs;
    bool stopping = false;

    void loop() {
        for (;;) {
            std::shared_ptr<Job> job;
            {
                std::unique_lock lock(mutex);
                // A stop request does not discard queued jobs: the loop leaves only once the queue
                // is empty.
                wake.wait(lock, [this] { return stopping || !jobs.empty(); });
                if (jobs.empty())
                    return;
                job = std::move(jobs.front());
                jobs.pop_front();
            }
            try {
                job->call();
            } catch (...) {
                job->error = std::current_exception();
            }
            // What the call captured goes here, on this thread.
            job->call = nullptr;
            // Set last: whoever sees it true may read error without the mutex and knows that the
            // captures are already destroyed.
            job->done = true;
        }
    }
};

OfficeThread::OfficeThread()
    : shared_(std::make_shared<Shared>()), thread_([shared = shared_] { shared->loop(); }) {}

OfficeThread::~OfficeThread() {
    {
        std::lock_guard lock(shared_->mutex);
        shared_->stopping = true;
    }
    shared_->wake.notify_all();
    if (settle(5s))
        thread_.join();
    else
        thread_.detach(); // it owns what it still uses
}

OfficeThread::Outcome OfficeThread::run(std::function<void()> call, std::chrono::milliseconds limit,
                                        const std::function<bool()>& giveUp) {
    auto job = std::make_shared<Job>();
    job->call = std::move(call);
    {
        std::lock_guard lock(shared_->mutex);
        shared_->jobs.push_back(job);
    }
    shared_->wake.notify_all();
    bool gaveUp = false;
    const bool done = waitPainted(
        [&] {
            // Asked before giveUp, so a call that has already ended counts as done even if giveUp
            // would now say yes.
            if (job->done)
                return true;
            gaveUp = giveUp && giveUp();
            return gaveUp;
        },
        std::chrono::steady_clock::now() + limit);
    if (done && !gaveUp) {
        if (job->error)
            std::rethrow_exception(job->error);
        return Outcome::done;
    }
    // Kept for settle. Should the call still throw later, that exception is dropped, since settle
    // looks only at done.
    pending_ = job;
    return gaveUp ? Outcome::gaveUp : Outcome::overran;
}

bool OfficeThread::settle(std::chrono::milliseconds grace) {
    if (!pending_ || pending_->done) {
        pending_.reset();
        return true;
    }
    const std::shared_ptr<Job> job = pending_;
    if (!waitPainted([&] { return job->done.load(); }, std::chrono::steady_clock::now() + grace))
        return false;
    pending_.reset();
    return true;
}
