// Engine initialisation and outputs: device lists and stored outputs, the standard path and the
// path of devices with channels on the null backend, bounded retries and one warning per column,
// the channel list of a column, and a cart really routed to a channel pair.
#include <QListWidget>

#include "MoteurFixture.h"
#include "common/IniFile.h"

using moteur::avancer;
using moteur::hote;
using moteur::pomper;

namespace {

void ecrireCle(const QString& section, const QString& cle, const QString& valeur)
{
    ASSERT_TRUE(Lib_Systeme::EcritureIni(FrmSetup::FichierSettings(), section, cle, valeur));
    IniFile::clearCache();
}

void oublierSorties()
{
    QFile::remove(FrmSetup::FichierSettings());
    IniFile::clearCache();
}

// Records what the initialisation asks; results set per cart.
class SortiesEnregistrees : public SortiesAudio {
public:
    std::vector<Peripherique> peripheriques = {{QStringLiteral("Carte son"), 0, 2},
                                               {QStringLiteral("USB"), 0, 2},
                                               {QStringLiteral("JACK"), 1, 8}};
    bool avecCanaux = true;
    std::map<int, int32_t> resultatInit;     // cart -> result of every InitDJSystem
    std::map<int, int32_t> resultatRoutage;  // cart -> result
    int32_t nbCanaux = 8;
    int32_t canauxSon = 2;
    std::vector<std::pair<int, int>> inits;  // cart, device
    std::vector<int32_t> ordres;

    std::vector<Peripherique> Peripheriques() override
    {
        if (avecCanaux)
            return peripheriques;
        return {peripheriques[0], peripheriques[1]};
    }
    int32_t InitDJSystem(int16_t c, int16_t n, int16_t d) override
    {
        inits.emplace_back(c, d);
        const auto r = resultatInit.find(c);
        return r == resultatInit.end() ? n : r->second;
    }
    int32_t StreamOutputDeviceSet(Cible cible, int16_t i, int16_t) override
    {
        if (cible != Cible::Cartouche)
            return 0;
        const auto r = resultatRoutage.find(i);
        return r == resultatRoutage.end() ? 0 : r->second;
    }
    void SetOutputDevicesOrder(int32_t o) override { ordres.push_back(o); }
    int32_t DeviceGetChannelsCount(int16_t, int32_t) override { return nbCanaux; }
    QString DeviceGetChannelDesc(int16_t, int32_t, int32_t k) override
    {
        return k < nbCanaux ? QStringLiteral("out_%1").arg(k + 1) : QString();
    }
    int32_t GetChannels(int16_t, int16_t) override { return canauxSon; }
};

class InitTest : public MoteurTest {
protected:
    void TearDown() override
    {
        SetSorties(nullptr);
        oublierSorties();
        // The host as the other tests expect it: the default devices, initialised again.
        player::NullAudio::use(moteur::peripheriquesParDefaut());
        Lib_DirectX::Out_InitDirectX();
        PbBSetupModifie = false;
        pomper();
        MoteurTest::TearDown();
    }
};

}  // namespace

TEST_F(InitTest, StandardPath_StoredOutputsBroughtIntoTheListLevelsAndRouting)
{
    player::NullAudio::Device a, b;
    a.description = QStringLiteral("Carte son");
    b.description = QStringLiteral("USB");
    player::NullAudio::use({a, b});
    ecrireCle(QStringLiteral("Cart_A"), QStringLiteral("AnalogLevel"), QStringLiteral("-20"));
    ecrireCle(QStringLiteral("Cart_B"), QStringLiteral("Device"), QStringLiteral("-3"));
    ecrireCle(QStringLiteral("Cart_C"), QStringLiteral("Device"), QStringLiteral("9"));
    ecrireCle(QStringLiteral("Cart_C"), QStringLiteral("NoChannelASIO"), QStringLiteral("-4"));
    Cartouches[2].Level = -6.0f;
    Lib_DirectX::Out_InitDirectX();
    pomper();
    FrmSetup* s = FrmSetup::instance();
    EXPECT_GT(ControlVersion, 0.0f);
    EXPECT_EQ(NbPeripheriquesSortie, 2);
    EXPECT_EQ(NbPeripheriquesASIO, 0);
    EXPECT_EQ(s->ComboPeripheriqueOut[5]->ListCount(), 2);
    EXPECT_EQ(s->ComboPeripheriqueOut[1]->ListIndex(), 0);
    EXPECT_EQ(s->ComboPeripheriqueOut[2]->ListIndex(), 1);
    EXPECT_EQ(SortiesCartouches[7].Device, 0);
    EXPECT_EQ(SortiesCartouches[13].Device, 1);
    EXPECT_EQ(SortiesCartouches[13].NoChannelASIO, -4);  // unclamped
    EXPECT_EQ(SortiesCartouches[0].LevelASIO, 90);
    EXPECT_EQ(s->SliderAnalogLevelOut[0]->value(), -20);
    EXPECT_EQ(compterTraces(QStringLiteral(
                  "GetOutputDevicesCount: 2 ASIO.DeviceGetCount: 0 : Lib_DirectX:Out_InitDirectX")),
              1);
    // Player levels: the column's slider, or the cart's own level.
    EXPECT_GE(compterTraces(QStringLiteral("StreamVolumeDirectSoundBufferSet: Level: 80")), 5);
    EXPECT_EQ(compterTraces(QStringLiteral("StreamVolumeDirectSoundBufferSet: Level: 94")), 1);

    // Cart C1 really plays on the second device.
    ASSERT_TRUE(charger(12, son(QStringLiteral("a.wav"), 2000)));
    ASSERT_TRUE(jouer(12));
    avancer(100);
    EXPECT_GT(player::NullAudio::peak(1, 0), 0.1f);
    EXPECT_EQ(player::NullAudio::peak(0, 0), 0.0f);
}

TEST_F(InitTest, NoOutputDevice_OneMessageAndNothingInitialised)
{
    player::NullAudio::use({});
    BoxScript boites;
    effacerTraces();
    Lib_DirectX::Out_InitDirectX();
    ASSERT_EQ(boites.requests().size(), 1u);
    EXPECT_EQ(boites.requests()[0].prompt,
              QStringLiteral("Aucune sortie audio n'a été détectée ou n'est connectée."));
    EXPECT_EQ(boites.requests()[0].title, Frm_Main::instance()->windowTitle());
    EXPECT_EQ(compterTraces(QStringLiteral("Init Sound Card")), 0);
    EXPECT_EQ(compterTraces(QStringLiteral("StreamVolumeDirectSoundBufferSet")), 0);
}

TEST_F(InitTest, MissingDevice_OneWaitPerDeviceAndOneMessagePerColumn)
{
    SortiesEnregistrees sorties;
    sorties.avecCanaux = false;
    SetSorties(&sorties);
    ecrireCle(QStringLiteral("Cart_B"), QStringLiteral("Device"), QStringLiteral("1"));
    for (int c = 6; c < 12; ++c)
        sorties.resultatInit[c] = -22;
    sorties.resultatRoutage[0] = -22;
    sorties.resultatRoutage[3] = -22;
    // The waits run on the clock, which moves on at each reading here.
    Lib_Systeme::SetClockSource([this] { return horloge_ += 1000; });
    BoxScript boites;
    FrmSetup::instance()->CheckColonnes[11]->setValue(2);
    // The options window's own routing (it tells each cart) is not what is looked at here.
    PbBFrmSetupOuverte = false;
    Lib_DirectX::Out_InitDirectX();
    PbBFrmSetupOuverte = true;
    FrmSetup::instance()->CheckColonnes[11]->setValue(0);
    EXPECT_EQ(compterTraces(
                  QStringLiteral("Err: Init Sound Card |New try in few seconds: Selected Device: 1 |USB")),
              1);
    EXPECT_EQ(
        compterTraces(QStringLiteral("Err: Init Sound Card |Device failed already: Selected Device: 1 |USB")),
        5);
    // Column A's device without a valid driver: told once, not once per player or cart.
    ASSERT_EQ(boites.requests().size(), 1u);
    EXPECT_EQ(boites.requests()[0].prompt,
              QStringLiteral("Le périphérique choisi (Carte son) ne possède pas de driver valide"));
    // Two tries for the first cart of column B, then one for each of the others.
    int essaisB = 0;
    for (const auto& [c, d] : sorties.inits)
        essaisB += (c >= 6 && c < 12) ? 1 : 0;
    EXPECT_EQ(essaisB, 2 + 5);
    // The third state of "Chercher les périphériques ASIO en premier" leaves the order alone.
    EXPECT_TRUE(sorties.ordres.empty());
}

// The devices of an audio server reached after the start: the outputs set up again take the one
// an output names, and leave alone what was ready on the device it keeps (a cart may be playing).
TEST_F(InitTest, DevicesCameLater_OnlyWhatMovesOrWasNotReadyIsSetUpAgain)
{
    SortiesEnregistrees sorties;
    sorties.avecCanaux = false;
    sorties.resultatInit[13] = -22;  // a cart the start could not set up
    SetSorties(&sorties);
    ecrireCle(QStringLiteral("Cart_B"), QStringLiteral("DeviceName"), QStringLiteral("[ASIO] JACK (8 speakers)"));
    // The wait before a second try runs on the clock, which moves on at each reading here.
    Lib_Systeme::SetClockSource([this] { return horloge_ += 1000; });
    BoxScript boites;
    PbBFrmSetupOuverte = false;
    Lib_DirectX::Out_InitDirectX();
    sorties.inits.clear();
    sorties.resultatInit.clear();
    sorties.avecCanaux = true;
    Lib_DirectX::Out_InitDirectX(true);
    PbBFrmSetupOuverte = true;

    std::vector<std::pair<int, int>> attendues;
    for (int c = 6; c < 12; ++c)
        attendues.emplace_back(c, 2);
    attendues.emplace_back(13, 0);
    EXPECT_EQ(sorties.inits, attendues);
    EXPECT_EQ(SortiesCartouches[6].Device, 2);
    EXPECT_EQ(SortiesCartouches[0].Device, 0);
}

TEST_F(InitTest, ChannelPath_DeviceListMasterVolumeAndSliders)
{
    // "Chercher les périphériques ASIO en premier": the JACK device comes first.
    for (const char* section : {"Cart_A", "Cart_B", "Cart_D"})
        ecrireCle(QString::fromLatin1(section), QStringLiteral("Device"), QStringLiteral("1"));
    ecrireCle(QStringLiteral("Cart_C"), QStringLiteral("LevelASIO"), QStringLiteral("40"));
    ecrireCle(QStringLiteral("Cart_A"), QStringLiteral("LevelASIO"), QStringLiteral("70"));
    FrmSetup::instance()->CheckColonnes[11]->setValue(1);
    Lib_DirectX::Out_InitDirectX();
    FrmSetup::instance()->CheckColonnes[11]->setValue(0);
    EXPECT_EQ(NbPeripheriquesASIO, 1);
    ASSERT_EQ(hote()->ListASIODevices1->ListCount(), 1);
    EXPECT_EQ(hote()->ListASIODevices1->ListIndex(), 0);
    FrmSetup* s = FrmSetup::instance();
    EXPECT_EQ(s->ComboPeripheriqueOut[2]->List(0), QStringLiteral("[ASIO] JACK Dummy (8 speakers)"));
    EXPECT_EQ(s->ComboPeripheriqueOut[2]->List(1), QStringLiteral("Carte son"));
    // The device's master volume was set from the stored slider and read back into it.
    EXPECT_EQ(s->SliderASIOLevelOut[2]->value(), 40);
    EXPECT_EQ(Sorties().DeviceMasterVolumeGet(12, 0), 60);
    EXPECT_EQ(compterTraces(QStringLiteral("ASIO.DeviceMasterVolumeSet: NoOutpuDeviceASIO: 0")), 6);
    // A column whose device has no channels still shows its stored slider.
    EXPECT_EQ(s->SliderASIOLevelOut[0]->value(), 70);
}

TEST_F(InitTest, ChannelList_PairsSinglesClampAndNoChannel)
{
    SortiesEnregistrees sorties;
    SetSorties(&sorties);
    FrmSetup* s = FrmSetup::instance();
    VbListBox* liste = s->ListAsioOutputChannels[2];
    struct Cas {
        int32_t nbCanaux, canauxSon;
        int16_t stocke;
        int32_t entrees, choisi;
        bool actif;
        int16_t stockeApres;
    };
    const Cas cas[] = {
        {8, 2, 6, 4, 3, true, 3},     // stereo: four pairs; 6 brought to the last entry
        {8, 1, -1, 8, 0, true, 0},    // mono: eight channels; -1 brought to the first
        {5, 2, 0, 3, 0, true, 0},     // odd count: the last pair names a channel past the last
        {0, 2, 2, 1, -1, false, 2},   // no channel: one disabled entry, nothing selected
        {-3, 2, 0, 0, -1, true, -1},  // a failure code: an empty list, nothing selected
    };
    for (const Cas& c : cas) {
        sorties.nbCanaux = c.nbCanaux;
        sorties.canauxSon = c.canauxSon;
        SortiesCartouches[13].NoChannelASIO = c.stocke;
        Lib_DirectX::Out_InitDirectX_EnumASIOOutputChannels(2, 13);
        EXPECT_EQ(liste->ListCount(), c.entrees) << c.nbCanaux;
        EXPECT_EQ(liste->ListIndex(), c.choisi) << c.nbCanaux;
        EXPECT_EQ(liste->isEnabled(), c.actif) << c.nbCanaux;
        EXPECT_EQ(SortiesCartouches[13].NoChannelASIO, c.stockeApres) << c.nbCanaux;
    }
    sorties.nbCanaux = 8;
    sorties.canauxSon = 2;
    Lib_DirectX::Out_InitDirectX_EnumASIOOutputChannels(2, 13);
    EXPECT_EQ(liste->item(1)->text(), QStringLiteral("out_3 + out_4"));
    sorties.nbCanaux = 5;
    Lib_DirectX::Out_InitDirectX_EnumASIOOutputChannels(2, 13);
    EXPECT_EQ(liste->item(2)->text(), QStringLiteral("out_5 + "));
    sorties.nbCanaux = 0;
    Lib_DirectX::Out_InitDirectX_EnumASIOOutputChannels(2, 13);
    EXPECT_EQ(liste->item(0)->text(), QStringLiteral("No output channel detected"));
    PbBSetupModifie = false;
}

TEST_F(InitTest, ChannelRouting_ACartOfColumnBPlaysOnChannelsThreeAndFour)
{
    FrmSetup* s = FrmSetup::instance();
    s->ComboPeripheriqueOut[1]->setListIndex(1);  // column B on the JACK device
    ASSERT_TRUE(charger(7, son(QStringLiteral("a.wav"), 2000)));
    s->ListAsioOutputChannels[1]->setListIndex(1);  // "3 + 4"
    ASSERT_TRUE(jouer(7));
    avancer(200);
    EXPECT_GT(player::NullAudio::peak(1, 2), 0.1f);
    EXPECT_GT(player::NullAudio::peak(1, 3), 0.1f);
    EXPECT_EQ(player::NullAudio::peak(1, 0), 0.0f);
    EXPECT_EQ(player::NullAudio::peak(1, 1), 0.0f);
    EXPECT_EQ(player::NullAudio::peak(0, 0), 0.0f);
    Lib_DirectX::Out_StopSound(7, 0, -1, -1, 0, QStringLiteral("Test"));
    pomper();
    s->ComboPeripheriqueOut[1]->setListIndex(0);
    PbBSetupModifie = false;
}

TEST_F(InitTest, EditorVersionIsTheSoundEditorLayersVersion)
{
    ControlVersionEditor = 0.0f;
    Lib_DirectX::Out_InitDirectXEditor();
    // The look reserved to editor controls of version 4.01 and later applies.
    EXPECT_GE(ControlVersionEditor, 4.01f);
    EXPECT_EQ(compterTraces(QStringLiteral("File: ActiveSoundEditor 4.01")), 1);
    EXPECT_EQ(compterTraces(QStringLiteral("|ControlVersion: 4.01")), 1);
}
