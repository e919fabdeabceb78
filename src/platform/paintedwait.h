#pragma once
// Waiting on the window thread for something that happens elsewhere (a
// program the user works in, a call into the word processor) with the
// windows repainted but closed to input: they can be seen, moved and
// minimised, not used or closed, and no timer of the program runs.

#include <chrono>
#include <functional>
#include <optional>

// Returns true as soon as finished() is true, false when deadline passes
// first (no deadline: waits as long as it takes). Without a running
// application, or off its thread, it only waits.
bool waitPainted(const std::function<bool()>& finished,
                 std::optional<std::chrono::steady_clock::time_point> deadline = std::nullopt);
