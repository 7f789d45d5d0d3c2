// A program started by a closer test: its standard output read line by line with a bound, its end
// awaited with a bound, and killed when the test leaves it running.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct ChildOptions {
    // Variables set (a value) or removed (nothing) in the child's environment.
    std::vector<std::pair<std::string, std::optional<std::string>>> environment;
    // When set, standard output and error go to this file instead of the pipes.
    std::string outputFile;
};

class ChildProcess {
public:
    explicit ChildProcess(const std::vector<std::string>& arguments, const ChildOptions& options = {});
    ~ChildProcess();

    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }
    bool started() const { return pid_ > 0; }

    // The next line of standard output without its line end; nothing at its end or after `timeout`.
    std::optional<std::string> ReadLine(std::chrono::milliseconds timeout);
    // The wait status once the program has ended; nothing when it still runs after `timeout`.
    std::optional<int> WaitExit(std::chrono::milliseconds timeout);
    // What is left of standard output, and all of standard error; call once the program has ended.
    std::vector<std::string> RemainingLines();
    std::string ErrorOutput();
    // How many times the program gave up the processor to wait (for a reply, a sleep, ...) over
    // its whole run; known once it has ended.
    std::optional<long> VoluntaryWaits() const { return voluntaryWaits_; }

private:
    pid_t pid_ = -1;
    int output_ = -1;
    int error_ = -1;
    std::string pending_;
    std::optional<int> status_;
    std::optional<long> voluntaryWaits_;
};

// Milliseconds of real time taken by `action`.
template <typename Action>
long long MillisecondsTakenBy(Action&& action)
{
    const auto start = std::chrono::steady_clock::now();
    action();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
        .count();
}
