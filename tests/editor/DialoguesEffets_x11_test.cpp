// Each effect dialog of the real editor window on the X display, as a user meets it: the menu item
// chosen with the mouse through the menu bar (xdotool), the dialog shown, its values typed in, then
// its "Ok" or "Abandonner" clicked with the mouse. "Abandonner" leaves the sound as it was, sample
// for sample (the waveform drawn at one sample per pixel is the same); "Ok" applies the effect (the
// sound drawn differs, or its length does) and Ctrl+Z takes it back.
#include <functional>
#include <string>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>
#include <QSlider>
#include <QTemporaryDir>
#include <QToolTip>
#include <QWindow>

#include <gtest/gtest.h>

#include "EntreeX11.h"
#include "carts/Frm_Main.h"
#include "common/Lib_Public.h"
#include "editor/DialogueEditeur.h"
#include "editor/FrmEditorDeClick.h"
#include "editor/FrmEditorDeHiss.h"
#include "editor/FrmEditorEqualizer.h"
#include "editor/FrmEditorFilters.h"
#include "editor/FrmEditorNormalize.h"
#include "editor/FrmEditorPitch.h"
#include "editor/FrmEditorSilence.h"
#include "editor/FrmEditorSilenceRemove.h"
#include "editor/FrmEditorTempoRate.h"
#include "editor/FrmEditorVolume.h"
#include "editor/Frm_Main_Editor.h"
#include "platform/player/AudioOutput.h"
#include "platform/player/PlayerMedia.h"
#include "platform/soundeditor/ExportMedia.h"
#include "settings/FrmSetup.h"
#include "support/Attente.h"
#include "support/BoxScript.h"

namespace {

using namespace entree_x11;

// The sound drawn at about one sample per pixel over three short stretches (the tone, and two of
// its clicks): two drawings differ when the samples do.
QImage empreinte(ActiveSoundEditor* c)
{
    QImage image(3 * 2205, 200, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter p(&image);
    int x = 0;
    for (int32_t debut : {500, 2480, 3480}) {
        int32_t a = debut, b = debut + 50;
        c->WaveformAnalyzer.BitmapViewDrawToHdc(p, x, 0, 2205, 200, 3, 1, 1, a, b);
        x += 2205;
    }
    return image;
}

struct Cas {
    const char* nom;
    std::function<QAction*(Frm_Main_Editor*)> article;
    std::function<QMenu*(Frm_Main_Editor*)> menu;
    // Types the dialog's values (the dialog is shown).
    std::function<void(DialogueEditeur&)> saisir;
    bool changeLaDuree;
};

template <typename D>
D& comme(DialogueEditeur& d)
{
    return dynamic_cast<D&>(d);
}

}  // namespace

TEST(ParcoursDialogues, EachEffectDialogFromItsMenuAppliesOnOkAndLeavesTheSoundOnAbandonner)
{
    player::useBackend(player::Backend::Null);
    QTemporaryDir dossier;
    ASSERT_TRUE(dossier.isValid());
    DossierSettings = dossier.path() + QStringLiteral("/");
    QDir().mkpath(dossier.filePath(QStringLiteral("KX7_Trelvin")));
    // A tone with a little hiss and three clicks, and a second of true silence in the middle.
    const QString son = dossier.filePath(QStringLiteral("effets.wav"));
    ASSERT_TRUE(player_test::makeMedia(
        son,
        QStringLiteral("aevalsrc=exprs='if(between(t,1,2),0,0.5*sin(2*PI*440*t)+0.02*(random(0)*2-1)+"
                       "0.9*(lt(abs(t-2.5),0.0001)+lt(abs(t-3),0.0001)+lt(abs(t-3.5),0.0001)))|"
                       "if(between(t,1,2),0,0.5*sin(2*PI*440*t)+0.02*(random(1)*2-1))':s=44100:d=4"),
        {QStringLiteral("-c:a"), QStringLiteral("pcm_s16le")}));
    BoxScript boites;

    Frm_Main_Editor* w = Frm_Main_Editor::instance();
    ASSERT_NE(w, nullptr);
    w->move(0, 0);
    w->show();
    ASSERT_TRUE(attendre([&] { return w->windowHandle() && w->windowHandle()->isExposed(); }));
    ActiveSoundEditor* c = w->ActiveSoundEditor1;
    auto auRepos = [&] {
        return !PbBEditeurChargementEnCours && !PbBEditeurAnalyseEnCours && !PbBEditeurEditionEnCours &&
               !PbBEditeurCoupeEnCours && !PbBEditeurUndoEnCours && !w->TimerReload->isActive();
    };
    int reussies = 0;
    // The editor outlives this test: an edit ending after a failed assertion must not count into
    // this frame's variable.
    const QMetaObject::Connection compteur =
        QObject::connect(c, &ActiveSoundEditor::SoundEditDone, [&](int32_t, int32_t r) { reussies += r; });
    const auto finCompteur = qScopeGuard([&] { QObject::disconnect(compteur); });
    ASSERT_EQ(c->LoadSound(son), 0);
    ASSERT_TRUE(attendre([&] { return c->SoundDuration() > 0 && auRepos(); }, 20000));
    pomper(300);

    const auto texte = [](QLineEdit* e, const char* t) { e->setText(QString::fromLatin1(t)); };
    const Cas cas[] = {
        {"Amplifer", [](Frm_Main_Editor* f) { return f->mnuEffectsApplyFlatVolume; },
         [](Frm_Main_Editor* f) { return f->mnuEffects; },
         [&](DialogueEditeur& d) { texte(comme<FrmEditorVolume>(d).TextInitialVolume, "50"); }, false},
        {"Fade In/Out", [](Frm_Main_Editor* f) { return f->mnuEffectsApplySlidingVolume; },
         [](Frm_Main_Editor* f) { return f->mnuEffects; },
         [&](DialogueEditeur& d) {
             texte(comme<FrmEditorVolume>(d).TextInitialVolume, "100");
             texte(comme<FrmEditorVolume>(d).TextFinalVolume, "0");
         },
         false},
        {"Reverb", [](Frm_Main_Editor* f) { return f->mnuEffectsApplyWaveReverb; },
         [](Frm_Main_Editor* f) { return f->mnuEffects; }, [](DialogueEditeur&) {}, false},
        {"Equaliseur", [](Frm_Main_Editor* f) { return f->mnuEffectsApplyEqualizer; },
         [](Frm_Main_Editor* f) { return f->mnuEffects; },
         [](DialogueEditeur& d) {
             QSlider* s = comme<FrmEditorEqualizer>(d).Slider310Hz;
             s->setValue(s->value() == s->minimum() ? s->maximum() : s->minimum());
         },
         false},
        {"Tempo", [](Frm_Main_Editor* f) { return f->mnuEffectsApplyTempoChange; },
         [](Frm_Main_Editor* f) { return f->mnuEffects; },
         [&](DialogueEditeur& d) { texte(comme<FrmEditorTempoRate>(d).TextePercentage, "50"); }, true},
        {"Durée", [](Frm_Main_Editor* f) { return f->mnuEffectsApplyRateChange; },
         [](Frm_Main_Editor* f) { return f->mnuEffects; },
         [&](DialogueEditeur& d) { texte(comme<FrmEditorTempoRate>(d).TextePercentage, "-20"); }, true},
        {"Pitch", [](Frm_Main_Editor* f) { return f->mnuEffectsApplyPitchChange; },
         [](Frm_Main_Editor* f) { return f->mnuEffects; },
         [&](DialogueEditeur& d) { texte(comme<FrmEditorPitch>(d).TextSemitones, "7"); }, false},
        {"Low pass", [](Frm_Main_Editor* f) { return f->mnuEffectsApplyLowPass; },
         [](Frm_Main_Editor* f) { return f->mnuEffects; },
         [&](DialogueEditeur& d) { texte(comme<FrmEditorFilters>(d).TextFrequency1, "200"); }, false},
        {"Normaliser à un niveau",
         [](Frm_Main_Editor* f) { return f->mnuEffectsApplyNormalizationToTargetLevel; },
         [](Frm_Main_Editor* f) { return f->mnuEffects; },
         [&](DialogueEditeur& d) {
             texte(comme<FrmEditorNormalize>(d).TextNormalizeTarget, "90");
             texte(comme<FrmEditorNormalize>(d).TextNormalizeBelow, "80");
         },
         false},
        {"Pops et clicks", [](Frm_Main_Editor* f) { return f->mnuEffectsApplyDeClick; },
         [](Frm_Main_Editor* f) { return f->mnuEffects; }, [](DialogueEditeur&) {}, false},
        {"Ssss", [](Frm_Main_Editor* f) { return f->mnuEffectsApplyDelHiss; },
         [](Frm_Main_Editor* f) { return f->mnuEffects; }, [](DialogueEditeur&) {}, false},
        {"Voix", [](Frm_Main_Editor* f) { return f->mnuEffectsApplyVocalRemoval; },
         [](Frm_Main_Editor* f) { return f->mnuEffects; }, [](DialogueEditeur&) {}, false},
        {"Insérer un silence", [](Frm_Main_Editor* f) { return f->mnuZodidInsertSilence; },
         [](Frm_Main_Editor* f) { return f->mnuZodid; },
         [&](DialogueEditeur& d) { texte(comme<FrmEditorSilence>(d).TextSilenceLength, "500"); }, true},
        {"Retirer les silences", [](Frm_Main_Editor* f) { return f->mnuZodidRemoveSilence; },
         [](Frm_Main_Editor* f) { return f->mnuZodid; },
         [&](DialogueEditeur& d) { texte(comme<FrmEditorSilenceRemove>(d).TextSilenceMinLength, "200"); },
         true},
    };

    for (const Cas& k : cas) {
        SCOPED_TRACE(k.nom);
        for (const bool ok : {false, true}) {
            SCOPED_TRACE(ok ? "Ok" : "Abandonner");
            // A click somewhere in the waveform leaves a cursor, so each effect works on the
            // sound from there: at its start.
            ASSERT_EQ(c->WaveformAnalyzer.SetSelection(0, 0, 0), 0);
            pomper(200);
            const QImage avant = empreinte(c);
            const int32_t dureeAvant = c->SoundDuration();
            const int reussiesAvant = reussies;
            bool montre = false;
            const DialogueEditeur::ReponseTest ancien =
                DialogueEditeur::SetReponseTest([&](DialogueEditeur& d) {
                    d.show();
                    if (!attendre([&] { return d.windowHandle() && d.windowHandle()->isExposed(); }))
                        return;
                    montre = true;
                    k.saisir(d);
                    auto* bouton = d.findChild<QPushButton*>(ok ? QStringLiteral("CommandOK")
                                                                : QStringLiteral("CommandCancel"));
                    if (!bouton)
                        return;
                    cliquer(centre(bouton));
                    attendre([&] { return !d.isVisible(); });
                });
            ASSERT_TRUE(choisirDansMenus(w->BarreMenus, k.menu(w), k.article(w)));
            DialogueEditeur::SetReponseTest(ancien);
            ASSERT_TRUE(montre) << "the dialog did not show";
            if (!ok) {
                pomper(300);
                EXPECT_EQ(reussies, reussiesAvant);
                EXPECT_EQ(c->SoundDuration(), dureeAvant);
                EXPECT_TRUE(empreinte(c) == avant) << "the sound changed";
                continue;
            }
            ASSERT_TRUE(attendre([&] { return reussies > reussiesAvant && auRepos(); }, 30000))
                << "the effect was not applied";
            pomper(500);
            ASSERT_TRUE(attendre([&] { return auRepos(); }, 30000));
            if (k.changeLaDuree)
                EXPECT_NE(c->SoundDuration(), dureeAvant);
            else
                EXPECT_FALSE(empreinte(c) == avant) << "the sound did not change";
            // Ctrl+Z takes it back (once per edit: a silence removal may have made one per portion).
            const int edits = reussies - reussiesAvant;
            for (int e = 0; e < edits; ++e) {
                const int avantAnnulation = reussies;
                xdotool({QStringLiteral("windowfocus"), QString::number(w->winId())});
                pomper(100);
                touche(QStringLiteral("ctrl+z"));
                ASSERT_TRUE(attendre([&] { return reussies > avantAnnulation && auRepos(); }, 20000))
                    << "the undo did not end";
            }
            EXPECT_EQ(c->SoundDuration(), dureeAvant);
            EXPECT_TRUE(empreinte(c) == avant) << "the undo did not give the sound back";
        }
    }
}

TEST(ParcoursDialogues, RetirerLesSilencesRefusesAnEmptiedThresholdAndKeepsTheSound)
{
    player::useBackend(player::Backend::Null);
    QTemporaryDir dossier;
    ASSERT_TRUE(dossier.isValid());
    DossierSettings = dossier.path() + QStringLiteral("/");
    QDir().mkpath(dossier.filePath(QStringLiteral("KX7_Trelvin")));
    // Two seconds of a tone, nowhere silent.
    const QString son = dossier.filePath(QStringLiteral("ton.wav"));
    ASSERT_TRUE(player_test::makeMedia(
        son, QStringLiteral("aevalsrc=exprs='0.5*sin(2*PI*440*t)|0.5*sin(2*PI*440*t)':s=44100:d=2"),
        {QStringLiteral("-c:a"), QStringLiteral("pcm_s16le")}));
    BoxScript boites;

    Frm_Main_Editor* w = Frm_Main_Editor::instance();
    ASSERT_NE(w, nullptr);
    w->move(0, 0);
    w->show();
    ASSERT_TRUE(attendre([&] { return w->windowHandle() && w->windowHandle()->isExposed(); }));
    ActiveSoundEditor* c = w->ActiveSoundEditor1;
    auto auRepos = [&] {
        return !PbBEditeurChargementEnCours && !PbBEditeurAnalyseEnCours && !PbBEditeurEditionEnCours &&
               !PbBEditeurCoupeEnCours && !PbBEditeurUndoEnCours && !w->TimerReload->isActive();
    };
    int editions = 0;
    // The editor outlives this test: its count must not outlive this frame.
    const QMetaObject::Connection compteur =
        QObject::connect(c, &ActiveSoundEditor::SoundEditDone, [&](int32_t, int32_t) { ++editions; });
    const auto finCompteur = qScopeGuard([&] { QObject::disconnect(compteur); });
    ASSERT_EQ(c->LoadSound(son), 0);
    ASSERT_TRUE(attendre([&] { return c->SoundDuration() > 0 && auRepos(); }, 20000));
    pomper(300);
    const int32_t duree = c->SoundDuration();
    ASSERT_NEAR(duree, 2000, 5);

    // The threshold box emptied with the keys, then "Ok" clicked: refused, with the focus on the
    // box; "Abandonner" then leaves the sound whole. A typed 0 dB is taken as the operator means it.
    struct Cas {
        const char* seuil;  // typed after the box was emptied ("" leaves it empty)
        bool refuse;
    };
    const Cas cas[] = {{"", true}, {"0", false}};
    for (const Cas& k : cas) {
        SCOPED_TRACE(std::string("threshold \"") + k.seuil + "\"");
        boites.clear();
        bool refuse = false;
        bool focalise = false;
        const DialogueEditeur::ReponseTest ancien = DialogueEditeur::SetReponseTest([&](DialogueEditeur& d) {
            d.show();
            if (!attendre([&] { return d.windowHandle() && d.windowHandle()->isExposed(); }))
                return;
            auto& s = comme<FrmEditorSilenceRemove>(d);
            cliquer(centre(s.TextSilenceThreshold));
            touche(QStringLiteral("ctrl+a"), 100);
            touche(QStringLiteral("BackSpace"), 100);
            if (*k.seuil != '\0')
                touche(QString::fromLatin1(k.seuil), 100);
            cliquer(centre(s.CommandOK));
            pomper(300);
            refuse = d.isVisible();
            focalise = QApplication::focusWidget() == s.TextSilenceThreshold;
            if (refuse)
                cliquer(centre(s.CommandCancel));
            attendre([&] { return !d.isVisible(); });
        });
        const int avant = editions;
        ASSERT_TRUE(choisirDansMenus(w->BarreMenus, w->mnuZodid, w->mnuZodidRemoveSilence));
        DialogueEditeur::SetReponseTest(ancien);
        pomper(300);
        ASSERT_TRUE(attendre([&] { return auRepos(); }, 20000));
        EXPECT_EQ(refuse, k.refuse);
        if (k.refuse) {
            EXPECT_TRUE(focalise) << "the threshold box does not hold the focus";
            ASSERT_EQ(boites.requests().size(), 1u);
            EXPECT_EQ(boites.requests()[0].prompt, QStringLiteral("Vous devez saisir une valeur numérique"));
            EXPECT_EQ(FrmEditorSilenceRemove::PbIUserResponse, 2);
            EXPECT_EQ(editions, avant);
            EXPECT_EQ(c->SoundDuration(), duree) << "the sound lost its tone";
        } else {
            EXPECT_TRUE(boites.requests().empty());
            EXPECT_EQ(FrmEditorSilenceRemove::PbIUserResponse, 1);
            EXPECT_EQ(FrmEditorSilenceRemove::PbISilenceThreshold, 0);
        }
    }
}

// The number boxes as a user types into them with the keyboard of the X display: what the box
// then shows is what the effect applies to the sound (its level, what is cut, what is inserted),
// "," and "." alike as the decimal point, a minus sign where the range goes below zero; a
// character a box cannot take is refused as it is typed, and the box says so; a value outside
// what the box takes is refused with a range it does take, and the sound stays as it was.
TEST(ParcoursDialogues, NumberBoxesApplyTheNumberTheyShow)
{
    player::useBackend(player::Backend::Null);
    QTemporaryDir dossier;
    ASSERT_TRUE(dossier.isValid());
    DossierSettings = dossier.path() + QStringLiteral("/");
    QDir().mkpath(dossier.filePath(QStringLiteral("KX7_Trelvin")));
    // A tone at half of full scale, then a second of the same tone at 1 % (-40 dBFS), then the tone
    // again: 3 seconds.
    const QString son = dossier.filePath(QStringLiteral("ton.wav"));
    ASSERT_TRUE(
        player_test::makeMedia(son,
                               QStringLiteral("aevalsrc=exprs='if(between(t,1,2),0.01,0.5)*sin(2*PI*440*t)|"
                                              "if(between(t,1,2),0.01,0.5)*sin(2*PI*440*t)':s=44100:d=3"),
                               {QStringLiteral("-c:a"), QStringLiteral("pcm_s16le")}));
    BoxScript boites;

    Frm_Main_Editor* w = Frm_Main_Editor::instance();
    ASSERT_NE(w, nullptr);
    w->move(0, 0);
    w->show();
    ASSERT_TRUE(attendre([&] { return w->windowHandle() && w->windowHandle()->isExposed(); }));
    ActiveSoundEditor* c = w->ActiveSoundEditor1;
    auto auRepos = [&] {
        return !PbBEditeurChargementEnCours && !PbBEditeurAnalyseEnCours && !PbBEditeurEditionEnCours &&
               !PbBEditeurCoupeEnCours && !PbBEditeurUndoEnCours && !PbBEditeurExportEnCours &&
               !w->TimerReload->isActive();
    };
    int editions = 0;
    int exports = 0;
    const QMetaObject::Connection compteurs[] = {
        QObject::connect(c, &ActiveSoundEditor::SoundEditDone, [&](int32_t, int32_t r) { editions += r; }),
        QObject::connect(c, &ActiveSoundEditor::SoundExportDone, [&](int32_t) { ++exports; })};
    const auto finCompteurs = qScopeGuard([&] {
        for (const auto& k : compteurs)
            QObject::disconnect(k);
    });
    ASSERT_EQ(c->LoadSound(son), 0);
    ASSERT_TRUE(attendre([&] { return c->SoundDuration() > 0 && auRepos(); }, 20000));
    pomper(300);
    const int32_t duree = c->SoundDuration();
    ASSERT_NEAR(duree, 3000, 5);

    // The loudest sample of the sound as it now is, read back from a WAV export of it.
    const QString mesure = dossier.filePath(QStringLiteral("mesure.wav"));
    const auto crete = [&]() -> float {
        QFile::remove(mesure);
        c->ExportSettings = soundeditor::ExportSettingsRecord{};
        const int avant = exports;
        if (c->ExportToFile(0, 0, 0, 0, -1, mesure) != 0 ||
            !attendre([&] { return exports > avant && auRepos(); }, 20000))
            return -1.0f;
        return export_test::readBack(mesure).peakLeft;
    };

    enum Resultat { Crete, Duree, Applique, Refuse };
    struct Cas {
        const char* nom;
        QAction* Frm_Main_Editor::*article;
        QMenu* Frm_Main_Editor::*menu;
        std::function<QLineEdit*(DialogueEditeur&)> boite;
        const char* tape;
        const char* affiche;
        bool refusAuClavier;  // a character was refused as it was typed
        Resultat resultat;
        double attendu;  // the peak or the length in ms
        const char* message;
    };
    const auto niveau = [](DialogueEditeur& d) { return comme<FrmEditorVolume>(d).TextInitialVolume; };
    const auto seuil = [](DialogueEditeur& d) {
        return comme<FrmEditorSilenceRemove>(d).TextSilenceThreshold;
    };
    const auto minimum = [](DialogueEditeur& d) {
        return comme<FrmEditorSilenceRemove>(d).TextSilenceMinLength;
    };
    const auto silence = [](DialogueEditeur& d) { return comme<FrmEditorSilence>(d).TextSilenceLength; };
    const auto sensibilite = [](DialogueEditeur& d) { return comme<FrmEditorDeClick>(d).TextSensitivity; };
    const auto gain = [](DialogueEditeur& d) { return comme<FrmEditorDeHiss>(d).TextNoiseGain; };
    const auto amplifier = &Frm_Main_Editor::mnuEffectsApplyFlatVolume;
    const auto retirer = &Frm_Main_Editor::mnuZodidRemoveSilence;
    const auto inserer = &Frm_Main_Editor::mnuZodidInsertSilence;
    const auto effets = &Frm_Main_Editor::mnuEffects;
    const auto outils = &Frm_Main_Editor::mnuZodid;
    const char* plageSeuil = "Vous devez saisir une valeur entre -96 et 0 dB";
    const Cas cas[] = {
        {"Amplifier", amplifier, effets, niveau, "12,5", "12,5", false, Crete, 0.0625, nullptr},
        {"Amplifier", amplifier, effets, niveau, "12.5", "12.5", false, Crete, 0.0625, nullptr},
        {"Amplifier", amplifier, effets, niveau, "1e3", "13", true, Crete, 0.065, nullptr},
        {"Amplifier", amplifier, effets, niveau, "-50", "50", true, Crete, 0.25, nullptr},
        // The quiet second lies at -40 dB: a threshold above it cuts it, one below leaves it.
        {"Retirer les silences", retirer, outils, seuil, "-30", "-30", false, Duree, 2000, nullptr},
        {"Retirer les silences", retirer, outils, seuil, "-39,5", "-39,5", false, Duree, 2000, nullptr},
        {"Retirer les silences", retirer, outils, seuil, "-50", "-50", false, Duree, 3000, nullptr},
        {"Retirer les silences", retirer, outils, seuil, "-96", "-96", false, Duree, 3000, nullptr},
        {"Retirer les silences", retirer, outils, seuil, "30", "30", false, Refuse, 0, plageSeuil},
        {"Retirer les silences", retirer, outils, seuil, "97", "97", false, Refuse, 0, plageSeuil},
        {"Retirer les silences", retirer, outils, seuil, "-97", "-97", false, Refuse, 0, plageSeuil},
        {"Retirer les silences", retirer, outils, minimum, "1500", "1500", false, Duree, 3000, nullptr},
        {"Retirer les silences", retirer, outils, minimum, "0,5", "0,5", false, Refuse, 0,
         "Vous devez saisir une valeur entière entre 0 et 2147483647 ms"},
        {"Insérer un silence", inserer, outils, silence, "250", "250", false, Duree, 3250, nullptr},
        {"Insérer un silence", inserer, outils, silence, "2,5", "2,5", false, Refuse, 0,
         "Vous devez saisir une valeur entière entre 0 et 2147483647 ms"},
        {"Pops et clicks", &Frm_Main_Editor::mnuEffectsApplyDeClick, effets, sensibilite, "12,5", "12,5",
         false, Refuse, 0, "Vous devez saisir une valeur entière entre 0 et 100"},
        {"Pops et clicks", &Frm_Main_Editor::mnuEffectsApplyDeClick, effets, sensibilite, "5o", "5", true,
         Applique, 0, nullptr},
        {"Ssss", &Frm_Main_Editor::mnuEffectsApplyDelHiss, effets, gain, "-40,5", "-40,5", false, Refuse, 0,
         "Vous devez saisir une valeur entière"},
        {"Ssss", &Frm_Main_Editor::mnuEffectsApplyDelHiss, effets, gain, "-60", "-60", false, Applique, 0,
         nullptr},
    };
    for (const Cas& k : cas) {
        SCOPED_TRACE(std::string(k.nom) + " \"" + k.tape + "\"");
        ASSERT_EQ(c->WaveformAnalyzer.SetSelection(0, 0, 0), 0);
        pomper(200);
        boites.clear();
        QString affiche;
        bool refusMontre = false;
        bool resteOuvert = false;
        const int avant = editions;
        const DialogueEditeur::ReponseTest ancien = DialogueEditeur::SetReponseTest([&](DialogueEditeur& d) {
            d.show();
            if (!attendre([&] { return d.windowHandle() && d.windowHandle()->isExposed(); }))
                return;
            QLineEdit* b = k.boite(d);
            // Emptied with keys that type no character (the hiss dialog drops Ctrl+A's).
            cliquer(centre(b));
            touche(QStringLiteral("End"), 100);
            touche(QStringLiteral("shift+Home"), 100);
            touche(QStringLiteral("BackSpace"), 100);
            QToolTip::hideText();
            xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("80"),
                     QStringLiteral("--"), QString::fromLatin1(k.tape)});
            pomper(300);
            // The tip of a refusal stays under the box while the user goes on typing.
            refusMontre =
                QToolTip::isVisible() && QToolTip::text().startsWith(QStringLiteral("Caractère refusé"));
            affiche = b->text();
            cliquer(centre(d.findChild<QPushButton*>(QStringLiteral("CommandOK"))));
            pomper(300);
            resteOuvert = d.isVisible();
            if (resteOuvert)
                cliquer(centre(d.findChild<QPushButton*>(QStringLiteral("CommandCancel"))));
            attendre([&] { return !d.isVisible(); });
        });
        ASSERT_TRUE(choisirDansMenus(w->BarreMenus, w->*k.menu, w->*k.article));
        DialogueEditeur::SetReponseTest(ancien);
        pomper(300);
        ASSERT_TRUE(attendre([&] { return auRepos(); }, 30000));
        EXPECT_EQ(affiche, QString::fromLatin1(k.affiche));
        EXPECT_EQ(refusMontre, k.refusAuClavier);
        if (k.resultat == Refuse) {
            EXPECT_TRUE(resteOuvert) << "the dialog took a value it should refuse";
            ASSERT_EQ(boites.requests().size(), 1u);
            EXPECT_EQ(boites.requests()[0].prompt, QString::fromUtf8(k.message));
            EXPECT_EQ(editions, avant);
            EXPECT_EQ(c->SoundDuration(), duree);
            continue;
        }
        EXPECT_FALSE(resteOuvert);
        EXPECT_TRUE(boites.requests().empty());
        if (k.resultat == Duree && k.attendu == duree) {
            // Nothing to cut: the sound keeps its length whatever the command did.
            pomper(500);
            ASSERT_TRUE(attendre([&] { return auRepos(); }, 30000));
        } else {
            ASSERT_TRUE(attendre([&] { return editions > avant && auRepos(); }, 30000))
                << "nothing was applied";
        }
        if (k.resultat == Crete) {
            EXPECT_NEAR(crete(), k.attendu, 0.0005);
        }
        if (k.resultat == Duree) {
            EXPECT_NEAR(c->SoundDuration(), k.attendu, 30);
        }
        // Ctrl+Z takes every edit back, for the next case to start from the same sound.
        for (int e = editions - avant; e > 0; --e) {
            const int avantAnnulation = editions;
            xdotool({QStringLiteral("windowfocus"), QString::number(w->winId())});
            pomper(100);
            touche(QStringLiteral("ctrl+z"));
            ASSERT_TRUE(attendre([&] { return editions > avantAnnulation && auRepos(); }, 20000))
                << "the undo did not end";
        }
        ASSERT_EQ(c->SoundDuration(), duree);
    }
}
