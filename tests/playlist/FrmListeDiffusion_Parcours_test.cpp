// The playlist through the real program in the test's process: the wall starts as a new user's
// would, a click on the toolbar's "Liste" opens the window, a slot is filled, the bank changes and
// the orderly quit ends the run: each bank's playlist file holds what it had. The process end is
// replaced by a counter.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include "carts/Frm_Main.h"
#include "carts/TypeCartouche.h"
#include "engine/FrmDirectX.h"
#include "engine/MoteurFixture.h"
#include "playlist/FrmListeDiffusion.h"
#include "support/BoxScript.h"
#include "support/MaisonPrivee.h"

namespace {

int g_fins = 0;

QByteArray lire(const QString& fichier)
{
    QFile f(fichier);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<absent>");
}

QString statutLD(int n)
{
    return FrmDirectX::instance()->LabelLDStatus[static_cast<size_t>(n)]->Caption();
}

}  // namespace

TEST(ListeParcours, ToolbarOpensTheWindow_ASlotFilledSurvivesABankChangeAndTheQuit)
{
    QTemporaryDir maison;
    ASSERT_TRUE(maison.isValid());
    maisonPrivee(maison.path());
    player::NullAudio::use(moteur::peripheriquesParDefaut());
    Frm_Main::SetFinProcessus([] { ++g_fins; });
    const QString son = maison.path() + QStringLiteral("/s.wav");
    ASSERT_TRUE(moteur::ecrireWav(son, 2000));

    Frm_Main* m = Frm_Main::instance();
    m->Demarrer();
    ASSERT_FALSE(PbBFrmListeDiffusionOuverte);
    QToolButton* liste = m->PushButtonMenu[0];
    ASSERT_TRUE(liste->isEnabled());
    QTest::mouseClick(liste, Qt::LeftButton);
    ASSERT_TRUE(PbBFrmListeDiffusionOuverte);
    FrmListeDiffusion* fenetre = FrmListeDiffusion::instance();
    EXPECT_TRUE(fenetre->isVisible());

    TypeCartouche& slot = CartouchesLD[8];
    slot.File.Sound = son;
    slot.SoundDuration = 2000;
    slot.PlayDuration = 2000;
    slot.SongLib = QStringLiteral("Huit");
    fenetre->ChargerLD(8);
    ASSERT_EQ(statutLD(8), QStringLiteral("1"));

    m->MnuBanqueLoad_Click(1);
    ASSERT_EQ(NoBanqueCourante, 1);
    EXPECT_TRUE(PbBFrmListeDiffusionOuverte);
    EXPECT_EQ(statutLD(8), QStringLiteral("0"));
    const QByteArray bloc =
        "08:File.Sound=" + son.toUtf8() +
        "\r\n08:SongLib=Huit\r\n08:SoundDuration=2000\r\n08:PlayDuration=2000\r\n08:Fin=1\r\n";
    EXPECT_EQ(lire(DossierBanques + QStringLiteral("Banque_LD_00.txt")), bloc);

    BoxScript boites;
    boites.answer(Vb::vbYes);
    m->close();
    EXPECT_EQ(g_fins, 1);
    EXPECT_FALSE(PbBFrmListeDiffusionOuverte);
    EXPECT_EQ(lire(DossierBanques + QStringLiteral("Banque_LD_01.txt")), QByteArray());
    EXPECT_EQ(lire(DossierBanques + QStringLiteral("Banque_LD_00.txt")), bloc);
    Frm_Main::SetFinProcessus({});
}
