// A signal sent to a process of a test's own. A QProcess that has ended (or never started) gives 0
// for its pid, and kill(0, ...) would reach the whole process group: the test runner with it.
#pragma once

#include <csignal>

#include <sys/types.h>

inline bool signaler(long long pid, int signal)
{
    return pid > 0 && ::kill(static_cast<pid_t>(pid), signal) == 0;
}
