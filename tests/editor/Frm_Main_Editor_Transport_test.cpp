// The editor's transport through its four latching buttons, pressed with the mouse: which layer
// member each press runs, the three messages of the layer's codes, the raising of the buttons and
// the 250 ms repeat guard (on a clock the test moves).
#include "EditeurFixture.h"

using editeur::compterRapports;
using editeur::compterTraces;
using editeur::pomper;

namespace {

const QString kCarte = QStringLiteral(
    "Carte son non valide, ou occupée par une autre application\r\n\r\nOu carte son PCX paramétrée en "
    "PCXZodid");
const QString kOccupe = QStringLiteral("Player occupé. Veuillez patienter.");
const QString kTampon = QStringLiteral("Impossible de créer le Buffer DirectSound");

}  // namespace

class TransportTest : public EditeurTest {
public:
    void SetUp() override
    {
        EditeurTest::SetUp();
        Lib_Systeme::SetClockSource([this] { return horloge_; });
        w_ = ouvrir();
        w_->show();
    }
    // Moves the clock past the guard, then presses the button.
    void presser(int bouton, int64_t apresMs = 1000)
    {
        horloge_ += apresMs;
        cliquer(w_->SftButtonMagneto[static_cast<size_t>(bouton)]);
    }
    bool enfonce(int bouton) const { return w_->SftButtonMagneto[static_cast<size_t>(bouton)]->isChecked(); }
    QStringList textesBoites() const
    {
        QStringList t;
        for (const auto& r : boites_.requests()) {
            t << r.prompt;
            EXPECT_EQ(r.style, 65584);
            EXPECT_EQ(r.title, w_->Caption());
        }
        return t;
    }

    int64_t horloge_ = 100;  // the program started a moment ago: the first press still passes
    Frm_Main_Editor* w_ = nullptr;
};

TEST_F(TransportTest, LayerCodesBecomeMessagesOrReports)
{
    struct Cas {
        const char* membre;
        int bouton;
        int32_t code;
        QString boite;  // empty: reported in the trace instead
    };
    const Cas cas[] = {
        {"PlaySound", 0, -140, kTampon},
        {"PlaySound", 0, -110, kOccupe},
        {"PlaySound", 0, -5, kCarte},
        {"PlaySound", 0, -100, QString()},
        {"PlaySoundRange", 1, -140, QString()},
        {"PlaySoundRange", 1, -110, kOccupe},
        {"PlaySoundRange", 1, -5, kCarte},
        {"WaveformAnalyzer.GetSelection", 1, -110, kOccupe},
        {"WaveformAnalyzer.GetSelection", 1, -20, QString()},
        {"PauseSound", 2, -5, kCarte},
        {"PauseSound", 2, -110, QString()},
    };
    f().forceSelection(1, 1000, 2000);
    for (const auto& c : cas) {
        SCOPED_TRACE(std::string(c.membre) + " " + std::to_string(c.code));
        f().forceResult(QLatin1String(c.membre), c.code);
        boites_.clear();
        editeur::effacerTraces();
        presser(c.bouton);
        EXPECT_TRUE(enfonce(c.bouton));  // a failed press leaves its button down
        if (c.boite.isEmpty()) {
            EXPECT_TRUE(textesBoites().isEmpty());
            const QString libelle = QString::fromLatin1(c.membre).remove(QStringLiteral("WaveformAnalyzer."));
            EXPECT_EQ(compterRapports(libelle), 1);
        } else {
            EXPECT_EQ(textesBoites(), QStringList{c.boite});
        }
        f().forceResult(QLatin1String(c.membre), 0);
        // Released: nothing plays, so Stop raises the four buttons without calling the layer.
        f().clearCalls();
        presser(c.bouton);
        for (int b = 0; b < 4; ++b)
            EXPECT_FALSE(enfonce(b));
        EXPECT_EQ(f().countCalls(QStringLiteral("StopSound")), 0);
    }
}

TEST_F(TransportTest, PlayPauseResumeStop)
{
    f().forceSelection(1, 1000, 2000);
    presser(1);
    EXPECT_TRUE(f().called(QStringLiteral("PlaySoundRange(1000,2000)")));
    EXPECT_TRUE(enfonce(1));
    f().forceResult(QStringLiteral("GetPlayerStatus"), 1);
    presser(2);
    EXPECT_TRUE(f().called(QStringLiteral("PauseSound")));
    EXPECT_TRUE(PbBEditeurPause);
    EXPECT_EQ(compterTraces(QStringLiteral("PauseSound |Sub: Frm_Main_Editor:BtnEcouteClick")), 1);
    presser(2);
    EXPECT_TRUE(f().called(QStringLiteral("ResumeSound")));
    EXPECT_FALSE(PbBEditeurPause);
    EXPECT_EQ(compterTraces(QStringLiteral("ResumeSound |Sub: Frm_Main_Editor:BtnEcouteClick")), 1);
    presser(2);
    // Stop while paused or playing: StopSound, then the four buttons up.
    presser(3);
    EXPECT_TRUE(f().called(QStringLiteral("StopSound")));
    for (int b = 0; b < 4; ++b)
        EXPECT_FALSE(enfonce(b)) << b;
    // StopSound answering -100 or -1: no message, no report, the buttons stay down.
    for (int32_t code : {-100, -1}) {
        presser(0);
        f().forceResult(QStringLiteral("StopSound"), code);
        editeur::effacerTraces();
        presser(3);
        EXPECT_TRUE(enfonce(0));
        EXPECT_TRUE(enfonce(3));
        EXPECT_EQ(compterRapports(QStringLiteral("StopSound")), 0);
        EXPECT_TRUE(boites_.requests().empty());
        // Stop clicked up does nothing.
        f().clearCalls();
        presser(3);
        EXPECT_EQ(f().calls().filter(QStringLiteral("Sound")).size(), 0);
        f().forceResult(QStringLiteral("StopSound"), 0);
        w_->SftButtonMagneto[3]->setChecked(true);
        presser(3);
        presser(3);
    }
}

TEST_F(TransportTest, PlaySelectionWithoutSelectionPlaysNothing)
{
    f().forceSelection(0, 0, 0);
    presser(1);
    EXPECT_EQ(f().countCalls(QStringLiteral("PlaySoundRange")), 0);
    EXPECT_TRUE(enfonce(1));
}

TEST_F(TransportTest, RepeatGuardSwallowsPressesWithin250Ms)
{
    // Times after the last press that passed.
    struct Cas {
        int64_t ecart;
        bool passe;
    };
    const Cas cas[] = {{0, true}, {100, false}, {249, false}, {250, true}, {50, false}, {400, true}};
    f().forceResult(QStringLiteral("GetPlayerStatus"), 1);  // a release runs StopSound
    f().clearCalls();
    int64_t dernier = horloge_;
    int attendus = 0;
    for (const auto& c : cas) {
        horloge_ = dernier + c.ecart;
        cliquer(w_->SftButtonMagneto[0]);
        if (c.passe) {
            dernier = horloge_;
            ++attendus;
        }
        // The button flips either way; only the layer call is swallowed.
        EXPECT_EQ(f().countCalls(QStringLiteral("PlaySound")) + f().countCalls(QStringLiteral("StopSound")),
                  attendus)
            << c.ecart;
    }
    // A call with no button refreshes the guard: a press right after it is swallowed.
    horloge_ += 1000;
    w_->BtnEcouteClick(4);
    f().clearCalls();
    presser(0, 100);
    EXPECT_TRUE(f().calls().isEmpty());
}

TEST_F(TransportTest, EndOfPlaybackRaisesTheButtonsEvenRightAfterAPress)
{
    presser(0);
    ASSERT_TRUE(enfonce(0));
    f().raiseSoundPlaybackPlaying();
    pomper();
    f().forceResult(QStringLiteral("GetPlayerStatus"), 0);
    // The sound ends 100 ms after the press: the program's own Stop is no press and passes.
    horloge_ += 100;
    f().raiseSoundPlaybackDone();
    pomper();
    for (int b = 0; b < 4; ++b)
        EXPECT_FALSE(enfonce(b)) << b;
    EXPECT_EQ(w_->Panel(4), QStringLiteral("Repos"));
    EXPECT_FALSE(PbBEditeurLectureEnCours);
    // The user's presses still meet the guard.
    presser(0, 300);
    f().clearCalls();
    presser(0, 100);
    EXPECT_TRUE(f().calls().filter(QStringLiteral("Sound")).isEmpty());
}
