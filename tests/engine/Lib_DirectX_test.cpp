// Cart playback on the null backend: load, start (whole, range, loop), stop and fades with the
// status labels, messages, cart commands on the UDP output lines (queued, never dropped), the
// now-playing and RDS notices, levels, the position triggers, the column cut, and what Stop
// does to the sound (a 100 ms fade without a jump, the reload at its end).
#include <QListWidget>

#include "MoteurFixture.h"
#include "platform/player/ControlCore.h"
#include "support/Attente.h"

using moteur::avancer;
using moteur::hote;
using moteur::pomper;
using moteur::statut;

namespace {

int32_t etatPlayer(int c)
{
    return hote()->Amp3dj[static_cast<size_t>(c)]->GetPlayerStatus(0);
}

// The sound loaded in player 0 of cart c (0 when none).
int32_t dureeChargee(int c)
{
    double d = 0;
    if (hote()->Amp3dj[static_cast<size_t>(c)]->SoundDurationGet(0, d, 0) != 0)
        return 0;
    return static_cast<int32_t>(d);
}

int32_t positionPlayer(int c)
{
    double d = 0;
    hote()->Amp3dj[static_cast<size_t>(c)]->SoundPositionGet(0, d);
    return static_cast<int32_t>(d);
}

void activerLigne(int i, const QString& adresse, const QString& port, int16_t coche = 1)
{
    FrmSetup* s = FrmSetup::instance();
    s->CheckReseauOut[static_cast<size_t>(i)]->setValue(coche);
    s->TexteUDPIPCible[static_cast<size_t>(i)]->setText(adresse);
    s->TexteUDPPortCible[static_cast<size_t>(i)]->setText(port);
}

}  // namespace

// ---- Load, start, stop and the status ------------------------------------------------------------

TEST_F(MoteurTest, LoadPlayStop_StatusFollowsAndTheCartIsReadyAgain)
{
    Cartouches[0].PlayDuration = 3000;
    PbBSonCharge = false;
    ASSERT_TRUE(charger(0, son(QStringLiteral("a.wav"), 3000)));
    EXPECT_EQ(statut(0), QStringLiteral("1"));
    EXPECT_TRUE(PbBSonCharge);
    EXPECT_EQ(Frm_Main::instance()->LabelCartoucheChrono[0]->text(), QStringLiteral("0:03"));
    EXPECT_FALSE(Frm_Main::instance()->LabelCartoucheChrono[0]->isHidden());

    ASSERT_TRUE(jouer(0));
    EXPECT_EQ(statut(0), QStringLiteral("3"));
    avancer(500);
    EXPECT_EQ(etatPlayer(0), Amp3dj::Playing);
    EXPECT_NEAR(positionPlayer(0), 500, 20);

    ASSERT_TRUE(Lib_DirectX::Out_StopSound(0, 0, 0, 0, 0, QStringLiteral("Test")));
    pomper();
    // Stopped, closed by the stopped event, and reloaded by the cart wall's stop path.
    EXPECT_EQ(statut(0), QStringLiteral("1"));
    EXPECT_EQ(etatPlayer(0), Amp3dj::Stopped);
    EXPECT_EQ(dureeChargee(0), 3000);
    EXPECT_EQ(compterTraces(QStringLiteral("SoundStopped: A1")), 1);
    EXPECT_EQ(compterTraces(QStringLiteral("SoundClosed: A1")), 1);
}

TEST_F(MoteurTest, NaturalEnd_CartComesBackLoadedAndPlaysAgainFromItsStart)
{
    ASSERT_TRUE(charger(2, son(QStringLiteral("a.wav"), 1000)));
    ASSERT_TRUE(jouer(2));
    avancer(1300);
    EXPECT_EQ(compterTraces(QStringLiteral("SoundDone: A3")), 1);
    EXPECT_EQ(statut(2), QStringLiteral("1"));
    EXPECT_EQ(dureeChargee(2), 1000);
    // The stopped event of the sound that ended must not close the sound loaded after it.
    EXPECT_EQ(compterTraces(QStringLiteral("SoundStopped: earlier sound, no action: A3")), 1);
    ASSERT_TRUE(jouer(2));
    avancer(200);
    EXPECT_NEAR(positionPlayer(2), 200, 20);
}

TEST_F(MoteurTest, Range_OpenEndPlaysToTheEndAndWritesItBack)
{
    ASSERT_TRUE(charger(0, son(QStringLiteral("a.wav"), 3000)));
    int32_t debut = 500, fin = 200;
    bool boucle = false, enchainer = false;
    ASSERT_TRUE(Lib_DirectX::Out_PlaySound(0, 0, 0, 0, debut, fin, boucle, enchainer));
    EXPECT_EQ(fin, 3000);
    EXPECT_EQ(debut, 500);
    EXPECT_EQ(compterTraces(QStringLiteral("DirectXPlaySound: StartPos: 500 ms |EndPos: 200 ms")), 1);
    EXPECT_EQ(compterTraces(QStringLiteral("DirectXPlaySound: New EndPos: 3000 ms")), 1);
    avancer(100);
    EXPECT_NEAR(positionPlayer(0), 600, 20);
}

// A start beyond the length the file announces: only a decode of the file tells whether the sound
// reaches it, which the player runs beside the interface. The start is taken, ends without playing
// anything, and the cart is ready again, without a message; once the length is known, such a start
// is refused at once, still without a message.
TEST_F(MoteurTest, Range_StartBeyondTheSoundPlaysNothingWithoutMessage)
{
    ASSERT_TRUE(charger(0, son(QStringLiteral("a.wav"), 3000)));
    BoxScript boites;
    int32_t debut = 5000, fin = 0;
    bool boucle = false, enchainer = false;
    EXPECT_TRUE(Lib_DirectX::Out_PlaySound(0, 0, 0, 0, debut, fin, boucle, enchainer));
    ASSERT_TRUE(attendre([] { return player::seeksUnderWay() == 0; }, 30000));
    avancer(100);
    EXPECT_EQ(statut(0), QStringLiteral("1"));
    EXPECT_EQ(player::NullAudio::peak(0, 0), 0.0f);

    debut = 5000;
    fin = 0;
    EXPECT_FALSE(Lib_DirectX::Out_PlaySound(0, 0, 0, 0, debut, fin, boucle, enchainer));
    EXPECT_EQ(debut, 3000);
    EXPECT_EQ(fin, 3000);
    EXPECT_TRUE(boites.requests().empty());
    EXPECT_EQ(statut(0), QStringLiteral("1"));
}

TEST_F(MoteurTest, Loop_RepeatsItsRange)
{
    ASSERT_TRUE(charger(0, son(QStringLiteral("a.wav"), 3000)));
    ASSERT_TRUE(jouer(0, 1000, 1400, true));
    for (int i = 0; i < 10; ++i) {
        avancer(100);
        EXPECT_GE(positionPlayer(0), 1000);
        EXPECT_LE(positionPlayer(0), 1400);
    }
    EXPECT_EQ(statut(0), QStringLiteral("3"));
    EXPECT_EQ(compterTraces(QStringLiteral("SoundDone")), 0);
}

TEST_F(MoteurTest, StartNextRange_PutsTrigger1TwentyMillisecondsBeforeItsEnd)
{
    ASSERT_TRUE(charger(0, son(QStringLiteral("a.wav"), 3000)));
    ASSERT_TRUE(jouer(0, 1000, 2000, false, true));
    EXPECT_EQ(compterTraces(QStringLiteral("TriggersAdd   : TRIGGER_START_NEXT: 1980 ms.")), 1);
    // With the end open, the trigger sits before the end of the sound.
    ASSERT_TRUE(charger(1, son(QStringLiteral("b.wav"), 3000)));
    ASSERT_TRUE(jouer(1, 1000, 0, false, true));
    EXPECT_EQ(compterTraces(QStringLiteral("TriggersAdd   : TRIGGER_START_NEXT: 2980 ms.")), 1);
    avancer(2000);
    EXPECT_EQ(compterTraces(QStringLiteral("TriggerReached: TRIGGER_START_NEXT : A2")), 1);
}

TEST_F(MoteurTest, Messages_OfTheStartAndTheLoad)
{
    BoxScript boites;
    // Nothing loaded.
    EXPECT_FALSE(jouer(0));
    // A range beyond the sound: checked beside the interface the first time (the start then ends
    // without playing), refused at once once the length is known.
    ASSERT_TRUE(charger(1, son(QStringLiteral("a.wav"), 3000)));
    EXPECT_TRUE(jouer(1, 0, 99000));
    ASSERT_TRUE(attendre([] { return player::seeksUnderWay() == 0; }, 30000));
    avancer(100);
    EXPECT_FALSE(jouer(1, 0, 99000));
    // Loads: missing file, a file that is no sound, the same during a bank import, a blank path.
    const QString absent = dossier_.path() + QStringLiteral("/absent.wav");
    EXPECT_FALSE(charger(2, absent));
    QFile faux(dossier_.path() + QStringLiteral("/faux.wav"));
    ASSERT_TRUE(faux.open(QIODevice::WriteOnly));
    faux.write("pas un son");
    faux.close();
    EXPECT_FALSE(charger(2, faux.fileName()));
    PbBImportBanquesEnCours = true;
    EXPECT_FALSE(charger(2, absent));
    PbBImportBanquesEnCours = false;
    hote()->LabelCartStatus[3]->setCaption(QStringLiteral("0"));
    EXPECT_FALSE(charger(3, QStringLiteral("  ")));
    EXPECT_EQ(statut(3), QStringLiteral("0"));

    ASSERT_EQ(boites.requests().size(), 4u);
    EXPECT_EQ(boites.requests()[0].prompt,
              QStringLiteral("Veuillez charger un son dans la cartouche.\n\nCartouche: A1"));
    EXPECT_EQ(boites.requests()[1].prompt,
              QStringLiteral("La position de début ou de fin d'écoute est au-delà de la durée du son\n\n"
                             "Veuillez vérifier la durée du son\n\nCartouche: A2"));
    EXPECT_EQ(boites.requests()[2].prompt, QStringLiteral("Fichier son non trouvé:\n\n") + absent);
    EXPECT_EQ(boites.requests()[3].prompt, QStringLiteral("Fichier son non valide:\n\n") + faux.fileName());
    EXPECT_EQ(boites.requests()[0].title, Frm_Main::instance()->windowTitle());
    EXPECT_EQ(compterTraces(QStringLiteral("Err: File: ") + absent +
                            QStringLiteral(" |LoadSoundFast |Sub: Test:charger:Lib_DirectX:Out_LoadSound")),
              2);
    // None of these failures changed a status.
    EXPECT_EQ(statut(2), QString());
}

// ---- Stop with a fade --------------------------------------------------------------------------

TEST_F(MoteurTest, FadeOut_EndsTheSoundAndTheCartIsReadyAgain)
{
    Cartouches[0].SoundDuration = 5000;
    ASSERT_TRUE(charger(0, son(QStringLiteral("a.wav"), 5000)));
    ASSERT_TRUE(jouer(0));
    avancer(200);
    ASSERT_TRUE(Lib_DirectX::Out_StopSound(0, 0, -1, -1, 500, QStringLiteral("Test")));
    EXPECT_EQ(compterTraces(QStringLiteral("StreamVolumeSmoothingSet: FadeOutDuration: 500")), 1);
    avancer(300);
    EXPECT_EQ(statut(0), QStringLiteral("3"));
    const float milieu = player::NullAudio::peak(0, 0);
    avancer(300);
    EXPECT_GT(milieu, 0.01f);
    EXPECT_EQ(compterTraces(QStringLiteral("VolumeSlideCompleted: Level: 0 : A1")), 1);
    EXPECT_EQ(statut(0), QStringLiteral("1"));
    EXPECT_EQ(dureeChargee(0), 5000);
    avancer(100);
    EXPECT_EQ(player::NullAudio::peak(0, 0), 0.0f);
}

TEST_F(MoteurTest, FadeOut_ShortenedToWhatRemainsAndImmediateWhenPaused)
{
    Cartouches[0].SoundDuration = 3000;
    ASSERT_TRUE(charger(0, son(QStringLiteral("a.wav"), 3000)));
    ASSERT_TRUE(jouer(0));
    avancer(2500);
    // 500 ms left: the fade of 1000 ms becomes 500 - 200.
    ASSERT_TRUE(Lib_DirectX::Out_StopSound(0, 0, -1, -1, 1000, QStringLiteral("Test")));
    EXPECT_EQ(compterTraces(QStringLiteral("StreamVolumeSmoothingSet: FadeOutDuration: 300")), 1);

    Cartouches[1].SoundDuration = 3000;
    ASSERT_TRUE(charger(1, son(QStringLiteral("b.wav"), 3000)));
    ASSERT_TRUE(jouer(1));
    hote()->Amp3dj[1]->PauseSound(0);
    pomper();
    effacerTraces();
    ASSERT_TRUE(Lib_DirectX::Out_StopSound(1, 0, -1, -1, 1000, QStringLiteral("Test")));
    EXPECT_EQ(compterTraces(QStringLiteral("FadeOutDuration")), 0);
    EXPECT_EQ(compterTraces(QStringLiteral("StopSound|Sub: Test:Lib_DirectX:Out_StopSound")), 1);
}

// ---- Cart commands on the network --------------------------------------------------------------

TEST_F(MoteurTest, CartCommands_GoToTheUsableLinesOnly)
{
    activerLigne(0, QStringLiteral(" 127.0.0.2 "), QStringLiteral("47096"));
    activerLigne(1, QStringLiteral("127.0.0.1"), QStringLiteral("47097"));
    activerLigne(2, QStringLiteral("127.0.0.3"), QStringLiteral("47098"), 0);
    activerLigne(3, QStringLiteral("127.0.0.4"), QStringLiteral("47099"));
    ASSERT_TRUE(charger(8, son(QStringLiteral("a.wav"), 3000)));
    ASSERT_TRUE(jouer(8));
    ASSERT_TRUE(Lib_DirectX::Out_StopSound(8, 0, 1, 2, 0, QStringLiteral("Test")));
    EXPECT_EQ(tracesAvec(QStringLiteral("UDP: Send Data:")),
              (QStringList{
                  QStringLiteral("UDP: Send Data: <Do:Play><Cart:B3> |To:  127.0.0.2 :47096 |SocketUDP: 0"),
                  QStringLiteral("UDP: Send Data: <Do:Play><Cart:B3> |To: 127.0.0.4:47099 |SocketUDP: 3"),
                  QStringLiteral("UDP: Send Data: <Do:Stop><Cart:B3> |To:  127.0.0.2 :47096 |SocketUDP: 0"),
                  QStringLiteral("UDP: Send Data: <Do:Stop><Cart:B3> |To: 127.0.0.4:47099 |SocketUDP: 3")}));
    // A blank port, a negative column or row, or the shutdown: nothing goes out, the cart still plays.
    pomper();
    activerLigne(3, QStringLiteral("127.0.0.4"), QStringLiteral(" "));
    effacerTraces();
    int32_t debut = 0, fin = 0;
    bool boucle = false, enchainer = false;
    EXPECT_TRUE(Lib_DirectX::Out_PlaySound(8, 0, -1, -1, debut, fin, boucle, enchainer));
    PbBQuitterApplication = true;
    EXPECT_TRUE(Lib_DirectX::Out_StopSound(8, 0, 1, 2, 0, QStringLiteral("Test")));
    PbBQuitterApplication = false;
    EXPECT_EQ(compterTraces(QStringLiteral("UDP: Send Data:")), 0);
}

TEST_F(MoteurTest, CartCommands_AStartOrStopDuringASendIsQueuedInOrder)
{
    activerLigne(0, QStringLiteral("127.0.0.2"), QStringLiteral("47096"));
    activerLigne(3, QStringLiteral("127.0.0.4"), QStringLiteral("47099"));
    ASSERT_TRUE(charger(0, son(QStringLiteral("a.wav"), 3000)));
    ASSERT_TRUE(charger(1, son(QStringLiteral("b.wav"), 3000)));
    ASSERT_TRUE(charger(6, son(QStringLiteral("c.wav"), 3000)));
    // While the first command is being handed to line 0, two more carts start and stop (as a
    // send that handles window events lets other handlers run).
    bool fait = false;
    QObject::connect(FrmSetup::instance()->TexteUDPDonneeEnvoyees[0], &QLineEdit::textChanged,
                     [&](const QString& t) {
                         if (fait || t != QStringLiteral("<Do:Play><Cart:A1>"))
                             return;
                         fait = true;
                         int32_t d = 0, f = 0;
                         bool b = false, e = false;
                         EXPECT_TRUE(Lib_DirectX::Out_PlaySound(1, 0, 0, 1, d, f, b, e));
                         EXPECT_TRUE(Lib_DirectX::Out_StopSound(6, 0, 1, 0, 0, QStringLiteral("Test")));
                     });
    ASSERT_TRUE(jouer(0));
    QObject::disconnect(FrmSetup::instance()->TexteUDPDonneeEnvoyees[0], nullptr, nullptr, nullptr);
    QStringList envois;
    for (const QString& t : tracesAvec(QStringLiteral("UDP: Send Data:")))
        envois << t.section(u' ', 3, 3) + t.right(1);
    // (The stop of B1 closes its sound, whose closed event stops it once more through the cart
    // wall: that later stop is announced again, after these.)
    EXPECT_EQ(envois.mid(0, 6),
              (QStringList{QStringLiteral("<Do:Play><Cart:A1>0"), QStringLiteral("<Do:Play><Cart:A1>3"),
                           QStringLiteral("<Do:Play><Cart:A2>0"), QStringLiteral("<Do:Play><Cart:A2>3"),
                           QStringLiteral("<Do:Stop><Cart:B1>0"), QStringLiteral("<Do:Stop><Cart:B1>3")}));
    EXPECT_EQ(statut(1), QStringLiteral("3"));
}

// ---- Notices -----------------------------------------------------------------------------------

TEST_F(MoteurTest, Notices_NowPlayingAndRdsByColumnHookAndFlag)
{
    FrmSetup* s = FrmSetup::instance();
    s->CheckColonneCorvaneONAIR[1]->setValue(1);
    s->CheckColonneTitrageRDS[1]->setValue(1);
    ASSERT_TRUE(charger(7, son(QStringLiteral("a.wav"), 3000)));
    // A music title of a category not exported: each notice leaves one trace line of its own.
    Cartouches[7].SongId = QStringLiteral("00000007");
    ASSERT_TRUE(jouer(7));
    EXPECT_EQ(compterTraces(QStringLiteral("AvertirCorvaneONAIR: True")), 1);
    EXPECT_EQ(compterTraces(QStringLiteral("CheckColonneCorvaneONAIR: Checked")), 1);
    EXPECT_EQ(compterTraces(QStringLiteral("SendData_ON_AIR")), 1);
    EXPECT_EQ(compterTraces(QStringLiteral("Titrage RDS: Category not exported")), 1);

    // The hook box: RDS only.
    effacerTraces();
    Frm_Main::instance()->CheckHook[7]->setValue(1);
    ASSERT_TRUE(jouer(7));
    Frm_Main::instance()->CheckHook[7]->setValue(0);
    EXPECT_EQ(compterTraces(QStringLiteral("SendData_ON_AIR")), 0);
    EXPECT_EQ(compterTraces(QStringLiteral("Titrage RDS: Category not exported")), 1);

    // A cleared flag suppresses the now-playing notice of one start; RDS follows the column given.
    effacerTraces();
    Cartouches[7].AvertirCorvaneONAIR = false;
    int32_t d = 0, f = 0;
    bool b = false, e = false;
    ASSERT_TRUE(Lib_DirectX::Out_PlaySound(7, 0, -1, -1, d, f, b, e));
    EXPECT_TRUE(Cartouches[7].AvertirCorvaneONAIR);
    EXPECT_EQ(compterTraces(QStringLiteral("AvertirCorvaneONAIR: False")), 1);
    EXPECT_EQ(compterTraces(QStringLiteral("SendData_ON_AIR")), 0);
    EXPECT_EQ(compterTraces(QStringLiteral("Titrage RDS: Category not exported")), 0);

    // Column unticked.
    effacerTraces();
    s->CheckColonneCorvaneONAIR[1]->setValue(0);
    ASSERT_TRUE(jouer(7));
    EXPECT_EQ(compterTraces(QStringLiteral("CheckColonneCorvaneONAIR: UnChecked")), 1);
}

// ---- Levels ------------------------------------------------------------------------------------

TEST_F(MoteurTest, Level_CartOrColumnAndNeverAboveFullVolume)
{
    FrmSetup::instance()->SliderAnalogLevelOut[0]->setValue(-25);
    ASSERT_TRUE(charger(0, son(QStringLiteral("a.wav"), 1000)));
    Cartouches[1].Level = -6.0f;
    ASSERT_TRUE(charger(1, son(QStringLiteral("b.wav"), 1000)));
    Cartouches[2].Level = 12.0f;
    ASSERT_TRUE(charger(2, son(QStringLiteral("c.wav"), 1000)));
    Lib_DirectX::Out_StreamSetLevel(3, 0, -140.0f);
    EXPECT_EQ(tracesAvec(QStringLiteral("StreamVolumeDirectSoundBufferSet: Level:")),
              (QStringList{QStringLiteral("StreamVolumeDirectSoundBufferSet: Level: 75"),
                           QStringLiteral("StreamVolumeDirectSoundBufferSet: Level: 94"),
                           QStringLiteral("StreamVolumeDirectSoundBufferSet: Level: 100"),
                           QStringLiteral("StreamVolumeDirectSoundBufferSet: Level: 0")}));
    // A positive level plays at full volume, not louder.
    FrmSetup::instance()->SliderAnalogLevelOut[0]->setValue(0);
    ASSERT_TRUE(charger(4, son(QStringLiteral("d.wav"), 1000)));
    ASSERT_TRUE(jouer(2));
    avancer(100);
    const float fort = player::NullAudio::peak(0, 0);
    Lib_DirectX::Out_StopSound(2, 0, -1, -1, 0, QStringLiteral("Test"));
    pomper();
    ASSERT_TRUE(jouer(4));
    avancer(100);
    EXPECT_NEAR(fort, player::NullAudio::peak(0, 0), 0.01f);
}

// ---- Position triggers -------------------------------------------------------------------------

TEST_F(MoteurTest, Triggers_PlacedFromTheCuePoints)
{
    struct Cas {
        int32_t intro, startNext, fadeOut, fadeOutEtStartNext, dureeFondu;
        QStringList places;  // "trigger:position"
        int32_t delai;
    };
    const Cas cas[] = {
        {20, 0, 0, 0, 100, {}, 0},
        {21, 0, 0, 0, 101, {QStringLiteral("TRIGGER_POS_INTRO: 1")}, 0},
        {0,
         5000,
         4000,
         0,
         0,
         {QStringLiteral("TRIGGER_START_NEXT: 3928"), QStringLiteral("TRIGGER_FADE_OUT_START: 3980")},
         1000},
        {0,
         4150,
         4000,
         0,
         0,
         {QStringLiteral("TRIGGER_START_NEXT: 3928"), QStringLiteral("TRIGGER_FADE_OUT_START: 3980")},
         0},
        // Trigger 1 would sit before the start of the sound: there is none, the delay stays.
        {0, 1000, 60, 0, 0, {QStringLiteral("TRIGGER_FADE_OUT_START: 40")}, 940},
        {0,
         3000,
         4000,
         0,
         500,
         {QStringLiteral("TRIGGER_START_NEXT: 2980"), QStringLiteral("TRIGGER_FADE_OUT_START: 3980"),
          QStringLiteral("TRIGGER_FADE_OUT_END: 4480")},
         0},
        {0,
         0,
         0,
         6000,
         101,
         {QStringLiteral("TRIGGER_FADE_OUT_AND_SART_NEXT: 5980"),
          QStringLiteral("TRIGGER_FADE_OUT_END: 6081")},
         0},
    };
    const QString fichier = son(QStringLiteral("a.wav"), 8000);
    for (const Cas& c : cas) {
        Cartouches[0] = TypeCartouche{};
        Cartouches[0].IntroPosition = c.intro;
        Cartouches[0].StartNextPosition = c.startNext;
        Cartouches[0].FadeOutPosition = c.fadeOut;
        Cartouches[0].FadeOutAndStartNextPosition = c.fadeOutEtStartNext;
        Cartouches[0].FadeOutDuration = c.dureeFondu;
        effacerTraces();
        ASSERT_TRUE(charger(0, fichier));
        QStringList places;
        for (const QString& t : tracesAvec(QStringLiteral("TriggersAdd   : ")))
            places << t.mid(16).chopped(4);
        EXPECT_EQ(places, c.places) << c.startNext << " " << c.fadeOut;
        EXPECT_EQ(Cartouches[0].StartNextDelay, c.delai);
    }
    // Removing triggers that do not exist is silent.
    EXPECT_EQ(compterTraces(QStringLiteral("Err:")), 0);
}

TEST_F(MoteurTest, Triggers_FireWhenPlayPassesThem)
{
    Cartouches[3].IntroPosition = 300;
    Cartouches[3].FadeOutPosition = 900;
    ASSERT_TRUE(charger(3, son(QStringLiteral("a.wav"), 3000)));
    ASSERT_TRUE(jouer(3));
    avancer(400);
    EXPECT_EQ(tracesAvec(QStringLiteral("TriggerReached:")),
              (QStringList{QStringLiteral("TriggerReached: TRIGGER_POS_INTRO : A4")}));
    avancer(600);
    EXPECT_EQ(compterTraces(QStringLiteral("TriggerReached: TRIGGER_FADE_OUT_START : A4")), 1);
}

// ---- Column cut --------------------------------------------------------------------------------

namespace {

void exclusif(int depuis, int colonne)
{
    FrmSetup* s = FrmSetup::instance();
    const std::array<std::array<VbCheckBox*, 4>*, 4> m = {&s->CheckExcluColA, &s->CheckExcluColB,
                                                          &s->CheckExcluColC, &s->CheckExcluColD};
    (*m[static_cast<size_t>(colonne)])[static_cast<size_t>(depuis)]->setValue(1);
}

}  // namespace

TEST_F(MoteurTest, Cut_NoBoxTickedStopsNothing)
{
    const QString f = son(QStringLiteral("a.wav"), 5000);
    ASSERT_TRUE(charger(1, f));
    ASSERT_TRUE(jouer(1));
    ASSERT_TRUE(charger(0, f));
    effacerTraces();
    ASSERT_TRUE(jouer(0));
    EXPECT_EQ(tracesAvec(QStringLiteral("CouperAutresCartouches: Ok:")).mid(0, 4),
              (QStringList{QStringLiteral("CouperAutresCartouches: Ok: False |NoCol: 0:A"),
                           QStringLiteral("CouperAutresCartouches: Ok: False |NoCol: 1:A"),
                           QStringLiteral("CouperAutresCartouches: Ok: False |NoCol: 2:A"),
                           QStringLiteral("CouperAutresCartouches: Ok: False |NoCol: 3:A")}));
    EXPECT_EQ(statut(1), QStringLiteral("3"));
}

TEST_F(MoteurTest, Cut_OwnColumnStopsTheOthersLowerRowFirstAndSparesTheStarter)
{
    const QString f = son(QStringLiteral("a.wav"), 5000);
    for (int c : {0, 1, 2, 3, 6})
        ASSERT_TRUE(charger(c, f));
    // Three carts of column A play together while the column is not exclusive yet, one of
    // them paused (it counts as playing), one that started another by chaining, and a cart of
    // column B.
    for (int c : {3, 1, 2, 6})
        ASSERT_TRUE(jouer(c));
    hote()->Amp3dj[2]->PauseSound(0);
    pomper();
    Frm_Main* m = Frm_Main::instance();
    Cartouches[3].StopDisabled = true;
    m->SftButtonPlay[3]->setChecked(true);
    m->SftButtonStop[3]->setEnabled(false);
    exclusif(0, 0);
    // The order of the stops, and whether the cart stopped before was done with first.
    std::vector<int> arrets;
    bool unParUn = true;
    for (int c : {1, 2, 3, 6})
        QObject::connect(m->SftButtonStop[static_cast<size_t>(c)], &QToolButton::toggled, [&, c](bool bas) {
            if (!bas)
                return;
            if (!arrets.empty() && m->SftButtonStop[static_cast<size_t>(arrets.back())]->isChecked())
                unParUn = false;
            arrets.push_back(c);
        });
    effacerTraces();
    ASSERT_TRUE(jouer(0));
    for (int c : {1, 2, 3, 6})
        QObject::disconnect(m->SftButtonStop[static_cast<size_t>(c)], &QToolButton::toggled, nullptr,
                            nullptr);
    EXPECT_EQ(arrets, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(unParUn);
    avancer(300);
    EXPECT_EQ(statut(0), QStringLiteral("3"));
    EXPECT_EQ(statut(1), QStringLiteral("1"));
    EXPECT_EQ(statut(2), QStringLiteral("1"));
    EXPECT_EQ(statut(3), QStringLiteral("1"));
    EXPECT_EQ(statut(6), QStringLiteral("3"));
    EXPECT_FALSE(Cartouches[3].StopDisabled);
    // Cart 3 started another by chaining and had its Play button down: stopped anyway.
    const QStringList appels = tracesAvec(QStringLiteral("|Sub: Lib_DirectX:CouperAutresCartouches"));
    ASSERT_EQ(appels.size(), 3);
    EXPECT_TRUE(appels[0].endsWith(QStringLiteral("CouperAutresCartouches:K4>Frm_Main:Btn_Stop_Click")));
    EXPECT_TRUE(appels[1].endsWith(QStringLiteral("CouperAutresCartouches:K4>Frm_Main:Btn_Stop_Click")));
    EXPECT_TRUE(appels[2].endsWith(QStringLiteral("CouperAutresCartouches:K1>Frm_Main:Btn_Stop_Click")));
    EXPECT_EQ(compterTraces(QStringLiteral("StopDisabled = True and changed to False : Cart stopped anyway")),
              1);
    EXPECT_EQ(compterTraces(QStringLiteral("NoCart = CurrentCart And NoCol = CurrentCol (NoCol: 0)")), 1);
}

TEST_F(MoteurTest, Cut_TheMatrixIsNotSymmetric)
{
    exclusif(0, 1);  // a start in A stops B
    const QString f = son(QStringLiteral("a.wav"), 5000);
    ASSERT_TRUE(charger(0, f));
    ASSERT_TRUE(charger(6, f));
    ASSERT_TRUE(jouer(0));
    ASSERT_TRUE(jouer(6));
    EXPECT_EQ(statut(0), QStringLiteral("3"));
    ASSERT_TRUE(jouer(0));
    EXPECT_EQ(statut(6), QStringLiteral("1"));
}

TEST_F(MoteurTest, Cut_ChainedStartCutsAtTheEndOfItsFadeIn)
{
    exclusif(0, 0);
    const QString f = son(QStringLiteral("a.wav"), 5000);
    ASSERT_TRUE(charger(1, f));
    ASSERT_TRUE(jouer(1));
    Cartouches[0].FadeInDuration = 300;
    ASSERT_TRUE(charger(0, f));
    PbBNePasCouperLesAutresCartouches = true;
    int32_t d = 0, e = 0;
    bool b = false, n = false;
    ASSERT_TRUE(Lib_DirectX::Out_PlaySound(0, 0, 0, 0, d, e, b, n));
    PbBNePasCouperLesAutresCartouches = false;
    avancer(200);
    EXPECT_EQ(statut(1), QStringLiteral("3"));
    avancer(200);
    EXPECT_EQ(compterTraces(QStringLiteral("VolumeSlideCompleted: Level: 100 : A1")), 1);
    EXPECT_EQ(statut(1), QStringLiteral("1"));
}

TEST_F(MoteurTest, Cut_AStartDuringACutGetsItsOwnCut)
{
    exclusif(0, 1);  // A stops B
    exclusif(2, 3);  // C stops D
    const QString f = son(QStringLiteral("a.wav"), 5000);
    for (int c : {0, 6, 12, 18})
        ASSERT_TRUE(charger(c, f));
    ASSERT_TRUE(jouer(6));
    ASSERT_TRUE(jouer(18));
    // When the cut of A stops B1, C1 starts (a handler that ran during the stop).
    bool fait = false;
    QObject::connect(hote()->LabelCartStatus[6], &StateLabel::Change, [&] {
        if (fait || statut(6) != QStringLiteral("1"))
            return;
        fait = true;
        int32_t d = 0, e = 0;
        bool b = false, n = false;
        EXPECT_TRUE(Lib_DirectX::Out_PlaySound(12, 0, 2, 0, d, e, b, n));
    });
    ASSERT_TRUE(jouer(0));
    QObject::disconnect(hote()->LabelCartStatus[6], nullptr, nullptr, nullptr);
    ASSERT_TRUE(fait);
    EXPECT_EQ(statut(6), QStringLiteral("1"));
    EXPECT_EQ(statut(12), QStringLiteral("3"));
    EXPECT_EQ(statut(18), QStringLiteral("1"));
}

// ---- What Stop does to the sound -----------------------------------------------------------------

namespace {

// Channel 0 of device 0 over the last advance.
std::vector<float> canalGauche()
{
    const std::vector<float>& sortie = player::NullAudio::output(0);
    std::vector<float> canal;
    for (size_t i = 0; i < sortie.size(); i += 2)
        canal.push_back(sortie[i]);
    return canal;
}

}  // namespace

TEST_F(MoteurTest, Stop_FadesOutOverOneHundredMillisecondsWithoutAJumpAndReloadsAtTheFadesEnd)
{
    Frm_Main* m = Frm_Main::instance();
    // The Stop button, and the cut a start in an exclusive column makes.
    for (const bool parCoupure : {false, true}) {
        SetUp();
        Cartouches[1].SoundDuration = 5000;
        ASSERT_TRUE(charger(1, sonConstant(QStringLiteral("niveau.wav"), 5000, 0.5)));
        m->SftButtonPlay[1]->click();
        avancer(200);
        ASSERT_EQ(statut(1), QStringLiteral("3"));
        const float niveau = canalGauche().back();
        ASSERT_GT(niveau, 0.49f);
        if (parCoupure) {
            exclusif(0, 0);
            ASSERT_TRUE(charger(0, sonConstant(QStringLiteral("silence.wav"), 5000, 0.0)));
            effacerTraces();
            m->SftButtonPlay[0]->click();
        } else {
            effacerTraces();
            m->SftButtonStop[1]->click();
        }
        player::NullAudio::advance(300);
        const std::vector<float> canal = canalGauche();
        size_t attenuee = canal.size();
        size_t silence = 0;
        float saut = 0;
        for (size_t i = 0; i < canal.size(); ++i) {
            if (attenuee == canal.size() && canal[i] < niveau - 1e-4f)
                attenuee = i;
            if (canal[i] != 0.0f)
                silence = i + 1;
            if (i > 0)
                saut = std::max(saut, std::fabs(canal[i] - canal[i - 1]));
        }
        ASSERT_LT(attenuee, silence) << parCoupure;
        EXPECT_NEAR((silence - attenuee) / 48.0, 100.0, 0.5) << parCoupure;
        EXPECT_NEAR(canal[attenuee + 2400], niveau / 2, 0.01f) << parCoupure;
        // A step of 0.0001 a frame; a sound replaced in its fade drops by all that is left.
        EXPECT_LT(saut, 0.001f) << parCoupure;
        // Reloaded once the fade has ended, and ready at its start.
        EXPECT_EQ(compterTraces(QStringLiteral("VolumeSlideCompleted: Level: 0 : A2")), 1) << parCoupure;
        const QStringList lignes = traces();
        int fin = -1, rechargement = -1;
        for (int i = 0; i < lignes.size(); ++i) {
            if (lignes[i].contains(QStringLiteral("VolumeSlideCompleted: Level: 0 : A2")))
                fin = i;
            else if (lignes[i].contains(QStringLiteral("---> LoadSoundFast: ")) &&
                     lignes[i].contains(QStringLiteral("niveau.wav")) && rechargement < 0)
                rechargement = i;
        }
        EXPECT_GT(rechargement, fin) << parCoupure;
        EXPECT_GE(fin, 0) << parCoupure;
        EXPECT_EQ(statut(1), QStringLiteral("1")) << parCoupure;
        EXPECT_EQ(etatPlayer(1), Amp3dj::Stopped);
        EXPECT_EQ(dureeChargee(1), 5000);
        EXPECT_EQ(positionPlayer(1), 0);
    }
}

TEST_F(MoteurTest, Stop_AStartDuringTheStopsFadeStartsAgainAtOnceButAFadeOutPointPlaysOn)
{
    Frm_Main* m = Frm_Main::instance();
    Cartouches[0].SoundDuration = 5000;
    ASSERT_TRUE(charger(0, sonConstant(QStringLiteral("niveau.wav"), 5000, 0.5)));
    m->SftButtonPlay[0]->click();
    avancer(500);
    m->SftButtonStop[0]->click();
    avancer(40);
    m->SftButtonPlay[0]->click();
    avancer(10);
    EXPECT_EQ(statut(0), QStringLiteral("3"));
    EXPECT_NEAR(positionPlayer(0), 10, 6);
    EXPECT_GT(player::NullAudio::peak(0, 0), 0.49f);
    // The end of the old fade never comes to stop the new start.
    avancer(500);
    EXPECT_EQ(statut(0), QStringLiteral("3"));
    EXPECT_EQ(etatPlayer(0), Amp3dj::Playing);
    EXPECT_GT(player::NullAudio::peak(0, 0), 0.49f);

    // A cart fading out at its own fade-out point is still on air: a start asked of it (a
    // console or network start) plays on.
    Cartouches[0].FadeOutDuration = 1000;
    hote()->Amp3dj_TriggerReached(0, 0, 2);
    avancer(300);
    m->SftButtonPlay[0]->setChecked(true);
    m->Btn_Play_Click(0);
    avancer(100);
    EXPECT_NEAR(positionPlayer(0), 910, 10);
    EXPECT_EQ(statut(0), QStringLiteral("3"));
    EXPECT_EQ(dureeChargee(0), 5000);
}

TEST_F(MoteurTest, Stop_ACloseWaitsForTheFadeAndANewSoundForgetsIt)
{
    Frm_Main* m = Frm_Main::instance();
    const QString niveau = sonConstant(QStringLiteral("niveau.wav"), 5000, 0.5);
    Cartouches[0].SoundDuration = 5000;
    ASSERT_TRUE(charger(0, niveau));
    m->SftButtonPlay[0]->click();
    avancer(200);
    m->SftButtonStop[0]->click();
    // A close asked during the fade (with the Stop button disabled, as an eject leaves it)
    // replaces the reload and runs at the fade's end.
    m->SftButtonStop[0]->setEnabled(false);
    ASSERT_TRUE(Lib_DirectX::Out_CloseSound(0, 0, QStringLiteral("Test")));
    EXPECT_EQ(etatPlayer(0), Amp3dj::Playing);
    avancer(200);
    EXPECT_EQ(dureeChargee(0), 0);
    EXPECT_EQ(compterTraces(QStringLiteral("SoundClosed: A1")), 1);

    // A sound the player is given directly during the fade (the wall's own loader does so)
    // is the player's from then on: nothing that waited for the old fade touches it.
    Cartouches[1].SoundDuration = 5000;
    ASSERT_TRUE(charger(1, niveau));
    m->SftButtonPlay[1]->click();
    avancer(200);
    m->SftButtonStop[1]->click();
    ASSERT_EQ(hote()->Amp3dj[1]->LoadSoundFast(0, son(QStringLiteral("autre.wav"), 2000)), 0);
    pomper();
    m->SftButtonPlay[1]->click();
    avancer(300);
    // A start asked of the playing cart (a console or network start) plays on.
    m->SftButtonPlay[1]->setChecked(true);
    m->Btn_Play_Click(1);
    pomper();
    EXPECT_EQ(dureeChargee(1), 2000);
    EXPECT_EQ(etatPlayer(1), Amp3dj::Playing);
    EXPECT_EQ(compterTraces(QStringLiteral("VolumeSlideCompleted: Level: 0 : A2")), 0);
}
