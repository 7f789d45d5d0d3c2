// The temporary files the program works on for a while (an export's hidden ".part" file, the
// editor's sound file, the new content of a bank or settings file before it replaces the old one)
// and that a kill or a crash would otherwise leave behind for ever. Their
// writer holds a lock on the open file as long as it works on it; the system drops the lock when
// the process ends, however it ends. A file of the writer's naming that nobody holds locked is
// abandoned: the next start or the next writer in that folder removes it, and never a file
// another run of the program still works on.
#pragma once

#include <QString>
#include <QStringList>

namespace FichiersAbandonnes {

// Takes the writer's lock on a file (or work folder) just made at path and opened as fd, for as
// long as fd stays open. False when the lock cannot be taken or when the path no longer names that file (a
// clean-up removed it between its making and the lock): the writer then makes another one.
bool reserver(int fd, const QString& path);

// Removes from the folder the regular files whose name the expression matches whole and that no
// writer holds locked. Returns the names removed.
QStringList retirer(const QString& folder, const QString& namePattern);

// The same for work folders (held by a lock on the folder itself), removed with their content.
QStringList retirerDossiers(const QString& folder, const QString& namePattern);

}  // namespace FichiersAbandonnes
