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
#include <initializer_list>
#include <string>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

// check_ runs where closed_ (a folder its owner may not write) refuses this
// user: in this process when its mode binds the process, else in a child
// that is the user nobody, which then owns closed_ and the folders of give_
// (so that it reaches closed_ as the folder's owner would). The child's
// failures are printed as they happen and fail the result.
inline ::testing::AssertionResult runWhereAccessRightsBind(const std::filesystem::path &closed_,
                                                           std::initializer_list<std::filesystem::path> give_,
                                                           const std::function<void()> &check_)
{
    if (::faccessat(AT_FDCWD, closed_.c_str(), W_OK, AT_EACCESS) != 0) {
        check_();
        return ::testing::AssertionSuccess();
    }
    if (::geteuid() != 0)
        return ::testing::AssertionFailure() << "access rights do not bind this user, who cannot become another";
    const passwd *nobody = ::getpwnam("nobody");
    const uid_t uid = nobody ? nobody->pw_uid : 65534;
    const gid_t gid = nobody ? nobody->pw_gid : 65534;
    for (const std::filesystem::path &folder : give_)
        if (::lchown(folder.c_str(), uid, gid) != 0)
            return ::testing::AssertionFailure() << "cannot give " << folder << " away: " << std::strerror(errno);
    if (::lchown(closed_.c_str(), uid, gid) != 0)
        return ::testing::AssertionFailure() << "cannot give " << closed_ << " away: " << std::strerror(errno);
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0)
        return ::testing::AssertionFailure() << "fork: " << std::strerror(errno);
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0 || ::geteuid() != uid) {
            std::perror("becoming the user nobody");
            std::_Exit(2);
        }
        if (::faccessat(AT_FDCWD, closed_.c_str(), W_OK, AT_EACCESS) == 0) {
            std::fprintf(stderr, "the user nobody may write %s\n", closed_.c_str());
            std::_Exit(2);
        }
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
        std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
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
