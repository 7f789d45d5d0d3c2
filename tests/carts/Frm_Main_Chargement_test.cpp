// The cart loaders: a filled record shown and loaded (ChargerCartouche), a database title put on a
// cart (ChargerSong) and the eject (its button's click and the entry for code).
#include <QBuffer>
#include <QTest>

#include "ChargementFixture.h"
#include "support/FichierReecrit.h"
#include "support/TexteDessine.h"

namespace {

// Eight spaces: the SongId of a cart that holds no database title. Eject must put it back, and a
// plain sound file leaves it so.
const QString kAucun = QStringLiteral("        ");

}  // namespace

// ---- Showing and loading a cart -------------------------------------------------------------------

TEST_F(ChargementTest, ChargerCartouche_ShowsTheRecordAndLoadsThePlayer)
{
    Frm_Main* m = fenetre();
    TypeCartouche r = fiche(QStringLiteral("a.wav"), 3000, QStringLiteral("Rock&Roll"));
    r.ArtistLib = QStringLiteral("Simon & Garfunkel");
    // Hook and loop get both their ends and the intro its position, so every cue box and the Loop
    // button have a reason to be available after the load.
    r.HookStartPosition = 500;
    r.HookEndPosition = 900;
    r.IntroPosition = 700;
    r.LoopStartPosition = 100;
    r.LoopEndPosition = 2000;
    // Both boxes are ticked before the load to show that they are treated differently: Hook keeps
    // its tick, PtxOff comes back to 0.
    m->CheckHook[n(4)]->setValue(1);
    m->CheckPtxOff[n(4)]->setValue(1);
    charger(4, r);

    // In these tests the player answers "0" for an empty cart, "1" for a loaded cart at rest and
    // "3" for a playing one.
    EXPECT_EQ(moteur::statut(4), QStringLiteral("1"));
    for (QToolButton* b :
         {m->SftButtonPlay[n(4)], m->SftButtonPause[n(4)], m->SftButtonStop[n(4)], m->SftButtonLink[n(4)],
          m->SftButtonLoop[n(4)], m->SftButtonLevel[n(4)], m->SftButtonEject[n(4)]}) {
        EXPECT_FALSE(b->isChecked()) << b->objectName().toStdString();
        EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
    }
    EXPECT_TRUE(m->SftButtonNoCartouche[n(4)]->isEnabled());
    // A " & " shows its ampersand; a lone "&" is an access-key mark.
    EXPECT_TRUE(TexteDessine::montre(m->PictureCartouche[n(4)], m->LabelCartoucheArtiste[n(4)],
                                     QStringLiteral("Simon & Garfunkel")));
    EXPECT_TRUE(TexteDessine::montre(m->PictureCartouche[n(4)], m->LabelCartoucheTitre[n(4)],
                                     QStringLiteral("RockRoll")));
    EXPECT_FALSE(m->LabelCartoucheTitre[n(4)]->isHidden());
    EXPECT_FALSE(m->CheckHook[n(4)]->isHidden());
    EXPECT_EQ(m->CheckHook[n(4)]->Value(), 1);
    EXPECT_FALSE(m->CheckIntro[n(4)]->isHidden());
    EXPECT_FALSE(m->CheckPtxOff[n(4)]->isHidden());
    EXPECT_EQ(m->CheckPtxOff[n(4)]->Value(), 0);
    EXPECT_FALSE(m->PictureBoutons[n(4)]->isHidden());
    // A loaded cart takes no drop. The eject test expects the value 1 again on the emptied panel.
    EXPECT_EQ(m->PictureCartouche[n(4)]->property("OLEDropMode").toInt(), 0);
    EXPECT_EQ(compterTraces(QStringLiteral("LoadSoundFast")) > 0, true);
}

TEST_F(ChargementTest, ChargerCartouche_CueBoxesAndLoopFollowTheCuePoints)
{
    Frm_Main* m = fenetre();
    TypeCartouche r = fiche(QStringLiteral("b.wav"), 2000);
    r.LoopStartPosition = 100;  // no loop end: no loop
    r.HookStartPosition = 300;  // no hook end: no hook
    // Ticked beforehand on purpose: without its cue points the Hook box is hidden and cleared,
    // while the Intro box is hidden but keeps its tick.
    m->CheckHook[n(2)]->setValue(1);
    m->CheckIntro[n(2)]->setValue(1);
    charger(2, r);
    EXPECT_EQ(moteur::statut(2), QStringLiteral("1"));
    // A loop start at 100 without an end is not enough, so the button stays disabled although the
    // sound itself is loaded.
    EXPECT_FALSE(m->SftButtonLoop[n(2)]->isEnabled());
    EXPECT_TRUE(m->CheckHook[n(2)]->isHidden());
    EXPECT_EQ(m->CheckHook[n(2)]->Value(), 0);
    EXPECT_TRUE(m->LabelCartoucheHook[n(2)]->isHidden());
    // Hidden without an intro, its tick kept.
    EXPECT_TRUE(m->CheckIntro[n(2)]->isHidden());
    EXPECT_EQ(m->CheckIntro[n(2)]->Value(), 1);
}

TEST_F(ChargementTest, ChargerCartouche_ActsOnlyOnAnEmptyCartWithASound)
{
    Frm_Main* m = fenetre();
    // Gathers the message boxes the program asks for. It is not emptied between the three cases,
    // so the last check covers them all.
    BoxScript boxes;
    // A loaded cart is neither shown again nor reloaded.
    charger(1, fiche(QStringLiteral("c.wav"), 2000, QStringLiteral("Premier")));
    // The title is changed in the record only, behind the display. Had the second call drawn the
    // cart again, "Second" would show in place of "Premier".
    Cartouches[n(1)].SongLib = QStringLiteral("Second");
    m->ChargerCartouche(1);
    EXPECT_TRUE(TexteDessine::montre(m->PictureCartouche[n(1)], m->LabelCartoucheTitre[n(1)],
                                     QStringLiteral("Premier")));

    // No duration: nothing at all.
    TypeCartouche sansDuree = fiche(QStringLiteral("d.wav"), 2000);
    // The sound file is there and valid; only the duration in the record is zero, so it is the
    // record that stops the load.
    sansDuree.SoundDuration = 0;
    charger(3, sansDuree);
    EXPECT_EQ(moteur::statut(3), QStringLiteral("0"));
    EXPECT_TRUE(m->PictureBoutons[n(3)]->isHidden());

    // A sound file that is gone: the cart stays empty, without a message.
    TypeCartouche parti = fiche(QStringLiteral("e.wav"), 2000);
    // A file that is absent is passed over in silence, whereas a file that is present but
    // unreadable brings up a message, as the next test shows.
    QFile::remove(parti.File.Sound);
    charger(5, parti);
    EXPECT_EQ(moteur::statut(5), QStringLiteral("0"));
    EXPECT_TRUE(boxes.requests().empty());
}

TEST_F(ChargementTest, ChargerCartouche_PlayerRefusalIsShownAndTheCartStaysEmpty)
{
    BoxScript boxes;
    TypeCartouche r = fiche(QStringLiteral("f.wav"), 2000, QStringLiteral("Titre"));
    // The sound is overwritten with text while the record keeps its duration of 2000. The file
    // exists and the duration is not zero, so the load gets as far as the player, which refuses
    // it.
    QFile faux(r.File.Sound);
    ASSERT_TRUE(faux.open(QIODevice::WriteOnly | QIODevice::Truncate));
    faux.write("ceci n'est pas un son");
    faux.close();
    charger(6, r);
    EXPECT_EQ(moteur::statut(6), QStringLiteral("0"));
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_EQ(boxes.requests()[0].prompt,
              QStringLiteral("Artiste - Titre\n\nImpossible de charger le fichier son "
                             ":\n\n") +
                  r.File.Sound);
    // The mask keeps the icon part of the message box style and drops the button part: vbCritical
    // is 16, or 0x10, and passes through 0xF0 unchanged.
    EXPECT_EQ(boxes.requests()[0].style & 0xF0, Vb::vbCritical);
    EXPECT_EQ(compterTraces(QStringLiteral("|LoadSoundFast |Sub: Frm_Main:ChargerCartouche")), 1);
}

TEST_F(ChargementTest, ChargerCartouche_WaitForThePlayerIsBoundedAndATimeOutIsAFailure)
{
    BoxScript boxes;
    // The player never reports its sound loaded; the clock moves 50 ms at each reading.
    Lib_Systeme::SetClockSource([this] { return horloge_ += 50; });
    Amp3dj* joueur = moteur::hote()->Amp3dj[n(7)];
    // With its signals blocked the player may well load the sound, but the loader is not told.
    // That makes the wait run to its limit.
    joueur->blockSignals(true);
    const int64_t debut = horloge_;
    charger(7, fiche(QStringLiteral("g.wav"), 2000));
    // Signals must flow again before the second load below, or that one would time out as well.
    joueur->blockSignals(false);
    moteur::pomper();
    // The wait has to last at least the limit and less than twice the limit. The upper bound
    // leaves room for clock readings made elsewhere, yet a second full wait would break it.
    EXPECT_GE(horloge_ - debut, Frm_Main::kDelaiChargementSonMs);
    EXPECT_LT(horloge_ - debut, 2 * Frm_Main::kDelaiChargementSonMs);
    EXPECT_EQ(moteur::statut(7), QStringLiteral("0"));
    EXPECT_TRUE(fenetre()->PictureBoutons[n(7)]->isHidden());
    EXPECT_EQ(compterTraces(QStringLiteral("Time-out")), 1);
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_TRUE(
        boxes.requests()[0].prompt.contains(QStringLiteral("Impossible de charger le fichier son :")));
    // Nothing half loaded stays in the player: the next load works.
    charger(7, Cartouches[n(7)]);
    // The record outlived the failed attempt, since this load was fed from Cartouches itself, and
    // the player accepts it.
    EXPECT_EQ(moteur::statut(7), QStringLiteral("1"));
}

// A Play ordered while a cart's sound is on its way (a drop, a bank's load) is kept: the cart starts
// once the last loader that waited for it ends, from the event loop; a Stop ordered after it, or a
// sound that does not load, leaves the cart silent.
TEST_F(ChargementTest, ChargerCartouche_APlayOrderedWhileTheSoundIsOnItsWayPlaysOnceItIsLoaded)
{
    BoxScript boxes;
    struct Case {
        const char* ordres;
        bool stop;
        bool sonValide;
        const char* statut;  // once the load has ended
    };
    // One order sequence per row, with the state expected after the wait: playing, loaded but
    // silent, or empty because the file holds no sound.
    const Case cases[] = {
        {"Play", false, true, "3"},
        {"Play, then Stop", true, true, "1"},
        {"Play, the file no sound", false, false, "0"},
    };
    // Each case has its own cart, 8 to 10, and its own file name, so no state is carried from one
    // case to the next.
    int c = 8;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.ordres);
        Frm_Main* m = fenetre();
        TypeCartouche r = fiche(QStringLiteral("attendu%1.wav").arg(c), 2000);
        if (!k.sonValide) {
            QFile faux(r.File.Sound);
            ASSERT_TRUE(faux.open(QIODevice::WriteOnly | QIODevice::Truncate));
            faux.write("ceci n'est pas un son");
        }
        {
            // Marks the cart's sound as on its way for as long as this object lives. It is
            // declared before the Play so that the order falls within the wait, and the inner
            // braces end it before the final checks; without them the cart would still be waiting
            // when its state is read.
            const Frm_Main::AttenteChargement attente(static_cast<int16_t>(c));
            EXPECT_TRUE(m->ChargementAttendu(static_cast<int16_t>(c)));
            // Play comes before the load, on a cart that is still empty. A Stop given next must
            // cancel the kept order, not merely find nothing to stop.
            m->Btn_Play_Click(static_cast<int16_t>(c));
            if (k.stop)
                m->Btn_Stop_Click(static_cast<int16_t>(c), QStringLiteral("test"));
            charger(c, r);
            // The loader that waits longer (the drop's) has not ended: nothing plays yet.
            EXPECT_NE(moteur::statut(c), QStringLiteral("3"));
        }
        EXPECT_FALSE(m->ChargementAttendu(static_cast<int16_t>(c)));
        // The end of the wait does not start the sound by itself. The kept Play runs from the
        // event loop, so events must be processed before the state is read.
        QCoreApplication::processEvents();
        moteur::pomper();
        EXPECT_EQ(moteur::statut(c), QString::fromLatin1(k.statut));
        ++c;
    }
}

TEST_F(ChargementTest, ChargerCartouche_CoverRule)
{
    struct Cas {
        const char* nom;
        QString songId;
        bool pochette;  // a cover file of the title
        bool defaut;    // the program's default picture
        int16_t option;
        bool visible;
    };
    // Three shapes of SongId decide the rule: a numeric title code such as this one, a code with a
    // letter prefix such as JIN, and the blank id of a plain sound file.
    const QString musique = QStringLiteral("00000012");
    // The rows differ in what overrules what. A jingle shows nothing even with its own cover and
    // the option on; with the option at 0 a title shows nothing even with both pictures present;
    // with the option on, a title's missing cover is replaced by the default picture if there is
    // one.
    const Cas cas[] = {
        {"jingle with a cover", QStringLiteral("JIN00001"), true, true, 1, false},
        {"music without cover, default present", musique, false, true, 1, true},
        {"music with a cover, option off", musique, true, true, 0, false},
        {"file cart with a cover", kAucun, true, false, 1, true},
        {"music, no picture at all", musique, false, false, 1, false},
    };
    Frm_Main* m = fenetre();
    int c = 0;
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.nom);
        // The default picture lies in the program's folder and outlasts a case, so it is removed
        // first and written again only for the rows that want it.
        QFile::remove(DossierApplication + QStringLiteral("KX7_Trelvin_Cartouche.bmp"));
        if (k.defaut) {
            QImage image(8, 8, QImage::Format_RGB32);
            image.fill(Qt::blue);
            ASSERT_TRUE(image.save(DossierApplication + QStringLiteral("KX7_Trelvin_Cartouche.bmp"), "BMP"));
        }
        FrmSetup::instance()->CheckColonnes[6]->setValue(k.option);
        // Hidden before the load, so a picture seen afterwards can only have been shown by this
        // load.
        m->ImagePochette[n(c)]->hide();
        TypeCartouche r = fiche(QStringLiteral("p%1.wav").arg(c), 1000);
        r.SongId = k.songId;
        if (k.pochette)
            r.File.SoundImage = ecrireImage(dossier_.path() + QStringLiteral("/p%1.jpg").arg(c));
        charger(c, r);
        // The cover rule touches the picture alone: the sound must be loaded in every row, shown
        // cover or not.
        EXPECT_EQ(moteur::statut(c), QStringLiteral("1"));
        EXPECT_EQ(!m->ImagePochette[n(c)]->isHidden(), k.visible);
        ++c;
    }
}

TEST_F(ChargementTest, ChargerCartouche_ACoverRewrittenOnDiskShowsItsNewPicture)
{
    // The program's default picture on two carts, then rewritten (same size, modification time
    // put back) and shown on a third.
    const QString defaut = DossierApplication + QStringLiteral("KX7_Trelvin_Cartouche.bmp");
    // Encodes a plain 8 x 8 picture in memory. The format is not compressed here, so blue and red
    // give the same number of bytes, which the rewrite below relies on to keep the file's size.
    auto bmp = [](QColor couleur) {
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(couleur);
        QByteArray octets;
        QBuffer tampon(&octets);
        tampon.open(QIODevice::WriteOnly);
        image.save(&tampon, "BMP");
        return octets;
    };
    QFile fichier(defaut);
    ASSERT_TRUE(fichier.open(QIODevice::WriteOnly));
    fichier.write(bmp(Qt::blue));
    fichier.close();
    Frm_Main* m = fenetre();
    // Grabs the widget as painted and reads its centre, which gives the colour on screen whatever
    // size the picture is drawn at.
    auto couleurMontree = [&](int c) {
        PictureBox* pochette = m->ImagePochette[n(c)];
        EXPECT_FALSE(pochette->isHidden());
        return pochette->grab().toImage().pixelColor(pochette->width() / 2, pochette->height() / 2);
    };
    charger(0, fiche(QStringLiteral("q0.wav"), 1000));
    charger(1, fiche(QStringLiteral("q1.wav"), 1000));
    EXPECT_EQ(couleurMontree(0), QColor(Qt::blue));
    EXPECT_EQ(couleurMontree(1), QColor(Qt::blue));

    // Path, size and modification time are all as before; only the bytes differ. A picture kept in
    // memory and recognised by those three alone would still come out blue on the third cart.
    ASSERT_TRUE(fichier_reecrit::reecrireEnGardantLesDates(defaut, bmp(Qt::red)));
    charger(2, fiche(QStringLiteral("q2.wav"), 1000));
    EXPECT_EQ(couleurMontree(2), QColor(Qt::red));
    EXPECT_EQ(couleurMontree(0), QColor(Qt::blue)) << "a cart shown keeps its picture";
}

TEST_F(ChargementTest, ChargerCartouche_InvalidCoverIsShownAndHidden)
{
    BoxScript boxes;
    TypeCartouche r = fiche(QStringLiteral("h.wav"), 1000);
    // The file exists, so this is not the case of a missing cover: the loader finds it and fails
    // to read it as a picture.
    r.File.SoundImage = dossier_.path() + QStringLiteral("/faux.jpg");
    QFile faux(r.File.SoundImage);
    ASSERT_TRUE(faux.open(QIODevice::WriteOnly));
    faux.write("pas une image");
    faux.close();
    charger(8, r);
    // A bad cover does not hold back the sound. The cart is loaded, and the only effects are one
    // message and a hidden picture.
    EXPECT_EQ(moteur::statut(8), QStringLiteral("1"));
    EXPECT_TRUE(fenetre()->ImagePochette[n(8)]->isHidden());
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_EQ(boxes.requests()[0].prompt,
              QStringLiteral("Image non valide pour le fichier:\n\n") + r.File.SoundImage);
}

// ---- Eject ----------------------------------------------------------------------------------------

TEST_F(ChargementTest, Eject_ResetsWidgetsAndRecord)
{
    Frm_Main* m = fenetre();
    TypeCartouche r = fiche(QStringLiteral("i.wav"), 3000);
    r.HookStartPosition = 100;
    r.HookEndPosition = 500;
    r.IntroPosition = 400;
    charger(9, r);
    // Everything the eject has to undo is put out of its rest state first, so the checks below
    // cannot pass merely because nothing had been set.
    m->CheckHook[n(9)]->setValue(1);
    m->CheckIntro[n(9)]->setValue(1);
    m->CheckPtxOff[n(9)]->setValue(1);
    m->SftButtonLink[n(9)]->setChecked(true);
    m->SftButtonLevel[n(9)]->setChecked(true);
    m->SftButtonNoCartoucheRed[n(9)]->show();
    Frm_Main::setTag(m->SftButtonNoCartoucheRed[n(9)], QStringLiteral("1"));

    m->Btn_Eject_Click(9);
    moteur::pomper();

    EXPECT_EQ(moteur::statut(9), QStringLiteral("0"));
    // The same seven buttons that a load releases and enables must now be released and disabled.
    for (QToolButton* b :
         {m->SftButtonPlay[n(9)], m->SftButtonPause[n(9)], m->SftButtonStop[n(9)], m->SftButtonLink[n(9)],
          m->SftButtonLoop[n(9)], m->SftButtonLevel[n(9)], m->SftButtonEject[n(9)]}) {
        EXPECT_FALSE(b->isChecked()) << b->objectName().toStdString();
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    }
    EXPECT_TRUE(m->LabelCartoucheTitre[n(9)]->text().isEmpty());
    EXPECT_TRUE(m->LabelCartoucheTitre[n(9)]->isHidden());
    // This is the text AfficherChrono gives for -1 second, meaning no time at all; zero seconds
    // would read "0:00".
    EXPECT_EQ(m->LabelCartoucheChrono[n(9)]->text(), QStringLiteral("00:00"));
    // Only the Hook box is cleared; the others keep their ticks, hidden.
    EXPECT_EQ(m->CheckHook[n(9)]->Value(), 0);
    EXPECT_EQ(m->CheckIntro[n(9)]->Value(), 1);
    EXPECT_EQ(m->CheckPtxOff[n(9)]->Value(), 1);
    EXPECT_TRUE(m->CheckIntro[n(9)]->isHidden());
    EXPECT_TRUE(m->PictureBoutons[n(9)]->isHidden());
    // The red number button is hidden and loses its tag, while the ordinary one takes its place,
    // visible but disabled.
    EXPECT_TRUE(m->SftButtonNoCartoucheRed[n(9)]->isHidden());
    EXPECT_TRUE(Frm_Main::Tag(m->SftButtonNoCartoucheRed[n(9)]).isEmpty());
    EXPECT_FALSE(m->SftButtonNoCartouche[n(9)]->isHidden());
    EXPECT_FALSE(m->SftButtonNoCartouche[n(9)]->isEnabled());
    EXPECT_EQ(m->PictureCartouche[n(9)]->property("OLEDropMode").toInt(), 1);
    // A Windows colour number holds red, then green times 256, then blue times 65536. The grey
    // 180, 180, 180 is therefore 180 + 46080 + 11796480 = 11842740.
    EXPECT_EQ(Frm_Main::BackColor(m->PictureCartouche[n(9)]), 180 + 180 * 256 + 180 * 65536);
    EXPECT_TRUE(Cartouches[n(9)].File.Sound.isEmpty());
    EXPECT_EQ(Cartouches[n(9)].SongId, kAucun);
    // The resting value of this flag is true, so emptying a record is not the same as setting all
    // its fields to zero or false.
    EXPECT_TRUE(Cartouches[n(9)].AvertirCorvaneONAIR);
    // Eject passes through the Stop handler, once, and the trace names the eject as its caller.
    EXPECT_EQ(compterTraces(QStringLiteral("Appel: SftButtonStop_Click: Frm_Main:SftButtonEject_Click")), 1);
}

TEST_F(ChargementTest, Eject_AClickOnTheButtonEmptiesTheCart)
{
    Frm_Main* m = fenetre();
    charger(4, fiche(QStringLiteral("e.wav"), 2000, QStringLiteral("Sortie")));
    ASSERT_EQ(moteur::statut(4), QStringLiteral("1"));
    // A real mouse click on the widget, where the test above uses the entry for code. Both ways
    // must end with the same empty cart.
    QTest::mouseClick(m->SftButtonEject[n(4)], Qt::LeftButton);
    moteur::pomper();
    EXPECT_EQ(moteur::statut(4), QStringLiteral("0"));
    // The click presses the button in, so the eject has to release it again as well as disable it.
    EXPECT_FALSE(m->SftButtonEject[n(4)]->isChecked());
    EXPECT_FALSE(m->SftButtonEject[n(4)]->isEnabled());
    EXPECT_TRUE(m->LabelCartoucheTitre[n(4)]->isHidden());
    EXPECT_FALSE(ContientUnSon(Cartouches[n(4)]));
}

TEST_F(ChargementTest, Eject_GradientOfTheColumnOnTheEmptyPanel)
{
    Frm_Main* m = fenetre();
    FrmSetup* s = FrmSetup::instance();
    // The gradient is switched on for column index 1, with choice 2 of its list. Cart 7 is
    // expected to take its empty background from that column.
    s->CheckColonneAfficherDegrade[1]->setValue(1);
    s->ComboDegrade[1]->setListIndex(2);
    charger(7, fiche(QStringLiteral("j.wav"), 1000));
    // The load clears the gradient of the loaded cart.
    EXPECT_TRUE(m->PictureCartouche[n(7)]->pixmap().isNull());
    m->Btn_Eject_Click(7);
    const QPixmap attendu = Frm_MainBis::instance()->ImageFondCartouche(2);
    // Pixmaps have no comparison of their own, so both are turned into images and compared by
    // content.
    EXPECT_EQ(m->PictureCartouche[n(7)]->pixmap().toImage(), attendu.toImage());
}

TEST_F(ChargementTest, Eject_LeavesEmptyAndPlayingCartsAlone)
{
    Frm_Main* m = fenetre();
    // Five seconds of sound, so that the cart is still playing when the last checks on it are
    // made.
    charger(10, fiche(QStringLiteral("k.wav"), 5000, QStringLiteral("En jeu")));
    jouer(10);
    // The entry does nothing while the Eject button is disabled (playing)...
    m->Btn_Eject_Click(10);
    EXPECT_EQ(moteur::statut(10), QStringLiteral("3"));
    // ... and the handler itself never empties a playing cart.
    m->SftButtonEject[n(10)]->setChecked(true);
    m->SftButtonEject_Click(10);
    moteur::pomper();
    EXPECT_EQ(moteur::statut(10), QStringLiteral("3"));
    EXPECT_FALSE(m->SftButtonEject[n(10)]->isChecked());
    EXPECT_EQ(Cartouches[n(10)].SongLib, QStringLiteral("En jeu"));
    EXPECT_TRUE(TexteDessine::montre(m->PictureCartouche[n(10)], m->LabelCartoucheTitre[n(10)],
                                     QStringLiteral("En jeu")));

    // An empty cart: nothing.
    effacerTraces();
    m->Btn_Eject_Click(11);
    EXPECT_EQ(compterTraces(QStringLiteral("SftButtonEject_Click")), 0);
}

// ---- A database title on a cart -------------------------------------------------------------------

TEST_F(ChargementBaseTest, ChargerSong_FillsTheCartFromTheDatabase)
{
    Frm_Main* m = fenetre();
    // Title 5 has an export title; its sound lies in the music folder.
    const QString code = QStringLiteral("00000005");
    // The cover is found by name: the title's code with .jpg, in the folder of title pictures. It
    // has to be there before the title is loaded.
    ecrireImage(suite().dossierShared + QStringLiteral("Image/Morceau/") + code + QStringLiteral(".jpg"));
    m->ChargerSong(0, 1, code, 3);
    moteur::pomper();

    const TypeCartouche& r = Cartouches[n(3)];
    EXPECT_EQ(moteur::statut(3), QStringLiteral("1"));
    EXPECT_EQ(r.SongId, code);
    EXPECT_EQ(r.CategoryId.size(), 5);
    EXPECT_FALSE(r.SongLib.isEmpty());
    EXPECT_FALSE(r.ArtistLib.isEmpty());
    // The order matters: upper case, cut to 40 characters, then trimmed, because the cut itself
    // can leave a blank at the end. If the 40th character is a space, 39 remain.
    EXPECT_EQ(r.SongLibExport, r.SongLib.toUpper().left(40).trimmed());
    EXPECT_FALSE(r.ArtistLibExport.isEmpty());
    EXPECT_TRUE(r.File.Sound.endsWith(code + QStringLiteral(".wav")) ||
                r.File.Sound.endsWith(code + QStringLiteral(".s48")));
    // The energy file has the sound's path with another extension: 00000005.wav gives
    // 00000005.gpx. The search is for the last dot, so a dot in a folder name does no harm.
    EXPECT_EQ(r.File.Spectre, r.File.Sound.left(r.File.Sound.lastIndexOf(u'.')) + QStringLiteral(".gpx"));
    EXPECT_TRUE(r.File.SoundImage.endsWith(QStringLiteral("Image/Morceau/") + code + QStringLiteral(".jpg")));
    EXPECT_TRUE(r.File.Video.isEmpty());
    EXPECT_GT(r.SoundDuration, 1500);
    // The demo title's cue points: fade-out at the end less 600 ms, start-next at the end less
    // 300 ms (apart by 300: not merged), an intro and a level.
    EXPECT_EQ(r.IntroPosition, 1000);
    // For a sound of 3000 ms the two points would lie at 2400 and 2700. As they stay separate, the
    // combined position is left at 0.
    EXPECT_GT(r.FadeOutPosition, 0);
    EXPECT_GT(r.StartNextPosition, r.FadeOutPosition);
    EXPECT_EQ(r.FadeOutAndStartNextPosition, 0);
    // The expected value is worked out from the record's own fields, so this checks that the
    // duration agrees with the cue points stored, not that it has a given length.
    EXPECT_EQ(r.PlayDuration, Lib_Trelvin::DeterminePlayDurationCheckPtx(r.SoundDuration, r.StartNextPosition,
                                                                         r.FadeOutPosition, r.FadeInPosition,
                                                                         r.FadeInDuration));
    EXPECT_FALSE(m->ImagePochette[n(3)]->isHidden());
    EXPECT_TRUE(TexteDessine::montre(m->PictureCartouche[n(3)], m->LabelCartoucheTitre[n(3)], r.SongLib));
}

TEST_F(ChargementBaseTest, ChargerSong_ArtistPictureVideoAndControlCharacters)
{
    const QString code = QStringLiteral("00000901");
    copierTitre(code, QStringLiteral("Ligne\r\nsuivante\tfin"), true, true);
    // The entry "03" carries the export title, here only blanks, and the entry "04" added below
    // carries the path of the video.
    renseignement(code, QStringLiteral("03"), QStringLiteral("   "));
    const QString video = dossier_.path() + QStringLiteral("/clip.wav");
    // A plain sound stands in for the video, as its length of 1500 ms is known. Its picture is
    // named by adding .jpg to the full name, giving clip.wav.jpg.
    moteur::ecrireWav(video, 1500);
    ecrireImage(video + QStringLiteral(".jpg"));
    renseignement(code, QStringLiteral("04"), video);
    // No picture of the title: its first artist's.
    EnrMorceau.Effacer();
    // Reads the title's record to learn its first artist, whose code names the picture file. The
    // key is a separate copy, so code keeps its value whatever the call does with its argument.
    QString cle = code;
    Lib_Data_Pervasive::BTRieve(0, kBtrGetEqual, cle, 0, 22, 1, QStringLiteral("Test"));
    const QString artiste = EnrMorceau.CodeArtiste1().trimmed();
    ecrireImage(suite().dossierShared + QStringLiteral("Image/Artiste/") + artiste + QStringLiteral(".jpg"));

    fenetre()->ChargerSong(0, 1, code, 12);
    moteur::pomper();
    const TypeCartouche& r = Cartouches[n(12)];
    EXPECT_EQ(moteur::statut(12), QStringLiteral("1"));
    // The line break and the tab are taken out and no space is put in their place, so the words
    // run together.
    EXPECT_EQ(r.SongLib, QStringLiteral("Lignesuivantefin"));
    // A blank export title is no export title.
    EXPECT_TRUE(r.SongLibExport.isEmpty());
    EXPECT_TRUE(
        r.File.SoundImage.endsWith(QStringLiteral("Image/Artiste/") + artiste + QStringLiteral(".jpg")));
    EXPECT_EQ(r.File.Video, video);
    EXPECT_EQ(r.File.VideoImage, video + QStringLiteral(".jpg"));
    // The duration is read from the file, so a margin of 50 ms is left around the length written.
    EXPECT_NEAR(r.VideoDuration, 1500, 50);
}

TEST_F(ChargementBaseTest, ChargerSong_FailuresLeaveTheCartAsItWas)
{
    BoxScript boxes;
    Frm_Main* m = fenetre();
    // No title has this code, so the search fails before any sound is looked for.
    m->ChargerSong(0, 1, QStringLiteral("0999999X"), 2);
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_EQ(boxes.requests()[0].prompt, QStringLiteral("Morceau non trouvé: 0999999X"));
    EXPECT_EQ(boxes.requests()[0].style & 0xF0, Vb::vbExclamation);
    EXPECT_EQ(moteur::statut(2), QStringLiteral("0"));

    // A title whose sound file is missing: a message, except during the Ravelon import.
    const QString code = QStringLiteral("00000902");
    copierTitre(code, QStringLiteral("Sans son"), false, false);
    QString fichier;
    int32_t duree = 0;
    // The path of the sound is known only through the database, so it is asked for first. The file
    // is then deleted, which leaves a title that exists without its sound.
    ASSERT_TRUE(Lib_Trelvin::ChargerDonneesSonMorceau(0, 1, code, fichier, duree));
    QFile::remove(fichier);
    boxes.clear();
    m->ChargerSong(0, 1, code, 2);
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_EQ(boxes.requests()[0].prompt, QStringLiteral("Fichier son non trouvé:\n\n") + fichier);
    boxes.clear();
    // A global flag, raised for this one call. No assertion stands between the two settings, as
    // one that ended the test early would leave messages silenced for the tests after it.
    PbBImportBanquesEnCours = true;
    m->ChargerSong(0, 1, code, 2);
    PbBImportBanquesEnCours = false;
    EXPECT_TRUE(boxes.requests().empty());
    EXPECT_EQ(moteur::statut(2), QStringLiteral("0"));
    // The failed loads have not left their title code behind: the record still has the blank id.
    EXPECT_EQ(Cartouches[n(2)].SongId, kAucun);
}

TEST_F(ChargementBaseTest, ChargerSong_NeverRewritesACartThatHoldsASound)
{
    Frm_Main* m = fenetre();
    // The cart is filled from a plain file, so its SongId is blank. A title written over it would
    // show in the id as well as in the name.
    charger(4, fiche(QStringLiteral("l.wav"), 2000, QStringLiteral("Déjà là")));
    m->ChargerSong(0, 1, QStringLiteral("00000002"), 4);
    EXPECT_EQ(moteur::statut(4), QStringLiteral("1"));
    EXPECT_EQ(Cartouches[n(4)].SongLib, QStringLiteral("Déjà là"));
    EXPECT_EQ(Cartouches[n(4)].SongId, kAucun);
    // The refusal brings no change to the cart, but it does leave exactly one trace.
    EXPECT_EQ(compterTraces(QStringLiteral("Load refused")), 1);
}
