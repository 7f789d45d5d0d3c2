/*
 * Starts a program with posix_spawn, its output going to two pipes or to one file, then collects
 * what it writes and how it ends. ReadLine and RemainingLines share the buffer pending_, so text
 * read past one line is kept for the next call. WaitExit reaps the child once and keeps the result
 * in status_, which also tells the destructor that nothing is left to kill.
 */
#include "ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <thread>

extern char** environ;

namespace {

// An inherited variable named in the options is dropped first, then added back only if it has a
// value: {"DISPLAY", nullopt} leaves the child without DISPLAY. The test's own environment is not
// touched.
std::vector<std::string> EnvironmentWith(const ChildOptions& options)
{
    std::vector<std::string> entries;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text(*entry);
        const std::string name = text.substr(0, text.find('='));
        bool replaced = false;
        for (const auto& change : options.environment) {
            replaced = replaced || change.first == name;
        }
        if (!replaced) {
            entries.push_back(text);
        }
    }
    for (const auto& change : options.environment) {
        if (change.second) {
            entries.push_back(change.first + "=" + *change.second);
        }
    }
    return entries;
}

// The pointers lead into `texts`, which must stay alive and unchanged until the spawn; the closing
// null ends the list for posix_spawn.
std::vector<char*> Pointers(std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    for (std::string& text : texts) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

// Blocks until every write end of the pipe is closed, hence the rule to call it once the program
// has ended.
std::string ReadToEnd(int fd)
{
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t count = read(fd, buffer, sizeof buffer);
        if (count <= 0) {
            return text;
        }
        text.append(buffer, static_cast<size_t>(count));
    }
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& arguments, const ChildOptions& options)
{
    int outputPipe[2] = {-1, -1};
    int errorPipe[2] = {-1, -1};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (options.outputFile.empty()) {
        // Close-on-exec keeps the pipes' own descriptors out of this child and of later ones,
        // which would otherwise hold the pipe open; the dup2 copies below do not carry the flag.
        if (pipe2(outputPipe, O_CLOEXEC) != 0 || pipe2(errorPipe, O_CLOEXEC) != 0) {
            posix_spawn_file_actions_destroy(&actions);
            return;
        }
        posix_spawn_file_actions_adddup2(&actions, outputPipe[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, errorPipe[1], STDERR_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, options.outputFile.c_str(),
                                         O_WRONLY | O_CREAT | O_APPEND, 0644);
        // Actions run in the order added: standard output must already be the file when it is
        // duplicated.
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    }

    std::vector<std::string> argumentTexts = arguments;
    std::vector<std::string> environmentTexts = EnvironmentWith(options);
    std::vector<char*> argv = Pointers(argumentTexts);
    std::vector<char*> envp = Pointers(environmentTexts);
    pid_t pid = -1;
    // argv[0] is used as a path, without a search in PATH. On failure pid_ stays -1 and started()
    // is false.
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) {
        pid_ = pid;
    }
    posix_spawn_file_actions_destroy(&actions);
    // With its own copy of the write ends open, the parent would never read an end of output.
    if (outputPipe[1] >= 0) {
        close(outputPipe[1]);
        close(errorPipe[1]);
        output_ = outputPipe[0];
        error_ = errorPipe[0];
    }
}

ChildProcess::~ChildProcess()
{
    // Until it is reaped the pid still belongs to the child, even an ended one, so the signal
    // cannot reach another process.
    if (pid_ > 0 && !status_) {
        kill(pid_, SIGKILL);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
    if (output_ >= 0) {
        close(output_);
    }
    if (error_ >= 0) {
        close(error_);
    }
}

std::optional<std::string> ChildProcess::ReadLine(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const size_t end = pending_.find('\n');
        if (end != std::string::npos) {
            std::string line = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            return line;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (output_ < 0 || left.count() <= 0) {
            return std::nullopt;
        }
        pollfd watched{output_, POLLIN, 0};
        // A timeout or an interrupted poll goes round again, and the deadline decides.
        if (poll(&watched, 1, static_cast<int>(left.count())) <= 0) {
            continue;
        }
        char buffer[1024];
        const ssize_t count = read(output_, buffer, sizeof buffer);
        // An unfinished last line stays in pending_, where RemainingLines finds it.
        if (count <= 0) {
            return std::nullopt;
        }
        pending_.append(buffer, static_cast<size_t>(count));
    }
}

std::optional<int> ChildProcess::WaitExit(std::chrono::milliseconds timeout)
{
    if (status_ || pid_ <= 0) {
        return status_;
    }
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int status = 0;
        rusage usage{};
        // wait4 also gives the resource usage of this child alone. It is tried before the deadline
        // is checked, so a timeout of 0 asks once without waiting.
        if (wait4(pid_, &status, WNOHANG, &usage) == pid_) {
            status_ = status;
            voluntaryWaits_ = usage.ru_nvcsw;
            return status_;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

std::vector<std::string> ChildProcess::RemainingLines()
{
    if (output_ >= 0) {
        pending_ += ReadToEnd(output_);
    }
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = pending_.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(pending_.substr(start, end - start));
    }
    // "a\nb" gives "a" and "b", while "a\n" gives only "a".
    if (start < pending_.size()) {
        lines.push_back(pending_.substr(start));
    }
    pending_.clear();
    return lines;
}

std::string ChildProcess::ErrorOutput()
{
    return error_ >= 0 ? ReadToEnd(error_) : std::string();
}
