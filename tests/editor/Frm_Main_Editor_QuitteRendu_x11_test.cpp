// A user's wall on the X display and the JACK fixture server, the sound editor open on A1, a 44.1 kHz
// sound, a plug-in picked in Effets > VST > "Charger un effet VST..." and applied from its host
// dialog: a plug-in that starts a copy of its process in a session of its own (a daemon), closes
// every descriptor it did not open and then never comes back from its run. SIGTERM meanwhile (a
// station's shutdown): the program's orderly end goes through at once, the bank saved, the render
// process and whatever it started, in any session, ended with it, never waited for.
#include <sys/stat.h>

#include <csignal>

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "EntreeX11.h"
#include "ParcoursX11.h"
#include "carts/Frm_Main.h"
#include "common/UnixSignals.h"
#include "platform/player/PlayerMedia.h"
#include "support/PlugInsEssai.h"

namespace {

using namespace entree_x11;
using namespace parcours_x11;

constexpr float kTon = 0.25f;
constexpr float kNiveau = 0.5f;

}  // namespace

TEST(ParcoursQuitteRendu, SigtermWhileARenderHangsEndsTheProgramAtOnceWithTheBankSaved)
{
    MurEnRegie plateau;
    ASSERT_NO_FATAL_FAILURE(plateau.preparer());
    qputenv("LV2_PATH", (DossierLv2Essai() + QLatin1Char(':') + DossierLv2Rendu()).toLocal8Bit());
    qputenv("XDG_CACHE_HOME", plateau.maison.filePath(QStringLiteral("cache")).toUtf8());
    const QString copies = plateau.maison.filePath(QStringLiteral("copies.txt"));
    qputenv("KX7_ESSAI_FORK", copies.toLocal8Bit());
    ASSERT_TRUE(player_test::makeMedia(
        plateau.ton,
        QStringLiteral("aevalsrc=exprs='%1*sin(2*PI*440*t)|%1*sin(2*PI*440*t)':s=44100:d=8").arg(kTon),
        {QStringLiteral("-c:a"), QStringLiteral("pcm_f32le")}));
    ASSERT_TRUE(player_test::makeLevel(plateau.niveau, kNiveau, 2));
    const QString fichierBanque = plateau.documents + QStringLiteral("Bank/Banque_00.txt");
    ProgrammeReel::ecrire(fichierBanque,
                          banque({{"00", plateau.ton, "8000"}, {"01", plateau.niveau, "2000"}}));
    // As the program's main does.
    UnixSignalWatcher signaux;
    QObject::connect(&signaux, &UnixSignalWatcher::quitRequested,
                     [] { Frm_Main::instance()->QuitterSurSignal(); });
    ASSERT_NO_FATAL_FAILURE(plateau.demarrer("kx7quitte"));
    ASSERT_NO_FATAL_FAILURE(plateau.ouvrirEditeur());
    int fins = 0;
    Frm_Main::SetFinProcessus([&fins] { ++fins; });

    ASSERT_TRUE(choisirEtAppliquer(plateau.w, QStringLiteral("KX7 Gain Session Bloque 44100")));
    ASSERT_TRUE(attendre([] { return enfantAvec(QStringLiteral("kx7rendu.so")); }, 30000))
        << "the render never started";
    QFile fichierCopies(copies);
    ASSERT_TRUE(attendre([&] { return fichierCopies.size() > 0; }, 30000))
        << "the plug-in never started its copy";
    struct stat avant {};
    ASSERT_EQ(::stat(fichierBanque.toLocal8Bit().constData(), &avant), 0);
    {
        // Far beyond what the orderly end takes; a quit that waits for the render is unblocked by
        // the kill of its process and fails here.
        Garde garde(8000);
        ::kill(::getpid(), SIGTERM);
        EXPECT_TRUE(attendre([&] { return fins > 0; }, 30000)) << "the program never ended";
        EXPECT_FALSE(garde.arreter()) << "the quit waited for the render until its process was killed";
    }
    EXPECT_EQ(fins, 1);
    struct stat apres {};
    ASSERT_EQ(::stat(fichierBanque.toLocal8Bit().constData(), &apres), 0);
    EXPECT_NE(apres.st_ino, avant.st_ino) << "the bank was not saved at the quit";
    EXPECT_TRUE(attendre([] { return !enfantAvec(QStringLiteral("kx7rendu.so")); }));
    ASSERT_TRUE(fichierCopies.open(QIODevice::ReadOnly));
    for (const QByteArray& pid : fichierCopies.readAll().split('\n'))
        if (pid.toLongLong() > 0 && !attendre([&] { return !vivant(pid.toLongLong()); })) {
            ADD_FAILURE() << "the plug-in's copy " << pid.toStdString() << " outlived the program's quit";
            // It holds the test's output: it goes, so that the failure is read.
            signaler(pid.toLongLong(), SIGKILL);
        }
    qunsetenv("KX7_ESSAI_FORK");
    Frm_Main::SetFinProcessus({});
    player::useBackend(player::Backend::Null);
}
