// The quick operations beside the toolbar, clicked on the editor window over the layer's test
// double: the requests each makes from its controls and the selection, the refusals (reported,
// the please-wait window closed, nothing marked), the silence of the selection inserted after its
// delete (and dropped when the delete fails), and the end zone of the silence cut taken from the
// sound the start cut left.
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include "EditionFixture.h"

using editeur::compterRapports;
using editeur::pomper;

// Clicks the real buttons and reads the requests the double recorded. The tests that follow an
// edit to its end call repondre() first; the others look at the request or its refusal alone.
class OperationsTest : public EditionTest {
public:
    void SetUp() override
    {
        EditionTest::SetUp();
        // Both effects are accepted by default; the refusal test makes them fail in turn, then
        // puts the 0 back.
        for (const char* membre : {"Effects.VolumeSlidingApply", "Effects.PlaybackRateApply"})
            f().forceResult(QLatin1String(membre), 0);
    }

    // The index picks the button: 0 fades in, 1 fades out, 2 silences the selection, 3 inserts a
    // silence, 4 cuts the silence at the ends and 5 fits a target duration. The events are pumped
    // before returning, so that what the click queued has run when the caller checks.
    void cliquerOperation(int i)
    {
        QTest::mouseClick(w_->ImageOperation[static_cast<size_t>(i)], Qt::LeftButton);
        pomper();
    }
};

TEST_F(OperationsTest, EachOperationAsksForItsEditFromItsControls)
{
    struct Cas {
        const char* nom;
        int operation;
        int32_t existe, debut, fin;
        const char* texteSilence;
        const char* cible;
        int32_t duree;
        const char* attendu;
    };
    // The rate is the change in percent that brings the duration to the target, typed in thousands
    // of the layer's unit: 60000 for a target of 50 gives 60000 / 50000 = 1.2, so 20, and for 120
    // gives 0.5, so -50. It covers the whole sound even with a selection. The silence's length is
    // the number at the head of its text, as a whole number; an empty text still sends a request,
    // of length 0.
    const Cas cas[] = {
        {"fade in, no selection", 0, 0, 0, 0, "1000", "0", 65250,
         "Effects.VolumeSlidingApply(0,-1,0,0,100,0)"},
        {"fade out from a cursor", 1, 1, 2000, 2000, "1000", "0", 65250,
         "Effects.VolumeSlidingApply(2000,-1,0,100,0,0)"},
        {"silence with a unit", 3, 0, 0, 0, "1000 ms", "0", 65250, "InsertSilence(0,1000)"},
        {"silence of 2.5 at the selection", 3, 1, 4000, 6000, "2.5", "0", 65250, "InsertSilence(4000,2)"},
        {"silence of nothing", 3, 0, 0, 0, "", "0", 65250, "InsertSilence(0,0)"},
        {"shorter", 5, 1, 1000, 2000, "1000", "50", 60000, "Effects.PlaybackRateApply(0,-1,20)"},
        {"longer", 5, 0, 0, 0, "1000", "120", 60000, "Effects.PlaybackRateApply(0,-1,-50)"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        effacerAppels();
        f().forceSelection(c.existe, c.debut, c.fin);
        f().forceResult(QStringLiteral("SoundDuration"), c.duree);
        w_->TexteLngSilence->setText(QString::fromUtf8(c.texteSilence));
        w_->TexteTargetDuration->setText(QLatin1String(c.cible));
        cliquerOperation(c.operation);
        EXPECT_TRUE(f().called(QLatin1String(c.attendu))) << f().calls().join(u' ').toStdString();
        // The please-wait window stays up until the edit ends.
        EXPECT_NE(PbBFrmMsgOuverte, 0);
        if (c.operation == 3) {
            EXPECT_TRUE(f().called(QStringLiteral("WaveformAnalyzer.SetSelection(0,0,0)")));
        }
        // Closed by hand, so that in the next case an open window can come from its own click
        // alone.
        Lib_Public::AfficherFrmMsg(0, QString());
    }
    EXPECT_TRUE(boites_.requests().empty());
}

TEST_F(OperationsTest, RefusalsAreReportedCloseThePleaseWaitWindowAndMarkNothing)
{
    struct Cas {
        int operation;
        const char* membre;
        const char* libelle;
    };
    const Cas cas[] = {{0, "Effects.VolumeSlidingApply", "VolumeSlidingApply"},
                       {1, "Effects.VolumeSlidingApply", "VolumeSlidingApply"},
                       {2, "DeleteRange", "DeleteRange"},
                       {3, "InsertSilence", "InsertSilence"},
                       {4, "RemoveSilence", "RemoveSilence"},
                       {5, "Effects.PlaybackRateApply", "PlaybackRateApply"}};
    // A selection with a length and a usable target are needed for operations 2 and 5 to get as
    // far as the layer, whose refusal is tested here.
    f().forceSelection(1, 1000, 3000);
    w_->TexteTargetDuration->setText(QStringLiteral("50"));
    for (const auto& c : cas) {
        SCOPED_TRACE(c.operation);
        editeur::effacerTraces();
        f().forceResult(QLatin1String(c.membre), -110);
        cliquerOperation(c.operation);
        EXPECT_EQ(compterRapports(QLatin1String(c.libelle)), 1);
        EXPECT_EQ(PbBFrmMsgOuverte, 0);
        // Matters for operation 2: a silence left pending by a refused delete would be inserted at
        // some later analysis.
        EXPECT_FALSE(w_->PvBInsertionSilenceEnAttente);
        EXPECT_EQ(w_->Panel(5), QString());
        f().forceResult(QLatin1String(c.membre), 0);
    }
    // The handler's own refusals: nothing to silence, no target duration.
    effacerAppels();
    // No selection, then a mere cursor: neither has a length to silence, so no delete is asked for
    // and no message box appears.
    for (auto selection : {std::array<int32_t, 3>{0, 0, 0}, std::array<int32_t, 3>{1, 2000, 2000}}) {
        f().forceSelection(selection[0], selection[1], selection[2]);
        cliquerOperation(2);
        EXPECT_EQ(PbBFrmMsgOuverte, 0);
    }
    for (const char* cible : {"0", "", "abc"}) {
        w_->TexteTargetDuration->setText(QLatin1String(cible));
        cliquerOperation(5);
        EXPECT_EQ(PbBFrmMsgOuverte, 0);
    }
    EXPECT_EQ(f().countCalls(QStringLiteral("DeleteRange")), 0);
    EXPECT_EQ(f().countCalls(QStringLiteral("Effects.")), 0);
    // One box for each unusable target: zero, empty and not a number.
    ASSERT_EQ(boites_.requests().size(), 3u);
    for (const auto& r : boites_.requests()) {
        EXPECT_EQ(r.prompt, QStringLiteral("Vous devez saisir une durée cible"));
        EXPECT_EQ(r.title, w_->Caption());
    }
    EXPECT_EQ(w_->Panel(5), QString());
}

TEST_F(OperationsTest, SilencedSelectionIsInsertedAfterASuccessfulDeleteOnly)
{
    repondre();
    f().forceSelection(1, 1000, 3000);
    // The failed delete goes first, so the success after it also shows that nothing of the failure
    // lingers.
    for (int32_t resultat : {0, 1}) {
        SCOPED_TRACE(resultat);
        effacerAppels();
        resultats_ = {resultat};
        // Read before the click, because the edit may already end while the click's events are
        // pumped; read later, the wait below could miss it.
        const int avant = w_->PvIEditionsTerminees;
        cliquerOperation(2);
        ASSERT_TRUE(attendre([&] { return w_->PvIEditionsTerminees > avant; }));
        ASSERT_TRUE(attendreRepos());
        EXPECT_TRUE(f().called(QStringLiteral("DeleteRange(1000,3000)")));
        // A later analysis of a failed delete's sound inserts nothing.
        if (resultat == 0) {
            f().raiseWaveAnalysisDone();
            pomper();
        }
        // The silence takes the place and length of what was deleted: from 1000, for 3000 - 1000 =
        // 2000.
        EXPECT_EQ(f().called(QStringLiteral("InsertSilence(1000,2000)")), resultat == 1);
        EXPECT_FALSE(w_->PvBInsertionSilenceEnAttente);
        EXPECT_EQ(w_->Panel(5), resultat == 1 ? QStringLiteral("*") : QString());
    }
}

TEST_F(OperationsTest, BothEndsCutTheEndZoneOfTheShortenedSound)
{
    repondre();
    f().forceResult(QStringLiteral("SoundDuration"), 12000);
    // The first cut shortens the sound from 12000 to 10000. The end zone is the last 5000 of what
    // is left, 5000 to 10000; taken from the old duration it would be 7000 to 12000, past the new
    // end.
    surEdition_ = [&](const QString&) { f().forceResult(QStringLiteral("SoundDuration"), 10000); };
    w_->ComboTrim->setCurrentIndex(2);  // "Deux"
    cliquerOperation(4);
    EXPECT_EQ(f().calls().filter(QStringLiteral("RemoveSilence")),
              (QStringList{QStringLiteral("RemoveSilence(0,5000,104,500)"),
                           QStringLiteral("RemoveSilence(5000,10000,104,500)")}));
    ASSERT_TRUE(attendreRepos());
    // "Début" and "Fin" alone on a sound shorter than a zone both treat all of it.
    for (int choix : {0, 1}) {
        effacerAppels();
        // No more shortening, so the duration stays at the 3000 forced below.
        surEdition_ = nullptr;
        f().forceResult(QStringLiteral("SoundDuration"), 3000);
        w_->ComboTrim->setCurrentIndex(choix);
        cliquerOperation(4);
        // A zone is at most 5000 long and is held within the sound: the start zone stops at 3000,
        // and the end zone, which would begin at 3000 - 5000 = -2000, begins at 0.
        EXPECT_EQ(f().calls().filter(QStringLiteral("RemoveSilence")),
                  QStringList{QStringLiteral("RemoveSilence(0,3000,104,500)")});
        ASSERT_TRUE(attendreRepos());
    }
}
