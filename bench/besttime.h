#pragma once
// The timer of the benchmarks that report their best run: the shortest of
// runs calls of work, in seconds.

#include <algorithm>
#include <chrono>

template <typename F> double bestOf(int runs, F&& work) {
    using Clock = std::chrono::steady_clock;
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        work();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return best;
}
