// A JACK world of the test program's own. The JACK library keeps in /dev/shm, per user, its
// servers' sockets and shared memory and its metadata database (jack_db-<uid>, Berkeley DB): one
// process killed while it holds that database's lock leaves every client open of every program of
// the user waiting for good, the fixture server's tests and another build's included. A test that
// kills servers and programs, or holds that lock on purpose, moves first into a mount namespace
// whose /dev/shm is empty and its own: its servers, its database and whatever a killed process
// leaves there live and go with it.
//
// The move is made before main (a static's initialisation, while the process has one thread, as a
// new user namespace requires); every process the test starts afterwards (the program, jackd, the
// fixture's script) lives in the same world. Nothing of the outside server is seen from there.
#pragma once

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace jack_test {

namespace detail {

inline bool ecrireFichier(const char* chemin, const std::string& texte)
{
    const int fd = ::open(chemin, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, texte.data(), texte.size()) == static_cast<ssize_t>(texte.size());
    ::close(fd);
    return ok;
}

inline bool entrer()
{
    // Root may make a mount namespace alone; another user makes a user namespace with it, where it
    // keeps its own user and group numbers (the JACK library names its files after them).
    if (::unshare(CLONE_NEWNS) != 0) {
        const uid_t uid = ::getuid();
        const gid_t gid = ::getgid();
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return false;
        ecrireFichier("/proc/self/setgroups", "deny");
        if (!ecrireFichier("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1") ||
            !ecrireFichier("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1"))
            return false;
    }
    // Mounts made here stay here.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return false;
    return ::mount("kx7-jack-prive", "/dev/shm", "tmpfs", MS_NOSUID | MS_NODEV, "mode=1777") == 0;
}

}  // namespace detail

// True when the process lives in a JACK world of its own (made at the first call).
inline bool mondePrive()
{
    static const bool fait = detail::entrer();
    return fait;
}

}  // namespace jack_test
