#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <unistd.h>

#include "scratch_tmpdir.h"
#include "unprivileged.h"

namespace {

namespace fs = std::filesystem;

using UnprivilegedCheck = ScratchTmpdir;

// The check as the user nobody fails for its own failures only: one the test
// recorded before it is not the check failing.
TEST_F(UnprivilegedCheck, FailsForItsOwnFailuresOnly)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root runs the check as nobody in a child; for this user it runs in the test's own "
                        "process, and its failures are the test's";
    fs::create_directory(folder / "closed");
    fs::permissions(folder / "closed", fs::perms::owner_read | fs::perms::owner_exec);
    struct Case {
        const char *name;
        bool failedBefore;
        bool checkFails;
        int exitCode;
        const char *said;
    };
    const Case cases[] = {
        {"a failure before a passing check", true, false, 0, "^passed$"},
        {"a failing check", false, true, 1, "^the check as the user nobody failed"},
        {"a failure before a failing check", true, true, 1, "^the check as the user nobody failed"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each in a child of its own, whose failures are not this test's.
        EXPECT_EXIT(
            {
                if (c.failedBefore)
                    ADD_FAILURE() << "recorded before the check";
                const ::testing::AssertionResult result = runWhereAccessRightsBind(folder, "closed", [&] {
                    if (c.checkFails)
                        ADD_FAILURE() << "the check's own";
                });
                std::fputs(result ? "passed" : result.message(), stderr);
                std::_Exit(result ? 0 : 1);
            },
            ::testing::ExitedWithCode(c.exitCode), c.said);
    }
}

} // namespace
