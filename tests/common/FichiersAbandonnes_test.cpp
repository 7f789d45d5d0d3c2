// The clean-up of temporary files whose writer is gone: only files of the writer's naming that no
// writer holds go; a pipe, a folder or a link of that naming is left alone (and never opened, so
// nothing blocks); a writer whose file a clean-up took first is told so.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "common/FichiersAbandonnes.h"

namespace {

const QString kNoms = QStringLiteral("kx7_[a-z]+\\.part");

int ouvrir(const QString& chemin)
{
    return ::open(QFile::encodeName(chemin).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
}

}  // namespace

TEST(FichiersAbandonnes, OnlyFreeRegularFilesOfTheNamingGo)
{
    QTemporaryDir dir;
    const auto chemin = [&](const char* nom) { return dir.filePath(QString::fromLatin1(nom)); };
    ::close(ouvrir(chemin("kx7_libre.part")));
    ::close(ouvrir(chemin("autre.part")));
    const int tenu = ouvrir(chemin("kx7_tenu.part"));
    ASSERT_TRUE(FichiersAbandonnes::reserver(tenu, chemin("kx7_tenu.part")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(chemin("kx7_tube.part")).constData(), 0600), 0);
    ASSERT_TRUE(QDir().mkdir(chemin("kx7_dossier.part")));
    ::close(ouvrir(chemin("cible")));
    ASSERT_TRUE(QFile::link(chemin("cible"), chemin("kx7_lien.part")));

    EXPECT_EQ(FichiersAbandonnes::retirer(dir.path(), kNoms), QStringList{QStringLiteral("kx7_libre.part")});
    EXPECT_EQ(
        QDir(dir.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name),
        (QStringList{"autre.part", "cible", "kx7_dossier.part", "kx7_lien.part", "kx7_tenu.part",
                     "kx7_tube.part"}));

    // Its writer gone, the held file goes at the next clean-up.
    ::close(tenu);
    EXPECT_EQ(FichiersAbandonnes::retirer(dir.path(), kNoms), QStringList{QStringLiteral("kx7_tenu.part")});
}

TEST(FichiersAbandonnes, AWriterWhoseFileWasTakenIsTold)
{
    QTemporaryDir dir;
    const QString chemin = dir.filePath(QStringLiteral("kx7_neuf.part"));
    const int fd = ouvrir(chemin);
    ASSERT_GE(fd, 0);
    // A clean-up came between the making of the file and its writer's lock.
    ASSERT_EQ(FichiersAbandonnes::retirer(dir.path(), kNoms), QStringList{QStringLiteral("kx7_neuf.part")});
    EXPECT_FALSE(FichiersAbandonnes::reserver(fd, chemin));
    ::close(fd);
}
