// A user's run of an LV2 plug-in in the sound editor window on the X display, driven with
// xdotool: Effets > VST > "Charger un PlugIn VST...", the tests' stereo gain picked in the list of
// installed plug-ins by a double click, its host dialog seen with the plug-in's panel drawn in it,
// "Appliquer le VST" clicked; the sound, heard on a JACK port of the test's own, comes back at the
// level of the plug-in's first preset (twice as loud). A plug-in of more controls than the screen
// holds opens a dialog that stays on the screen, its panel scrolled with the mouse.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include <gtest/gtest.h>

#include "AttenteEditeur.h"
#include "EditeurX11.h"
#include "EntreeX11.h"
#include "ParcoursX11.h"
#include "carts/Frm_Main.h"
#include "common/Lib_Public.h"
#include "common/Lib_Systeme.h"
#include "editor/FrmEditorHostVstEditor.h"
#include "editor/FrmEditorSetup.h"
#include "editor/Frm_Main_Editor.h"
#include "platform/player/AudioEngine.h"
#include "platform/player/CarteSonJack.h"
#include "platform/player/JackReader.h"
#include "platform/player/PlayerMedia.h"
#include "support/Attente.h"
#include "support/BoxScript.h"
#include "support/PlugInsEssai.h"

using jack_test::JackReader;
using namespace entree_x11;

namespace {

// The editor on the X display, playing into the JACK fixture, with a 6 s stereo tone at a quarter
// of full scale loaded and analysed, its effects menu ready.
class ParcoursPlugIns : public ::testing::Test {
protected:
    void ouvrir(const char* client)
    {
        UtiliserLv2Essai();
        ASSERT_TRUE(dossier.isValid());
        const QString son = dossier.filePath(QStringLiteral("ton.wav"));
        ASSERT_TRUE(player_test::makeMedia(
            son, QStringLiteral("aevalsrc=exprs='0.25*sin(2*PI*440*t)|0.25*sin(2*PI*440*t)':s=48000:d=6"),
            {QStringLiteral("-c:a"), QStringLiteral("pcm_f32le")}));
        ASSERT_TRUE(editeur_x11::surCarteSon(dossier, lecteur, client));
        w = Frm_Main_Editor::instance();
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(editeur_x11::montrer(w));
        c = w->ActiveSoundEditor1;
        const int chargements = w->PvIChargementsTermines;
        ASSERT_EQ(c->LoadSound(son), 0);
        ASSERT_TRUE(attente_editeur::chargementTermine(w, chargements));
        ASSERT_GT(c->SoundDuration(), 0);
        pomper(300);
    }

    // The peak of what plays from 1 s on, started by the play button and stopped by F4.
    float niveauEntendu() { return parcours_x11::niveauEntendu(w, lecteur); }

    QTemporaryDir dossier;
    BoxScript boites;
    JackReader lecteur;
    Frm_Main_Editor* w = nullptr;
    ActiveSoundEditor* c = nullptr;
};

}  // namespace

TEST_F(ParcoursPlugIns, PluginPickedFromTheVstMenuIsHeardAtItsPresetLevel)
{
    ASSERT_NO_FATAL_FAILURE(ouvrir("kx7plugins"));

    EXPECT_NEAR(niveauEntendu(), 0.25f, 0.02f);

    // The list of installed plug-ins, then the host dialog, answered by the user while the
    // command waits for them.
    bool choixVu = false;
    bool hoteVu = false;
    QImage imageHote;
    QRect placePanneau;
    const auto hote = [&](FrmEditorHostVstEditor* d) {
        hoteVu = true;
        pomper(200);
        imageHote = d->grab().toImage();
        if (QWidget* panneau = c->Effects.VstEditor(FrmEditorHostVstEditor::PbIidVST))
            placePanneau = panneau->geometry();
        xdotool({QStringLiteral("mousemove"), QString::number(centre(d->CommandApply).x()),
                 QString::number(centre(d->CommandApply).y()), QStringLiteral("click"), QStringLiteral("1")});
    };
    std::function<void()> choix = [&] {
        QWidget* d = QApplication::activeModalWidget();
        auto* liste = d != nullptr ? d->findChild<QListWidget*>() : nullptr;
        // The list fills once the plug-ins have been tried, the dialog already up.
        if (liste == nullptr || liste->count() == 0 || !d->windowHandle() ||
            !d->windowHandle()->isExposed()) {
            QTimer::singleShot(100, choix);
            return;
        }
        choixVu = d->windowTitle() == QStringLiteral("Charger un effet VST");
        const auto trouves = liste->findItems(QStringLiteral("KX7 Gain Stereo"), Qt::MatchExactly);
        if (trouves.isEmpty())
            return;
        parcours_x11::doubleCliquer(liste, trouves[0]);
        parcours_x11::quandHoteVst(hote);
    };
    const int editions = w->PvIEditionsTerminees;
    QTimer::singleShot(200, choix);
    ASSERT_TRUE(parcours_x11::choisirChargerVst(w));
    ASSERT_TRUE(attendre([&] { return hoteVu && FrmEditorHostVstEditor::Charge() == nullptr; }, 20000));
    EXPECT_TRUE(choixVu);
    EXPECT_EQ(FrmEditorHostVstEditor::PbIUserResponse, 1);
    ASSERT_TRUE(attente_editeur::editionTerminee(w, editions));

    // The panel was drawn in the dialog at its place: its slider differs from the bare window.
    ASSERT_FALSE(imageHote.isNull());
    EXPECT_EQ(placePanneau.topLeft(), QPoint(8, 64));
    const QColor fond = imageHote.pixelColor(imageHote.width() - 2, imageHote.height() - 2);
    bool dessine = false;
    for (int y = placePanneau.top(); y < placePanneau.bottom() && !dessine; ++y)
        for (int x = placePanneau.left(); x < placePanneau.right() && !dessine; ++x)
            dessine = imageHote.pixelColor(x, y) != fond;
    EXPECT_TRUE(dessine) << "the plug-in's panel is not drawn in its dialog";
    imageHote.save(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("hote_vst.png")));

    // The first preset ("Double") doubled the level.
    EXPECT_NEAR(niveauEntendu(), 0.5f, 0.03f);

    PbBQuitterApplication = true;
    Frm_Main_Editor::Decharger();
    pomper(100);
    PbBQuitterApplication = false;
    player::useBackend(player::Backend::Null);
}

// A plug-in with message (atom) ports, as many equalisers have: the list offers it, and none
// this host cannot run; picked, its host dialog shows its long description whole, growing for it,
// and applied it is heard at its level (half), which it only gives with its message buffers.
TEST_F(ParcoursPlugIns, PluginWithMessagePortsIsOfferedDescribedWholeAndHeard)
{
    ASSERT_NO_FATAL_FAILURE(ouvrir("kx7messages"));

    QStringList offerts;
    bool hoteVu = false;
    QString description;
    int largeurTexte = 0;
    QRect placeDescription, placeLabel2, placeListe;
    int largeurHote = 0;
    const auto hote = [&](FrmEditorHostVstEditor* d) {
        hoteVu = true;
        pomper(200);
        description = d->LabelVstDescriptor->text();
        largeurTexte = d->LabelVstDescriptor->fontMetrics().horizontalAdvance(description);
        placeDescription = d->LabelVstDescriptor->geometry();
        placeLabel2 = d->Label2->geometry();
        placeListe = d->ComboVstPrograms->geometry();
        largeurHote = d->width();
        d->grab().save(
            QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("hote_vst_messages.png")));
        cliquer(centre(d->CommandApply));
    };
    std::function<void()> choix = [&] {
        QWidget* d = QApplication::activeModalWidget();
        auto* liste = d != nullptr ? d->findChild<QListWidget*>() : nullptr;
        // The list fills once the plug-ins have been tried, the dialog already up.
        if (liste == nullptr || liste->count() == 0 || !d->windowHandle() ||
            !d->windowHandle()->isExposed()) {
            QTimer::singleShot(100, choix);
            return;
        }
        for (int i = 0; i < liste->count(); ++i)
            offerts << liste->item(i)->text();
        const auto trouves = liste->findItems(QStringLiteral("KX7 Egaliseur Messages"), Qt::MatchExactly);
        if (trouves.isEmpty()) {
            d->close();
            return;
        }
        parcours_x11::doubleCliquer(liste, trouves[0]);
        parcours_x11::quandHoteVst(hote);
    };
    const int editions = w->PvIEditionsTerminees;
    QTimer::singleShot(200, choix);
    ASSERT_TRUE(parcours_x11::choisirChargerVst(w));
    ASSERT_TRUE(attendre([&] { return !offerts.isEmpty(); }, 20000));
    // Only what this host runs: the mono-in, stereo-out plug-in is not offered.
    EXPECT_TRUE(offerts.contains(QStringLiteral("KX7 Egaliseur Messages")))
        << offerts.join(", ").toStdString();
    EXPECT_TRUE(offerts.contains(QStringLiteral("KX7 Gain Stereo")));
    EXPECT_FALSE(offerts.contains(QStringLiteral("KX7 Mono Vers Stereo")));
    ASSERT_TRUE(attendre([&] { return hoteVu && FrmEditorHostVstEditor::Charge() == nullptr; }, 20000))
        << boites.requests().size() << " message(s)";
    EXPECT_EQ(FrmEditorHostVstEditor::PbIUserResponse, 1);
    ASSERT_TRUE(attente_editeur::editionTerminee(w, editions));

    // The description whole, before "Pré-réglages", the window grown for it.
    EXPECT_EQ(description,
              QStringLiteral("KX7 Egaliseur Messages Ver. 0 développé par Laboratoire des essais "
                             "acoustiques KX7 Trelvin"));
    EXPECT_GE(placeDescription.width(), largeurTexte);
    EXPECT_LT(placeDescription.right(), placeLabel2.left());
    EXPECT_LT(placeLabel2.right(), placeListe.left());
    EXPECT_LT(placeListe.right(), largeurHote);
    EXPECT_GT(largeurHote, 7920 / FrmEditorHostVstEditor::kTwipsParPixel);

    // Heard at the plug-in's level, half.
    EXPECT_EQ(c->SeekSound(1000, 0), 0);
    cliquer(centre(w->SftButtonMagneto[0]));
    EXPECT_TRUE(attendre([&] { return c->GetPlayerStatus() == 1; }));
    EXPECT_TRUE(lecteur.record(jack_test::kRate / 4));
    EXPECT_NEAR(lecteur.peak(0), 0.125f, 0.02f);
    touche(QStringLiteral("F4"));
    EXPECT_TRUE(attendre([&] { return c->GetPlayerStatus() == 0; }));

    PbBQuitterApplication = true;
    Frm_Main_Editor::Decharger();
    pomper(100);
    PbBQuitterApplication = false;
    player::useBackend(player::Backend::Null);
}

// A plug-in of 120 controls, far more rows than the screen holds: its host dialog stays on the
// screen's free area, its panel inside the dialog with a scroll bar; clicks in the scroll bar
// below its handle bring the last control into sight, drawn in the dialog; applied, the sound
// (which the plug-in passes unchanged) is heard as it was.
TEST_F(ParcoursPlugIns, PanelTallerThanTheScreenStaysOnItAndScrollsToItsLastControl)
{
    ASSERT_NO_FATAL_FAILURE(ouvrir("kx7panneau"));

    bool hoteVu = false;
    QRect ecran, cadre, dialogue, panneau;
    bool barreVisible = false;
    bool dernierCache = false;
    bool dernierVu = false;
    bool dernierDessine = false;
    const auto hote = [&](FrmEditorHostVstEditor* d) {
        hoteVu = true;
        pomper(200);
        ecran = d->screen()->availableGeometry();
        cadre = d->frameGeometry();
        dialogue = d->rect();
        auto* zone = qobject_cast<QScrollArea*>(c->Effects.VstEditor(FrmEditorHostVstEditor::PbIidVST));
        auto* dernier = zone != nullptr ? zone->findChild<QSlider*>(QStringLiteral("c124")) : nullptr;
        if (dernier != nullptr) {
            panneau = zone->geometry();
            QScrollBar* barre = zone->verticalScrollBar();
            barreVisible = barre->isVisible();
            dernierCache = dernier->visibleRegion().isEmpty();
            // Clicks in the bar just above its lower arrow: each moves a page down.
            const QPoint bas =
                barre->mapToGlobal(QPoint(barre->width() / 2, barre->height() - barre->width() - 4));
            xdotool({QStringLiteral("mousemove"), QString::number(bas.x()), QString::number(bas.y()),
                     QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("20"),
                     QStringLiteral("--delay"), QStringLiteral("60"), QStringLiteral("1")});
            attendre([&] { return barre->value() == barre->maximum(); }, 5000);
            pomper(200);
            dernierVu = dernier->visibleRegion().boundingRect() == dernier->rect();
            // Drawn: the slider's pixels in the dialog differ from the bare panel beside the rows.
            const QImage image = d->grab().toImage();
            const QRect place(dernier->mapTo(d, QPoint(0, 0)), dernier->size());
            const QColor fond = image.pixelColor(place.right() + 1, place.top());
            for (int y = place.top(); y <= place.bottom() && !dernierDessine; ++y)
                for (int x = place.left(); x <= place.right() && !dernierDessine; ++x)
                    dernierDessine = image.pixelColor(x, y) != fond;
            image.save(
                QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("hote_vst_long.png")));
        }
        cliquer(centre(d->CommandApply));
    };
    std::function<void()> choix = [&] {
        QWidget* d = QApplication::activeModalWidget();
        auto* liste = d != nullptr ? d->findChild<QListWidget*>() : nullptr;
        // The list fills once the plug-ins have been tried, the dialog already up.
        if (liste == nullptr || liste->count() == 0 || !d->windowHandle() ||
            !d->windowHandle()->isExposed()) {
            QTimer::singleShot(100, choix);
            return;
        }
        const auto trouves = liste->findItems(QStringLiteral("KX7 Nombreux Reglages"), Qt::MatchExactly);
        if (trouves.isEmpty()) {
            d->close();
            return;
        }
        liste->scrollToItem(trouves[0]);
        pomper(100);
        parcours_x11::doubleCliquer(liste, trouves[0]);
        parcours_x11::quandHoteVst(hote);
    };
    const int editions = w->PvIEditionsTerminees;
    QTimer::singleShot(200, choix);
    ASSERT_TRUE(parcours_x11::choisirChargerVst(w));
    ASSERT_TRUE(attendre([&] { return hoteVu && FrmEditorHostVstEditor::Charge() == nullptr; }, 20000))
        << boites.requests().size() << " message(s)";
    EXPECT_EQ(FrmEditorHostVstEditor::PbIUserResponse, 1);

    EXPECT_TRUE(ecran.contains(cadre)) << cadre.height() << " px on " << ecran.height();
    // Room is left for a window manager's frame, which this display has not.
    EXPECT_LE(cadre.height() + FrmEditorHostVstEditor::kCadreEstime.height(), ecran.height());
    EXPECT_TRUE(dialogue.contains(panneau));
    EXPECT_TRUE(barreVisible);
    EXPECT_TRUE(dernierCache);
    EXPECT_TRUE(dernierVu);
    EXPECT_TRUE(dernierDessine);
    ASSERT_TRUE(attente_editeur::editionTerminee(w, editions));

    EXPECT_EQ(c->SeekSound(1000, 0), 0);
    cliquer(centre(w->SftButtonMagneto[0]));
    EXPECT_TRUE(attendre([&] { return c->GetPlayerStatus() == 1; }));
    EXPECT_TRUE(lecteur.record(jack_test::kRate / 4));
    EXPECT_NEAR(lecteur.peak(0), 0.25f, 0.02f);
    touche(QStringLiteral("F4"));
    EXPECT_TRUE(attendre([&] { return c->GetPlayerStatus() == 0; }));

    PbBQuitterApplication = true;
    Frm_Main_Editor::Decharger();
    pomper(100);
    PbBQuitterApplication = false;
    player::useBackend(player::Backend::Null);
}

// A low-pass whose cutoff the plug-in bounds as a fraction of the rate: its host dialog shows the
// cutoff in Hz (a quarter of the 48 kHz rate), and applied the 440 Hz tone passes it, heard as
// it was. Then a plug-in that gives a million times its input: applied, a message says the
// effect was not applied and why, and the tone is heard as it was.
TEST_F(ParcoursPlugIns, FrequencyShownInHzAndAResultBeyondMeasureRefusedWithAMessage)
{
    ASSERT_NO_FATAL_FAILURE(ouvrir("kx7frequence"));

    // Picks the plug-in in the list by a double click and applies it from its host dialog (a
    // plug-in without controls has none and applies at once); the text its panel shows for the
    // control symbol.
    auto appliquer = [&](const QString& nom, const QString& symbole) {
        QString montre;
        const bool avecDialogue = !symbole.isEmpty();
        bool choisi = false;
        bool hoteVu = false;
        const auto hote = [&](FrmEditorHostVstEditor* d) {
            hoteVu = true;
            pomper(200);
            if (auto* valeur = d->findChild<QLabel*>(symbole + QStringLiteral("_valeur"));
                valeur != nullptr && valeur->isVisible())
                montre = valeur->text();
            d->grab().save(
                QDir(QCoreApplication::applicationDirPath()).filePath(nom + QStringLiteral(".png")));
            cliquer(centre(d->CommandApply));
        };
        std::function<void()> choix = [&] {
            QWidget* d = QApplication::activeModalWidget();
            auto* liste = d != nullptr ? d->findChild<QListWidget*>() : nullptr;
            if (liste == nullptr || !d->windowHandle() || !d->windowHandle()->isExposed()) {
                QTimer::singleShot(100, choix);
                return;
            }
            choisi = true;
            const auto trouves = liste->findItems(nom, Qt::MatchExactly);
            if (trouves.isEmpty()) {
                d->close();
                return;
            }
            liste->scrollToItem(trouves[0]);
            pomper(100);
            parcours_x11::doubleCliquer(liste, trouves[0]);
            if (avecDialogue)
                parcours_x11::quandHoteVst(hote);
        };
        const int editions = w->PvIEditionsTerminees;
        QTimer::singleShot(200, choix);
        EXPECT_TRUE(parcours_x11::choisirChargerVst(w));
        EXPECT_TRUE(attendre(
            [&] { return choisi && hoteVu == avecDialogue && FrmEditorHostVstEditor::Charge() == nullptr; },
            20000))
            << nom.toStdString();
        EXPECT_TRUE(attente_editeur::editionTerminee(w, editions)) << nom.toStdString();
        return montre;
    };

    EXPECT_EQ(appliquer(QStringLiteral("KX7 Coupure"), QStringLiteral("cutoff")), QStringLiteral("12000 Hz"));
    EXPECT_NEAR(niveauEntendu(), 0.25f, 0.02f);
    EXPECT_TRUE(boites.requests().empty());

    appliquer(QStringLiteral("KX7 Demesure"), QString());
    ASSERT_TRUE(attendre([&] { return !boites.requests().empty(); }, 5000));
    EXPECT_EQ(boites.requests().back().prompt,
              QStringLiteral(
                  "L'effet 'KX7 Demesure' n'a pas été appliqué: son résultat sort de toute mesure "
                  "(valeurs non numériques, infinies ou à plus de 60 dB au-dessus de la pleine échelle): "
                  "le son n'est pas modifié"));
    EXPECT_NEAR(niveauEntendu(), 0.25f, 0.02f);

    PbBQuitterApplication = true;
    Frm_Main_Editor::Decharger();
    pomper(100);
    PbBQuitterApplication = false;
    player::useBackend(player::Backend::Null);
}
