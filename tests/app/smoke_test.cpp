/*
 * Checks that a PROG_EXCEPTION message contains the source file name and a colon.
 */
#include "app/exceptions.h"

#include <gtest/gtest.h>

TEST(Exceptions, ProgExceptionNamesItsPlace) {
    ProgException e = PROG_EXCEPTION("Invalid id, cannot get LASTNAME");
    EXPECT_NE(std::string(e.what()).find("smoke_test.cpp:"), std::string::npos);
}
