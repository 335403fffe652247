#pragma once

// Permission tests as an ordinary user. Root may write any file, so where the tests run as
// root (as in CI) the part that must be refused runs in a forked child that has given up
// root for the user nobody first; run as an ordinary user, the child keeps that user.

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/TestFiles.h"

namespace tintwell::testing {

struct TestUser {
    uid_t uid;
    gid_t gid;
    // A second group the user belongs to, for keeping a file's group; -1 when there is none.
    gid_t otherGroup;
};

inline bool runningAsRoot() {
    return ::geteuid() == 0;
}

inline TestUser testUser() {
    if (runningAsRoot()) return {65534, 65534, 100};  // nobody, nogroup; "users" as well
    std::vector<gid_t> groups(static_cast<size_t>(std::max(::getgroups(0, nullptr), 0)));
    const int n = ::getgroups(static_cast<int>(groups.size()), groups.data());
    gid_t other = static_cast<gid_t>(-1);
    for (int i = 0; i < n; ++i)
        if (groups[static_cast<size_t>(i)] != ::getegid()) other = groups[static_cast<size_t>(i)];
    return {::geteuid(), ::getegid(), other};
}

// In a forked child: takes on the test user's rights for good; false when that fails.
inline bool becomeTestUser() {
    if (!runningAsRoot()) return true;
    const TestUser user = testUser();
    const gid_t groups[] = {user.gid, user.otherGroup};
    return ::setgroups(2, groups) == 0 && ::setgid(user.gid) == 0 && ::setuid(user.uid) == 0 &&
           ::geteuid() != 0;
}

// Runs `body` in a forked child with the test user's rights and returns the child's exit
// status (-1 when it did not exit, 99 when the rights could not be taken).
inline int asTestUser(const std::function<int()>& body) {
    const pid_t pid = ::fork();
    if (pid == 0) _exit(becomeTestUser() ? body() : 99);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Makes a file or folder the test user's, so that only what the test takes away is refused.
inline void giveToTestUser(const std::filesystem::path& path, mode_t mode) {
    if (runningAsRoot()) {
        const TestUser user = testUser();
        (void)::chown(path.c_str(), user.uid, user.gid);
    }
    ::chmod(path.c_str(), mode);
}

// A character device of the memory driver (3 null, 7 full) to write to. Root gets a node of
// its own in `dir`, so that a writer that wrongly replaced it would not replace the system's;
// anyone else gets the system's, which they cannot replace. Empty when root cannot make one
// that opens (a folder on a file system without devices).
inline std::string deviceNode(const TempDir& dir, const std::string& name, unsigned minor) {
    if (!runningAsRoot()) return "/dev/" + name;
    const std::string own = dir.file(name);
    if (::mknod(own.c_str(), S_IFCHR | 0666, makedev(1, minor)) != 0) return {};
    const int fd = ::open(own.c_str(), O_WRONLY);
    if (fd < 0) {
        ::unlink(own.c_str());
        return {};
    }
    ::close(fd);
    return own;
}

}  // namespace tintwell::testing
