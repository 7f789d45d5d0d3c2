// What happens while an external sound file loads: file drops wait for the load and then run in
// order, also when one of them loads nothing; a change of bank takes the cart away from the load.
#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include "engine/MoteurFixture.h"
#include "settings/VbControls.h"

namespace {

class DepotsFichiersTest : public MoteurTest {
protected:
    void SetUp() override
    {
        MoteurTest::SetUp();
        Frm_Main* m = Frm_Main::instance();
        FrmSetup* s = FrmSetup::instance();
        for (size_t c = 0; c < 4; ++c) {
            s->CheckColonneConvertirSons[c]->setValue(0);
            s->CheckColonneGenererGraphique[c]->setValue(0);
        }
        DossierImages = dossier_.path() + QStringLiteral("/images/");
        DossierConvert = dossier_.path() + QStringLiteral("/convert/");
        for (int16_t c = 0; c < 24; ++c) {
            const auto n = static_cast<size_t>(c);
            m->SftButtonLevel[n]->setChecked(false);
            m->SftButtonEject[n]->setEnabled(true);
            m->SftButtonEject[n]->setChecked(false);
            m->Btn_Eject_Click(c);
            ASSERT_EQ(moteur::statut(c), QStringLiteral("0"));
        }
        moteur::pomper();
    }

    static void deposer(int16_t nCartouche, const QString& fichier)
    {
        QMimeData donnees;
        donnees.setUrls({QUrl::fromLocalFile(fichier)});
        Frm_Main::instance()->PictureCartouche_OLEDragDrop(nCartouche, &donnees, 0, 0, 0, 0, 0);
    }
};

TEST_F(DepotsFichiersTest, DropsDuringALoadRunAfterItEvenWhenTheFirstLoadsNothing)
{
    Frm_Main* m = Frm_Main::instance();
    const QString plein = son(QStringLiteral("Plein - Un.wav"), 1000);
    const QString premier = son(QStringLiteral("Premier - Deux.wav"), 1000);
    const QString attente = son(QStringLiteral("Attente - Trois.wav"), 1000);
    m->ChargerFichierSonExterne(3, plein, QString(), QString());
    moteur::pomper();
    ASSERT_EQ(moteur::statut(3), QStringLiteral("1"));

    // Two drops arrive while the load of cart 0 waits for its player: one on the loaded cart 3,
    // whose question is answered No, then one on the empty cart 4.
    bool pendant = false;
    QTimer::singleShot(0, m, [&] {
        pendant = Frm_Main::ChargementFichierExterneEnCours();
        deposer(3, attente);
        deposer(4, attente);
    });
    BoxScript boxes;
    boxes.answer(Vb::vbNo);
    m->ChargerFichierSonExterne(0, premier, QString(), QString());
    ASSERT_TRUE(pendant);
    for (int i = 0; i < 5; ++i)
        moteur::pomper();

    EXPECT_EQ(moteur::statut(0), QStringLiteral("1"));
    EXPECT_EQ(Cartouches[0].File.Sound, premier);
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_EQ(boxes.requests()[0].prompt, QStringLiteral("Voulez-vous vider la cartouche ?"));
    EXPECT_EQ(Cartouches[3].File.Sound, plein);
    EXPECT_EQ(moteur::statut(4), QStringLiteral("1"));
    EXPECT_EQ(Cartouches[4].File.Sound, attente);
}

TEST_F(DepotsFichiersTest, ABankChangeDuringTheLoadKeepsTheFileOffTheNewBank)
{
    Frm_Main* m = Frm_Main::instance();
    QTemporaryDir banques;
    ASSERT_TRUE(banques.isValid());
    DossierBanques = banques.path() + QStringLiteral("/");
    NoBanqueCourante = 0;
    QDir().mkpath(DossierConvert);
    // The waveform picture makes the load wait for its renderer.
    FrmSetup::instance()->CheckColonneGenererGraphique[0]->setValue(1);
    const QString s = son(QStringLiteral("Change - Banque.wav"), 1000);

    bool pendant = false;
    QTimer::singleShot(0, m, [&] {
        pendant = Frm_Main::ChargementFichierExterneEnCours();
        m->MnuBanqueLoad_Click(5);
    });
    m->ChargerFichierSonExterne(2, s, QString(), QString());
    moteur::pomper();
    ASSERT_TRUE(pendant);

    EXPECT_EQ(NoBanqueCourante, 5);
    EXPECT_EQ(moteur::statut(2), QStringLiteral("0"));
    EXPECT_TRUE(Cartouches[2].File.Sound.isEmpty());
    m->MnuBanqueLoad_Click(0);
    moteur::pomper();
    EXPECT_EQ(NoBanqueCourante, 0);
    EXPECT_EQ(moteur::statut(2), QStringLiteral("0"));
}

TEST_F(DepotsFichiersTest, ADropDuringABankLoadWaitsForTheWholeBank)
{
    Frm_Main* m = Frm_Main::instance();
    QTemporaryDir banques;
    ASSERT_TRUE(banques.isValid());
    DossierBanques = banques.path() + QStringLiteral("/");
    NoBanqueCourante = 0;
    const QString a = son(QStringLiteral("Banque - A.wav"), 1000);
    const QString b = son(QStringLiteral("Banque - B.wav"), 1000);
    const QString depot = son(QStringLiteral("Depot - Fichier.wav"), 1000);
    QStringList lignes;
    lignes << QStringLiteral("00:File.Sound=") + a << QStringLiteral("00:SoundDuration=1000")
           << QStringLiteral("00:Fin=1") << QStringLiteral("01:File.Sound=") + b
           << QStringLiteral("01:SoundDuration=1000") << QStringLiteral("01:Fin=1");
    QFile fichier(DossierBanques + QStringLiteral("Banque_00.txt"));
    ASSERT_TRUE(fichier.open(QIODevice::WriteOnly));
    fichier.write(lignes.join(QStringLiteral("\r\n")).toUtf8() + "\r\n");
    fichier.close();

    // The drop on cart 1 arrives while cart 0 of the bank waits for its player.
    bool pendant = false;
    QTimer::singleShot(0, m, [&] {
        pendant = Frm_Main::ChangementBanqueEnCours();
        deposer(1, depot);
    });
    BoxScript boxes;
    boxes.answer(Vb::vbNo);
    bool abandon = false;
    m->GestionDesBanques(0, 0, abandon, 0, -1);
    ASSERT_TRUE(pendant);
    for (int i = 0; i < 100 && boxes.requests().empty(); ++i) {
        QThread::msleep(60);
        moteur::pomper();
    }

    // The bank is whole; the drop then finds cart 1 loaded and asks first.
    EXPECT_EQ(moteur::statut(0), QStringLiteral("1"));
    EXPECT_EQ(moteur::statut(1), QStringLiteral("1"));
    EXPECT_EQ(Cartouches[1].File.Sound, b);
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_EQ(boxes.requests()[0].prompt, QStringLiteral("Voulez-vous vider la cartouche ?"));
}

}  // namespace
