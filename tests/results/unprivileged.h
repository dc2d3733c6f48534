#pragma once

// Runs a check as a user whom a folder's access rights bind. They do not
// bind root, whom CI runs the tests as; there the check runs in a forked
// child that has become the unprivileged user "nobody".

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <functional>
#include <string>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

// The failures the running test has recorded so far; outside a test (in a
// suite's set-up), whether there are any.
inline int failuresOfTheTest()
{
    const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
    if (!test)
        return ::testing::Test::HasFailure() ? 1 : 0;
    const ::testing::TestResult &result = *test->result();
    int failures = 0;
    for (int i = 0; i < result.total_part_count(); ++i)
        if (result.GetTestPartResult(i).failed())
            ++failures;
    return failures;
}

// check_ runs in folder_, its working folder, where closed_ names a folder
// its owner may not write, and refuses this user: in this process when its
// mode binds the process, else in a child that is the user nobody and owns
// folder_ and closed_. Paths in the check are relative to folder_: a
// folder above it may be closed to nobody (a fresh machine's root made by
// mktemp is). The child's failures are printed as they happen and fail the
// result; those the test recorded before it are not the check's.
inline ::testing::AssertionResult runWhereAccessRightsBind(const std::filesystem::path &folder_,
                                                           const std::string &closed_,
                                                           const std::function<void()> &check_)
{
    const int back = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (back < 0 || ::chdir(folder_.c_str()) != 0)
        return ::testing::AssertionFailure() << "cannot work in " << folder_ << ": " << std::strerror(errno);
    struct Return {
        int folder;
        ~Return()
        {
            if (::fchdir(folder) != 0)
                std::perror("fchdir");
            ::close(folder);
        }
    } returnTo{back};

    if (::faccessat(AT_FDCWD, closed_.c_str(), W_OK, AT_EACCESS) != 0) {
        check_();
        return ::testing::AssertionSuccess();
    }
    if (::geteuid() != 0)
        return ::testing::AssertionFailure() << "access rights do not bind this user, who cannot become another";
    const passwd *nobody = ::getpwnam("nobody");
    const uid_t uid = nobody ? nobody->pw_uid : 65534;
    const gid_t gid = nobody ? nobody->pw_gid : 65534;
    for (const char *path : {".", closed_.c_str()})
        if (::lchown(path, uid, gid) != 0)
            return ::testing::AssertionFailure() << "cannot give " << folder_ / path << " away: " << std::strerror(errno);
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0)
        return ::testing::AssertionFailure() << "fork: " << std::strerror(errno);
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0 || ::geteuid() != uid) {
            std::perror("becoming the user nobody");
            std::_Exit(2);
        }
        if (::faccessat(AT_FDCWD, closed_.c_str(), R_OK | X_OK, AT_EACCESS) != 0
            || ::faccessat(AT_FDCWD, closed_.c_str(), W_OK, AT_EACCESS) == 0) {
            std::fprintf(stderr, "the user nobody does not find %s readable and closed\n", closed_.c_str());
            std::_Exit(2);
        }
        const int failedBefore = failuresOfTheTest();
        try {
            check_();
        } catch (const std::exception &e) {
            std::fprintf(stderr, "the check threw: %s\n", e.what());
            std::_Exit(1);
        } catch (...) {
            std::fprintf(stderr, "the check threw\n");
            std::_Exit(1);
        }
        std::fflush(nullptr);
        std::_Exit(failuresOfTheTest() > failedBefore ? 1 : 0);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0)
        if (errno != EINTR)
            return ::testing::AssertionFailure() << "waitpid: " << std::strerror(errno);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return ::testing::AssertionSuccess();
    if (WIFEXITED(status) && WEXITSTATUS(status) == 2)
        return ::testing::AssertionFailure() << "the check could not run as the user nobody (see above)";
    return ::testing::AssertionFailure() << "the check as the user nobody failed (see above)";
}
