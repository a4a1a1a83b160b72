// Runs a piece of a test without root's powers, so that permission failures can be provoked.
#pragma once

#include <functional>

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace PlatformTest {

// The user "nobody" by number: present on every Debian system.
constexpr uid_t kNobody = 65534;

// Runs theBody and gives its result. As root, theBody runs in a child process that has become
// "nobody" (root ignores file permissions); theBody must then touch only what the test made
// accessible to others. Answers -1 when the child could not be run or did not end normally.
inline int RunUnprivileged(const std::function<int()>& theBody)
{
    if (::geteuid() != 0)
        return theBody();
    pid_t aChild = ::fork();
    if (aChild < 0)
        return -1;
    if (aChild == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
            ::_exit(120);
        ::_exit(theBody());
    }
    int aStatus = 0;
    if (::waitpid(aChild, &aStatus, 0) != aChild || !WIFEXITED(aStatus))
        return -1;
    return WEXITSTATUS(aStatus);
}

} // namespace PlatformTest
