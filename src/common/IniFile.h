// INI files with the semantics of the Windows private-profile functions, which every settings and
// exchange file of the program was written with: section and key names match without regard to
// case and the first match wins; blanks around a value are trimmed and one pair of enclosing
// quotes is stripped; ";" lines are comments; a missing file, section or key gives the default.
// A write replaces the key in place, appends a new key at the end of its section and a new
// section at the end of the file, and keeps every other line and its order. A write fails when
// the folder is missing or the file is read-only (callers retry on that), and it replaces the file
// atomically. Never QSettings: it would reorder, re-escape and re-encode the files.
#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace IniFile {

// The value, whole (the callers that keep Windows' length limit cut it themselves).
QString read(const QString& path, const QString& section, const QString& key, const QString& defaultValue);

// The keys and values of a section in file order (first occurrence of each key).
QList<QPair<QString, QString>> readSection(const QString& path, const QString& section);

// Section names in file order.
QStringList sectionNames(const QString& path);

enum class WriteResult { Ok, FolderMissing, ReadOnly, Failed };

WriteResult write(const QString& path, const QString& section, const QString& key, const QString& value);

// Several keys in one replacement of the file, with the result of writing them one by one in
// that order (a table of hundreds of keys costs one synced rewrite instead of one per key).
struct Entry {
    QString section;
    QString key;
    QString value;
};
WriteResult writeEntries(const QString& path, const QList<Entry>& entries);

// Removes one key, or a whole section with its keys.
WriteResult removeKey(const QString& path, const QString& section, const QString& key);
WriteResult removeSection(const QString& path, const QString& section);

// The system's reason (its own words) for the last write, key or section removal of the calling
// thread that did not give Ok.
QString lastWriteError();

// Files that may hold logins (the settings file): every write leaves them readable and writable
// by their owner only.
void keepOwnerOnly(const QString& path);

// Forgets what was read of the files (tests that change files behind the cache's back in the
// same second call it; reads otherwise notice changes by modification time and size).
void clearCache();

}  // namespace IniFile
