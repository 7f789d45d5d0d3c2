/*
 * Shortly before the time limit of a test run, reports where the test program and its descendants
 * wait. surveiller() leaves a detached thread asleep until then; rapporter() gathers the process
 * tree from /proc and has gdb print the stacks of each process, or falls back on what /proc tells
 * when gdb fails. A run that ends first takes the sleeping thread with it, so nothing has to be
 * cancelled.
 */
#include "support/RapportBlocage.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#ifndef KX7_DELAI_TEST_S
#define KX7_DELAI_TEST_S 300
#endif

namespace rapport_blocage {

namespace {

// What gdb needs to stop the process, read the stacks and let it go on: the report comes well before
// CTest's end of the test.
constexpr int kAvantLaFinS = 30;

std::string lireFichier(const std::string& chemin)
{
    // A file that is gone, as when a thread has just ended, reads as an empty string.
    std::ifstream f(chemin);
    std::ostringstream texte;
    texte << f.rdbuf();
    return texte.str();
}

std::vector<pid_t> taches(pid_t pid)
{
    std::vector<pid_t> liste;
    const std::string dossier = "/proc/" + std::to_string(pid) + "/task";
    if (DIR* d = ::opendir(dossier.c_str())) {
        // atol gives 0 for "." and "..", which drops them.
        while (const dirent* e = ::readdir(d))
            if (const long tid = std::atol(e->d_name); tid > 0)
                liste.push_back(static_cast<pid_t>(tid));
        ::closedir(d);
    }
    return liste;
}

// The process and every process under it, parents first.
void descendance(pid_t pid, std::vector<pid_t>& liste)
{
    liste.push_back(pid);
    // The kernel lists a child under the thread that started it, so reading the main thread alone
    // would miss those started by others.
    for (pid_t tid : taches(pid)) {
        std::istringstream enfants(
            lireFichier("/proc/" + std::to_string(pid) + "/task/" + std::to_string(tid) + "/children"));
        pid_t enfant = 0;
        while (enfants >> enfant)
            descendance(enfant, liste);
    }
}

bool gdbLit(pid_t pid)
{
    const std::string numero = std::to_string(pid);
    const char* arguments[] = {"gdb",
                               "-batch",
                               "-nx",
                               "-p",
                               numero.c_str(),
                               "-ex",
                               "set pagination off",
                               "-ex",
                               "thread apply all bt 40",
                               nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // No input, so that gdb cannot wait for an answer, and its output joins the report on the
    // error stream.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, 2, 1);
    pid_t gdb = -1;
    const int res =
        ::posix_spawnp(&gdb, "gdb", &actions, nullptr, const_cast<char* const*>(arguments), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (res != 0)
        return false;
    int statut = 0;
    while (::waitpid(gdb, &statut, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(statut) && WEXITSTATUS(statut) == 0;
}

// Without gdb: where each thread waits, as the kernel tells it.
void procLit(pid_t pid)
{
    for (pid_t tid : taches(pid)) {
        const std::string tache = "/proc/" + std::to_string(pid) + "/task/" + std::to_string(tid);
        std::string nom = lireFichier(tache + "/comm");
        std::string appel = lireFichier(tache + "/syscall");
        nom.erase(std::remove(nom.begin(), nom.end(), '\n'), nom.end());
        appel.erase(std::remove(appel.begin(), appel.end(), '\n'), appel.end());
        std::fprintf(stderr, "  thread %d %s: wchan %s, syscall %s\n", tid, nom.c_str(),
                     lireFichier(tache + "/wchan").c_str(), appel.c_str());
    }
}

void rapporter(int delai)
{
    std::fprintf(stderr, "\n*** still running %d s before its time limit of %d s: the stacks follow ***\n",
                 kAvantLaFinS, delai);
    std::fflush(stderr);
    std::vector<pid_t> processus;
    // Gathered before gdb is first started, so gdb is not among the processes it reads.
    descendance(::getpid(), processus);
    for (pid_t pid : processus) {
        std::string ligne = lireFichier("/proc/" + std::to_string(pid) + "/cmdline");
        // The arguments are parted by null bytes, at which %s would stop.
        std::replace(ligne.begin(), ligne.end(), '\0', ' ');
        std::fprintf(stderr, "\n*** process %d: %s\n", pid, ligne.c_str());
        std::fflush(stderr);
        if (!gdbLit(pid))
            procLit(pid);
        std::fflush(stderr);
    }
}

}  // namespace

void surveiller()
{
    int delai = KX7_DELAI_TEST_S;
    // A value that is no positive number leaves the suite's limit in force.
    if (const char* propre = std::getenv("KX7_TEST_DELAI_S"); propre && std::atoi(propre) > 0)
        delai = std::atoi(propre);
    // With 300 s the report starts after 270 s; a limit of 30 s or less leaves no room and starts
    // no watch.
    const int apres = delai - kAvantLaFinS;
    if (apres <= 0)
        return;
    // gdb is not this process's parent: let it read the stacks where the system asks for that.
    ::prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
    // Captured by value, as surveiller() returns long before the thread wakes.
    std::thread([apres, delai] {
        std::this_thread::sleep_for(std::chrono::seconds(apres));
        rapporter(delai);
    }).detach();
}

}  // namespace rapport_blocage
