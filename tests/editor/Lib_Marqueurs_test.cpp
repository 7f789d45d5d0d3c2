// Markers through the Marqueurs menu and the layer's line and selection events: their rows, lines,
// colours, the overlap refusal, the cut of the sound inside them (one edit at a time, greatest
// begin first, each marker once), the bounds of a dragged line and the selection that follows.
#include <QAction>
#include <QLabel>
#include <QTimer>

#include "EditeurFixture.h"
#include "carts/Frm_Main.h"

using editeur::compterRapports;
using editeur::compterTraces;
using editeur::pomper;

class MarqueursTest : public EditeurTest {
public:
    void SetUp() override
    {
        EditeurTest::SetUp();
        w_ = ouvrir();
        w_->show();
    }

    // Adds a marker over a selection through the menu.
    void ajouter(int32_t debut, int32_t fin)
    {
        f().forceSelection(1, debut, fin);
        w_->MnuMarqueursAdd->trigger();
        pomper();
    }

    // Stands for the layer while the cut runs: each accepted DeleteRange is followed by the edit's
    // events (and, after a success, the reload's analysis), as the layer posts them.
    void repondreAuxCoupes(int32_t resultat)
    {
        auto* t = new QTimer(w_);
        QObject::connect(t, &QTimer::timeout, [this, resultat] {
            const int coupes = f().countCalls(QStringLiteral("DeleteRange"));
            if (coupes > coupesVues_) {
                coupesVues_ = coupes;
                f().raiseSoundEditStarted(1);
                f().raiseSoundEditDone(1, resultat);
            }
            const int analyses = f().countCalls(QStringLiteral("WaveformAnalyzer.AnalyzeFullSound"));
            if (analyses > analysesVues_) {
                analysesVues_ = analyses;
                f().raiseWaveAnalysisStart();
                f().raiseWaveAnalysisDone();
            }
        });
        t->start(5);
    }

    QStringList coupes() const { return f().calls().filter(QStringLiteral("DeleteRange")); }

    Frm_Main_Editor* w_ = nullptr;
    int coupesVues_ = 0;
    int analysesVues_ = 0;
};

TEST_F(MarqueursTest, AddedMarkerHasItsLinesAndRows)
{
    // No selection or an empty one adds nothing.
    f().clearCalls();
    f().forceSelection(0, 0, 0);
    w_->MnuMarqueursAdd->trigger();
    ajouter(3000, 3000);
    EXPECT_EQ(f().countCalls(QStringLiteral("WaveformAnalyzer.VerticalLineAdd")), 0);
    EXPECT_TRUE(boites_.requests().empty());

    ajouter(65250, 130500);
    const int32_t vert = 4 + 256 * 255 + 65536 * 16;
    EXPECT_TRUE(
        f().called(QStringLiteral("WaveformAnalyzer.VerticalLineAdd(1,Marqueur 1,65250,%1,1,1)").arg(vert)));
    EXPECT_TRUE(
        f().called(QStringLiteral("WaveformAnalyzer.VerticalLineAdd(2,Marqueur 1,130500,%1,1,1)").arg(vert)));
    ASSERT_EQ(w_->ListeMarqueurs[0]->count(), 1);
    EXPECT_EQ(w_->ListeMarqueurs[0]->item(0)->text(), QStringLiteral("  1.05.250   2.10.500"));
    EXPECT_EQ(w_->ListeMarqueurs[1]->item(0)->text(), QStringLiteral("00000652500000130500"));
    EXPECT_FALSE(w_->ListeMarqueurs[1]->isVisible());
    EXPECT_EQ(Lib_Marqueurs::TexteMarqueur(60000000, 60001001), QStringLiteral("1000.00.000 1000.01.001"));

    // The row shows in the marker list as drawn text.
    EXPECT_TRUE(w_->ListeMarqueurs[0]->isVisible());
}

TEST_F(MarqueursTest, SixteenthMarkerAfterAClearLooksLikeTheFirst)
{
    bool oui = false;
    Lib_Marqueurs::DelMarqueurs(oui);
    f().clearCalls();
    for (int k = 0; k < 16; ++k)
        ajouter(1000 * k * 2 + 1, 1000 * k * 2 + 500);
    const QStringList ajouts = f().calls().filter(QStringLiteral("VerticalLineAdd"));
    ASSERT_EQ(ajouts.size(), 32);
    struct Cas {
        int marqueur;
        int32_t couleur;
        int style;
    };
    const Cas cas[] = {{1, 4 + 256 * 255 + 65536 * 16, 1},    {2, 4 + 256 * 255 + 65536 * 16, 0},
                       {3, 4 + 256 * 255 + 65536 * 16, 2},    {4, 215 + 256 * 19 + 65536 * 198, 1},
                       {13, 12 + 256 * 230 + 65536 * 196, 1}, {15, 12 + 256 * 230 + 65536 * 196, 2},
                       {16, 4 + 256 * 255 + 65536 * 16, 1}};
    for (const auto& c : cas) {
        const QStringList champs =
            ajouts[(c.marqueur - 1) * 2].mid(ajouts[0].indexOf(u'(') + 1).chopped(1).split(u',');
        EXPECT_EQ(champs[0].toInt(), 2 * c.marqueur - 1);
        EXPECT_EQ(champs[1], QStringLiteral("Marqueur %1").arg(c.marqueur));
        EXPECT_EQ(champs[3].toInt(), c.couleur) << c.marqueur;
        EXPECT_EQ(champs[4].toInt(), c.style) << c.marqueur;
    }
    // After a clear the numbering starts again at line 1, "Marqueur 1".
    Lib_Marqueurs::DelMarqueurs(oui);
    f().clearCalls();
    ajouter(100, 200);
    EXPECT_TRUE(f().calls().first().startsWith(QStringLiteral("WaveformAnalyzer.GetSelection")));
    EXPECT_EQ(f().calls().filter(QStringLiteral("VerticalLineAdd")).first().left(46),
              QStringLiteral("WaveformAnalyzer.VerticalLineAdd(1,Marqueur 1,"));
}

TEST_F(MarqueursTest, OverlappingSelectionsAreRefusedEnclosureIncluded)
{
    ajouter(1000, 2000);
    f().forceLinePosition(1, 1000);
    f().forceLinePosition(2, 2000);
    struct Cas {
        int32_t debut, fin;
        bool refuse;
    };
    const Cas cas[] = {{500, 1000, true}, {2000, 3000, true},  {1200, 1800, true},
                       {500, 3000, true}, {2001, 3000, false}, {0, 999, false}};
    for (const auto& c : cas) {
        boites_.clear();
        const int avant = w_->ListeMarqueurs[0]->count();
        f().forceLinePosition(3, -1);
        f().forceLinePosition(4, -1);
        ajouter(c.debut, c.fin);
        EXPECT_EQ(w_->ListeMarqueurs[0]->count() - avant, c.refuse ? 0 : 1) << c.debut << " " << c.fin;
        ASSERT_EQ(boites_.requests().size(), c.refuse ? 1u : 0u);
        if (c.refuse) {
            EXPECT_EQ(boites_.requests()[0].prompt,
                      QStringLiteral("Ajout impossible: Chevauchement de marqueurs"));
            EXPECT_EQ(boites_.requests()[0].style, Vb::vbCritical + Vb::vbMsgBoxSetForeground);
            EXPECT_EQ(boites_.requests()[0].title, Frm_Main::instance()->windowTitle());
        } else {
            // Keep one marker only for the next case.
            bool non = false;
            Lib_Marqueurs::DelMarqueurs(non);
            ajouter(1000, 2000);
        }
    }
}

TEST_F(MarqueursTest, DeleteAllAsksFirst)
{
    ajouter(1000, 2000);
    ajouter(3000, 4000);
    boites_.answer(Vb::vbNo);
    w_->MnuMarqueursDel->trigger();
    pomper();
    ASSERT_EQ(boites_.requests().size(), 1u);
    EXPECT_EQ(boites_.requests()[0].prompt,
              QStringLiteral("Voulez-vous supprimer l'ensemble des marqueurs ?"));
    EXPECT_EQ(boites_.requests()[0].style, Vb::vbYesNo + Vb::vbQuestion + Vb::vbMsgBoxSetForeground);
    EXPECT_EQ(w_->ListeMarqueurs[0]->count(), 2);
    EXPECT_EQ(PbINbMarqueurs, 4);
    f().clearCalls();
    boites_.answer(Vb::vbYes);
    w_->MnuMarqueursDel->trigger();
    pomper();
    EXPECT_EQ(f().calls().filter(QStringLiteral("VerticalLineRemove")).size(), 4);
    EXPECT_EQ(w_->ListeMarqueurs[0]->count() + w_->ListeMarqueurs[1]->count(), 0);
    EXPECT_EQ(PbINbMarqueurs, 0);
    EXPECT_EQ(PbINumeroMarqueur, 0);
}

TEST_F(MarqueursTest, CutGoesFromTheGreatestBeginOneEditAtATime)
{
    ajouter(1000, 2000);  // lines 1, 2
    ajouter(5000, 6000);  // lines 3, 4
    ajouter(7000, 7500);  // lines 5, 6: moved below onto the first marker's begin
    const int32_t pos[] = {1000, 2000, 5000, 6000, 1000, 1500};
    for (int16_t i = 1; i <= 6; ++i)
        f().forceLinePosition(i, pos[i - 1]);
    repondreAuxCoupes(1);
    boites_.answer(Vb::vbYes);
    f().clearCalls();
    w_->MnuMarqueursDelSon[0]->trigger();
    pomper();
    EXPECT_EQ(boites_.requests()[0].prompt,
              QStringLiteral("Voulez-vous couper le son compris dans les marqueurs ?"));
    // Of two equal begins the marker added later is cut first.
    EXPECT_EQ(coupes(),
              QStringList({QStringLiteral("DeleteRange(5000,6000)"), QStringLiteral("DeleteRange(1000,1500)"),
                           QStringLiteral("DeleteRange(1000,2000)")}));
    EXPECT_EQ(compterTraces(QStringLiteral("Editor: Cut: Start: From 5000 to 6000 ms")), 1);
    EXPECT_EQ(compterTraces(QStringLiteral("Editor: Cut: End")), 3);
    EXPECT_FALSE(PbBEditeurCoupeEnCours);
    EXPECT_EQ(w_->ListeMarqueurs[0]->count(), 0);
    EXPECT_EQ(PbINbMarqueurs, 0);
    EXPECT_EQ(w_->Panel(5), QStringLiteral("*"));
}

TEST_F(MarqueursTest, EachMarkerIsCutOnceEvenWhenItsLinesStay)
{
    ajouter(1000, 2000);
    ajouter(5000, 6000);
    ajouter(8000, 9000);
    // Line 6 (the third marker's end) is gone: that marker is not cut to the end of the sound.
    const int32_t pos[] = {1000, 2000, 5000, 6000, 8000, -1};
    for (int16_t i = 1; i <= 6; ++i)
        f().forceLinePosition(i, pos[i - 1]);
    f().forceResult(QStringLiteral("WaveformAnalyzer.VerticalLineRemove"), -100);
    // The edits fail: the modified mark stays off.
    repondreAuxCoupes(0);
    boites_.answer(Vb::vbYes);
    f().clearCalls();
    w_->MnuMarqueursDelSon[0]->trigger();
    pomper();
    EXPECT_EQ(coupes(), QStringList({QStringLiteral("DeleteRange(5000,6000)"),
                                     QStringLiteral("DeleteRange(1000,2000)")}));
    EXPECT_EQ(compterTraces(QStringLiteral("Editor: Cut: Skipped: From 8000 to -1 ms")), 1);
    EXPECT_GE(compterRapports(QStringLiteral("VerticalLineRemove")), 6);
    EXPECT_EQ(w_->Panel(5), QString());
    EXPECT_FALSE(PbBEditeurCoupeEnCours);
}

TEST_F(MarqueursTest, CutWaitEndsWhenTheWindowUnloadsOrTheProgramEnds)
{
    for (bool arret : {false, true}) {
        SCOPED_TRACE(arret ? "shutdown" : "unload");
        if (!Frm_Main_Editor::existe()) {
            w_ = ouvrir();
            w_->show();
        }
        ajouter(1000, 2000);
        f().forceLinePosition(1, 1000);
        f().forceLinePosition(2, 2000);
        boites_.answer(Vb::vbYes);
        // The layer accepts the cut but its events never come.
        QTimer::singleShot(50, [arret] {
            if (arret)
                PbBQuitterApplication = true;
            else
                Frm_Main_Editor::Decharger();
        });
        w_->MnuMarqueursDelSon[0]->trigger();
        // Back here: the wait ended; an unload also drops the cut no reload will finish.
        EXPECT_EQ(PbBEditeurCoupeEnCours, arret);
        pomper();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(Frm_Main_Editor::existe(), arret);
        PbBEditeurCoupeEnCours = false;
        PbBQuitterApplication = false;
        bool non = false;
        if (Frm_Main_Editor::existe())
            Lib_Marqueurs::DelMarqueurs(non);
    }
}

TEST_F(MarqueursTest, DraggedLineStopsAtItsNeighboursAndRewritesItsRow)
{
    ajouter(1000, 2000);
    ajouter(3000, 4000);
    const int32_t pos[] = {1000, 2000, 3000, 4000};
    for (int16_t i = 1; i <= 4; ++i)
        f().forceLinePosition(i, pos[i - 1]);
    f().raiseWaveAnalyzerLineMoveBegin(3, 3000);
    pomper();
    EXPECT_EQ(PbLMarqueurMin, 2000);
    EXPECT_EQ(PbLMarqueurMax, 4000);
    EXPECT_EQ(w_->PvINoMarqueurDeplace, 1);
    EXPECT_TRUE(w_->PvBDebutMarqueurDeplace);
    struct Cas {
        int32_t position;
        int32_t etat;
        QString appel;  // empty: the line is left alone
    };
    const Cas cas[] = {{1500, 0, QStringLiteral("WaveformAnalyzer.VerticalLineSetPosition(3,2000)")},
                       {4500, 0, QStringLiteral("WaveformAnalyzer.VerticalLineSetPosition(3,4000)")},
                       {2000, 0, QString()},
                       {3500, 0, QString()},
                       {1500, 1, QString()}};
    for (const auto& c : cas) {
        f().clearCalls();
        f().raiseWaveAnalyzerLineMoving(3, c.position, c.etat);
        pomper();
        EXPECT_EQ(f().calls().filter(QStringLiteral("VerticalLineSetPosition")),
                  c.appel.isEmpty() ? QStringList() : QStringList{c.appel})
            << c.position << " " << c.etat;
    }
    f().raiseWaveAnalyzerLineMoveEnd(3, 2500);
    pomper();
    EXPECT_EQ(w_->ListeMarqueurs[1]->item(1)->text(), QStringLiteral("00000025000000004000"));
    EXPECT_EQ(w_->ListeMarqueurs[0]->item(1)->text(), QStringLiteral("  0.02.500   0.04.000"));
    EXPECT_EQ(w_->ListeMarqueurs[1]->item(0)->text(), QStringLiteral("00000010000000002000"));

    // A line standing on another one takes it as its upper bound.
    f().forceLinePosition(3, 2000);
    f().raiseWaveAnalyzerLineMoveBegin(3, 2000);
    pomper();
    EXPECT_EQ(PbLMarqueurMin, 1000);
    EXPECT_EQ(PbLMarqueurMax, 2000);
}

TEST_F(MarqueursTest, SelectionChangeClampsRefreshesTheLabelsAndMovesTheChosenMarker)
{
    ajouter(1000, 2000);
    ajouter(3000, 4000);
    const int32_t pos[] = {1000, 2000, 3000, 4000};
    for (int16_t i = 1; i <= 4; ++i)
        f().forceLinePosition(i, pos[i - 1]);
    // The second row is chosen in the list, then Ctrl and a press near its begin line.
    w_->ListeMarqueurs[0]->setCurrentRow(1);
    w_->ListeMarqueurs_Click(0);
    EXPECT_TRUE(f().called(QStringLiteral("WaveformAnalyzer.SetSelection(1,3000,4000)")));
    f().raiseWaveAnalyzerMouseNotification(0, 8, 3050);
    pomper();
    ASSERT_EQ(w_->PvIidLigneMarqueur, 3);
    EXPECT_EQ(PbLMarqueurMin, 2000);
    // The selection is dragged below the neighbour: clamped to it, the line follows.
    f().clearCalls();
    f().raiseWaveAnalyzerSelectionChange(1, 1500, 4000);
    pomper();
    EXPECT_TRUE(f().called(QStringLiteral("WaveformAnalyzer.VerticalLineSetPosition(3,2000)")));
    EXPECT_TRUE(f().called(QStringLiteral("WaveformAnalyzer.SetSelection(1,2000,4000)")));
    EXPECT_EQ(w_->ListeMarqueurs[1]->item(1)->text(), QStringLiteral("00000020000000004000"));
    EXPECT_EQ(w_->ListeMarqueurs[1]->item(0)->text(), QStringLiteral("00000010000000002000"));
    // No selection any more: the read-outs go back to zero.
    f().raiseWaveAnalyzerSelectionChange(0, 0, 0);
    pomper();
    EXPECT_EQ(w_->LabelSelectionBegin->text(), QStringLiteral("00:00:00.000"));
    EXPECT_EQ(w_->LabelSelectionDuration->text(), QStringLiteral("00:00:00.000"));
    EXPECT_EQ(w_->LabelPosition->text(), QStringLiteral("  0:00:00"));
    // The marker list refuses a choice while an edit runs.
    PbBEditeurEditionEnCours = true;
    boites_.clear();
    w_->ListeMarqueurs_Click(0);
    ASSERT_EQ(boites_.requests().size(), 1u);
    EXPECT_EQ(boites_.requests()[0].prompt, QStringLiteral("Edition en cours, veuillez patienter"));
    PbBEditeurEditionEnCours = false;
}
