// Paths written on Windows stations (suite INI files, bank files, database records) hold drive
// letters, UNC prefixes and backslashes. They are translated here, on use, through a prefix map
// kept in the settings file (section "PathMap": keys such as "C:" or "\\SERVER\Sons", values a
// local folder); the stored text itself is never rewritten. Linux names are case-sensitive and
// Windows-made ones are not, so a file that is missing is looked for again without regard to case.
#pragma once

#include <optional>

#include <QList>
#include <QPair>
#include <QString>

namespace PathMap {

// Replaces the prefix map (Windows prefix -> local folder).
void setMappings(const QList<QPair<QString, QString>>& prefixes);
QList<QPair<QString, QString>> mappings();

// Reads the map from the section "PathMap" of an INI file.
void loadFromIni(const QString& iniPath);

// The local form of a path: the longest mapped prefix (matched without regard to case, on a
// whole path component) is replaced by its folder; an unmapped Windows path keeps its drive or
// server and has its "\" turned into "/". A path that already is a Linux path stays as it is.
QString translate(const QString& path);

// The path of an existing file or folder for a path that may differ from it in case: the path
// itself when it exists, otherwise each missing component is looked for without regard to case
// or to the composition of its letters ("Ż" or "Z" and its dot above) in its folder. The path
// unchanged when nothing matches.
QString resolveCase(const QString& path);

// translate, then resolveCase.
QString toLocal(const QString& path);

// A name that came from outside (a tag, a drop, a datagram, a database code) as a file inside
// folder: the base name only, refused (no value) when it holds "/", NUL, CR, LF or is ".." or ".",
// and always a path inside folder.
std::optional<QString> safeChildPath(const QString& folder, const QString& name);

}  // namespace PathMap
