#include "common/FichiersAbandonnes.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FichiersAbandonnes {

namespace {

// True when path names the very file open as fd (same device, same inode), without following a
// final link.
bool memeFichier(int fd, const QByteArray& path)
{
    struct stat ouvert {};
    struct stat nomme {};
    return ::fstat(fd, &ouvert) == 0 && ::lstat(path.constData(), &nomme) == 0 &&
           ouvert.st_dev == nomme.st_dev && ouvert.st_ino == nomme.st_ino;
}

QStringList retirerEntrees(const QString& folder, const QString& namePattern, bool dossiers)
{
    const QRegularExpression nom(QRegularExpression::anchoredPattern(namePattern));
    QStringList removed;
    const QDir dir(folder);
    // Without QDir::System: no pipe or device is ever opened here (opening a pipe could block).
    QDir::Filters filtre = QDir::Hidden | QDir::NoSymLinks;
    filtre |= dossiers ? QDir::Filters(QDir::Dirs | QDir::NoDotAndDotDot) : QDir::Filters(QDir::Files);
    for (const QString& name : dir.entryList(filtre)) {
        if (!nom.match(name).hasMatch())
            continue;
        const QString chemin = dir.filePath(name);
        const QByteArray path = QFile::encodeName(chemin);
        const int fd = ::open(path.constData(),
                              O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (dossiers ? O_DIRECTORY : 0));
        if (fd < 0)
            continue;
        struct stat st {};
        // Locked by its writer: in use. Free: abandoned, removed while this lock keeps a writer
        // that would start on it now from taking it.
        if (::fstat(fd, &st) == 0 && (dossiers ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode)) &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 && memeFichier(fd, path) &&
            (dossiers ? QDir(chemin).removeRecursively() : ::unlink(path.constData()) == 0))
            removed << name;
        ::close(fd);
    }
    return removed;
}

}  // namespace

bool reserver(int fd, const QString& path)
{
    if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0)
        return false;
    return memeFichier(fd, QFile::encodeName(path));
}

QStringList retirer(const QString& folder, const QString& namePattern)
{
    return retirerEntrees(folder, namePattern, false);
}

QStringList retirerDossiers(const QString& folder, const QString& namePattern)
{
    return retirerEntrees(folder, namePattern, true);
}

}  // namespace FichiersAbandonnes
