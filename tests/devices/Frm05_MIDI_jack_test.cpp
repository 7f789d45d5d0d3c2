// MIDI through a real MIDI system: a JACK client named "Launchpad Mini" on the test JACK server
// plays the device. The program lists it in both lists (its own ports never), connects and lights
// the pads, a pad press plays a cart whose pads then turn amber, input survives a sysex cut short,
// the device going away ends the connection and is told by a notice, and its return connects it
// again with nothing asked. A pad pressed while a box waits for the operator
// is acted on at once, or dropped with a trace line, never run once the box is answered.
#include <functional>
#include <vector>

#include <QPushButton>

#include "ClientMidi.h"
#include "ConsoleFactice.h"
#include "carts/MurFixture.h"
#include "devices/Frm05_MIDI.h"
#include "devices/Lib_MIDI.h"
#include "support/BoxScript.h"

// Counts the queued calls delivered to an object.
class CompteurAppels : public QObject {
public:
    int n = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::MetaCall)
            ++n;
        return false;
    }
};

class MidiJackTest : public MurTest {
protected:
    void SetUp() override
    {
        // The device of an earlier test went and this one came: the MIDI layer, watching the
        // lists since that test, would rightly ask about the change at its next poll. The test
        // starts from the devices as they are now.
        if (Frm05_MIDI::Charge())
            Frm05_MIDI::instance()->ActiveMIDIConsole.Init(Frm05_MIDI::instance());
        MurTest::SetUp();
        ASSERT_TRUE(launchpad_.ouvert());
        NoBanqueCourante = 0;
        const QString ini = FrmSetup::FichierSettings();
        Lib_Systeme::EcritureIni(ini, QStringLiteral("MIDI_In"), QStringLiteral("ProductLib"),
                                 QStringLiteral("Launchpad Mini"));
        Lib_Systeme::EcritureIni(ini, QStringLiteral("MIDI_Out"), QStringLiteral("ProductLib"),
                                 QStringLiteral("Launchpad Mini"));
    }
    void TearDown() override
    {
        FrmSetup::instance()->CommandMIDI_Click(2);
        FrmSetup::instance()->CheckMIDI[0]->setValue(0);
        MurTest::TearDown();
    }

    static QStringList liste(int i)
    {
        QStringList lignes;
        const VbComboBox* l = FrmSetup::instance()->ComboMIDIControler[static_cast<size_t>(i)];
        for (int k = 0; k < l->ListCount(); ++k)
            lignes << l->List(k);
        return lignes;
    }

    // A pad, once the program hears the device; pressed again only when a server xrun may have
    // lost it (JACK does not carry a lost cycle's MIDI again) and its effect has not come.
    bool appuyer(const char* hex, const std::function<bool()>& effet)
    {
        for (int essai = 0; essai < 5; ++essai) {
            const int xruns = launchpad_.xruns();
            launchpad_.jouer(QByteArray::fromHex(hex));
            if (attendreQue(effet))
                return true;
            if (launchpad_.xruns() == xruns)
                return false;
        }
        return false;
    }

    // Boxes answered as an operator who leaves the first box that waits open while `pendant` runs
    // (the pads pressed meanwhile), then cancels it; every other box is answered at once.
    struct OperateurLent {
        std::vector<Vb::BoxRequest> boites;
        std::function<void()> pendant;
        Vb::BoxHook avant;
        explicit OperateurLent(std::function<void()> action) : pendant(std::move(action))
        {
            avant = Vb::SetBoxHook([this](const Vb::BoxRequest& r) {
                boites.push_back(r);
                Vb::BoxAnswer a;
                a.button = r.kind == Vb::BoxRequest::Kind::Input ? Vb::vbCancel : Vb::DefaultButton(r.style);
                if (r.waits && pendant) {
                    const std::function<void()> action = std::move(pendant);
                    pendant = nullptr;
                    action();
                }
                return a;
            });
        }
        ~OperateurLent() { Vb::SetBoxHook(avant); }
        OperateurLent(const OperateurLent&) = delete;
        OperateurLent& operator=(const OperateurLent&) = delete;
    };

    // Bank 1 asks a password, or asks none.
    static void motDePasseBanque1(bool bDemande)
    {
        QLineEdit* pw = FrmSetup::instance()->TexteBanquePW[1];
        if (bDemande)
            pw->setText(FrmSetup::EncodePw(QStringLiteral("secret")));
        else
            pw->clear();
    }

    ClientMidi launchpad_{"Launchpad Mini"};
};

TEST_F(MidiJackTest, Launchpad_ConnectLightsThePadsAndAPadPlaysACart)
{
    BoxScript boites;
    ASSERT_TRUE(chargerMur(0, 3000));
    FrmSetup::instance()->CheckMIDI[0]->setValue(1);
    EXPECT_TRUE(liste(0).contains(QStringLiteral("Launchpad Mini")));
    EXPECT_TRUE(liste(5).contains(QStringLiteral("Launchpad Mini")));
    for (int i : {0, 5})
        for (const QString& ligne : liste(i))
            EXPECT_FALSE(ligne.startsWith(QStringLiteral("KX7_Trelvin"))) << ligne.toStdString();
    EXPECT_EQ(ProduitMIDIIn, QStringLiteral("Launchpad Mini"));
    ASSERT_TRUE(PbBMIDIConnecte);

    // The reset, the X-Y layout, then one batch: the current bank's pad and the loaded cart's pads.
    // A start the device got only in part in a server xrun (JACK does not carry a lost cycle's
    // MIDI again) is not the program's doing: the device is disconnected, what it got forgotten
    // once the disconnection reached it, and connected again.
    const QStringList depart = {QStringLiteral("b0 00 00"), QStringLiteral("b0 00 01"),
                                QStringLiteral("90 08 3f"), QStringLiteral("90 00 0f"),
                                QStringLiteral("90 01 3c")};
    int xruns = launchpad_.xruns();
    for (int essai = 0;; ++essai) {
        const bool complet =
            attendreQue([&] { return launchpad_.recusSansReprises().size() >= depart.size(); });
        if (complet || launchpad_.xruns() == xruns || essai == 4)
            break;
        const int deconnexions = launchpad_.deconnexionsEntree();
        FrmSetup::instance()->CommandMIDI_Click(2);
        ASSERT_TRUE(attendreQue([&] { return launchpad_.deconnexionsEntree() > deconnexions; }));
        launchpad_.oublier();
        xruns = launchpad_.xruns();
        FrmSetup::instance()->CommandMIDI_Click(1);
        ASSERT_TRUE(PbBMIDIConnecte);
    }
    EXPECT_EQ(launchpad_.recusSansReprises(), depart)
        << "xruns: " << launchpad_.xruns() << "\n" << launchpad_.lots().toStdString();
    launchpad_.oublier();

    // The Play pad of A1, once the program hears the device (a press that a server xrun lost is
    // made again): the cart plays and its pads show it.
    ASSERT_TRUE(attendreQue([&] { return launchpad_.entendu(); }));
    bool joue = false;
    for (int essai = 0; essai < 5 && !joue; ++essai) {
        const int xruns = launchpad_.xruns();
        launchpad_.jouer(QByteArray::fromHex("90017f"));
        joue = attendreQue([] { return statut(0) == QStringLiteral("3"); });
        if (launchpad_.xruns() == xruns)
            break;
    }
    ASSERT_TRUE(joue) << "xruns: " << launchpad_.xruns();
    ASSERT_TRUE(attendreQue([&] { return launchpad_.recus().contains(QStringLiteral("90 01 3f")); }));
    // A cycle that the program's client missed under load hands the device that client's last
    // output once more: the start's batch may come again, whole.
    EXPECT_EQ(launchpad_.recusSansReprises(),
              (QStringList{QStringLiteral("90 00 0f"), QStringLiteral("90 01 3f")}))
        << launchpad_.lots().toStdString();
    EXPECT_EQ(compterTraces(QStringLiteral("MIDI: Receipt: 90 00 01 7F")), 1);
    EXPECT_TRUE(boites.requests().empty());
    arreter(0);

    // "Connecter" again closes first and lights the board again; a second start of the layer works.
    FrmSetup::instance()->CommandMIDI_Click(1);
    EXPECT_TRUE(PbBMIDIConnecte);
    EXPECT_EQ(Frm05_MIDI::instance()->ActiveMIDIConsole.Init(Frm05_MIDI::instance()), 0);
    EXPECT_GE(Frm05_MIDI::instance()->ActiveMIDIConsole.CountGet(1), 1);
}

TEST_F(MidiJackTest, DeviceRemoved_EndsTheConnectionAndItsReturnConnectsItAgainWithNoQuestion)
{
    BoxScript boites;
    FrmSetup::instance()->CheckMIDI[0]->setValue(1);
    ASSERT_TRUE(PbBMIDIConnecte);
    const int16_t entree = NoDeviceMIDIIn;
    launchpad_.fermer();
    Frm05_MIDI::instance()->ActiveMIDIConsole.Ports().Scruter();
    EXPECT_FALSE(PbBMIDIConnecte);
    EXPECT_FALSE(Frm05_MIDI::instance()->ActiveMIDIConsole.IsOpen(entree));
    EXPECT_EQ(compterTraces(QStringLiteral("MIDI: Device removed: Launchpad Mini")), 1);
    // Told by a notice that waits for nobody, and nothing is asked.
    ASSERT_EQ(boites.requests().size(), 1u) << boites.requests().back().prompt.toStdString();
    EXPECT_EQ(boites.requests()[0].prompt, QStringLiteral("Contrôleur MIDI retiré: Launchpad Mini"));
    EXPECT_FALSE(boites.requests()[0].waits);

    // The device back by itself: connected again, still with nothing asked.
    ClientMidi retour("Launchpad Mini");
    ASSERT_TRUE(retour.ouvert());
    Frm05_MIDI::instance()->ActiveMIDIConsole.Ports().Scruter();
    EXPECT_TRUE(PbBMIDIConnecte);
    EXPECT_TRUE(Frm05_MIDI::instance()->ActiveMIDIConsole.IsOpen(NoDeviceMIDIIn));
    EXPECT_EQ(boites.requests().size(), 1u) << boites.requests().back().prompt.toStdString();
    EXPECT_EQ(compterTraces(QStringLiteral("MIDI: The MIDI device set is back: the MIDI devices set are "
                                           "connected: Launchpad Mini")),
              1);
    EXPECT_TRUE(attendreQue([&] { return retour.recus().contains(QStringLiteral("b0 00 01")); }))
        << retour.lots().toStdString();
    // A device index that does not exist is refused with the component's code.
    int16_t id = 0;
    EXPECT_EQ(Frm05_MIDI::instance()->ActiveMIDIConsole.Open(0, -1, id), -5);
}

TEST_F(MidiJackTest, Input_AnUnfinishedSysexEndsAtTheNextStatusAndMessagesCrossWithoutQueuedCalls)
{
    BoxScript boites;
    ASSERT_TRUE(chargerMur(0, 3000));
    FrmSetup::instance()->CheckMIDI[0]->setValue(1);
    ASSERT_TRUE(PbBMIDIConnecte);
    CompteurAppels appels;
    Frm05_MIDI::instance()->ActiveMIDIConsole.Ports().installEventFilter(&appels);

    // A sysex that never gets its F7, then A1's Play pad: the pad still plays the cart. The device
    // plays once the program's input is connected to it; a server xrun can lose what was played in
    // its cycle (MIDI is not carried again), and then the device plays again.
    ASSERT_TRUE(attendreQue([&] { return launchpad_.entendu(); }));
    bool joue = false;
    for (int essai = 0; essai < 5 && !joue; ++essai) {
        const int xruns = launchpad_.xruns();
        launchpad_.jouer(QByteArray::fromHex("f00102"));
        launchpad_.jouer(QByteArray::fromHex("90017f"));
        joue = attendreQue([] { return statut(0) == QStringLiteral("3"); });
        if (launchpad_.xruns() == xruns)
            break;
    }
    ASSERT_TRUE(joue) << "xruns: " << launchpad_.xruns();
    EXPECT_EQ(compterTraces(QStringLiteral("MIDI: Receipt: 90 00 01 7F")), 1);

    // A burst in one cycle on a row that plays nothing: every message arrives, in order, and none
    // crossed from the MIDI thread as a queued call. A burst that an xrun cut is sent again, on the
    // next pad of the row.
    QStringList attendu;
    QStringList recu;
    for (int tour = 0; tour < 5; ++tour) {
        const int xruns = launchpad_.xruns();
        const QString note = QStringLiteral("%1").arg(0x60 + tour, 2, 16, QChar(u'0')).toUpper();
        const QString prefixe = QStringLiteral("MIDI: Receipt: 90 00 ") + note + u' ';
        attendu.clear();
        for (int v = 1; v <= 40; ++v) {
            launchpad_.jouer(QByteArray::fromHex("90") + QByteArray(1, static_cast<char>(0x60 + tour)) +
                             QByteArray(1, static_cast<char>(v)));
            attendu << prefixe + QStringLiteral("%1").arg(v, 2, 16, QChar(u'0')).toUpper();
        }
        const bool tout = attendreQue([&] { return compterTraces(prefixe) == 40; });
        recu.clear();
        for (const QString& ligne : tracesAvec(prefixe))
            recu << ligne.mid(ligne.indexOf(QStringLiteral("MIDI: Receipt:")));
        if (tout || launchpad_.xruns() == xruns)
            break;
    }
    EXPECT_EQ(recu, attendu);
    EXPECT_EQ(appels.n, 0);
    EXPECT_TRUE(boites.requests().empty()) << boites.requests().front().prompt.toStdString();
    arreter(0);
}

TEST_F(MidiJackTest, Reset_OfferedWhileTheLaunchpadIsConnectedAndReleasesIt)
{
    BoxScript boites;
    QPushButton* reset = FrmSetup::instance()->CommandMIDI[3];
    EXPECT_FALSE(reset->isEnabled());
    FrmSetup::instance()->CheckMIDI[0]->setValue(1);
    ASSERT_TRUE(PbBMIDIConnecte);
    EXPECT_TRUE(reset->isEnabled());
    ASSERT_TRUE(attendreQue([&] { return launchpad_.recus().size() >= 3; }));
    launchpad_.oublier();

    // The click: the pads go dark, the devices are released, the button is no longer offered. The
    // start's batch that the server may hand the device again is not the program's.
    reset->click();
    ASSERT_TRUE(attendreQue([&] { return !launchpad_.recusSansReprises().isEmpty(); }));
    EXPECT_EQ(launchpad_.recusSansReprises(), QStringList{QStringLiteral("b0 00 00")})
        << launchpad_.lots().toStdString();
    EXPECT_FALSE(PbBMIDIConnecte);
    EXPECT_FALSE(reset->isEnabled());
    launchpad_.jouer(QByteArray::fromHex("90607f"));
    laisserPasser(300);
    EXPECT_EQ(compterTraces(QStringLiteral("MIDI: Receipt: 90 00 60 7F")), 0);
}

TEST_F(MidiJackTest, Launchpad_APadPressedWhileTheBankPadsBoxIsOpenPlaysAtOnce)
{
    // Bank 1's pad opens a box that the operator leaves open; A1's Play pad is pressed meanwhile.
    // A1 plays while the box is still there, as a UDP order does, not when the box is answered.
    struct Cas {
        const char* nom;
        bool c4Joue;
        bool motDePasse;
        QString boite;
    };
    const Cas cas[] = {
        {"C4 plays: the change is refused", true, false,
         QStringLiteral("Changement de banque impossible: Il y a au moins une cartouche en cours de jeu.")},
        {"bank 1 asks its password", false, true,
         QStringLiteral("Saisissez le mot de passe pour accéder à cette banque")},
    };
    ASSERT_TRUE(chargerMur(0, 3000));
    ASSERT_TRUE(chargerMur(15, 3000));
    FrmSetup::instance()->CheckMIDI[0]->setValue(1);
    ASSERT_TRUE(PbBMIDIConnecte);
    ASSERT_TRUE(attendreQue([&] { return launchpad_.entendu(); }));
    const auto a1Joue = [] { return statut(0) == QStringLiteral("3"); };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        if (c.c4Joue) {
            demarrer(15);
            ASSERT_EQ(statut(15), QStringLiteral("3"));
        }
        motDePasseBanque1(c.motDePasse);
        bool jouePendant = false;
        bool boite = false;
        {
            OperateurLent operateur([&] { jouePendant = appuyer("90017f", a1Joue); });
            boite = appuyer("90187f", [&] { return !operateur.boites.empty(); });
            // A box that does not wait for its answer stays on the screen while the pad is pressed.
            if (boite && !operateur.boites[0].waits)
                jouePendant = appuyer("90017f", a1Joue);
            ASSERT_TRUE(boite) << "xruns: " << launchpad_.xruns();
            EXPECT_EQ(operateur.boites[0].prompt, c.boite);
        }
        EXPECT_TRUE(jouePendant) << "A1 did not play while the box was open; playing now: " << a1Joue();
        EXPECT_EQ(NoBanqueCourante, 0);
        motDePasseBanque1(false);
        arreter(0);
        arreter(15);
        effacerTraces();
    }
}

TEST_F(MidiJackTest, Launchpad_ABankPadPressedWhileAChangeWaitsForItsBoxIsDroppedNotRunLater)
{
    // Bank 1 asks its password, the box opened by bank 1's pad or by the Banques menu; bank 2's pad
    // is pressed while the box waits. The change to bank 2 cannot run before the box is answered:
    // it is dropped, with a trace line, and the box's answer does not start it.
    struct Cas {
        const char* nom;
        bool parLePad;
    };
    const Cas cas[] = {{"the box opened by the pad", true}, {"the box opened by the menu", false}};
    ASSERT_TRUE(chargerMur(0, 3000));
    FrmSetup::instance()->CheckMIDI[0]->setValue(1);
    ASSERT_TRUE(PbBMIDIConnecte);
    ASSERT_TRUE(attendreQue([&] { return launchpad_.entendu(); }));
    motDePasseBanque1(true);
    const QString recu2 = QStringLiteral("MIDI: Receipt: 90 00 28 7F");
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        bool entendu = false;
        std::vector<Vb::BoxRequest> boites;
        {
            OperateurLent operateur(
                [&] { entendu = appuyer("90287f", [&] { return compterTraces(recu2) >= 1; }); });
            if (c.parLePad)
                ASSERT_TRUE(appuyer("90187f", [&] { return !operateur.boites.empty(); }));
            else
                mur()->MnuBanqueLoad[1]->trigger();
            // Whatever the answer left to run has run.
            attendreQue([] { return !Frm_Main::ChangementBanqueEnCours(); });
            pomper();
            boites = operateur.boites;
        }
        EXPECT_TRUE(entendu) << "bank 2's pad was not handled while the box was open";
        EXPECT_EQ(NoBanqueCourante, 0);
        EXPECT_EQ(compterTraces(QStringLiteral("Warning: Bank change to 02: dropped")), 1);
        ASSERT_EQ(boites.size(), 2u);
        EXPECT_EQ(boites[0].prompt, QStringLiteral("Saisissez le mot de passe pour accéder à cette banque"));
        EXPECT_EQ(boites[1].prompt, QStringLiteral("Mot de passe incorrect."));
        NoBanqueCourante = 0;
        effacerTraces();
    }
    motDePasseBanque1(false);
}
