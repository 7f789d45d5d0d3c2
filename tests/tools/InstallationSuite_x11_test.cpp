// The README's recipe for an installed program in suite mode, run line by line as written, from a
// source tree whose build folder is the test's: the demo suite made, the program installed into it,
// the installed program started. It must start in suite mode (the suite's station in its caption,
// no box about the suite's folders), and its caption must carry the version of the sources.
#include <csignal>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "support/Attente.h"
#include "support/ProgrammeReel.h"
#include "support/Xdotool.h"
#include "support/Signal.h"

namespace {

// The shell block of the README that holds the line given; empty when there is none.
QString blocDuReadme(const QString& ligne)
{
    QFile readme(QStringLiteral(KX7_SOURCE_DIR "/README.md"));
    if (!readme.open(QIODevice::ReadOnly))
        return {};
    static const QRegularExpression bloc(QStringLiteral("```sh\\n(.*?)```"),
                                         QRegularExpression::DotMatchesEverythingOption);
    auto it = bloc.globalMatch(QString::fromUtf8(readme.readAll()));
    while (it.hasNext()) {
        const QString texte = it.next().captured(1);
        if (texte.contains(ligne))
            return texte;
    }
    return {};
}

// The version text of the sources of this build, as the build reads it: "YYYY.MMDD.HHMM".
QString versionDesSources(const QString& dossier)
{
    QProcess cmake;
    cmake.start(QStringLiteral(KX7_CMAKE),
                {QStringLiteral("-DSOURCE_DIR=" KX7_SOURCE_DIR),
                 QStringLiteral("-DTEMPLATE=" KX7_SOURCE_DIR "/src/BuildInfo.h.in"),
                 QStringLiteral("-DOUTPUT=") + dossier + QStringLiteral("/BuildInfo.h"), QStringLiteral("-P"),
                 QStringLiteral(KX7_SOURCE_DIR "/src/BuildInfo.cmake")});
    if (!cmake.waitForFinished(borne(60000)) || cmake.exitCode() != 0)
        return {};
    QFile entete(dossier + QStringLiteral("/BuildInfo.h"));
    entete.open(QIODevice::ReadOnly);
    static const QRegularExpression date(
        QStringLiteral("\"(\\d{4})-(\\d\\d)-(\\d\\d) (\\d\\d):(\\d\\d):\\d\\d\""));
    const auto m = date.match(QString::fromUtf8(entete.readAll()));
    if (!m.hasMatch())
        return {};
    return m.captured(1) + u'.' + m.captured(2) + m.captured(3) + u'.' + m.captured(4) + m.captured(5);
}

// The processes that run a program file under that folder.
QList<qint64> processusSous(const QString& dossier)
{
    QList<qint64> pids;
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        if (QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget().startsWith(dossier + u'/'))
            pids << pid.toLongLong();
    }
    return pids;
}

// The captions of the visible windows of that process on the test display.
QStringList legendes(qint64 pid)
{
    return QString::fromUtf8(
               xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                        QString::number(pid), QStringLiteral("--name"), QStringLiteral("."),
                        QStringLiteral("getwindowname"), QStringLiteral("%@")}))
        .split(u'\n', Qt::SkipEmptyParts);
}

}  // namespace

TEST(InstallationSuite, TheReadmeRecipeStartsTheInstalledProgramInSuiteModeWithTheSourcesVersion)
{
    const QString recette = blocDuReadme(QStringLiteral("cmake --install build --component suite"));
    ASSERT_FALSE(recette.isEmpty()) << "no such recipe in the README";
    QTemporaryDir racine;
    ASSERT_TRUE(racine.isValid());
    const QString arbre = racine.path() + QStringLiteral("/arbre");
    const QString maison = racine.path() + QStringLiteral("/maison");
    ASSERT_TRUE(QDir().mkpath(arbre) && QDir().mkpath(maison));
    // The recipe's "build" is the build folder of the source tree it is typed in.
    ASSERT_TRUE(QFile::link(QStringLiteral(KX7_BUILD_DIR), arbre + QStringLiteral("/build")));
    const QString version = versionDesSources(racine.path());
    ASSERT_FALSE(version.isEmpty());

    QProcess shell;
    shell.setProcessEnvironment(ProgrammeReel::environnement(maison, QStringLiteral("xcb")));
    shell.setWorkingDirectory(arbre);
    shell.setProcessChannelMode(QProcess::MergedChannels);
    shell.start(QStringLiteral("bash"), {QStringLiteral("-e"), QStringLiteral("-c"), recette});
    ASSERT_TRUE(shell.waitForStarted(borne(10000)));

    const QString installe = maison + QStringLiteral("/demo-suite/KX7_Trelvin");
    qint64 pid = 0;
    QStringList vues;
    // The start is over when the wall is shown and the splash window has gone.
    const bool demarre = attendre(
        [&] {
            if (shell.state() != QProcess::Running)
                return true;
            if (!pid)
                for (const qint64 p : processusSous(racine.path()))
                    if (QFileInfo(QStringLiteral("/proc/%1/exe").arg(p)).symLinkTarget() == installe)
                        pid = p;
            vues = pid ? legendes(pid) : QStringList();
            return vues.size() == 1 && vues.first().startsWith(QStringLiteral("Veltaro: Trelvin"));
        },
        90000);
    QString sortie = QString::fromUtf8(shell.readAll());
    for (const qint64 p : processusSous(racine.path()))
        sortie += QStringLiteral("\nwindows of %1: ")
                      .arg(QFileInfo(QStringLiteral("/proc/%1/exe").arg(p)).symLinkTarget()) +
                  legendes(p).join(QStringLiteral(" | "));
    // Whatever the recipe started from the test's folders ends with the test.
    for (const qint64 p : processusSous(racine.path()))
        signaler(p, SIGTERM);
    if (!shell.waitForFinished(borne(30000))) {
        shell.kill();
        shell.waitForFinished(borne(5000));
    }
    ASSERT_TRUE(demarre && pid) << "the installed program did not start: " << sortie.toStdString();
    EXPECT_EQ(vues.join(QStringLiteral(" | ")).toStdString(),
              QStringLiteral("Veltaro: Trelvin - %1 - Radio Démo Nord").arg(version).toStdString())
        << sortie.toStdString();
    EXPECT_FALSE(QFileInfo::exists(maison + QStringLiteral("/demo-suite/bin")));
}
