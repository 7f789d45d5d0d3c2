// The cart wall's layout: the full re-layout for each size and set of visible columns (column
// packing, window size, the place of every cart widget row by row, the cue labels), the plain
// resize that only moves the clock and bank labels, and the fitting of title and artist texts.
#include <cmath>

#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QToolButton>

#include "carts/AutoSizeLabel.h"
#include "carts/PictureBox.h"
#include "common/WinColor.h"
#include "settings/Reglages.h"
#include "settings/SetupFixture.h"
#include "settings/VbControls.h"

namespace {

// Expected positions go through the same conversion the program offers, so a value that is no
// whole number of pixels, such as the height 13160, is rounded here as that helper rounds it.
int px(int twips)
{
    return Twips::toPixels(twips);
}

// The width (pixels) of the fraction of a twip the design computes for n visible columns.
int pxFraction(double twips)
{
    // Halves go to the even pixel in the default rounding mode: 11332.5 twips is 755.5 and gives
    // 756, while 3907.5 is 260.5 and gives 260. An int parameter, as px takes, would lose the half
    // twip before the rounding.
    return static_cast<int>(std::nearbyint(twips / 15.0));
}

// Holds the options window and the main window together, because the layout depends on both:
// colonnes() sets the options, relayout() applies them, and a test then reads the geometry of the
// main window's widgets. Changing options without calling relayout() leaves the wall as it was,
// which one of the tests relies on.
class DispositionTest : public SetupTest {
protected:
    void SetUp() override
    {
        SetupTest::SetUp();
        setup_ = charger();
        principale_ = Frm_Main::instance();
    }
    void TearDown() override
    {
        // A request left standing would turn the next plain resize into a full re-layout.
        PbBResizeDemande = false;
        for (size_t n = 0; n < 24; ++n) {
            // The captions are emptied, not just replaced, because a label keeps a shrunken font
            // until its caption is empty.
            principale_->LabelCartoucheTitre[n]->clear();
            principale_->LabelCartoucheArtiste[n]->clear();
        }
        SetupTest::TearDown();
    }

    // Sets the options without laying anything out. The array holds 1 for a visible column and 0
    // for a hidden one, from left to right; reduit is 1 for the reduced size and 0 for the normal
    // one.
    void colonnes(const std::array<int, 4>& visibles, int reduit)
    {
        for (int c = 0; c < 4; ++c)
            setup_->CheckColonneVisible[c]->setValue(visibles[static_cast<size_t>(c)]);
        // Set without its handler, so that the re-layout below is the only one.
        setup_->CheckColonnes[3]->blockSignals(true);
        setup_->CheckColonnes[3]->setValue(reduit);
        setup_->CheckColonnes[3]->blockSignals(false);
        // With its signals blocked the check box runs no handler, so the setting is written here
        // by hand; otherwise the box and the settings would disagree on the size.
        Reglages::AEcrire().cartouches.affichageReduit = static_cast<Reglages::Coche>(reduit);
    }

    // Form_Resize does the full layout only while the request flag is up. The flag is raised just
    // for this call, so that later resizes are plain ones again.
    void relayout()
    {
        PbBResizeDemande = true;
        principale_->Form_Resize();
        PbBResizeDemande = false;
    }

    FrmSetup* setup_ = nullptr;
    Frm_Main* principale_ = nullptr;
};

}  // namespace

// Visible frames are packed from the left in column order, with no gap for a hidden one: with
// columns 0 and 2 shown, column 2 stands at 5640, where column 1 would be in the full wall.
TEST_F(DispositionTest, FullRelayout_PacksTheVisibleColumnsAndSizesTheWindow)
{
    struct Case {
        std::array<int, 4> visibles;
        int reduit;
        double largeur;              // window width, twips
        std::array<int, 4> gauches;  // Left of each visible frame, -1 for a hidden one
    };
    // The window width is the full width times the visible columns over four: 22665 x 2 / 4 =
    // 11332.5 and 15630 x 1 / 4 = 3907.5. The frames advance by 5640 or 3885 twips.
    const Case cas[] = {
        {{1, 1, 1, 1}, 0, 22665, {0, 5640, 11280, 16920}}, {{1, 1, 1, 1}, 1, 15630, {0, 3885, 7770, 11655}},
        {{1, 0, 1, 0}, 0, 11332.5, {0, -1, 5640, -1}},     {{1, 1, 1, 0}, 0, 16998.75, {0, 5640, 11280, -1}},
        {{0, 0, 0, 1}, 1, 3907.5, {-1, -1, -1, 0}},        {{0, 1, 1, 0}, 1, 7815, {-1, 0, 3885, -1}},
    };
    for (const Case& c : cas) {
        colonnes(c.visibles, c.reduit);
        // A hidden frame keeps the place and width it had.
        std::array<QRect, 4> avant;
        // Taken after the options are set and before the layout runs, so any move of a hidden
        // frame is put down to the layout alone.
        for (size_t f = 0; f < 4; ++f)
            avant[f] = principale_->MyFrameCartouches[f]->geometry();
        relayout();
        // Each frame is 15 twips, one pixel, wider than the step between frames (5655 against
        // 5640, 3900 against 3885), so neighbours share a one-pixel edge.
        const int largeurCadre = c.reduit ? 3900 : 5655;
        for (size_t f = 0; f < 4; ++f) {
            const QFrame* cadre = principale_->MyFrameCartouches[f];
            if (c.gauches[f] < 0) {
                EXPECT_EQ(cadre->geometry(), avant[f]) << f;
                continue;
            }
            EXPECT_EQ(cadre->x(), px(c.gauches[f])) << f << " reduit " << c.reduit;
            EXPECT_EQ(cadre->width(), px(largeurCadre)) << f;
        }
        EXPECT_EQ(principale_->width(), pxFraction(c.largeur)) << c.largeur;
        EXPECT_EQ(principale_->height(), px(c.reduit ? 13160 : 15450));
        EXPECT_FALSE(PbBResizeDemande);
    }
}

// Only the size option decides the height: list indexes 0 to 4 must all give 15450 twips in normal
// size and 13160 in reduced size.
TEST_F(DispositionTest, FullRelayout_WindowHeightWhateverTheCartsPerColumn)
{
    for (int reduit = 0; reduit <= 1; ++reduit) {
        for (int index = 0; index < 5; ++index) {
            colonnes({1, 1, 1, 1}, reduit);
            setup_->ComboNbCartouches->setListIndex(index);  // 2 .. 6 carts per column
            relayout();
            EXPECT_EQ(principale_->height(), px(reduit ? 13160 : 15450)) << index;
        }
    }
}

// The normal layout comes first so that the reduced measures checked below cannot be left over
// from an earlier state: a layout that skipped hidden columns would leave panels 5640 wide instead
// of 3885.
TEST_F(DispositionTest, FullRelayout_WithNoColumnVisibleStillLaysOutEveryCart)
{
    colonnes({1, 1, 1, 1}, 0);
    relayout();
    colonnes({0, 0, 0, 0}, 1);
    relayout();
    // The window is as narrow as it can be made (width 0 asked).
    EXPECT_LE(principale_->width(), std::max(principale_->minimumWidth(), 1));
    for (size_t k = 0; k < 24; ++k) {
        EXPECT_EQ(principale_->PictureCartouche[k]->width(), px(3885)) << k;
        // Carts are numbered down the columns, six to each, so k % 6 is the row: cart 13 is in row
        // 1, at 2000 twips. The row restarts at 0 for carts 6, 12 and 18.
        EXPECT_EQ(principale_->PictureCartouche[k]->y(), px(2000 * static_cast<int>(k % 6))) << k;
    }
}

TEST_F(DispositionTest, FullRelayout_PlacesEveryCartWidgetForTheSize)
{
    // The expected places for one size, in twips; each x or y is relative to the widget's own
    // parent.
    struct Attendu {
        int largeurPanneau, hauteurPanneau, pasLigne, spectre, chrono, cases;
        bool stopVisible;
        int stop, play, pause, link, loop, level, eject;
        int artiste, titre, boutons;
        const char* intro;
        const char* hook;
        const char* ptx;
    };
    // Indexed by reduit. Beyond the smaller steps, the reduced size hides Stop and puts Play in
    // its place at 0, and swaps the order of the last two buttons: Eject at 3120 comes before
    // Level at 3900, which lies past the 3885 width of the panel. Normal rows are 2375 apart for
    // panels 2360 high, leaving one pixel between them; reduced rows touch.
    const Attendu tailles[2] = {
        {5640, 2360, 2375, 3510, 3975, 4440, true, 0,       780,    1560,
         2340, 3120, 3900, 4845, 600,  1020, 1560, "Intro", "Hook", "Ptx Off"},
        {3885, 2000, 2000, 1755, 2220, 3660, false, 0,   0,   780,
         1560, 2340, 3900, 3120, 540,  840,  1200,  "I", "H", "P"},
    };
    // Reduced after normal and normal after reduced: every value is set, none is left over.
    for (int reduit : {1, 0, 1}) {
        const Attendu& a = tailles[reduit];
        colonnes({1, 1, 1, 1}, reduit);
        relayout();
        for (size_t k = 0; k < 24; ++k) {
            SCOPED_TRACE(testing::Message() << "cart " << k << " reduit " << reduit);
            const Frm_Main& m = *principale_;
            // Cart k belongs to frame k / 6 and row k % 6: cart 13 sits in frame 2, one row step
            // down, at 2375 or 2000 twips.
            const QLabel* panneau = m.PictureCartouche[k];
            EXPECT_EQ(panneau->parentWidget(), m.MyFrameCartouches[k / 6]);
            EXPECT_EQ(panneau->geometry(), QRect(0, px(a.pasLigne * static_cast<int>(k % 6)),
                                                 px(a.largeurPanneau), px(a.hauteurPanneau)));
            EXPECT_EQ(m.PictureBMPCartouche[k]->width(), px(a.spectre));
            EXPECT_EQ(m.PictureBMPIntro[k]->width(), px(a.spectre));
            EXPECT_EQ(m.LabelCartoucheChrono[k]->x(), px(a.chrono));
            for (const QWidget* boite :
                 {static_cast<QWidget*>(m.CheckHook[k]), static_cast<QWidget*>(m.CheckIntro[k]),
                  static_cast<QWidget*>(m.CheckPtxOff[k])})
                EXPECT_EQ(boite->x(), px(a.cases));
            // isHidden tells whether the button itself was hidden; isVisible would also be false
            // whenever a parent window is not shown, and would prove nothing here.
            EXPECT_EQ(m.SftButtonStop[k]->isHidden(), !a.stopVisible);
            EXPECT_FALSE(m.SftButtonPlay[k]->isHidden());
            EXPECT_EQ(m.SftButtonStop[k]->x(), px(a.stop));
            EXPECT_EQ(m.SftButtonPlay[k]->x(), px(a.play));
            EXPECT_EQ(m.SftButtonPause[k]->x(), px(a.pause));
            EXPECT_EQ(m.SftButtonLink[k]->x(), px(a.link));
            EXPECT_EQ(m.SftButtonLoop[k]->x(), px(a.loop));
            EXPECT_EQ(m.SftButtonLevel[k]->x(), px(a.level));
            EXPECT_EQ(m.SftButtonEject[k]->x(), px(a.eject));
            EXPECT_EQ(m.LabelCartoucheArtiste[k]->y(), px(a.artiste));
            EXPECT_EQ(m.LabelCartoucheTitre[k]->y(), px(a.titre));
            EXPECT_EQ(m.PictureBoutons[k]->y(), px(a.boutons));
            EXPECT_EQ(m.LabelCartoucheIntro[k]->text(), QString::fromLatin1(a.intro));
            EXPECT_EQ(m.LabelCartoucheHook[k]->text(), QString::fromLatin1(a.hook));
            EXPECT_EQ(m.LabelCartouchePtxOff[k]->text(), QString::fromLatin1(a.ptx));
            // Each cue label ends 30 twips left of its box, sized to its new caption.
            const std::pair<const QLabel*, const QWidget*> paires[] = {
                {m.LabelCartoucheHook[k], m.CheckHook[k]},
                {m.LabelCartoucheIntro[k], m.CheckIntro[k]},
                {m.LabelCartouchePtxOff[k], m.CheckPtxOff[k]}};
            for (const auto& [etiquette, boite] : paires) {
                // The width must follow the caption just set, since the position is worked out
                // from it: with the old width, the change from "Hook" to "H" would leave the label
                // ending in the wrong place.
                EXPECT_EQ(etiquette->width(), etiquette->sizeHint().width()) << "sized to its caption";
                const int fin = Twips::fromPixels(etiquette->x()) + Twips::fromPixels(etiquette->width());
                // The tolerance is one pixel, because the position is rounded to whole pixels. In
                // normal size the boxes are at 4440, so the labels end near 4410; in reduced size,
                // at 3660, they end near 3630.
                EXPECT_NEAR(fin, Twips::fromPixels(boite->x()) - 30, 15) << etiquette->text().toStdString();
                EXPECT_EQ(etiquette->y(), boite->y() - px(30));
            }
        }
    }
}

// A full layout needs both the request and the open options window. Each pass gives only one of
// the two, so frames and panels must keep the geometry of the normal four-column layout although
// the options now ask for one reduced column.
TEST_F(DispositionTest, PlainResize_MovesOnlyTheClockAndBankLabels)
{
    colonnes({1, 1, 1, 1}, 0);
    relayout();
    principale_->LabelBanque[0]->setText(QStringLiteral("Banque du matin"));
    colonnes({1, 0, 0, 0}, 1);  // the options changed, but no re-layout is asked
    std::array<QRect, 4> cadres;
    for (size_t f = 0; f < 4; ++f)
        cadres[f] = principale_->MyFrameCartouches[f]->geometry();
    const QRect panneau = principale_->PictureCartouche[9]->geometry();
    for (bool ouverte : {true, false}) {
        PbBFrmSetupOuverte = ouverte;
        PbBResizeDemande = !ouverte;  // a request without the options window loaded does nothing either
        principale_->resize(px(18000), principale_->height());
        // Called directly, so the check does not depend on when Qt delivers a resize event.
        principale_->Form_Resize();
        PbBResizeDemande = false;
        PbBFrmSetupOuverte = true;
        for (size_t f = 0; f < 4; ++f)
            EXPECT_EQ(principale_->MyFrameCartouches[f]->geometry(), cadres[f]);
        EXPECT_EQ(principale_->PictureCartouche[9]->geometry(), panneau);
        EXPECT_EQ(principale_->width(), px(18000));
        const AutoSizeLabel* horloge = principale_->LabelHorloge[0];
        const AutoSizeLabel* banque = principale_->LabelBanque[0];
        // The clock ends 120 twips (8 pixels) before the right edge of the window, and the bank
        // label ends 180 twips (12 pixels) before the clock. The clock must be placed first, as
        // the bank label's position is derived from it.
        EXPECT_EQ(horloge->x(), px(18000 - Twips::fromPixels(horloge->width()) - 120));
        EXPECT_EQ(banque->x(),
                  px(Twips::fromPixels(horloge->x()) - Twips::fromPixels(banque->width()) - 180));
        EXPECT_EQ(horloge->y(), 0);
        EXPECT_EQ(banque->y(), 0);
    }
}

// No layout or resize is called between the texts: setting the caption alone must move the label,
// so that a longer name grows to the left and never runs under the clock.
TEST_F(DispositionTest, BankLabel_KeepsItsRightEdgeLeftOfTheClock)
{
    const AutoSizeLabel* horloge = principale_->LabelHorloge[0];
    AutoSizeLabel* banque = principale_->LabelBanque[0];
    for (const QString& nom : {QStringLiteral("Banque n° 01"),
                               QStringLiteral("Une banque au nom bien plus long"), QStringLiteral("B")}) {
        // A long name between two shorter ones checks the move in both directions.
        banque->setText(nom);
        EXPECT_GT(banque->width(), 0);
        EXPECT_EQ(banque->x(), px(Twips::fromPixels(horloge->x()) - Twips::fromPixels(banque->width()) - 180))
            << nom.toStdString();
    }
}

namespace {

// The size the fit must end at: the first of the sizes (the current one first) whose text ends
// before the room, else the last one.
double tailleAttendue(const QFont& police,
                      const QString& texte,
                      int place,
                      const std::vector<double>& tailles)
{
    // The room is in twips, and the text counts as one pixel wider than its advance. Copying the
    // label's font keeps its family and bold weight, on which the width depends. The list must not
    // be empty.
    for (double t : tailles) {
        QFont f = police;
        f.setPointSizeF(t);
        if (place >= Twips::fromPixels(QFontMetrics(f).horizontalAdvance(texte) + 1))
            return t;
    }
    // Reached when no size fits, which includes a room of zero or less: the text is then left too
    // long at the smallest size.
    return tailles.back();
}

}  // namespace

// Checks the fit against an independent calculation, for title and artist in both sizes, then
// checks what the label remembers from one text to the next.
TEST_F(DispositionTest, TextFit_ShrinksStepByStepUntilTheTextEndsBeforeItsCueLabel)
{
    const QString textes[] = {
        QStringLiteral("Court"),
        QStringLiteral("Un titre de longueur moyenne pour voir"),
        QStringLiteral(
            "Un titre vraiment très long qui ne tiendra jamais dans la place de la cartouche, même petit"),
    };
    for (int reduit = 0; reduit <= 1; ++reduit) {
        colonnes({1, 1, 1, 1}, reduit);
        relayout();
        for (int titre = 0; titre <= 1; ++titre) {
            const size_t k = 13;
            AutoSizeLabel* etiquette =
                titre ? principale_->LabelCartoucheTitre[k] : principale_->LabelCartoucheArtiste[k];
            // A title is limited by the Ptx label and an artist by the Hook label. Both move with
            // the size, so they are read after the layout.
            const QLabel* repere =
                titre ? principale_->LabelCartouchePtxOff[k] : principale_->LabelCartoucheHook[k];
            // The size of an empty label, tried before any step of the table.
            const double base = titre ? (reduit ? 16 : 24) : (reduit ? 11 : 16);
            std::vector<double> suite = titre ? std::vector<double>{22, 20, 18, 16, 14, 12, 11, 10, 9, 8}
                                              : std::vector<double>{14, 12, 11, 10, 9, 8};
            // Reduced size starts lower in the table: 12 for a title, 9 for an artist.
            suite.erase(suite.begin(), suite.begin() + (reduit ? (titre ? 5 : 4) : 0));
            // The room runs from the left edge of the text to the left edge of the cue label, less
            // a further 120 twips in reduced size.
            const int place =
                Twips::fromPixels(repere->x()) - Twips::fromPixels(etiquette->x()) - (reduit ? 120 : 0);
            for (const QString& texte : textes) {
                SCOPED_TRACE(testing::Message()
                             << "reduit " << reduit << " titre " << titre << " " << texte.toStdString());
                // Emptied before each text, because the fit only shrinks: without this, a text
                // would start from the size the one before it left.
                etiquette->setText(QString());
                EXPECT_DOUBLE_EQ(etiquette->font().pointSizeF(), base);
                // The full order of trials is the base size, then the table: 16, 12, 11, 10, 9, 8
                // for a reduced title and 11, 9, 8 for a reduced artist.
                std::vector<double> essais = {base};
                essais.insert(essais.end(), suite.begin(), suite.end());
                const double attendue = tailleAttendue(etiquette->font(), texte, place, essais);
                etiquette->setText(texte);
                EXPECT_DOUBLE_EQ(etiquette->font().pointSizeF(), attendue);
                EXPECT_TRUE(etiquette->font().bold());
                EXPECT_EQ(etiquette->font().family(), QStringLiteral("Arial Narrow"));
            }
            // A shorter text that fits keeps the smaller size of the text before it.
            etiquette->setText(textes[2]);
            const double petite = etiquette->font().pointSizeF();
            EXPECT_DOUBLE_EQ(petite, suite.back());
            etiquette->setText(textes[0]);
            EXPECT_DOUBLE_EQ(etiquette->font().pointSizeF(), petite);
            // Only an empty caption brings the base size back.
            etiquette->clear();
            EXPECT_DOUBLE_EQ(etiquette->font().pointSizeF(), base);
            // Written the way the loaders write captions, the fit runs too.
            Vb::SetLabelCaption(etiquette, textes[2]);
            EXPECT_DOUBLE_EQ(etiquette->font().pointSizeF(), suite.back());
            etiquette->clear();
        }
    }
}

// With the marker at 0 the room is zero or negative, so even a single letter must go down to 8
// points; the search has to end there and not run past its table.
TEST_F(DispositionTest, TextFit_AMarkerLeftOfTheTextGivesNoRoom)
{
    colonnes({1, 1, 1, 1}, 0);
    relayout();
    QLabel* repere = principale_->LabelCartouchePtxOff[4];
    const QPoint avant = repere->pos();
    repere->move(0, repere->y());
    principale_->LabelCartoucheTitre[4]->setText(QStringLiteral("A"));
    EXPECT_DOUBLE_EQ(principale_->LabelCartoucheTitre[4]->font().pointSizeF(), 8);
    principale_->LabelCartoucheTitre[4]->clear();
    // The marker is put back by hand, because clearing the title does not move it and a later text
    // would be fitted against the wrong place.
    repere->move(avant);
}

// Here the check box keeps its signals, unlike in colonnes(), so its own handler has to save the
// option, request the layout and run it. The main window is flagged as open for the time of the
// change.
TEST_F(DispositionTest, ReducedOption_RelaysTheWallOutThroughTheOptionsWindow)
{
    colonnes({1, 1, 1, 1}, 0);
    PbBFrmMainOuverte = true;
    setup_->CheckColonnes[3]->setValue(1);
    PbBFrmMainOuverte = false;
    // The test never touches the request flag itself, so this checks that the handler leaves no
    // request behind.
    EXPECT_FALSE(PbBResizeDemande);
    // Two reduced steps of 3885 twips: the third frame has moved from 11280 to 7770, which shows
    // that the layout ran in full.
    EXPECT_EQ(principale_->MyFrameCartouches[2]->x(), px(7770));
    EXPECT_EQ(principale_->PictureCartouche[2]->height(), px(2000));
    EXPECT_EQ(principale_->width(), pxFraction(15630));
    EXPECT_EQ(principale_->LabelCartoucheHook[2]->text(), QStringLiteral("H"));
}
