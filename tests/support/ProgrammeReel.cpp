#include "support/ProgrammeReel.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>

namespace ProgrammeReel {

QString chemin()
{
    QDir d(QCoreApplication::applicationDirPath());
    for (int i = 0; i < 4; ++i) {
        if (QFileInfo::exists(d.filePath(QStringLiteral("bin/KX7_Trelvin"))))
            return d.filePath(QStringLiteral("bin/KX7_Trelvin"));
        d.cdUp();
    }
    return QString();
}

QString documents(const QString& home)
{
    return home + QStringLiteral("/Documents/Trelvin/");
}

QString journalDuJour(const QString& documents)
{
    return documents + QStringLiteral("Log/") + QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) +
           QStringLiteral(".log");
}

void ecrire(const QString& fichier, const QByteArray& contenu)
{
    QDir().mkpath(QFileInfo(fichier).absolutePath());
    QFile f(fichier);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(contenu);
}

bool ton(const QString& fichier, int hz, int secondes)
{
    QDir().mkpath(QFileInfo(fichier).absolutePath());
    return QProcess::execute(
               QStringLiteral("ffmpeg"),
               {QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                QStringLiteral("sine=frequency=%1:duration=%2").arg(hz).arg(secondes), fichier}) == 0;
}

QProcessEnvironment environnement(const QString& home, const QString& plateforme)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.remove(QStringLiteral("XDG_DOCUMENTS_DIR"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), plateforme);
    env.insert(QStringLiteral("KX7_AUDIO"), QStringLiteral("null"));
    return env;
}

bool montreFenetre(qint64 pid, const QString& legende)
{
    QProcess recherche;
    recherche.start(QStringLiteral("xdotool"),
                    {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                     legende, QStringLiteral("getwindowpid"), QStringLiteral("%@")});
    if (!recherche.waitForFinished(5000) || recherche.exitStatus() != QProcess::NormalExit)
        return false;
    const QList<QByteArray> pids = recherche.readAllStandardOutput().split('\n');
    return pids.contains(QByteArray::number(pid));
}

bool attendreFinDemarrage(QProcess& programme, int ms)
{
    const auto demarre = [&programme] {
        return montreFenetre(programme.processId(), QStringLiteral("^Veltaro: Trelvin")) &&
               !montreFenetre(programme.processId(), QStringLiteral("^Veltaro$"));
    };
    QElapsedTimer attente;
    attente.start();
    while (!demarre()) {
        if (attente.elapsed() > ms || programme.state() != QProcess::Running)
            return false;
        programme.waitForFinished(100);
    }
    return true;
}

void lancerPuisTerminer(const QString& programme, const QProcessEnvironment& env)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(programme, {});
    ASSERT_TRUE(p.waitForStarted(10000));
    const bool demarre = attendreFinDemarrage(p);
    ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
    ASSERT_TRUE(p.waitForFinished(15000)) << "SIGTERM did not end the program";
    ASSERT_TRUE(demarre) << "no end of the start-up within a minute";
    EXPECT_EQ(p.exitCode(), 0);
}

}  // namespace ProgrammeReel
