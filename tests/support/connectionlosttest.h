#pragma once
// The ConnectionLost a call throws, for tests of a database that went away.

#include "platform/exceptions.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

// The ConnectionLost that call throws (none when it throws nothing); any
// other database error fails the test.
inline std::optional<ConnectionLost> lossOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const ConnectionLost& e) {
        return e;
    } catch (const DBException& e) {
        ADD_FAILURE() << "a plain database error instead of ConnectionLost: " << e.what();
    }
    return std::nullopt;
}
