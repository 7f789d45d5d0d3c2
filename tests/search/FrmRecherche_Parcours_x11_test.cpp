// A user's run of the real program in suite mode on the demo suite, driven with xdotool: the search
// window opens again at start because the settings say it was open, a title search is typed, a
// double click and a drag put two titles on carts, and SIGTERM ends the program in order: the bank
// names both titles and the window's status and columns are written.
#include <csignal>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include "DemoSuite.h"
#include "common/Lib_Systeme.h"
#include "support/Attente.h"
#include "support/Xdotool.h"
#include "support/Signal.h"

namespace {

QString xdo(const QStringList& arguments)
{
    return QString::fromUtf8(xdotool(arguments, 30000)).trimmed();
}

// The id of the visible window with that exact name, empty while there is none.
QString fenetre(const QString& nom)
{
    return xdo({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                QStringLiteral("^") + nom + QStringLiteral("$")})
        .section(u'\n', 0, 0);
}

void cliquer(int x, int y, int fois = 1)
{
    xdo({QStringLiteral("mousemove"), QString::number(x), QString::number(y), QStringLiteral("click"),
         QStringLiteral("--repeat"), QString::number(fois), QStringLiteral("--delay"), QStringLiteral("80"),
         QStringLiteral("1")});
    QThread::msleep(400);
}

}  // namespace

TEST(ParcoursRecherche, SearchDoubleClickAndDragPutTitlesOnCartsKeptAfterSigterm)
{
    QTemporaryDir dossier;
    ASSERT_TRUE(dossier.isValid());
    DemoSuite::Suite suite;
    QString erreur;
    // The full demo: several titles begin with the text searched.
    ASSERT_TRUE(
        DemoSuite::Creer(dossier.path() + QStringLiteral("/suite"), DemoSuite::Options(), &suite, &erreur))
        << erreur.toStdString();
    const QString bin = QCoreApplication::applicationDirPath() + QStringLiteral("/../../bin/");
    for (const char* f : {"KX7_Trelvin", "KX7_Trelvin_Icones_TV.bmp"})
        ASSERT_TRUE(QFile::copy(bin + QString::fromLatin1(f), suite.dossier + QString::fromLatin1(f))) << f;
    QFile::setPermissions(suite.dossier + QStringLiteral("KX7_Trelvin"),
                          QFile::permissions(bin + QStringLiteral("KX7_Trelvin")));
    const QString settings = suite.dossierSettings + QStringLiteral("KX7_Trelvin/KX7_Trelvin.ini");
    ASSERT_TRUE(Lib_Systeme::EcritureIni(settings, QStringLiteral("FrmRecherche"), QStringLiteral("Status"),
                                         QStringLiteral("1")));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), dossier.path() + QStringLiteral("/home"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dossier.path() + QStringLiteral("/home/.config"));
    env.remove(QStringLiteral("XDG_DOCUMENTS_DIR"));
    env.insert(QStringLiteral("KX7_AUDIO"), QStringLiteral("null"));
    QProcess programme;
    programme.setProcessEnvironment(env);
    programme.setWorkingDirectory(suite.dossier);
    programme.start(suite.dossier + QStringLiteral("KX7_Trelvin"), {});
    ASSERT_TRUE(programme.waitForStarted(borne(10000)));

    // The start-up may ask the operator about its folders first: those boxes are confirmed.
    const QString titre = QStringLiteral("Recherche de titres dans la base Veltaro");
    QElapsedTimer t;
    t.start();
    while (fenetre(titre).isEmpty() && t.elapsed() < borne(30000)) {
        programme.waitForFinished(borne(1000));
        if (fenetre(titre).isEmpty())
            xdo({QStringLiteral("key"), QStringLiteral("Return")});
    }
    const QString id = fenetre(titre);
    ASSERT_FALSE(id.isEmpty()) << "the search window did not open again at start";
    QThread::msleep(1000);
    const QString geometrie = xdo({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), id});
    const int x0 = QRegularExpression(QStringLiteral("X=(\\d+)")).match(geometrie).captured(1).toInt();
    const int y0 = QRegularExpression(QStringLiteral("Y=(\\d+)")).match(geometrie).captured(1).toInt();

    // The "Recherche" tab, the "Musique" kind ticked, "Ét" typed, "Chercher".
    cliquer(x0 + 100, y0 + 9);
    cliquer(x0 + 35, y0 + 67);
    cliquer(x0 + 185, y0 + 38);
    xdo({QStringLiteral("type"), QStringLiteral("Ét")});
    cliquer(x0 + 302, y0 + 38);
    QThread::msleep(1000);
    // A double click on the first row: the first empty cart (A1).
    cliquer(x0 + 500, y0 + 48, 2);
    QThread::msleep(1500);
    // The second row dragged onto cart D4, outside the search window.
    xdo({QStringLiteral("mousemove"), QString::number(x0 + 500), QString::number(y0 + 61),
         QStringLiteral("mousedown"), QStringLiteral("1")});
    xdo({QStringLiteral("mousemove"), QString::number(800), QString::number(400)});
    xdo({QStringLiteral("mousemove"), QString::number(1147), QString::number(577)});
    xdo({QStringLiteral("mouseup"), QStringLiteral("1")});
    QThread::msleep(1500);

    signaler(programme.processId(), SIGTERM);
    ASSERT_TRUE(programme.waitForFinished(borne(20000)));
    // Through the program's own orderly end, the search window and its database open.
    EXPECT_EQ(programme.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(programme.exitCode(), 0);

    QFile banque(suite.dossierLocal + QStringLiteral("KX7_Trelvin/Bank/Banque_00.txt"));
    ASSERT_TRUE(banque.open(QIODevice::ReadOnly));
    const QString texte = QString::fromLatin1(banque.readAll());
    const QString a1 = QRegularExpression(QStringLiteral("(?m)^00:SongId=(\\d{8})")).match(texte).captured(1);
    const QString d4 = QRegularExpression(QStringLiteral("(?m)^21:SongId=(\\d{8})")).match(texte).captured(1);
    EXPECT_FALSE(a1.isEmpty()) << texte.toStdString();
    EXPECT_FALSE(d4.isEmpty()) << texte.toStdString();
    EXPECT_NE(a1, d4);
    EXPECT_EQ(Lib_Systeme::LectureIni(settings, QStringLiteral("FrmRecherche"), QStringLiteral("Status"),
                                      QString()),
              QStringLiteral("1"));
    EXPECT_EQ(
        Lib_Systeme::LectureIni(settings, QStringLiteral("Recherche"), QStringLiteral("ColPos"), QString()),
        QStringLiteral("0102030405"));
    EXPECT_EQ(
        Lib_Systeme::LectureIni(settings, QStringLiteral("Recherche"), QStringLiteral("ColLrg"), QString()),
        QStringLiteral("0070003000030000300001000"));
}
