// Who may delete and modify a schedule: its creator, compared exactly, and
// the administrator; everyone else gets message 35 or 36 with the creator.

#include "archive/ownership.h"

#include "platform/exceptions.h"
#include "platform/messages.h"

#include <gtest/gtest.h>

TEST(Ownership, TheCreatorComparedExactlyAndTheAdministratorMayChange) {
    struct Case {
        const char* createdBy;
        const char* user;
        bool administrator;
        bool allowed;
    };
    // "Ann" fails by its case and "ann " by its trailing blank. An empty creator matches an empty
    // user but nobody else.
    const Case cases[] = {
        {"ann", "ann", false, true},   {"ann", "bob", false, false}, {"ann", "Ann", false, false},
        {"ann", "ann ", false, false}, {"ann", "bob", true, true},   {"", "", false, true},
        {"", "bob", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.createdBy) + "/" + c.user);
        EXPECT_EQ(Ownership::mayChange(c.createdBy, c.user, c.administrator), c.allowed);
        // Both messages go through the same check, so the rule cannot differ between deleting and
        // modifying.
        for (int id : {Ownership::deleteMessage, Ownership::modifyMessage}) {
            try {
                Ownership::requireCreator(c.createdBy, c.user, c.administrator, id);
                // Reached only when nothing was thrown; together with the catch branch this fails
                // on a wrong refusal and on a missing one.
                EXPECT_TRUE(c.allowed);
            } catch (const UserException& e) {
                EXPECT_FALSE(c.allowed);
                // The creator's name is appended directly, which is why both texts end with a
                // colon and a blank.
                EXPECT_EQ(e.message(), loadStr(id) + c.createdBy);
            }
        }
    }
    EXPECT_EQ(loadStr(Ownership::deleteMessage), "This item can only be deleted by the user: ");
    EXPECT_EQ(loadStr(Ownership::modifyMessage), "This item can only be modified by the user: ");
}
