// Drops on carts: two carts change places, a playlist slot is copied onto a cart, a title picked in
// the search window is loaded at the next mouse release over a cart.
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>

#include "ChargementFixture.h"
#include "network/Frm_MainBis.h"
#include "support/TexteDessine.h"

namespace {

// Compared whole against the box prompt, so the blank line between the two sentences has to match
// as well.
const QString kRefus = QStringLiteral(
    "Impossible d'intervertir les cartouches.\n\nIl y a au moins une cartouche en cours de jeu.");

}  // namespace

// Adds one helper to the loading fixture, so the tests below can state a drop as an origin and a
// target cart.
class EchangeTest : public ChargementTest {
protected:
    // Writes the origin straight into PbSDragSource, as a drag would have left it, so no Qt drag
    // event is needed. The origin is a prefix and an index: "C:0" is cart 0, "L:6" is playlist
    // slot 6. Events are pumped before returning, so callers can check the result at once.
    void glisser(const QString& origine, int cible)
    {
        PbSDragSource = origine;
        fenetre()->SwapCartouche(static_cast<int16_t>(cible));
        moteur::pomper();
    }
};

TEST_F(EchangeTest, CartOnCart_ContentsAndButtonStatesChangePlaces)
{
    Frm_Main* m = fenetre();
    BoxScript boxes;
    charger(0, fiche(QStringLiteral("a1.wav"), 2000, QStringLiteral("A1")));
    TypeCartouche b3 = fiche(QStringLiteral("b3.wav"), 3000, QStringLiteral("B3"));
    // Only this cart has loop points set here. After the swap the Loop button must therefore be
    // enabled on cart 0 and disabled on cart 8.
    b3.LoopStartPosition = 100;
    b3.LoopEndPosition = 900;
    charger(8, b3);
    // Each toggle is set on one side only. A swap that merely copied the states would leave the
    // source set, and one that reset them would leave both clear; the checks after the drop tell
    // these cases apart.
    m->SftButtonLink[0]->setChecked(true);
    m->CheckPtxOff[0]->setValue(1);
    m->SftButtonLoop[8]->setChecked(true);
    m->SftButtonLevel[8]->setChecked(true);

    glisser(QStringLiteral("C:0"), 8);

    EXPECT_TRUE(boxes.requests().empty());
    EXPECT_EQ(moteur::statut(0), QStringLiteral("1"));
    EXPECT_EQ(moteur::statut(8), QStringLiteral("1"));
    EXPECT_EQ(Cartouches[0].SongLib, QStringLiteral("B3"));
    EXPECT_EQ(Cartouches[8].SongLib, QStringLiteral("A1"));
    EXPECT_TRUE(
        TexteDessine::montre(m->PictureCartouche[0], m->LabelCartoucheTitre[0], QStringLiteral("B3")));
    EXPECT_TRUE(
        TexteDessine::montre(m->PictureCartouche[8], m->LabelCartoucheTitre[8], QStringLiteral("A1")));
    EXPECT_EQ(Cartouches[0].SoundDuration, 3000);
    // The toggles travel with their cart; the Level buttons end up.
    EXPECT_TRUE(m->SftButtonLink[8]->isChecked());
    EXPECT_FALSE(m->SftButtonLink[0]->isChecked());
    EXPECT_EQ(m->CheckPtxOff[8]->Value(), 1);
    EXPECT_EQ(m->CheckPtxOff[0]->Value(), 0);
    EXPECT_TRUE(m->SftButtonLoop[0]->isChecked());
    EXPECT_TRUE(m->SftButtonLoop[0]->isEnabled());
    EXPECT_FALSE(m->SftButtonLoop[8]->isEnabled());
    // Level was down on cart 8 before the drop. Unlike Link and Loop it is not carried over: it
    // must be up on both carts.
    EXPECT_FALSE(m->SftButtonLevel[0]->isChecked());
    EXPECT_FALSE(m->SftButtonLevel[8]->isChecked());
    // The origin is used up by the drop, so it cannot serve again for a later one.
    EXPECT_TRUE(PbSDragSource.isEmpty());
}

TEST_F(EchangeTest, CartOnEmptyCart_TheContentMoves)
{
    charger(2, fiche(QStringLiteral("c.wav"), 2000, QStringLiteral("Seul")));
    // With an empty target the swap amounts to a move: cart 2 receives the emptiness of cart 15,
    // hence status "0", no sound file and hidden buttons.
    glisser(QStringLiteral("C:2"), 15);
    EXPECT_EQ(moteur::statut(15), QStringLiteral("1"));
    EXPECT_EQ(Cartouches[15].SongLib, QStringLiteral("Seul"));
    EXPECT_EQ(moteur::statut(2), QStringLiteral("0"));
    EXPECT_TRUE(Cartouches[2].File.Sound.isEmpty());
    EXPECT_TRUE(fenetre()->PictureBoutons[2]->isHidden());
}

TEST_F(EchangeTest, DropsThatChangeNothing)
{
    Frm_Main* m = fenetre();
    BoxScript boxes;
    charger(3, fiche(QStringLiteral("d.wav"), 5000, QStringLiteral("Trois")));
    charger(4, fiche(QStringLiteral("e.wav"), 5000, QStringLiteral("Quatre")));
    CartouchesLD[6] = fiche(QStringLiteral("f.wav"), 2000, QStringLiteral("Liste"));
    // Cart 4 plays during the whole loop, while cart 3 stays loaded and idle. The same two carts
    // can thus serve as playing or idle, source or target, in every case.
    jouer(4);
    // One drop: the origin text, the target cart, and whether the refusal box must appear. Drops
    // without a usable origin or onto themselves stay silent; those touching the playing cart are
    // refused aloud.
    struct Cas {
        const char* nom;
        QString origine;
        int cible;
        bool refus;
    };
    const Cas cas[] = {
        {"cart released on itself", QStringLiteral("C:3"), 3, false},
        {"no origin recorded", QString(), 3, false},
        {"unknown origin", QStringLiteral("X:1"), 3, false},
        {"source cart playing", QStringLiteral("C:4"), 3, true},
        {"target cart playing", QStringLiteral("C:3"), 4, true},
        {"slot on a playing cart", QStringLiteral("L:6"), 4, true},
    };
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.nom);
        // Requests pile up in the script, so they are cleared for the count of one below to
        // concern this case alone.
        boxes.clear();
        glisser(k.origine, k.cible);
        // Even a refused or meaningless drop must empty the origin.
        EXPECT_TRUE(PbSDragSource.isEmpty());
        EXPECT_EQ(Cartouches[3].SongLib, QStringLiteral("Trois"));
        EXPECT_EQ(Cartouches[4].SongLib, QStringLiteral("Quatre"));
        EXPECT_EQ(moteur::statut(3), QStringLiteral("1"));
        EXPECT_EQ(moteur::statut(4), QStringLiteral("3"));
        EXPECT_TRUE(
            TexteDessine::montre(m->PictureCartouche[3], m->LabelCartoucheTitre[3], QStringLiteral("Trois")));
        if (k.refus) {
            // Must stop here on failure, because the next lines index the first request.
            ASSERT_EQ(boxes.requests().size(), 1u);
            EXPECT_EQ(boxes.requests()[0].prompt, kRefus);
            // The mask keeps the icon bits of the style: vbInformation is 64, or 0x40, and the
            // button set in the low four bits is ignored.
            EXPECT_EQ(boxes.requests()[0].style & 0xF0, Vb::vbInformation);
        } else {
            EXPECT_TRUE(boxes.requests().empty());
        }
    }
    EXPECT_EQ(CartouchesLD[6].SongLib, QStringLiteral("Liste"));
}

TEST_F(EchangeTest, SlotOnCart_TheSlotIsCopiedWithoutAQuestion)
{
    Frm_Main* m = fenetre();
    BoxScript boxes;
    charger(5, fiche(QStringLiteral("g.wav"), 2000, QStringLiteral("Avant")));
    TypeCartouche slot = fiche(QStringLiteral("h.wav"), 4000, QStringLiteral("Liste"));
    // The slot has hook points but no loop points set, which is why the cart must then show its
    // hook box and have Loop disabled.
    slot.HookStartPosition = 200;
    slot.HookEndPosition = 800;
    CartouchesLD[5] = slot;
    StateLabel* statutLD = moteur::hote()->LabelLDStatus[5];
    // The slot was filled directly, so its status is set by hand to give the later check a value
    // that the copy could disturb.
    statutLD->setCaption(QStringLiteral("1"));
    // Slot 5 on cart 5: a slot and a cart of the same number are different places.
    glisser(QStringLiteral("L:5"), 5);
    EXPECT_TRUE(boxes.requests().empty());
    EXPECT_EQ(moteur::statut(5), QStringLiteral("1"));
    EXPECT_EQ(Cartouches[5].SongLib, QStringLiteral("Liste"));
    EXPECT_EQ(Cartouches[5].SoundDuration, 4000);
    EXPECT_TRUE(
        TexteDessine::montre(m->PictureCartouche[5], m->LabelCartoucheTitre[5], QStringLiteral("Liste")));
    EXPECT_FALSE(m->CheckHook[5]->isHidden());
    EXPECT_FALSE(m->SftButtonLoop[5]->isEnabled());
    EXPECT_TRUE(m->SftButtonLink[5]->isEnabled());
    // The slot stays as it was.
    EXPECT_EQ(CartouchesLD[5].SongLib, QStringLiteral("Liste"));
    EXPECT_EQ(statutLD->Caption(), QStringLiteral("1"));
    EXPECT_TRUE(PbSDragSource.isEmpty());
}

TEST_F(EchangeTest, QtDragEvents_RecordTheOriginAndSwap)
{
    Frm_Main* m = fenetre();
    // Carts have to be put in automatic drag mode first; the checks on the title labels confirm
    // the mode and that drops are accepted.
    for (int16_t c = 0; c < 24; ++c)
        m->DragModeAutomatiqueCartouche(c);
    charger(1, fiche(QStringLiteral("i.wav"), 2000, QStringLiteral("Un")));
    charger(13, fiche(QStringLiteral("j.wav"), 2000, QStringLiteral("Treize")));
    ASSERT_EQ(moteur::statut(1), QStringLiteral("1"));
    ASSERT_EQ(moteur::statut(13), QStringLiteral("1"));
    EXPECT_EQ(m->LabelCartoucheTitre[1]->property("DragMode").toInt(), 1);
    EXPECT_TRUE(m->LabelCartoucheTitre[13]->acceptDrops());

    QMimeData donnees;
    // The payload has the same form as PbSDragSource, so the expected origin can be read directly
    // from it.
    donnees.setData(Frm_Main::FormatGlisserCartouche(), "C:1");
    // The drag enters its own cart first, then crosses cart 2: the origin stays cart 1.
    QDragEnterEvent entree1(QPoint(2, 2), Qt::MoveAction, &donnees, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(m->PictureCartouche[1], &entree1);
    EXPECT_TRUE(entree1.isAccepted());
    QDragEnterEvent entree2(QPoint(2, 2), Qt::MoveAction, &donnees, Qt::LeftButton, Qt::NoModifier);
    // Sent to the cover image rather than the picture box: a different widget of another cart must
    // not turn the origin into "C:2".
    QCoreApplication::sendEvent(m->ImagePochette[2], &entree2);
    EXPECT_EQ(PbSDragSource, QStringLiteral("C:1"));
    // Qt hands the drop to the widget that took the last enter.
    QDragEnterEvent entree3(QPoint(2, 2), Qt::MoveAction, &donnees, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(m->LabelCartoucheTitre[13], &entree3);
    QDropEvent depot(QPointF(2, 2), Qt::MoveAction, &donnees, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(m->LabelCartoucheTitre[13], &depot);
    moteur::pomper();
    EXPECT_EQ(Cartouches[1].SongLib, QStringLiteral("Treize"));
    EXPECT_EQ(Cartouches[13].SongLib, QStringLiteral("Un"));
    EXPECT_TRUE(PbSDragSource.isEmpty());

    // A file list is not a cart drag: it is left to the widget.
    QMimeData fichiers;
    fichiers.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/x.wav"))});
    QDragEnterEvent fichier(QPoint(2, 2), Qt::CopyAction, &fichiers, Qt::LeftButton, Qt::NoModifier);
    fichier.ignore();
    QCoreApplication::sendEvent(m->LabelCartoucheTitre[13], &fichier);
    // The origin was already empty after the swap, so this shows that the file list recorded none.
    EXPECT_TRUE(PbSDragSource.isEmpty());
}

// ---- A title picked in the search window ----------------------------------------------------------

class PriseTitreTest : public ChargementBaseTest {
protected:
    // Puts the program in the state that follows a pick: flag up, code in the first label, drag
    // cursor. Call it before each release, since a release over a cart lowers the flag, whatever
    // its outcome.
    void choisir(const QString& code)
    {
        DragDropTitre = true;
        Frm_MainBis::instance()->LabelCodeMorceauSelectionne[0].setCaption(code);
        fenetre()->setCursor(Qt::DragMoveCursor);
    }
};

TEST_F(PriseTitreTest, ReleaseOverACart)
{
    Frm_Main* m = fenetre();
    BoxScript boxes;
    // No title picked: an ordinary click.
    Frm_MainBis::instance()->LabelCodeMorceauSelectionne[0].setCaption(QStringLiteral("00000002"));
    // The code is present but the flag is down, so the flag alone decides whether a release loads
    // a title. The releases below go through different widgets of the cart, which must all behave
    // alike.
    m->PictureCartouche_MouseUp(0, 1, 0, 0, 0);
    EXPECT_EQ(moteur::statut(0), QStringLiteral("0"));

    // An empty cart takes the title.
    choisir(QStringLiteral("00000002"));
    m->ImagePochette_MouseUp(0, 1, 0, 0, 0);
    moteur::pomper();
    EXPECT_FALSE(DragDropTitre);
    EXPECT_EQ(m->cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(moteur::statut(0), QStringLiteral("1"));
    EXPECT_EQ(Cartouches[0].SongId, QStringLiteral("00000002"));
    EXPECT_TRUE(boxes.requests().empty());

    // A loaded cart: asked first; No keeps it, Yes replaces it.
    choisir(QStringLiteral("00000003"));
    // The answer is queued before the release because the box is answered while the handler runs.
    boxes.answer(Vb::vbNo);
    m->LabelCartoucheTitre_MouseUp(0, 1, 0, 0, 0);
    ASSERT_EQ(boxes.requests().size(), 1u);
    EXPECT_EQ(boxes.requests()[0].prompt, QStringLiteral("Voulez-vous vider la cartouche ?"));
    // The mask keeps buttons and icon, 4 + 32 = 36, and leaves out the default-button bits from
    // 0x100 up.
    EXPECT_EQ(boxes.requests()[0].style & 0xFF, Vb::vbYesNo + Vb::vbQuestion);
    EXPECT_FALSE(DragDropTitre);
    EXPECT_EQ(Cartouches[0].SongId, QStringLiteral("00000002"));

    // Picked again, as the No above consumed the first pick.
    choisir(QStringLiteral("00000003"));
    boxes.answer(Vb::vbYes);
    m->PictureBMPCartouche_MouseUp(0, 1, 0, 0, 0);
    moteur::pomper();
    EXPECT_EQ(moteur::statut(0), QStringLiteral("1"));
    EXPECT_EQ(Cartouches[0].SongId, QStringLiteral("00000003"));

    // A playing cart: nothing is asked, nothing changes, the pick is gone.
    jouer(0);
    boxes.clear();
    choisir(QStringLiteral("00000004"));
    m->PictureCartouche_MouseUp(0, 1, 0, 0, 0);
    EXPECT_TRUE(boxes.requests().empty());
    EXPECT_FALSE(DragDropTitre);
    EXPECT_EQ(moteur::statut(0), QStringLiteral("3"));
    EXPECT_EQ(Cartouches[0].SongId, QStringLiteral("00000003"));
}
