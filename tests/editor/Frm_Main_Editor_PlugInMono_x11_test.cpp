// A user's wall on the X display and the JACK fixture server, the sound editor open on A1, a stereo
// sound whose channels each carry an offset of their own: Effets > VST > "Charger un effet VST...",
// swh-lv2's mono "DC Offset Remover" picked in the list (it has no controls: no host dialog). The
// plug-in runs one instance per channel: both
// channels lose their offset and are heard as the bare tone, the edit applied, no notice. The
// plug-in never sets the state its activation was meant to clear, so a second instance made from
// memory its process used before would start its channel from whatever that memory held.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "EntreeX11.h"
#include "ParcoursX11.h"
#include "platform/player/PlayerMedia.h"
#include "support/PlugInsEssai.h"

namespace {

using namespace entree_x11;
using namespace parcours_x11;

constexpr const char* kSystemLv2 = "/usr/lib/lv2";
constexpr float kTon = 0.25f;
constexpr float kDecalage = 0.2f;
constexpr float kNiveau = 0.5f;

// Effets > VST > "Charger un effet VST...", the plug-in of that name double-clicked in the list: a
// plug-in without controls is applied at once, without a host dialog. False when the list never
// came or never went (a name it does not offer fails the test).
bool choisirSansReglages(Frm_Main_Editor* w, const QString& nom)
{
    const ChoixDansLaListe choix(nom);
    EXPECT_TRUE(choisirChargerVst(w));
    return attendre([&] { return choix.vue() && QApplication::activeModalWidget() == nullptr; }, 300000);
}

}  // namespace

TEST(ParcoursPlugInMono, DcOffsetRemoverOnAStereoSoundRemovesBothChannelsOffsets)
{
    const QDir systeme(QString::fromLatin1(kSystemLv2));
    if (!systeme.exists(QStringLiteral("dc_remove-swh.lv2")))
        GTEST_SKIP() << "swh-lv2 is not installed";
    MurEnRegie plateau;
    ASSERT_NO_FATAL_FAILURE(plateau.preparer());
    // Every plug-in the machine holds: the render process reads that world before it makes the
    // instances.
    const QString lv2 = systeme.path();
    qputenv("LV2_PATH", lv2.toLocal8Bit());
    qputenv("XDG_CACHE_HOME", plateau.maison.filePath(QStringLiteral("cache")).toUtf8());
    ASSERT_TRUE(
        player_test::makeMedia(plateau.ton,
                               QStringLiteral("aevalsrc=exprs='%2+%1*sin(2*PI*440*t)|-%2+%1*sin(2*PI*440*t)'"
                                              ":s=44100:d=8")
                                   .arg(kTon)
                                   .arg(kDecalage),
                               {QStringLiteral("-c:a"), QStringLiteral("pcm_f32le")}));
    ASSERT_TRUE(player_test::makeLevel(plateau.niveau, kNiveau, 2));
    ProgrammeReel::ecrire(plateau.documents + QStringLiteral("Bank/Banque_00.txt"),
                          banque({{"00", plateau.ton, "8000"}, {"01", plateau.niveau, "2000"}}));
    ASSERT_NO_FATAL_FAILURE(plateau.demarrer("kx7mono"));
    ASSERT_NO_FATAL_FAILURE(plateau.ouvrirEditeur());
    Frm_Main_Editor* w = plateau.w;
    ActiveSoundEditor* c = plateau.c;

    ASSERT_EQ(c->GetSampleRate(), 44100);
    // Heard with its offsets first: the tone's peak and its offset on either side.
    EXPECT_NEAR(niveauEntendu(w, plateau.lecteur), kTon + kDecalage, 0.03f);
    EXPECT_NEAR(plateau.lecteur.peak(1), kTon + kDecalage, 0.03f);
    plateau.boites.clear();
    const int editions = w->PvIEditionsTerminees;
    ASSERT_TRUE(choisirSansReglages(w, QStringLiteral("DC Offset Remover")));
    ASSERT_TRUE(attendre([&] { return w->PvIEditionsTerminees > editions; }, 40000))
        << "the edit never ended";
    EXPECT_EQ(w->PvLResultatDerniereEdition, 1);
    EXPECT_TRUE(c->UndoAvailable());
    EXPECT_TRUE(plateau.boites.requests().empty()) << plateau.boites.requests().back().prompt.toStdString();
    // Both channels are the bare tone from the first second on.
    EXPECT_NEAR(niveauEntendu(w, plateau.lecteur), kTon, 0.03f);
    EXPECT_NEAR(plateau.lecteur.peak(1), kTon, 0.03f);
    plateau.fermer();
}
