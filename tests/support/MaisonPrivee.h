// The program of a test run in its own process under a new user's home: it makes its files under
// that home's Documents and caches, and reads no settings of the user who runs the tests.
#pragma once

#include <QString>
#include <QtGlobal>

inline void maisonPrivee(const QString& home)
{
    qputenv("HOME", home.toUtf8());
    qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/.config")).toUtf8());
    qputenv("XDG_CACHE_HOME", (home + QStringLiteral("/.cache")).toUtf8());
    qunsetenv("XDG_DOCUMENTS_DIR");
}
