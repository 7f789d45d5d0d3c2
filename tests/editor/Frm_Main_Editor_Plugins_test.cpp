// The editor's DSP and plug-in commands, from their menu items, on the layer's double holding a
// real sound (the double's members run as the layer's): the stereo refusals, the choice among
// the installed plug-ins, the failed load that frees the previous plug-in, the plug-in host
// dialog (description, presets, sizing, the panel handed back), a plug-in without panel applied
// at once, the balance and bass boost dialogs' answers, and the internal reverb starting from
// silence at each application. The tests' own LV2 plug-ins are the installed ones.
#include <functional>

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTemporaryDir>

#include "AttenteEditeur.h"
#include "EditeurFixture.h"
#include "editor/FrmEditorBalance.h"
#include "editor/FrmEditorBassBoost.h"
#include "editor/FrmEditorHostVstEditor.h"
#include "editor/Lib_Editeur.h"
#include "platform/player/AudioOutput.h"
#include "platform/player/PlayerMedia.h"
#include "support/PlugInsEssai.h"

using editeur::pomper;
using player::NullAudio;

namespace {

QTemporaryDir* g_dossier = nullptr;

QString son(const char* nom)
{
    return g_dossier->filePath(QString::fromLatin1(nom));
}

// Once the list of installed plug-ins is up and filled (the plug-ins are tried with the dialog
// up), choisir with the dialog and its list; the dialog is closed when it never fills.
void quandListeRemplie(std::function<void(QWidget*, QListWidget*)> choisir, int reste = 400)
{
    QTimer::singleShot(reste == 400 ? 0 : 50, [choisir = std::move(choisir), reste] {
        QWidget* choix = QApplication::activeModalWidget();
        auto* liste = choix != nullptr ? choix->findChild<QListWidget*>() : nullptr;
        if (liste != nullptr && liste->count() > 0) {
            choisir(choix, liste);
        } else if (reste > 0) {
            quandListeRemplie(choisir, reste - 1);
        } else {
            ADD_FAILURE() << "the list of installed plug-ins never filled";
            if (choix != nullptr)
                choix->close();
        }
    });
}

}  // namespace

class PlugInsTest : public EditeurTest {
protected:
    static void SetUpTestSuite()
    {
        UtiliserLv2Essai();
        g_dossier = new QTemporaryDir;
        const QStringList f32{"-c:a", "pcm_f32le"};
        ASSERT_TRUE(player_test::makeMedia(
            son("stereo.wav"), "aevalsrc=exprs='0.5*sin(2*PI*440*t)|0.5*sin(2*PI*440*t)':s=48000:d=2", f32));
        ASSERT_TRUE(
            player_test::makeMedia(son("mono.wav"), "aevalsrc=exprs='0.5*sin(2*PI*440*t)':s=48000:d=2", f32));
    }
    static void TearDownTestSuite()
    {
        delete g_dossier;
        g_dossier = nullptr;
    }

    void SetUp() override
    {
        EditeurTest::SetUp();
        NullAudio::use({{QStringLiteral("Sortie"), 0, 2, 48000, true}}, 240);
        // The double runs as the layer for the sound, its analysis and its playback.
        preparer([](FakeSoundEditor& f) {
            for (const char* m :
                 {"SoundDuration", "WaveformAnalyzer.AnalyzeFullSound", "PlaySoundRange", "StopSound",
                  "GetPlayerStatus", "PlaybackPosition", "CloseSound", "SeekSound"})
                f.clearForced(QLatin1String(m));
        });
        w_ = ouvrir();
        ASSERT_NE(w_, nullptr);
        Frm_Main_Editor::SetChoixPlugInHook(nullptr);
    }
    void TearDown() override
    {
        Frm_Main_Editor::SetChoixPlugInHook(nullptr);
        DialogueEditeur::SetReponseTest(nullptr);
        EditeurTest::TearDown();
    }

    // Loads a sound into the double and waits until the window is at rest.
    void charger(const char* nom)
    {
        const int chargements = w_->PvIChargementsTermines;
        ASSERT_EQ(f().LoadSound(son(nom)), 0);
        ASSERT_TRUE(attente_editeur::chargementTermine(w_, chargements));
        ASSERT_GT(f().SoundDuration(), 0);
        pomper();
    }
    // Runs a menu item as a click on it does; true when an edit of the layer followed and ended.
    bool menu(const char* nom)
    {
        QAction* a = w_->findChild<QAction*>(QLatin1String(nom));
        EXPECT_NE(a, nullptr) << nom;
        EXPECT_TRUE(a->isEnabled()) << nom;
        bool edite = false;
        const int editions = w_->PvIEditionsTerminees;
        const QMetaObject::Connection c =
            QObject::connect(&f(), &ActiveSoundEditor::SoundEditStarted, [&](int32_t) { edite = true; });
        a->trigger();
        pomper();
        QObject::disconnect(c);
        if (!edite)
            return false;
        return attente_editeur::editionTerminee(w_, editions);
    }
    // The peak of each channel heard between debut and fin ms (from 500 to 900 ms by default).
    std::pair<float, float> cretes(int32_t debut = 500, int32_t fin = 900)
    {
        EXPECT_EQ(f().PlaySoundRange(debut, fin), 0);
        NullAudio::advance(fin - debut + 100);
        const std::pair<float, float> p{NullAudio::peak(0, 0), NullAudio::peak(0, 1)};
        f().StopSound();
        pomper();
        return p;
    }
    QStringList messages() const
    {
        QStringList textes;
        for (const Vb::BoxRequest& r : boites_.requests())
            textes << r.prompt;
        return textes;
    }

    Frm_Main_Editor* w_ = nullptr;
};

TEST_F(PlugInsTest, VstCommandsOnAMonoSoundShowTheirStereoMessageOnly)
{
    charger("mono.wav");
    int choix = 0;
    Frm_Main_Editor::SetChoixPlugInHook([&](const auto&) {
        ++choix;
        return QString();
    });
    struct Cas {
        const char* menu;
        const char* texte;
    };
    for (const Cas& c :
         {Cas{"mnuEffectsApplyVstFromDisk",
              "Le morceau en cours n'est pas en Stéréo: les effets VST ne peuvent pas s'appliquer"},
          Cas{"mnuEffectsApplyKarmaFxEq",
              "Le morceau en cours n'est pas en Stéréo: les effets VST ne peuvent s'appliquer"}}) {
        boites_.clear();
        EXPECT_FALSE(menu(c.menu));
        ASSERT_EQ(boites_.requests().size(), 1u) << c.menu;
        EXPECT_EQ(boites_.requests()[0].prompt, QString::fromUtf8(c.texte));
        EXPECT_EQ(boites_.requests()[0].style, Vb::vbOKOnly + Vb::vbCritical + Vb::vbMsgBoxSetForeground);
        EXPECT_EQ(boites_.requests()[0].title, w_->Caption());
    }
    EXPECT_EQ(choix, 0);
    EXPECT_EQ(w_->PbLdVstFromFile, 0);
    EXPECT_EQ(w_->PbLdVstKarmaFxEq, 0);
}

TEST_F(PlugInsTest, PluginFromDiskIsPickedHostedAndAppliedWithTheChosenPreset)
{
    charger("stereo.wav");
    // The user's choice in the list of installed plug-ins.
    quandListeRemplie([](QWidget* choix, QListWidget* liste) {
        EXPECT_EQ(choix->windowTitle(), QStringLiteral("Charger un effet VST"));
        const auto trouves = liste->findItems(QStringLiteral("KX7 Gain Stereo"), Qt::MatchExactly);
        ASSERT_EQ(trouves.size(), 1);
        liste->setCurrentItem(trouves[0]);
        QTest::mouseClick(choix->findChild<QPushButton*>(QStringLiteral("CommandOK")), Qt::LeftButton);
    });
    QPointer<QWidget> panneau;
    DialogueEditeur::SetReponseTest([&](DialogueEditeur& d) {
        auto& hote = dynamic_cast<FrmEditorHostVstEditor&>(d);
        EXPECT_EQ(hote.LabelVstDescriptor->text(),
                  QStringLiteral("KX7 Gain Stereo Ver. 203 développé par KX7 Essais"));
        EXPECT_TRUE(hote.ComboVstPrograms->isEnabled());
        EXPECT_EQ(hote.ComboVstPrograms->count(), 2);
        EXPECT_EQ(hote.ComboVstPrograms->currentText(), QStringLiteral("Double"));
        // The panel fits: the designed width (or wider, for the whole description), 450 twips taller
        // through this command.
        EXPECT_GE(hote.LargeurTwips(), 7920);
        EXPECT_LT(hote.LabelVstDescriptor->geometry().right(), hote.Label2->x());
        EXPECT_EQ(hote.HauteurTwips(), 4935 + 450);
        EXPECT_EQ(hote.CommandCancel->geometry().right() + 1, hote.width() - 12);
        panneau = f().Effects.VstEditor(FrmEditorHostVstEditor::PbIidVST);
        EXPECT_EQ(panneau->parentWidget(), &hote);
        EXPECT_EQ(panneau->pos(), QPoint(8, 64));
        // The preset "Moitie", then apply.
        hote.show();
        hote.ComboVstPrograms->setCurrentIndex(1);
        emit hote.ComboVstPrograms->activated(1);
        QTest::mouseClick(hote.CommandApply, Qt::LeftButton);
    });
    ASSERT_TRUE(menu("mnuEffectsApplyVstFromDisk"));
    EXPECT_GT(w_->PbLdVstFromFile, 0);
    EXPECT_EQ(FrmEditorHostVstEditor::PbIUserResponse, 1);
    EXPECT_EQ(FrmEditorHostVstEditor::Charge(), nullptr);
    // The panel went back to the layer before its window went.
    ASSERT_FALSE(panneau.isNull());
    EXPECT_EQ(panneau->parentWidget(), nullptr);
    const auto [gauche, droite] = cretes();
    EXPECT_NEAR(gauche, 0.25f, 0.01f);
    EXPECT_NEAR(droite, 0.25f, 0.01f);
}

TEST_F(PlugInsTest, CancelKeepsThePluginAndAFailedLoadLeavesNoneHeld)
{
    charger("stereo.wav");
    QString reponse = QStringLiteral("urn:kx7:test:stereo-gain");
    Frm_Main_Editor::SetChoixPlugInHook([&](const auto&) { return reponse; });
    // Cancelled in the host dialog (Esc): nothing applied.
    DialogueEditeur::SetReponseTest([](DialogueEditeur& d) { QTest::keyClick(&d, Qt::Key_Escape); });
    EXPECT_FALSE(menu("mnuEffectsApplyVstFromDisk"));
    const int32_t premier = w_->PbLdVstFromFile;
    ASSERT_GT(premier, 0);
    EXPECT_EQ(FrmEditorHostVstEditor::PbIUserResponse, 2);

    reponse.clear();
    EXPECT_FALSE(menu("mnuEffectsApplyVstFromDisk"));
    EXPECT_EQ(w_->PbLdVstFromFile, premier);

    reponse = QStringLiteral("urn:kx7:test:mono-to-stereo");
    boites_.clear();
    EXPECT_FALSE(menu("mnuEffectsApplyVstFromDisk"));
    // The message names the plug-in and says why.
    EXPECT_EQ(messages(),
              QStringList{QStringLiteral(
                  "Chargement impossible de l'effet 'KX7 Mono Vers Stereo': il a 1 entrée(s) et 2 "
                  "sortie(s) audio: seuls les effets mono (1 et 1) ou stéréo (2 et 2) s'appliquent")});
    EXPECT_EQ(w_->PbLdVstFromFile, 0);
    EXPECT_EQ(f().Effects.VstGetText(premier, 0), QString());  // freed first

    // A plug-in without panel is applied at once, without the dialog.
    DialogueEditeur::SetReponseTest([](DialogueEditeur&) { ADD_FAILURE() << "no dialog expected"; });
    reponse = QStringLiteral("urn:kx7:test:nan");
    EXPECT_TRUE(menu("mnuEffectsApplyVstFromDisk"));
    EXPECT_GT(w_->PbLdVstFromFile, 0);
}

TEST_F(PlugInsTest, HostDialogGrowsAroundALargePanel)
{
    charger("stereo.wav");
    const int32_t id = f().Effects.VstLoad(QStringLiteral("urn:kx7:test:stereo-gain"));
    ASSERT_GT(id, 0);
    f().Effects.VstEditor(id)->setFixedSize(600, 400);
    FrmEditorHostVstEditor::PbIidVST = id;
    FrmEditorHostVstEditor* hote = FrmEditorHostVstEditor::Charger();
    EXPECT_EQ(hote->LargeurTwips(), 9360);
    EXPECT_EQ(hote->HauteurTwips(), 7110);
    EXPECT_EQ(hote->ComboVstPrograms->geometry().right() + 1, hote->width() - 12);
    EXPECT_LT(hote->Label2->geometry().right(), hote->ComboVstPrograms->x());
    EXPECT_LT(hote->LabelVstDescriptor->geometry().right(), hote->Label2->x());
    // Hiding the panel, then applying, still answers 1; the window-manager close answers 2.
    DialogueEditeur::SetReponseTest([](DialogueEditeur& d) {
        auto& h = dynamic_cast<FrmEditorHostVstEditor&>(d);
        QTest::mouseClick(h.CommandHideEditor, Qt::LeftButton);
        EXPECT_EQ(h.CommandHideEditor->text(), QStringLiteral("Afficher l'interface utilisateur"));
        QTest::mouseClick(h.CommandApply, Qt::LeftButton);
    });
    hote->Montrer();
    EXPECT_EQ(FrmEditorHostVstEditor::PbIUserResponse, 1);
    DialogueEditeur::SetReponseTest([](DialogueEditeur& d) { d.close(); });
    FrmEditorHostVstEditor::Afficher();
    EXPECT_EQ(FrmEditorHostVstEditor::PbIUserResponse, 2);
    EXPECT_EQ(f().Effects.VstEditor(id)->parentWidget(), nullptr);

    // A plug-in without programs: the list is empty and disabled; its small panel keeps the
    // designed size.
    FrmEditorHostVstEditor::PbIidVST = f().Effects.VstLoad(QStringLiteral("KX7 Gain Mono"));
    hote = FrmEditorHostVstEditor::Charger();
    EXPECT_EQ(hote->ComboVstPrograms->count(), 0);
    EXPECT_FALSE(hote->ComboVstPrograms->isEnabled());
    EXPECT_EQ(hote->LabelVstDescriptor->text(),
              QStringLiteral("KX7 Gain Mono Ver. 0 développé par KX7 Essais"));
    EXPECT_GE(hote->LargeurTwips(), 7920);
    EXPECT_LT(hote->LabelVstDescriptor->geometry().right(), hote->Label2->x());
    EXPECT_EQ(hote->HauteurTwips(), 4935);
    FrmEditorHostVstEditor::Fermer();
    EXPECT_EQ(f().Effects.VstEditor(FrmEditorHostVstEditor::PbIidVST)->parentWidget(), nullptr);
}

TEST_F(PlugInsTest, HostDialogOfAPanelTallerThanTheScreenFitsItAndScrolls)
{
    charger("stereo.wav");
    // Picked in the list of installed plug-ins as the user does: a click on it, then "Ok".
    quandListeRemplie([](QWidget* choix, QListWidget* liste) {
        const auto trouves = liste->findItems(QStringLiteral("KX7 Nombreux Reglages"), Qt::MatchExactly);
        ASSERT_EQ(trouves.size(), 1);
        liste->scrollToItem(trouves[0]);
        QTest::mouseClick(liste->viewport(), Qt::LeftButton, {}, liste->visualItemRect(trouves[0]).center());
        QTest::mouseClick(choix->findChild<QPushButton*>(QStringLiteral("CommandOK")), Qt::LeftButton);
    });
    bool vu = false;
    DialogueEditeur::SetReponseTest([&](DialogueEditeur& d) {
        auto& hote = dynamic_cast<FrmEditorHostVstEditor&>(d);
        hote.show();
        pomper();
        const QRect ecran = hote.screen()->availableGeometry();
        auto* panneau = qobject_cast<QScrollArea*>(f().Effects.VstEditor(FrmEditorHostVstEditor::PbIidVST));
        ASSERT_NE(panneau, nullptr);
        // Its 120 rows stand far taller than the screen: the window stays on it, the panel
        // inside the window, with a scroll bar.
        ASSERT_GT(panneau->widget()->sizeHint().height(), ecran.height());
        EXPECT_TRUE(ecran.contains(hote.frameGeometry())) << hote.frameGeometry().height();
        EXPECT_TRUE(hote.rect().contains(panneau->geometry()));
        EXPECT_TRUE(panneau->verticalScrollBar()->isVisible());
        // Nor is any control cut on the right: no horizontal scroll bar.
        EXPECT_FALSE(panneau->horizontalScrollBar()->isVisible());
        // Scrolled to its end, the last control shows inside the panel.
        auto* dernier = panneau->findChild<QSlider*>(QStringLiteral("c124"));
        ASSERT_NE(dernier, nullptr);
        EXPECT_FALSE(dernier->visibleRegion().boundingRect() == dernier->rect());
        panneau->verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
        pomper();
        EXPECT_EQ(dernier->visibleRegion().boundingRect(), dernier->rect());
        vu = true;
        QTest::mouseClick(hote.CommandCancel, Qt::LeftButton);
    });
    EXPECT_FALSE(menu("mnuEffectsApplyVstFromDisk"));
    EXPECT_TRUE(vu);
}

TEST_F(PlugInsTest, BalanceDialogAnswersDriveBothBalances)
{
    charger("stereo.wav");
    int valeur = -100;
    bool ok = true;
    DialogueEditeur::SetReponseTest([&](DialogueEditeur& d) {
        auto& b = dynamic_cast<FrmEditorBalance&>(d);
        b.SliderBalance->setValue(valeur);
        QTest::mouseClick(ok ? b.CommandOK : b.CommandCancel, Qt::LeftButton);
    });
    ok = false;
    EXPECT_FALSE(menu("mnuEffectsApplyBalanceInternal"));
    EXPECT_GT(w_->PbLdDspBalanceInternal, 0);
    ok = true;
    ASSERT_TRUE(menu("mnuEffectsApplyBalanceInternal"));
    EXPECT_EQ(Lib_Editeur::PbIDspBalancePercentage, -100);
    auto [gauche, droite] = cretes();
    EXPECT_NEAR(gauche, 0.5f, 0.01f);
    EXPECT_EQ(droite, 0.0f);

    valeur = 50;
    ASSERT_TRUE(menu("mnuEffectsApplyBalanceExternal"));
    EXPECT_GT(w_->PbLdDspBalanceExternal, 0);
    EXPECT_EQ(w_->PvIDspBalanceExternalPercentage->nPercentage, 50);
    std::tie(gauche, droite) = cretes();
    EXPECT_NEAR(gauche, 0.25f, 0.01f);
    EXPECT_EQ(droite, 0.0f);
}

TEST_F(PlugInsTest, BassBoostDialogEmbedsThePanelAndStaysLoadedHidden)
{
    charger("stereo.wav");
    QPointer<QWidget> panneau;
    bool ok = false;
    DialogueEditeur::SetReponseTest([&](DialogueEditeur& d) {
        auto& b = dynamic_cast<FrmEditorBassBoost&>(d);
        panneau = f().Effects.CustomDspEditor(w_->PbLdDspBassBoostExternal);
        EXPECT_EQ(panneau->parentWidget(), &b);
        EXPECT_EQ(panneau->pos(), QPoint(4, 4));
        // The user's boost on the panel: 6 dB.
        if (ok)
            panneau->findChild<QSlider*>(QStringLiteral("SliderGain"))->setValue(6);
        QTest::mouseClick(ok ? b.CommandOK : b.CommandCancel, Qt::LeftButton);
    });
    EXPECT_FALSE(menu("mnuEffectsApplyBassBoostExternal"));
    FrmEditorBassBoost* premiere = FrmEditorBassBoost::Charge();
    ASSERT_NE(premiere, nullptr);
    EXPECT_EQ(w_->PvTDspBassBoostParameters->nSampleRate, 48000);
    EXPECT_EQ(w_->PvTDspBassBoostParameters->nFrequency, 200);
    EXPECT_EQ(w_->PvTDspBassBoostParameters->nGain, 12);
    ok = true;
    ASSERT_TRUE(menu("mnuEffectsApplyBassBoostExternal"));
    EXPECT_EQ(FrmEditorBassBoost::Charge(), premiere);
    // 200 and 12 were written at the first load only: the panel's 6 dB stay for the next use.
    EXPECT_EQ(w_->PvTDspBassBoostParameters->nGain, 6);
    ok = false;
    EXPECT_FALSE(menu("mnuEffectsApplyBassBoostExternal"));
    EXPECT_EQ(w_->PvTDspBassBoostParameters->nGain, 6);
    EXPECT_EQ(w_->PvTDspBassBoostParameters->nFrequency, 200);
    // The editor's unload gives the panel back to the layer before the dialog goes.
    ASSERT_FALSE(panneau.isNull());
    FrmEditorBassBoost::Fermer();
    ASSERT_FALSE(panneau.isNull());
    EXPECT_EQ(panneau->parentWidget(), nullptr);
}

TEST_F(PlugInsTest, InternalReverbStartsFromSilenceAtEachApplication)
{
    charger("stereo.wav");
    // An echo left by an earlier application would come back at full level.
    for (auto& trame : Lib_Editeur::PbTReverbDelai)
        trame = {1.0f, 1.0f};
    ASSERT_TRUE(menu("mnuEffectsApplyReverbInternal"));
    EXPECT_GT(w_->PbLdDspReverbInternal, 0);
    // The first 1200 frames (25 ms) are the input alone.
    const float crete = cretes(0, 24).first;
    EXPECT_LT(crete, 0.51f);
    EXPECT_GT(crete, 0.4f);
}
