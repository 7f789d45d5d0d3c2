/*
 * Drives the real program from outside, as its user and session would: files are laid out under a
 * private home, the program runs as a QProcess, xdotool finds and works its windows, and a signal
 * ends it. The window helpers build on one another: a caption search gives ids, the pid picks
 * those of the process, and the geometry tells the wall or a box among them. Nothing is kept
 * between calls, so a wait asks the display again at each turn.
 */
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

#include "support/Attente.h"
#include "support/Xdotool.h"
#include "support/Signal.h"

namespace ProgrammeReel {

QString chemin()
{
    // Up to four folders are tried, the test program's own first: from build/tests/x the third try
    // is build itself, whose bin holds the program.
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

// The date is read at each call, so a path asked for again after midnight names another file.
QString journalDuJour(const QString& documents)
{
    return documents + QStringLiteral("Log/") + QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) +
           QStringLiteral(".log");
}

QByteArray lireJournal(const QString& documents)
{
    QFile f(journalDuJour(documents));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void ecrire(const QString& fichier, const QByteArray& contenu)
{
    QDir().mkpath(QFileInfo(fichier).absolutePath());
    QFile f(fichier);
    // ASSERT_TRUE leaves only this function: the caller goes on after a failed open.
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
    // "%@" passes every window found on to getwindowpid, which prints one pid a line; comparing
    // whole lines keeps 123 from matching 1234.
    const QList<QByteArray> pids =
        xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), legende,
                 QStringLiteral("getwindowpid"), QStringLiteral("%@")})
            .split('\n');
    return pids.contains(QByteArray::number(pid));
}

QList<qulonglong> fenetresDe(qint64 pid, const QString& legende)
{
    QList<qulonglong> trouvees;
    const QByteArray ids = xdotool(
        {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), legende});
    for (const QByteArray& id : ids.split('\n')) {
        if (id.trimmed().isEmpty())
            continue;
        // Asked window by window to keep each id with its pid; a window closed since the search
        // gives no pid and drops out.
        if (xdotool({QStringLiteral("getwindowpid"), QString::fromLatin1(id.trimmed())}).trimmed() ==
            QByteArray::number(pid))
            trouvees << id.trimmed().toULongLong();
    }
    return trouvees;
}

QRect geometrie(qulonglong fenetre)
{
    // Starts empty and stays so when nothing is read. moveLeft and moveTop keep the size, setWidth
    // and setHeight keep the corner, so the lines may come in any order.
    QRect r;
    const QByteArray texte =
        xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), QString::number(fenetre)});
    for (const QByteArray& ligne : texte.split('\n')) {
        const qsizetype egal = ligne.indexOf('=');
        const QByteArray cle = ligne.left(egal);
        const int valeur = ligne.mid(egal + 1).toInt();
        if (cle == "X")
            r.moveLeft(valeur);
        else if (cle == "Y")
            r.moveTop(valeur);
        else if (cle == "WIDTH")
            r.setWidth(valeur);
        else if (cle == "HEIGHT")
            r.setHeight(valeur);
    }
    return r;
}

qulonglong murDe(qint64 pid)
{
    qulonglong vu = 0;
    // With 0 and a strict comparison, a window that could not be read, 0 by 0, is never taken.
    int aire = 0;
    for (const qulonglong id : fenetresDe(pid, QStringLiteral("^Veltaro: Trelvin"))) {
        const QRect r = geometrie(id);
        if (r.width() * r.height() > aire) {
            aire = r.width() * r.height();
            vu = id;
        }
    }
    return vu;
}

bool repondreBoite(QProcess& programme, const QString& legende, int ms)
{
    QElapsedTimer attente;
    attente.start();
    while (programme.state() == QProcess::Running && attente.elapsed() <= borne(ms)) {
        for (const qulonglong id : fenetresDe(programme.processId(), legende)) {
            const QRect r = geometrie(id);
            // A box of 420 by 160 is taken; a window 1024 wide is passed over, as is one that
            // closed before it was read.
            if (r.isEmpty() || r.width() > 800 || r.height() > 400)
                continue;
            const QString fenetre = QString::number(id);
            xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), fenetre});
            // Through the server's input, as a keyboard: a key sent to the box's window alone may
            // reach the box that follows it as well.
            xdotool({QStringLiteral("key"), QStringLiteral("Return")});
            // Answered once the box has gone.
            while (fenetresDe(programme.processId(), legende).contains(id)) {
                if (attente.elapsed() > borne(ms) || programme.state() != QProcess::Running)
                    return false;
                // waitForFinished is the pause and also what lets QProcess notice an end, as no
                // event loop runs here. A program that ends on the answer has pid 0, matches no
                // window and counts as answered.
                programme.waitForFinished(50);
            }
            return true;
        }
        programme.waitForFinished(100);
    }
    return false;
}

void cliquer(const QPoint& point)
{
    xdotool({QStringLiteral("mousemove"), QString::number(point.x()), QString::number(point.y())});
    xdotool({QStringLiteral("click"), QStringLiteral("1")});
}

void glisser(const QPoint& depart, const QPoint& arrivee)
{
    xdotool({QStringLiteral("mousemove"), QString::number(depart.x()), QString::number(depart.y())});
    xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
    // The last step falls exactly on the arrival, where the button is released: from 0 to 100 the
    // points are 17, 33, 50, 67, 83 and 100.
    for (int k = 1; k <= 6; ++k) {
        const QPoint p = depart + (arrivee - depart) * k / 6;
        xdotool({QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y())});
    }
    xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
}

bool attendreFinDemarrage(QProcess& programme, int ms)
{
    // Both are needed: before the splash appears there is none either. The closing $ keeps the
    // wall's longer caption from passing for the splash.
    const auto demarre = [&programme] {
        return montreFenetre(programme.processId(), QStringLiteral("^Veltaro: Trelvin")) &&
               !montreFenetre(programme.processId(), QStringLiteral("^Veltaro$"));
    };
    QElapsedTimer attente;
    attente.start();
    while (!demarre()) {
        if (attente.elapsed() > borne(ms) || programme.state() != QProcess::Running)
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
    ASSERT_TRUE(p.waitForStarted(borne(10000)));
    // Kept and checked only after the end, so that a start-up that failed still gets its SIGTERM
    // instead of being left by an assertion.
    const bool demarre = attendreFinDemarrage(p);
    signaler(p.processId(), SIGTERM);
    ASSERT_TRUE(p.waitForFinished(borne(15000))) << "SIGTERM did not end the program";
    ASSERT_TRUE(demarre) << "no end of the start-up within a minute";
    EXPECT_EQ(p.exitCode(), 0);
}

}  // namespace ProgrammeReel
