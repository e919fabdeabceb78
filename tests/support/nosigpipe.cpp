// A write to an office pipe that has closed must come back as an error, not
// end the test program: the program itself ignores SIGPIPE the same way.
#include <csignal>

namespace {
const bool sigpipeIgnored = [] {
    std::signal(SIGPIPE, SIG_IGN);
    return true;
}();
} // namespace
