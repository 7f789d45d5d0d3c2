// Another process that holds database files locked, as a station that writes the shared database
// holds them at that moment: each file named on the command line is opened and held under an
// exclusive transaction. Once every lock is held it writes "verrouille" on its output; it lets
// every lock go when its input ends or gives a line, and ends.
#include <cstdio>
#include <vector>

#include <sqlite3.h>

int main(int argc, char** argv)
{
    std::vector<sqlite3*> fichiers;
    for (int i = 1; i < argc; ++i) {
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(argv[i], &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            return 2;
        // A reader of the program may hold the file for a moment: the lock waits for it.
        sqlite3_busy_timeout(db, 10000);
        if (sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) != SQLITE_OK)
            return 3;
        fichiers.push_back(db);
    }
    std::puts("verrouille");
    std::fflush(stdout);
    char ligne[16];
    if (!std::fgets(ligne, sizeof ligne, stdin))
        ligne[0] = '\0';
    for (sqlite3* db : fichiers) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    return 0;
}
