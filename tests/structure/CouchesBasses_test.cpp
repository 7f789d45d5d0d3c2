// The base and services libraries linked whole and alone, without any window: every object of them
// links (no call goes up to a window), and the trace routines work through the host's hooks the
// main window fills in the program.
#include <gtest/gtest.h>
#include <QApplication>
#include <QDate>

#include "carts/TypeCartouche.h"
#include "common/Dossiers.h"
#include "common/Lib_Public.h"
#include "common/VbMsgBox.h"
#include "devices/Lib_MIDI.h"
#include "devices/Lib_RAMI.h"
#include "engine/HoteMoteur.h"
#include "engine/Lib_DirectX.h"
#include "engine/SortiesAudio.h"
#include "network/Lib_Trelvin.h"
#include "network/TrameBalises.h"
#include "settings/Reglages.h"

namespace {

class CouchesBassesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Lib_Public::ReinitialiserTraceLog();
        Lib_Public::TamponLogTemp().Clear();
        Lib_Public::TamponLog().Clear();
        Lib_Public::Hote() = Lib_Public::HoteFenetres();
        PbBFrmSetupOuverte = false;
        DossierLog.clear();  // nothing reaches a file here
        Vb::SetBoxHook([this](const Vb::BoxRequest& demande) {
            titres.append(demande.title);
            return Vb::BoxAnswer{Vb::DefaultButton(demande.style), QString()};
        });
    }
    void TearDown() override
    {
        Vb::SetBoxHook({});
        Lib_Public::Hote() = Lib_Public::HoteFenetres();
        PbBFrmSetupOuverte = false;
    }
    QStringList titres;
};

TEST_F(CouchesBassesTest, LinesWaitInTheFirstBufferAndFollowTheOptionsWindowOnceLoaded)
{
    Lib_Public::TraceLog(-1, -1, -1, QStringLiteral("avant"));
    Lib_Public::TraceLog(-1, -1, -1, QStringLiteral("encore"));
    ASSERT_EQ(Lib_Public::TamponLogTemp().ListCount(), 2);
    EXPECT_TRUE(Lib_Public::TamponLogTemp().List(0).startsWith(u'*'));
    EXPECT_FALSE(Lib_Public::TamponLogTemp().List(1).startsWith(u'*'));

    PbBFrmSetupOuverte = true;
    Lib_Public::TraceLog(-1, -1, -1, QStringLiteral("après"));
    EXPECT_EQ(Lib_Public::TamponLogTemp().ListCount(), 0);
    const QStringList lignes = Lib_Public::TamponLog().lignes();
    ASSERT_EQ(lignes.size(), 3);
    EXPECT_TRUE(lignes[0].endsWith(QStringLiteral("avant")));
    EXPECT_TRUE(lignes[1].endsWith(QStringLiteral("encore")));
    EXPECT_TRUE(lignes[2].endsWith(QStringLiteral("après")));
}

TEST_F(CouchesBassesTest, IncidentsAndTheReporterBoxGoThroughTheHost)
{
    // Without a host nothing is shown, and nothing fails: the lines alone are traced.
    Lib_Public::TraceLog(0, -1, -1, QStringLiteral("sans hôte"), true);
    PbLErrNumber = -2147417848;  // the disconnected-object status: the reporter shows a box
    PbSErrDescription = QStringLiteral("objet");
    Lib_Public::TraiterErreur(0, QStringLiteral("Essai:Sans"));
    EXPECT_EQ(titres, QStringList{QStringLiteral("KX7_Trelvin")});  // a box without caption
    EXPECT_EQ(Lib_Public::TamponLogTemp().lignes().filter(QStringLiteral("Err: ")).size(), 1);

    QStringList incidents;
    QList<int> listes;
    Lib_Public::Hote().Caption = [] { return QStringLiteral("Radio Essai"); };
    Lib_Public::Hote().AjouterIncident = [&](int16_t nListe, const QString& ligne) {
        listes.append(nListe);
        incidents.append(ligne);
    };
    Lib_Public::TraceLog(0, -1, -1, QStringLiteral(":: panne "), true);
    ASSERT_EQ(incidents.size(), 1);
    EXPECT_EQ(listes, QList<int>{0});
    EXPECT_TRUE(incidents[0].startsWith(QDate::currentDate().toString(QStringLiteral("dd/MM")) + u' '));
    EXPECT_TRUE(incidents[0].endsWith(QStringLiteral(":panne")));

    Lib_Public::TraiterErreur(0, QStringLiteral("Essai:Avec"));
    EXPECT_EQ(titres.last(), QStringLiteral("Radio Essai"));
    EXPECT_EQ(Lib_Public::CaptionPrincipale(), QStringLiteral("Radio Essai"));
}

// The notices, the tag messages' hand-over and the devices ask the windows through their hooks and
// signals: with none installed nothing leaves and nothing fails; installed, each is asked with what
// the window's own code used to be given.
TEST_F(CouchesBassesTest, NoticesHandOverAndDevicesGoThroughTheirHooks)
{
    TypeCartouche& c = Cartouches[0];
    c.SongId = QStringLiteral("00001234");
    c.CategoryId = QStringLiteral("POP");
    c.ArtistLib = QStringLiteral("Artiste");
    c.SongLib = QStringLiteral("Titre");
    Lib_Trelvin::ListeCategorieExportWeb()[0].AddItem(QStringLiteral("POP"));
    Reglages::AEcrire().corvaneONAIR.serveurs[1] = {QStringLiteral("127.0.0.2"), QStringLiteral("5000")};
    Lib_Trelvin::SendData_Titrage_RDS(0);  // no sender: nothing to do, nothing fails
    struct Envoi {
        int16_t index;
        QString hote;
        int32_t port;
        QString donnees;
        int16_t nbEnvois;
    };
    QList<Envoi> envois;
    Lib_Trelvin::SetEnvoiUDP([&](int16_t Index, const QString& HostName, int32_t Port, const QString& Data,
                                 int16_t NbSend, int32_t, Lib_Trelvin::FinEnvoi fin) {
        envois.append({Index, HostName, Port, Data, NbSend});
        fin(true);
    });
    Lib_Trelvin::SendData_Titrage_RDS(0);
    Lib_Trelvin::SetEnvoiUDP({});
    ASSERT_EQ(envois.size(), 1);
    EXPECT_EQ(envois[0].index, 0);
    EXPECT_EQ(envois[0].hote, QStringLiteral("127.0.0.2"));
    EXPECT_EQ(envois[0].port, 5000);
    EXPECT_TRUE(envois[0].donnees.startsWith(QStringLiteral("<RDS_UECP:")));
    EXPECT_EQ(envois[0].nbEnvois, 1);
    EXPECT_EQ(
        Lib_Public::TamponLogTemp().lignes().filter(QStringLiteral("Titrage RDS: UDP: Data sended: ")).size(),
        1);

    // A hand-over is told once per new text, with its sender kept beside it.
    QList<int> remises;
    QObject::connect(TrameBalises::Signaux(), &TrameBalises::SignauxRemise::Change, TrameBalises::Signaux(),
                     [&](int Index) { remises.append(Index); });
    TrameBalises::Remettre(2, QStringLiteral("<Do:Play><Cart:A1>"),
                           QHostAddress(QStringLiteral("127.0.0.3")));
    TrameBalises::Remettre(2, QStringLiteral("<Do:Play><Cart:A1>"));
    TrameBalises::Remettre(6, QStringLiteral("<Do:Play><Cart:A1>"));
    EXPECT_EQ(remises, QList<int>{2});
    EXPECT_EQ(TrameBalises::Etat().Remises[2].texte, QStringLiteral("<Do:Play><Cart:A1>"));
    EXPECT_TRUE(TrameBalises::Etat().Remises[2].origine.isNull());
    TrameBalises::Signaux()->disconnect();
    TrameBalises::Etat() = TrameBalises::EtatReceptionUDP();

    // The MIDI lists: filled from the devices, the first line chosen when none was stored.
    Lib_MIDI::EnumMIDIDevices();  // no window: nothing to fill
    QStringList lignes;
    int32_t choisie = -1;
    Lib_MIDI::HoteMIDI& midi = Lib_MIDI::Hote();
    midi.Dispositifs = [](int16_t nSens) {
        return nSens == 1 ? QStringList{QStringLiteral("Launchpad Mini"), QStringLiteral("Autre")}
                          : QStringList();
    };
    midi.RemplirListe = [&](int16_t nSens, const QStringList& l) {
        if (nSens == 1)
            lignes = l;
    };
    midi.ChoisirLigne = [&](int16_t, int32_t n) { choisie = n; };
    midi.LigneChoisie = [&](int16_t) { return choisie; };
    Lib_MIDI::EnumMIDIDevices();
    EXPECT_EQ(lignes, (QStringList{QStringLiteral("Launchpad Mini"), QStringLiteral("Autre")}));
    EXPECT_EQ(choisie, 0);
    EXPECT_EQ(ProduitMIDIIn, QStringLiteral("Launchpad Mini"));
    // The Launchpad's queue leaves as one text through the MIDI window's send box.
    Lib_MIDI::LaunchPad_Mini_CheckBanques(0, 1);
    Lib_MIDI::LaunchPad_Mini_SendChaineOut();  // no window: the queue waits
    QStringList textes;
    midi.EcrireTexteMIDIMsg = [&](const QString& t) { textes.append(t); };
    Lib_MIDI::LaunchPad_Mini_SendChaineOut();
    EXPECT_EQ(textes, QStringList{QStringLiteral("90 08 0C 90 18 3F")});
    EXPECT_TRUE(Lib_MIDI::ListeChaineOut().isEmpty());
    midi = Lib_MIDI::HoteMIDI();

    // The console's reconnect goes through the options window's link socket.
    QStringList connexions;
    AdresseConsoleRAMI = QStringLiteral("127.0.0.4");
    Lib_RAMI::ConnectToServer();  // no window: nothing
    Lib_RAMI::Hote().ConnecterSocketRAMI = [&](const QString& a, uint16_t p) {
        connexions.append(a + u':' + QString::number(p));
    };
    Lib_RAMI::ConnectToServer();
    Lib_RAMI::Hote() = Lib_RAMI::HoteRAMI();
    EXPECT_EQ(connexions, QStringList{QStringLiteral("127.0.0.4:4687")});
}

// The engine without any window: the cart commands go out on the active UDP lines through the
// holder's hook, in line order, and never to the machine itself.
TEST_F(CouchesBassesTest, TheEngineAnnouncesACartStopOnTheUdpLinesThroughItsHook)
{
    Reglages::Store& reglages = Reglages::AEcrire();
    reglages.udp.sorties[0] = {QStringLiteral("10.0.0.5"), QStringLiteral("7000"), 1};
    reglages.udp.sorties[1] = {QStringLiteral("127.0.0.1"), QStringLiteral("7000"), 1};
    reglages.udp.sorties[2] = {QStringLiteral("10.0.0.6"), QStringLiteral("7001"), 0};
    reglages.udp.sorties[3] = {QStringLiteral("10.0.0.7"), QStringLiteral("7002"), 1};
    QStringList envois;
    HoteMoteur::AEcrire().EnvoyerUDP = [&](int16_t nLigne, const QString& sDonnees) {
        envois.append(QString::number(nLigne) + u' ' + sDonnees);
    };
    // No such cart: the stop is refused and reported, after its announcement.
    EXPECT_FALSE(Lib_DirectX::Out_StopSound(99, 0, 2, 4, 0, QStringLiteral("Essai")));
    EXPECT_EQ(envois,
              (QStringList{QStringLiteral("0 <Do:Stop><Cart:C5>"), QStringLiteral("3 <Do:Stop><Cart:C5>")}));
    HoteMoteur::AEcrire().EnvoyerUDP = nullptr;
    reglages = Reglages::Store();
}

// The engine without any window fills the options window's channel list of a column through the
// holder's hooks, and brings the cart's stored channel into the list.
TEST_F(CouchesBassesTest, TheEngineFillsTheChannelListThroughItsHooks)
{
    class TroisCanaux : public SortiesAudio {
    public:
        std::vector<Peripherique> Peripheriques() override { return {}; }
        int32_t DeviceGetChannelsCount(int16_t, int32_t) override { return 3; }
        QString DeviceGetChannelDesc(int16_t, int32_t, int32_t k) override
        {
            return k < 3 ? QStringLiteral("out_%1").arg(k + 1) : QString();
        }
        int32_t GetChannels(int16_t, int16_t) override { return 2; }
    } sorties;
    SetSorties(&sorties);
    SortiesCartouches[7].NoChannelASIO = 5;
    QStringList vus;
    HoteMoteur& hote = HoteMoteur::AEcrire();
    hote.ViderCanauxASIO = [&](int16_t c) { vus.append(QStringLiteral("vider %1").arg(c)); };
    hote.AjouterCanalASIO = [&](int16_t c, const QString& s) {
        vus.append(QStringLiteral("%1 %2").arg(c).arg(s));
    };
    hote.ChoisirCanalASIO = [&](int16_t c, int32_t k) {
        vus.append(QStringLiteral("choisir %1 %2").arg(c).arg(k));
    };
    hote.ActiverCanauxASIO = [&](int16_t c, bool b) {
        vus.append(QStringLiteral("actif %1 %2").arg(c).arg(b));
    };

    Lib_DirectX::Out_InitDirectX_EnumASIOOutputChannels(1, 7);
    EXPECT_EQ(vus, (QStringList{QStringLiteral("vider 1"), QStringLiteral("1 out_1 + out_2"),
                                QStringLiteral("1 out_3 + "), QStringLiteral("choisir 1 1"),
                                QStringLiteral("actif 1 1")}));
    EXPECT_EQ(SortiesCartouches[7].NoChannelASIO, 1);

    hote.ViderCanauxASIO = nullptr;
    hote.AjouterCanalASIO = nullptr;
    hote.ChoisirCanalASIO = nullptr;
    hote.ActiverCanauxASIO = nullptr;
    SetSorties(nullptr);
    SortiesCartouches[7] = TypeSortieCartouche();
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KX7_Trelvin"));
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
