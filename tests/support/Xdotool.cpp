/*
 * Runs one xdotool command and returns what it printed, trying a display read again when an X
 * error spoilt it.
 */
#include "support/Xdotool.h"
#include "support/Attente.h"

#include <QProcess>

QByteArray xdotool(const QStringList& arguments, int ms, const QProcessEnvironment& environnement)
{
    // Only what reads the display is made again: a click or a key made twice would be two.
    static const QStringList kLectures = {
        QStringLiteral("search"),          QStringLiteral("getwindowpid"),
        QStringLiteral("getwindowname"),   QStringLiteral("getwindowgeometry"),
        QStringLiteral("getactivewindow"), QStringLiteral("getmouselocation")};
    const int essais = !arguments.isEmpty() && kLectures.contains(arguments.first()) ? 20 : 1;
    QByteArray sortie;
    for (int essai = 0; essai < essais; ++essai) {
        QProcess p;
        if (!environnement.isEmpty())
            p.setProcessEnvironment(environnement);
        p.start(QStringLiteral("xdotool"), arguments);
        // The bound is for each try; a command that outlasts it or cannot start gives an empty
        // answer, with no further try.
        if (!p.waitForFinished(borne(ms)) || p.exitStatus() != QProcess::NormalExit) {
            p.kill();
            p.waitForFinished(borne(1000));
            return {};
        }
        sortie = p.readAllStandardOutput();
        // Other failures are answers, such as a search that finds no window, and are not tried
        // again.
        if (p.exitCode() == 0 || !p.readAllStandardError().contains("X Error of failed request"))
            return sortie;
    }
    return sortie;
}
