// The player host on the null backend: record resets, player events and status labels, the
// Launchpad refresh, the channel list of a column on a device with channels, start-next
// chaining (ranges, delay on a timer, Ptx Off, Link), the play display (clock, countdown,
// progress, intro bar, loop restart, flashing) and the unload.
#include <QImage>
#include <QListWidget>

#include "MoteurFixture.h"
#include "carts/FrmMsg.h"
#include "platform/player/PlayerMedia.h"

using moteur::avancer;
using moteur::hote;
using moteur::pomper;
using moteur::statut;

namespace {

Frm_Main* mur()
{
    return Frm_Main::instance();
}

int32_t couleur(int slot)
{
    return FrmSetup::instance()->ColorPickerFond[static_cast<size_t>(slot)]->Color();
}

int32_t fond(const QWidget* w)
{
    return static_cast<int32_t>(w->property("BackColor").toLongLong());
}

void peindre(QWidget* w, int32_t c)
{
    w->setProperty("BackColor", c);
}

int32_t position(int c)
{
    double d = 0;
    hote()->Amp3dj[static_cast<size_t>(c)]->SoundPositionGet(0, d);
    return static_cast<int32_t>(std::nearbyint(d));
}

}  // namespace

// ---- Resets --------------------------------------------------------------------------------------

TEST_F(MoteurTest, Reset_EmptiesEveryFieldAndRefusesAnIndexOutOfRange)
{
    TypeCartouche& c = Cartouches[4];
    c.File.Sound = QStringLiteral("/sons/a.wav");
    c.SongId = QStringLiteral("00012345");
    c.CategoryId = QStringLiteral("MUS01");
    c.SongLibExport = QStringLiteral("Titre");
    c.FadeOutPosition = 1234;
    c.Level = -3.0f;
    c.StopDisabled = true;
    c.ClickStartPending = true;
    c.ClickStartPosition = 2500;
    c.AvertirCorvaneONAIR = false;
    int16_t n = 4;
    hote()->InitCartouche(n);
    EXPECT_EQ(c.SongId, QStringLiteral("        "));
    EXPECT_EQ(c.CategoryId, QStringLiteral("     "));
    EXPECT_TRUE(c.File.Sound.isEmpty());
    EXPECT_EQ(c.FadeOutPosition, 0);
    EXPECT_EQ(c.Level, 0.0f);
    EXPECT_FALSE(c.StopDisabled);
    EXPECT_TRUE(c.AvertirCorvaneONAIR);
    // What the previous content left does not follow the next sound.
    EXPECT_FALSE(c.ClickStartPending);
    EXPECT_EQ(c.ClickStartPosition, 0);
    EXPECT_TRUE(c.SongLibExport.isEmpty());

    CartouchesVideo[1].SongLib = QStringLiteral("Clip");
    CartouchesLD[23].SongLib = QStringLiteral("Titre");
    int16_t video = 1, slot = 23, hors = 2, negatif = -1;
    hote()->InitVideoPlayer(video);
    hote()->InitLD(slot);
    EXPECT_TRUE(CartouchesVideo[1].SongLib.isEmpty());
    EXPECT_TRUE(CartouchesLD[23].SongLib.isEmpty());
    effacerTraces();
    hote()->InitVideoPlayer(hors);
    hote()->InitCartouche(negatif);
    EXPECT_EQ(compterTraces(QStringLiteral(
                  "Err: 9 (L'indice n'appartient pas à la sélection)  Source:FrmDirectX:InitVideoPlayer:10")),
              1);
    EXPECT_EQ(compterTraces(QStringLiteral("Source:FrmDirectX:InitCartouche:10")), 1);
}

// ---- Player events and status labels -------------------------------------------------------------

TEST_F(MoteurTest, Events_PlayingPausedAndLoaded)
{
    ASSERT_TRUE(charger(9, son(QStringLiteral("a.wav"), 3000)));
    EXPECT_EQ(
        tracesAvec(QStringLiteral("SoundLoaded: ")).mid(1),
        (QStringList{QStringLiteral("SoundLoaded: Start: B4"), QStringLiteral("SoundLoaded: End : B4")}));
    ASSERT_TRUE(jouer(9));
    hote()->LabelCartStatus[9]->setCaption(QStringLiteral("1"));
    pomper();
    hote()->Amp3dj[9]->PauseSound(0);
    pomper();
    EXPECT_EQ(compterTraces(QStringLiteral("SoundPaused: B4")), 1);
    EXPECT_EQ(statut(9), QStringLiteral("1"));  // the paused event writes nothing
    hote()->Amp3dj[9]->ResumeSound(0);
    pomper();
    EXPECT_EQ(statut(9), QStringLiteral("3"));  // the playing event does
}

TEST_F(MoteurTest, StatusChange_RefreshesThePadsWhileMidiIsConnected)
{
    hote()->LabelCartStatus[5]->setCaption(QStringLiteral("1"));
    EXPECT_EQ(compterTraces(QStringLiteral("MIDI:")), 0);
    PbBMIDIConnecte = true;
    hote()->LabelCartStatus[5]->setCaption(QStringLiteral("3"));
    hote()->LabelCartStatus[5]->setCaption(QString());
    PbBQuitterApplication = true;
    hote()->LabelCartStatus[5]->setCaption(QStringLiteral("1"));
    PbBQuitterApplication = false;
    // No Launchpad is open here: the one batch (cart 5 playing; an empty status queues nothing)
    // reaches the send box, whose refusal names it.
    EXPECT_EQ(tracesAvec(QStringLiteral("MIDI:")),
              QStringList{QStringLiteral("MIDI: Unable to send data: 90 50 0F 90 51 3C |Error: -9")});
}

TEST_F(MoteurTest, LoadOnAColumnWithChannels_RefillsItsChannelListWithoutMarkingTheOptions)
{
    FrmSetup* s = FrmSetup::instance();
    s->ComboPeripheriqueOut[1]->setListIndex(1);  // the JACK device
    SortiesCartouches[7].NoChannelASIO = 2;
    PbBSetupModifie = false;
    ASSERT_TRUE(charger(7, son(QStringLiteral("a.wav"), 1000)));
    EXPECT_FALSE(PbBSetupModifie);
    EXPECT_EQ(s->ListAsioOutputChannels[1]->ListCount(), 4);  // stereo: pairs of 8 channels
    EXPECT_EQ(s->ListAsioOutputChannels[1]->ListIndex(), 2);
    EXPECT_TRUE(s->ListAsioOutputChannels[1]->item(0)->text().contains(QStringLiteral(" + ")));
    // A mono sound lists single channels.
    ASSERT_TRUE(charger(7, son(QStringLiteral("mono.wav"), 1000, 1)));
    EXPECT_EQ(s->ListAsioOutputChannels[1]->ListCount(), 8);
    s->ComboPeripheriqueOut[1]->setListIndex(0);
    PbBSetupModifie = false;
}

// ---- Start-next chaining -------------------------------------------------------------------------

namespace {

void declencher(int c, int16_t t)
{
    hote()->Amp3dj_TriggerReached(static_cast<int16_t>(c), 0, t);
}

}  // namespace

TEST_F(MoteurTest, Chaining_LinkUpStartsNothingButTheFadeOutStillRuns)
{
    const QString f = son(QStringLiteral("a.wav"), 5000);
    Cartouches[0].SoundDuration = 5000;
    Cartouches[0].FadeOutDuration = 1000;
    ASSERT_TRUE(charger(0, f));
    ASSERT_TRUE(charger(1, f));
    ASSERT_TRUE(jouer(0));
    effacerTraces();
    declencher(0, 1);
    EXPECT_EQ(traces().size(), 1);
    EXPECT_TRUE(traces()[0].endsWith(QStringLiteral("TriggerReached: TRIGGER_START_NEXT : A1")));
    declencher(0, 3);
    EXPECT_EQ(statut(1), QStringLiteral("1"));
    EXPECT_EQ(compterTraces(QStringLiteral("StreamVolumeSmoothingSet: FadeOutDuration: 1000")), 1);
}

TEST_F(MoteurTest, Chaining_PtxOffDoesNothingButTrace)
{
    const QString f = son(QStringLiteral("a.wav"), 5000);
    ASSERT_TRUE(charger(0, f));
    ASSERT_TRUE(charger(1, f));
    ASSERT_TRUE(jouer(0));
    mur()->CheckPtxOff[0]->setValue(1);
    mur()->SftButtonLink[0]->setChecked(true);
    effacerTraces();
    for (int16_t t = 1; t <= 4; ++t)
        declencher(0, t);
    pomper();
    EXPECT_EQ(compterTraces(QStringLiteral("No Action: PtxOff")), 5);
    EXPECT_EQ(statut(0), QStringLiteral("3"));
    EXPECT_EQ(statut(1), QStringLiteral("1"));
}

TEST_F(MoteurTest, Chaining_RangesForwardWrapAroundAndBlockingCarts)
{
    const QString f = son(QStringLiteral("a.wav"), 5000);
    struct Cas {
        int depuis;
        int16_t option;            // "Enchainer les cartouches sur toutes les colonnes"
        std::vector<int> charges;  // loaded carts
        std::vector<int> joues;    // carts playing besides the triggering one
        int attendu;               // the cart started, -1 for none
    };
    const Cas cas[] = {
        {11, 0, {6, 7, 8, 9, 10}, {}, 6},  // last of column B: the wrap-around pass
        {2, 0, {4}, {3}, -1},              // a playing cart further on stops the chain
        {2, 0, {4}, {}, 4},                // an empty cart is passed
        {2, 0, {12}, {}, -1},              // another column is never started per column
        {23, 1, {0, 5}, {}, 0},            // across all columns from the last cart
        {10, 2, {11, 3}, {}, 3},           // any other option value: carts 0..cart - 1 only
    };
    for (const Cas& c : cas) {
        SetUp();
        FrmSetup::instance()->CheckColonnes[0]->setValue(c.option);
        ASSERT_TRUE(charger(c.depuis, f));
        ASSERT_TRUE(jouer(c.depuis));
        for (int k : c.charges)
            ASSERT_TRUE(charger(k, f));
        for (int k : c.joues) {
            ASSERT_TRUE(charger(k, f));
            ASSERT_TRUE(jouer(k));
        }
        mur()->SftButtonLink[static_cast<size_t>(c.depuis)]->setChecked(true);
        declencher(c.depuis, 1);
        pomper();
        for (int k = 0; k < 24; ++k) {
            if (k == c.depuis || std::count(c.joues.begin(), c.joues.end(), k))
                continue;
            EXPECT_EQ(statut(k) == QStringLiteral("3"), k == c.attendu) << c.depuis << " -> " << k;
        }
        EXPECT_EQ(Cartouches[static_cast<size_t>(c.depuis)].StopDisabled, c.attendu >= 0) << c.depuis;
        if (c.attendu >= 0) {
            EXPECT_TRUE(mur()->SftButtonPlay[static_cast<size_t>(c.attendu)]->isChecked());
        }
        EXPECT_FALSE(PbBNePasCouperLesAutresCartouches);
    }
    FrmSetup::instance()->CheckColonnes[0]->setValue(0);
}

TEST_F(MoteurTest, Chaining_ACandidateThatCannotStartChangesNothing)
{
    const QString f = son(QStringLiteral("a.wav"), 5000);
    ASSERT_TRUE(charger(0, f));
    ASSERT_TRUE(charger(1, f));
    ASSERT_TRUE(charger(2, f));
    ASSERT_TRUE(jouer(0));
    mur()->SftButtonLink[0]->setChecked(true);
    mur()->SftButtonPlay[1]->setEnabled(false);
    declencher(0, 1);
    pomper();
    EXPECT_EQ(statut(1), QStringLiteral("1"));
    EXPECT_EQ(statut(2), QStringLiteral("1"));  // the search ends at the first loaded cart
    EXPECT_FALSE(mur()->SftButtonPlay[1]->isChecked());
    EXPECT_FALSE(Cartouches[0].StopDisabled);
}

TEST_F(MoteurTest, Chaining_DelayIsATimerOnTheMillisecondClock)
{
    const QString f = son(QStringLiteral("a.wav"), 5000);
    ASSERT_TRUE(charger(0, f));
    ASSERT_TRUE(charger(1, f));
    ASSERT_TRUE(charger(2, f));
    ASSERT_TRUE(jouer(0));
    mur()->SftButtonLink[0]->setChecked(true);
    Cartouches[0].StartNextDelay = 800;
    declencher(0, 1);
    // Nothing waits in the handler: the timer holds the delay.
    EXPECT_EQ(statut(1), QStringLiteral("1"));
    EXPECT_TRUE(hote()->TimerStartNext[0]->isActive());
    EXPECT_EQ(Cartouches[0].StartNextDelay, 0);
    hote()->TimerStartNext[0]->stop();
    // Another start during the delay cuts the exclusive columns as usual: C1, whose column
    // stops column D, stops D1.
    EXPECT_FALSE(PbBNePasCouperLesAutresCartouches);
    FrmSetup::instance()->CheckExcluColD[2]->setValue(1);
    ASSERT_TRUE(charger(12, f));
    ASSERT_TRUE(charger(18, f));
    ASSERT_TRUE(jouer(18));
    ASSERT_TRUE(jouer(12));
    avancer(200);
    EXPECT_EQ(statut(18), QStringLiteral("1"));
    EXPECT_EQ(statut(12), QStringLiteral("3"));

    horloge_ += 800;
    hote()->TimerStartNext_Timer(0);
    EXPECT_EQ(statut(1), QStringLiteral("1"));
    EXPECT_TRUE(hote()->TimerStartNext[0]->isActive());
    hote()->TimerStartNext[0]->stop();
    horloge_ += 1;
    hote()->TimerStartNext_Timer(0);
    EXPECT_EQ(statut(1), QStringLiteral("3"));
    EXPECT_TRUE(Cartouches[0].StopDisabled);

    // The delay is waited once per placement: the next trigger 1 searches at once (cart 1
    // plays now, which ends the chain).
    effacerTraces();
    declencher(0, 1);
    EXPECT_FALSE(hote()->TimerStartNext[0]->isActive());
    EXPECT_EQ(compterTraces(QStringLiteral("PbBNePasCouperLesAutresCartouches set to True")), 1);
    EXPECT_EQ(statut(2), QStringLiteral("1"));
}

TEST_F(MoteurTest, Chaining_TheChainedStartCutsOnlyAtTheEndOfItsFadeIn)
{
    // A1 (4 s, start-next at 2000 ms, Link down) starts A2 in a column exclusive with itself.
    // The chained start cuts nothing; the end of A2's fade-in cuts, and A1, which started it, is
    // stopped anyway. Without a fade-in there is no end of a fade-in to wait for: A1 plays on
    // and ends by itself.
    struct Cas {
        int32_t fonduEntree;
        bool coupe;
    };
    for (const Cas& cas : {Cas{1500, true}, Cas{0, false}}) {
        SetUp();
        FrmSetup::instance()->CheckExcluColA[0]->setValue(1);
        Cartouches[0].SoundDuration = 4000;
        Cartouches[0].StartNextPosition = 2000;
        ASSERT_TRUE(charger(0, son(QStringLiteral("a.wav"), 4000)));
        Cartouches[1].SoundDuration = 5000;
        Cartouches[1].FadeInDuration = cas.fonduEntree;
        ASSERT_TRUE(charger(1, son(QStringLiteral("b.wav"), 5000)));
        mur()->SftButtonLink[0]->setChecked(true);
        mur()->SftButtonPlay[0]->click();
        avancer(2000);
        ASSERT_EQ(statut(1), QStringLiteral("3")) << cas.fonduEntree;
        EXPECT_EQ(statut(0), QStringLiteral("3")) << cas.fonduEntree;
        // A2 started at about 1980 ms: its fade-in runs until about 3480 ms.
        avancer(1400);
        EXPECT_EQ(statut(0), QStringLiteral("3")) << cas.fonduEntree;
        avancer(300);
        EXPECT_EQ(statut(0) == QStringLiteral("3"), !cas.coupe) << cas.fonduEntree;
        EXPECT_EQ(
            compterTraces(QStringLiteral("StopDisabled = True and changed to False : Cart stopped anyway")),
            cas.coupe ? 1 : 0)
            << cas.fonduEntree;
        EXPECT_EQ(compterTraces(QStringLiteral("SoundDone: A1")), 0) << cas.fonduEntree;
        avancer(500);
        EXPECT_EQ(statut(0), QStringLiteral("1")) << cas.fonduEntree;
        EXPECT_EQ(compterTraces(QStringLiteral("SoundDone: A1")), cas.coupe ? 0 : 1) << cas.fonduEntree;
        EXPECT_EQ(statut(1), QStringLiteral("3")) << cas.fonduEntree;
    }
}

TEST_F(MoteurTest, Chaining_FadeOutEndStopsThroughTheCartWall)
{
    const QString f = son(QStringLiteral("a.wav"), 5000);
    ASSERT_TRUE(charger(0, f));
    ASSERT_TRUE(jouer(0));
    declencher(0, 4);
    pomper();
    EXPECT_EQ(
        compterTraces(QStringLiteral("|Sub: FrmDirectX:Amp3dj_TriggerReached:J>Frm_Main:Btn_Stop_Click")), 1);
    EXPECT_EQ(statut(0), QStringLiteral("1"));
    // With the Stop button disabled the cart wall only traces.
    ASSERT_TRUE(jouer(0));
    mur()->SftButtonStop[0]->setEnabled(false);
    declencher(0, 4);
    EXPECT_EQ(compterTraces(QStringLiteral(
                  "SftButtonStop Disabled: No Action |Sub: FrmDirectX:Amp3dj_TriggerReached:J")),
              1);
    EXPECT_EQ(statut(0), QStringLiteral("3"));
}

// ---- Play display --------------------------------------------------------------------------------

TEST_F(MoteurTest, Display_ClockAndOnlyPlayingCarts)
{
    Lib_Public::SetMaintenant([] { return QDateTime(QDate(2026, 3, 4), QTime(9, 5, 7)); });
    ASSERT_TRUE(charger(0, son(QStringLiteral("a.wav"), 5000)));
    mur()->LabelCartoucheChrono[0]->setText(QStringLiteral("x"));
    hote()->TimerMain_Timer();
    EXPECT_EQ(mur()->LabelHorloge[0]->text(), QStringLiteral("09:05:07"));
    EXPECT_EQ(mur()->LabelCartoucheChrono[0]->text(), QStringLiteral("x"));
    // The clock is written once a second: the ticks within a second keep it, the next second
    // shows.
    Lib_Public::SetMaintenant([] { return QDateTime(QDate(2026, 3, 4), QTime(9, 5, 7, 900)); });
    hote()->TimerMain_Timer();
    EXPECT_EQ(mur()->LabelHorloge[0]->text(), QStringLiteral("09:05:07"));
    Lib_Public::SetMaintenant([] { return QDateTime(QDate(2026, 3, 4), QTime(9, 5, 8)); });
    hote()->TimerMain_Timer();
    Lib_Public::SetMaintenant({});
    EXPECT_EQ(mur()->LabelHorloge[0]->text(), QStringLiteral("09:05:08"));
}

TEST_F(MoteurTest, Display_CountdownByPhaseRoundedHalfToEven)
{
    const QString f = son(QStringLiteral("a.wav"), 20000);
    TypeCartouche& c = Cartouches[0];
    ASSERT_TRUE(charger(0, f));
    ASSERT_TRUE(jouer(0));
    avancer(1000);
    const int32_t p = position(0);
    struct Cas {
        int32_t intro, jeu, duree, hookFin;
        int16_t hook;
        const char* attendu;
    };
    const Cas cas[] = {
        {p + 2500, 0, 0, 0, 0, "0:02"},         // in the intro: to its end (2.5 s shows 2)
        {p - 1, p + 3500, 0, 0, 0, "0:04"},     // after it: to the play duration (3.5 s shows 4)
        {0, p - 1, p + 65000, 0, 0, "1:05"},    // past the play duration: to the end of the sound
        {p + 9000, 0, 0, p + 7000, 1, "0:07"},  // the hook box: to the hook's end
    };
    for (const Cas& k : cas) {
        c.IntroPosition = k.intro;
        c.PlayDuration = k.jeu;
        c.SoundDuration = k.duree;
        c.HookEndPosition = k.hookFin;
        mur()->CheckHook[0]->setValue(k.hook);
        hote()->TimerMain_Timer();
        EXPECT_EQ(mur()->LabelCartoucheChrono[0]->text(), QString::fromLatin1(k.attendu)) << k.attendu;
    }
}

TEST_F(MoteurTest, Display_ProgressAndIntroBarPaintOnlyTheNewBand)
{
    const QString f = son(QStringLiteral("a.wav"), 10000);
    TypeCartouche& c = Cartouches[0];
    c.SoundDuration = 10000;
    c.IntroPosition = 2000;
    c.StartNextPosition = 6000;
    c.PlayDuration = 6000;
    ASSERT_TRUE(charger(0, f));
    PictureBox* forme = mur()->PictureBMPCartouche[0];
    PictureBox* intro = mur()->PictureBMPIntro[0];
    ASSERT_EQ(intro->Tag, QStringLiteral("1"));
    ASSERT_TRUE(jouer(0));
    const double largeur = forme->ScaleWidth();
    avancer(1000);
    hote()->TimerMain_Timer();
    EXPECT_EQ(intro->Tag, QStringLiteral("2"));
    EXPECT_FALSE(intro->isHidden());
    const int32_t x1 = static_cast<int32_t>(std::nearbyint(largeur / 10000 * position(0)));
    EXPECT_EQ(c.ProgressPixel, x1 + 1);
    EXPECT_EQ(forme->Point(x1, 1), couleur(16));
    EXPECT_EQ(intro->Point(1, 1), couleur(16));
    EXPECT_GT(c.IntroPixel, intro->ScaleWidth() / 2 - 2);

    avancer(2000);
    hote()->TimerMain_Timer();
    EXPECT_EQ(intro->Tag, QStringLiteral("1"));
    EXPECT_TRUE(intro->isHidden());
    EXPECT_EQ(forme->Point(c.ProgressPixel - 1, 1), couleur(17));
    // The earlier band keeps its colour: only the new band was painted.
    EXPECT_EQ(forme->Point(x1, 1), couleur(16));

    avancer(4000);
    hote()->TimerMain_Timer();
    EXPECT_EQ(forme->Point(c.ProgressPixel - 1, 1), couleur(18));

    // Without a duration nothing is painted.
    const int32_t avant = c.ProgressPixel;
    c.SoundDuration = 0;
    avancer(500);
    hote()->TimerMain_Timer();
    EXPECT_EQ(c.ProgressPixel, avant);
}

TEST_F(MoteurTest, Display_LoopPaintsFromItsStartAndRedrawsWhenItStartsOver)
{
    const QString f = son(QStringLiteral("a.wav"), 10000);
    TypeCartouche& c = Cartouches[0];
    c.SoundDuration = 10000;
    c.IntroPosition = 1000;
    c.LoopStartPosition = 5000;
    c.LoopEndPosition = 6000;
    ASSERT_TRUE(charger(0, f));
    mur()->SftButtonLoop[0]->setChecked(true);
    ASSERT_TRUE(jouer(0, 5000, 6000, true));
    PictureBox* forme = mur()->PictureBMPCartouche[0];
    const double largeur = forme->ScaleWidth();
    avancer(100);
    hote()->TimerMain_Timer();
    const int32_t depart = static_cast<int32_t>(std::nearbyint(largeur / 10000 * 5000));
    // Nothing left of the loop start was painted.
    EXPECT_NE(forme->Point(depart - 3, 1), couleur(17));
    EXPECT_EQ(forme->Point(depart + 1, 1), couleur(17));
    avancer(800);
    hote()->TimerMain_Timer();
    const int32_t loin = c.ProgressPixel - 1;
    avancer(400);  // past the loop end: back near its start
    hote()->TimerMain_Timer();
    // The waveform was drawn again: the far band is gone, painting restarts at the loop start.
    EXPECT_NE(forme->Point(loin, 1), couleur(17));
    EXPECT_LT(c.ProgressPixel, loin);
}

// Carts whose file announces less than it holds (a file joined from pieces announces its first):
// once decoding finds the true length while one of them plays, the waveform and markers of both,
// and the chrono of the one at rest, are drawn as those of a cart loaded with that length.
TEST_F(MoteurTest, Display_TheWaveformFollowsTheTrueLengthOfAJoinedFile)
{
    const player_test::JoinedKind joint = player_test::joinedKinds()[0];
    const QString f = dossier_.filePath(QLatin1String(joint.name));
    ASSERT_TRUE(player_test::makeJoinedKind(f, joint));
    const double decode = player_test::decodedSeconds(f);
    const int32_t annonce = ::Amp3dj::FileDurationMs(f);
    ASSERT_LT(annonce, decode * 1000 - 1000) << "the file no longer announces less than it holds";
    auto remplir = [&](int n, int32_t duree) { return chargerAvecDuree(n, f, duree); };
    auto forme = [](int n) { return mur()->PictureBMPCartouche[static_cast<size_t>(n)]->grab().toImage(); };
    auto chrono = [](int n) { return mur()->LabelCartoucheChrono[static_cast<size_t>(n)]->grab().toImage(); };
    ASSERT_TRUE(remplir(0, annonce));
    ASSERT_TRUE(remplir(1, annonce));
    const QImage annoncee = forme(0);
    const QImage chronoAnnonce = chrono(1);

    ASSERT_TRUE(jouer(0));
    for (int pas = 0; pas < 60 && Cartouches[0].SoundDuration < decode * 1000 - 50; ++pas)
        avancer(100);
    const int32_t vraie = Cartouches[0].SoundDuration;
    ASSERT_NEAR(vraie, decode * 1000, 50) << "the true length was not found";
    ASSERT_TRUE(remplir(2, vraie));
    for (int n : {0, 1}) {
        SCOPED_TRACE(n);
        EXPECT_TRUE(forme(n) == forme(2)) << "the waveform is not drawn as for its true length";
    }
    EXPECT_FALSE(forme(0) == annoncee);
    EXPECT_TRUE(chrono(1) == chrono(2)) << "the chrono at rest does not show the true play duration";
    EXPECT_FALSE(chrono(1) == chronoAnnonce);
}

// A chained Ogg file (a stream recorded track by track: here thirty parts of 20 s) whose cart the
// bank remembers with another length (what an older reading kept): the file tells its whole length
// at the load, and the cart takes it there, its chrono drawn at once as for a cart loaded with that
// length, not the length remembered until a decode of the whole file ends.
TEST_F(MoteurTest, Display_AChainedFileShowsItsWholeLengthFromItsLoad)
{
    const QString partie = dossier_.filePath(QStringLiteral("partie.opus"));
    ASSERT_TRUE(
        player_test::makeMedia(partie, QStringLiteral("sine=frequency=1000:sample_rate=48000:duration=20"),
                               {QStringLiteral("-ac"), QStringLiteral("1"), QStringLiteral("-c:a"),
                                QStringLiteral("libopus"), QStringLiteral("-b:a"), QStringLiteral("16k")}));
    const QString f = dossier_.filePath(QStringLiteral("enregistrement.opus"));
    ASSERT_TRUE(player_test::makeLongChain(f, partie, 30));
    const int32_t longueur = ::Amp3dj::FileDurationMs(f);
    ASSERT_NEAR(longueur, 600000, 50);
    auto remplir = [&](int n, int32_t duree) { return chargerAvecDuree(n, f, duree); };
    auto chrono = [](int n) { return mur()->LabelCartoucheChrono[static_cast<size_t>(n)]->grab().toImage(); };
    ASSERT_TRUE(remplir(0, 1000));
    EXPECT_EQ(Cartouches[0].SoundDuration, longueur);
    ASSERT_TRUE(remplir(1, longueur));
    EXPECT_EQ(mur()->LabelCartoucheChrono[0]->text(), QStringLiteral("10:00"));
    EXPECT_TRUE(chrono(0) == chrono(1)) << "the chrono does not show the whole length at the load";
}

TEST_F(MoteurTest, Display_FlashingInTheLastFiveSeconds)
{
    const QString f = son(QStringLiteral("a.wav"), 10000);
    TypeCartouche& c = Cartouches[0];
    ASSERT_TRUE(charger(0, f));
    ASSERT_TRUE(jouer(0));
    avancer(500);
    QWidget* panneau = mur()->PictureCartouche[0];
    peindre(panneau, couleur(1));
    c.SoundDuration = position(0) + 4500;
    std::vector<int32_t> vus;
    for (int i = 0; i < 3; ++i) {
        hote()->TimerMain_Timer();
        vus.push_back(fond(panneau));
    }
    EXPECT_EQ(vus, (std::vector<int32_t>{couleur(0), couleur(1), couleur(0)}));
    EXPECT_EQ(fond(mur()->SftButtonNoCartouche[0]), fond(panneau));
    EXPECT_EQ(fond(mur()->SftButtonNoCartoucheRed[0]), fond(panneau));

    // A cart chained into the next one does not flash.
    mur()->SftButtonLink[0]->setChecked(true);
    hote()->TimerMain_Timer();
    EXPECT_EQ(fond(panneau), couleur(0));
    mur()->SftButtonLink[0]->setChecked(false);

    // Back above 5 s (a loop): the loaded colour gives way to the playing one.
    c.SoundDuration = position(0) + 8000;
    hote()->TimerMain_Timer();
    EXPECT_EQ(fond(panneau), couleur(1));

    // Flashing off: the playing colour stays.
    FrmSetup::instance()->CheckColonnes[1]->setValue(0);
    c.SoundDuration = position(0) + 3000;
    peindre(panneau, couleur(0));
    hote()->TimerMain_Timer();
    EXPECT_EQ(fond(panneau), couleur(1));
    hote()->TimerMain_Timer();
    EXPECT_EQ(fond(panneau), couleur(1));
    FrmSetup::instance()->CheckColonnes[1]->setValue(1);

    // Inside a short intro nothing flashes.
    c.IntroPosition = position(0) + 2000;
    hote()->TimerMain_Timer();
    hote()->TimerMain_Timer();
    EXPECT_EQ(fond(panneau), couleur(1));
}

TEST_F(MoteurTest, Display_ShutdownStopsTheTimer)
{
    hote()->TimerMain->start();
    PbBQuitterApplication = true;
    hote()->TimerMain_Timer();
    PbBQuitterApplication = false;
    EXPECT_FALSE(hote()->TimerMain->isActive());
}

// ---- Unload (last: the host loads again after it) --------------------------------------------------

TEST_F(MoteurTest, Unload_CancelKeepsEverythingElseStopsAllWithoutCommands)
{
    FrmSetup::instance()->CheckReseauOut[0]->setValue(1);
    FrmSetup::instance()->TexteUDPIPCible[0]->setText(QStringLiteral("127.0.0.2"));
    FrmSetup::instance()->TexteUDPPortCible[0]->setText(QStringLiteral("5999"));
    ASSERT_TRUE(charger(3, son(QStringLiteral("a.wav"), 5000)));
    ASSERT_TRUE(jouer(3));
    hote()->TimerMain->start();
    FrmDirectX::Unload(1);
    EXPECT_TRUE(hote()->TimerMain->isActive());
    EXPECT_TRUE(PbBFrmDirectXOuverte);
    EXPECT_EQ(hote()->Amp3dj[3]->GetPlayerStatus(0), Amp3dj::Playing);

    FrmMsg::instance();
    effacerTraces();
    FrmDirectX::Unload(0);
    EXPECT_FALSE(hote()->TimerMain->isActive());
    EXPECT_FALSE(PbBFrmDirectXOuverte);
    EXPECT_NE(hote()->Amp3dj[3]->GetPlayerStatus(0), Amp3dj::Playing);
    EXPECT_EQ(FrmMsg::instance()->LabelMsgInit->text(),
              QStringLiteral("Trelvin: Fermeture en cours: FrmDirectX 24/24"));
    EXPECT_EQ(compterTraces(QStringLiteral("UDP: Send Data:")), 0);
    FrmMsg::Unload();

    FrmDirectX::Load();
    hote()->TimerMain->stop();
    EXPECT_TRUE(PbBFrmDirectXOuverte);
}
