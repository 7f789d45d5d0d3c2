// A file rewritten in place as a copy that keeps times leaves it: the same inode, the same size
// and the same modification time to the nanosecond; only its change time tells the new content
// from the old. What a program keeps of a file it read must not outlive such a rewrite.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QThread>

namespace fichier_reecrit {

inline bool statut(const QString& fichier, struct stat& st)
{
    return ::stat(QFile::encodeName(fichier).constData(), &st) == 0;
}

inline bool memeInstant(const timespec& a, const timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Writes contenu (of the file's size) over fichier and puts its access and modification times
// back. The file system's clock is coarse: the rewrite first waits (bounded) until a file written
// now gets a change time other than fichier's, so that the change time does tell.
inline bool reecrireEnGardantLesDates(const QString& fichier, const QByteArray& contenu)
{
    struct stat avant {};
    if (!statut(fichier, avant) || contenu.size() != avant.st_size)
        return false;
    const QString sonde = fichier + QStringLiteral(".horloge");
    QElapsedTimer borne;
    borne.start();
    for (;;) {
        QFile f(sonde);
        if (!f.open(QIODevice::WriteOnly) || f.write("x") != 1)
            return false;
        f.close();
        struct stat s {};
        if (!statut(sonde, s))
            return false;
        if (!memeInstant(s.st_ctim, avant.st_ctim))
            break;
        if (borne.elapsed() > 2000)
            return false;
        QThread::usleep(500);
    }
    QFile::remove(sonde);
    QFile f(fichier);
    if (!f.open(QIODevice::ReadWrite | QIODevice::Truncate) || f.write(contenu) != contenu.size())
        return false;
    f.close();
    const timespec dates[2] = {avant.st_atim, avant.st_mtim};
    if (::utimensat(AT_FDCWD, QFile::encodeName(fichier).constData(), dates, 0) != 0)
        return false;
    struct stat apres {};
    return statut(fichier, apres) && apres.st_ino == avant.st_ino && apres.st_size == avant.st_size &&
           memeInstant(apres.st_mtim, avant.st_mtim) && !memeInstant(apres.st_ctim, avant.st_ctim);
}

}  // namespace fichier_reecrit
