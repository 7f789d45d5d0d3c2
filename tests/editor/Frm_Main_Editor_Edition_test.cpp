// The edit commands of the editor window on the layer's test double: the undo and its wait however
// the undo ends, the delete of the selection with its cursor and marker moves (only after an edit
// that succeeded), keep-only-the-selection, silence insertion and removal, and the waits given up
// when the window unloads or the program quits.
#include <QLabel>
#include <QListWidget>
#include <QTest>
#include <QTimer>

#include "EditionFixture.h"
#include "carts/Frm_Main.h"
#include "editor/Lib_Marqueurs.h"

using editeur::compterRapports;
using editeur::compterTraces;
using editeur::pomper;

TEST_F(EditionTest, UndoWaitEndsAndReleasesEverythingHoweverTheUndoEnds)
{
    struct Cas {
        const char* nom;
        bool parChargement;
        int32_t resultat;
    };
    const Cas cas[] = {{"edit done, success", false, 1},
                       {"edit done, failure", false, 0},
                       {"loading done, success", true, 1},
                       {"loading done, failure", true, 0}};
    repondre();
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        editeur::effacerTraces();
        undoParChargement_ = c.parChargement;
        resultats_ = {c.resultat};
        PbBCtrl = true;
        etatsMenus();
        ASSERT_TRUE(w_->mnuEditUndo->isEnabled());
        // The undo returns only once its wait has ended.
        w_->mnuEditUndo->trigger();
        EXPECT_EQ(compterTraces(QStringLiteral("Editor: Undo: End")), 1);
        pomper();
        EXPECT_FALSE(PbBEditeurUndoEnCours);
        EXPECT_FALSE(PbBEditeurEditionEnCours);
        EXPECT_FALSE(PbBEditeurCoupeEnCours);
        EXPECT_FALSE(verrouille(w_));
        EXPECT_FALSE(w_->ShapeProgression[1]->isVisible());
        EXPECT_EQ(w_->Panel(4), QStringLiteral("Repos"));
        EXPECT_FALSE(PbBCtrl);
    }
    EXPECT_EQ(f().countCalls(QStringLiteral("Undo")), 4);
}

TEST_F(EditionTest, UndoRefusedOrNotAvailableDoesNotWait)
{
    // Refused at once: reported, no event will come, so no wait.
    f().forceResult(QStringLiteral("Undo"), -20);
    w_->mnuEditUndo_Click();
    EXPECT_EQ(compterRapports(QStringLiteral("Undo")), 1);
    EXPECT_FALSE(PbBEditeurUndoEnCours);
    EXPECT_EQ(compterTraces(QStringLiteral("Editor: Undo: End")), 1);
    // While an edit runs: only the message.
    PbBEditeurEditionEnCours = true;
    effacerAppels();
    w_->mnuEditUndo_Click();
    ASSERT_EQ(boites_.requests().size(), 1u);
    EXPECT_EQ(boites_.requests()[0].prompt, QStringLiteral("Edition en cours, veuillez patienter"));
    EXPECT_FALSE(f().called(QStringLiteral("Undo")));
    PbBEditeurEditionEnCours = false;
    // Nothing to undo: nothing happens, the Ctrl state stays.
    f().forceResult(QStringLiteral("UndoAvailable"), 0);
    PbBCtrl = true;
    w_->mnuEditUndo_Click();
    EXPECT_FALSE(f().called(QStringLiteral("Undo")));
    EXPECT_TRUE(PbBCtrl);
    PbBCtrl = false;
    // The toolbar's undo image runs the same command once the item is enabled.
    f().forceResult(QStringLiteral("UndoAvailable"), 1);
    etatsMenus();
    QTest::mouseClick(w_->ImageMenu[6], Qt::LeftButton);
    pomper();
    EXPECT_EQ(f().countCalls(QStringLiteral("Undo")), 1);
}

TEST_F(EditionTest, WaitsEndWhenTheEditorUnloadsOrTheProgramQuits)
{
    // No layer answers: only the unload ends the undo's wait.
    QTimer::singleShot(100, [] { Frm_Main_Editor::Decharger(); });
    w_->mnuEditUndo_Click();
    EXPECT_FALSE(PbBEditeurUndoEnCours);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(Frm_Main_Editor::existe());

    // A quit asked while a delete waits ends the wait; nothing is marked or moved.
    w_ = ouvrir();
    f().forceResult(QStringLiteral("UndoAvailable"), 1);
    f().forceSelection(1, 1000, 2000);
    QTimer::singleShot(100, [] { PbBQuitterDemande = true; });
    w_->mnuEditDeleteSel_Click();
    PbBQuitterDemande = false;
    EXPECT_TRUE(f().called(QStringLiteral("DeleteRange(1000,2000)")));
    EXPECT_EQ(w_->Panel(5), QString());
    EXPECT_FALSE(f().called(QStringLiteral("WaveformAnalyzer.SetSelection(1,1000,1000)")));
}

TEST_F(EditionTest, DeleteMovesCursorAndLaterMarkersOnlyAfterASuccessfulEdit)
{
    struct Marqueur {
        int32_t debut, fin;
        int32_t apresDebut, apresFin;
    };
    // The selection 10 s .. 15 s goes; markers after it move left by 5 s, the others stay.
    const Marqueur marqueurs[] = {{20000, 22000, 15000, 17000},
                                  {12000, 18000, 12000, 18000},
                                  {16000, 16500, 11000, 11500},
                                  {15000, 15800, 15000, 15800}};
    for (int32_t resultat : {1, 0}) {
        SCOPED_TRACE(resultat);
        if (resultat == 0) {
            fermer();
            w_ = ouvrir();
            w_->show();
        }
        repondre();
        resultats_ = {resultat};
        int16_t ligne = 1;
        for (const auto& m : marqueurs) {
            w_->ListeMarqueurs[0]->addItem(Lib_Marqueurs::TexteMarqueur(m.debut, m.fin));
            w_->ListeMarqueurs[1]->addItem(Lib_Marqueurs::DonneesMarqueur(m.debut, m.fin));
            f().forceLinePosition(ligne++, m.debut);
            f().forceLinePosition(ligne++, m.fin);
        }
        PbINbMarqueurs = 8;
        f().forceSelection(1, 10000, 15000);
        effacerAppels();
        etatsMenus();
        w_->mnuEditDeleteSel->trigger();
        pomper();
        EXPECT_TRUE(f().called(QStringLiteral("DeleteRange(10000,15000)")));
        EXPECT_FALSE(PbBEditeurCoupeEnCours);
        EXPECT_EQ(PbBFrmMsgOuverte, 0);
        EXPECT_EQ(compterTraces(QStringLiteral("Editor: Cut: End")), 1 + (resultat == 0 ? 1 : 0));
        const bool fait = resultat == 1;
        EXPECT_EQ(w_->Panel(5), fait ? QStringLiteral("*") : QString());
        EXPECT_EQ(f().called(QStringLiteral("WaveformAnalyzer.SetSelection(1,10000,10000)")), fait);
        ligne = 1;
        for (int i = 0; i < 4; ++i) {
            const auto& m = marqueurs[i];
            const int32_t d = fait ? m.apresDebut : m.debut;
            const int32_t e = fait ? m.apresFin : m.fin;
            EXPECT_EQ(w_->ListeMarqueurs[0]->item(i)->text(), Lib_Marqueurs::TexteMarqueur(d, e));
            EXPECT_EQ(w_->ListeMarqueurs[1]->item(i)->text(), Lib_Marqueurs::DonneesMarqueur(d, e));
            const bool bouge = d != m.debut;
            EXPECT_EQ(
                f().called(
                    QStringLiteral("WaveformAnalyzer.VerticalLineSetPosition(%1,%2)").arg(ligne).arg(d)),
                bouge);
            EXPECT_EQ(
                f().called(
                    QStringLiteral("WaveformAnalyzer.VerticalLineSetPosition(%1,%2)").arg(ligne + 1).arg(e)),
                bouge);
            ligne += 2;
        }
        PbINbMarqueurs = 0;
        w_->ListeMarqueurs[0]->clear();
        w_->ListeMarqueurs[1]->clear();
    }
}

TEST_F(EditionTest, DeleteRefusals)
{
    // Refused by the layer: reported, no wait, nothing marked.
    f().forceResult(QStringLiteral("DeleteRange"), -110);
    f().forceSelection(1, 1000, 3000);
    w_->mnuEditDeleteSel_Click();
    EXPECT_EQ(compterRapports(QStringLiteral("DeleteRange")), 1);
    EXPECT_FALSE(PbBEditeurCoupeEnCours);
    EXPECT_EQ(PbBFrmMsgOuverte, 0);
    EXPECT_EQ(w_->Panel(5), QString());
    EXPECT_TRUE(boites_.requests().empty());
    // A cursor only: the message; no selection at all: nothing.
    effacerAppels();
    f().forceSelection(1, 4000, 4000);
    w_->mnuEditDeleteSel_Click();
    ASSERT_EQ(boites_.requests().size(), 1u);
    EXPECT_EQ(boites_.requests()[0].prompt,
              QStringLiteral("Vous devez faire une sélection de son pour pouvoir la supprimer"));
    f().forceSelection(0, 0, 0);
    w_->mnuEditDeleteSel_Click();
    EXPECT_EQ(boites_.requests().size(), 1u);
    EXPECT_EQ(f().countCalls(QStringLiteral("DeleteRange")), 0);
}

TEST_F(EditionTest, ReduceFromACursorAndSilenceInsertion)
{
    // Keep only the selection: with a cursor at 3 s, the sound from there to its end.
    f().forceSelection(1, 3000, 3000);
    f().forceDisplayRange(500, 9000);
    w_->mnuEditReduceToSel_Click();
    const QStringList appels = f().calls();
    const auto reduction = appels.indexOf(QStringLiteral("ReduceToRange(3000,-1)"));
    ASSERT_GE(reduction, 0);
    EXPECT_LT(appels.indexOf(QStringLiteral("WaveformAnalyzer.SetSelection(0,0,0)")), reduction);

    // A silence goes to the selection's begin, or to the start; the selection is removed.
    struct Cas {
        int32_t existe, debut, fin;
        const char* attendu;
    };
    for (const Cas& c :
         {Cas{0, 0, 0, "InsertSilence(0,1000)"}, Cas{1, 4000, 6000, "InsertSilence(4000,1000)"}}) {
        effacerAppels();
        f().forceSelection(c.existe, c.debut, c.fin);
        w_->InsererSilence(1000);
        EXPECT_EQ(f().calls().filter(QStringLiteral("InsertSilence")), QStringList{QLatin1String(c.attendu)});
        EXPECT_TRUE(f().called(QStringLiteral("WaveformAnalyzer.SetSelection(0,0,0)")));
    }
    f().forceResult(QStringLiteral("InsertSilence"), -3);
    w_->InsererSilence(0);
    EXPECT_EQ(compterRapports(QStringLiteral("InsertSilence")), 1);
}

TEST_F(EditionTest, SilenceRemovalTreatsTheEndZoneFromTheSoundTheFirstCutLeft)
{
    repondre();
    struct Cas {
        const char* nom;
        int16_t seuil;
        bool debut, milieu, fin;
        int32_t duree, dureeApres;
        QStringList attendus;
    };
    const Cas cas[] = {
        {"start and end",
         -50,
         true,
         false,
         true,
         12000,
         10000,
         {"RemoveSilence(0,5000,104,500)", "RemoveSilence(5000,10000,104,500)"}},
        {"start and end of a short sound",
         -50,
         true,
         false,
         true,
         3000,
         2600,
         {"RemoveSilence(0,3000,104,500)", "RemoveSilence(0,2600,104,500)"}},
        {"end only", 0, false, false, true, 65250, 65250, {"RemoveSilence(60250,65250,32767,500)"}},
        {"middle wins", -50, true, true, true, 65250, 65250, {"RemoveSilence(1000,2000,104,500)"}},
        {"threshold above 0", 1, true, true, true, 65250, 65250, {}},
    };
    f().forceSelection(1, 1000, 2000);
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        effacerAppels();
        f().forceResult(QStringLiteral("SoundDuration"), c.duree);
        surEdition_ = [&](const QString&) { f().forceResult(QStringLiteral("SoundDuration"), c.dureeApres); };
        w_->RetirerSilences(c.seuil, 500, c.debut, c.milieu, c.fin);
        EXPECT_EQ(f().calls().filter(QStringLiteral("RemoveSilence")), c.attendus);
        ASSERT_TRUE(attendreRepos());
    }
    // A refused start cut is reported and the end zone is not asked for.
    effacerAppels();
    f().forceResult(QStringLiteral("RemoveSilence"), -110);
    w_->RetirerSilences(-50, 500, true, false, true);
    EXPECT_EQ(f().countCalls(QStringLiteral("RemoveSilence")), 1);
    EXPECT_EQ(compterRapports(QStringLiteral("RemoveSilence")), 1);
}

TEST_F(EditionTest, DeletingTheWholeSoundEndsTheWaitWithoutAReload)
{
    repondre();
    surEdition_ = [&](const QString&) { f().forceResult(QStringLiteral("SoundDuration"), 0); };
    f().forceSelection(1, 0, 65250);
    w_->mnuEditDeleteSel_Click();
    EXPECT_TRUE(f().called(QStringLiteral("DeleteRange(0,65250)")));
    ASSERT_TRUE(attendreRepos());
    EXPECT_FALSE(PbBEditeurCoupeEnCours);
    EXPECT_FALSE(verrouille(w_));
    EXPECT_EQ(w_->Panel(5), QStringLiteral("*"));
    EXPECT_EQ(f().countCalls(QStringLiteral("WaveformAnalyzer.SetSelection(1,")), 0);
    EXPECT_EQ(f().countCalls(QStringLiteral("WaveformAnalyzer.AnalyzeFullSound")), 0);
}
