// The cart wall's picture boxes keep what they show across resizes, the first show included (a
// cover is put on a hidden box, which then appears).
#include <QApplication>
#include <QImage>

#include <gtest/gtest.h>

#include "carts/PictureBox.h"
#include "common/WinColor.h"

namespace {

// Colours are packed with red in the low byte and blue in the third, so 0x000000FF is red and
// 0x00FF0000 blue. WinColor::toQColor turns them into the QColor that grabbed pixels are compared
// with.
constexpr int32_t kBlanc = 0x00FFFFFF;
constexpr int32_t kRouge = 0x000000FF;
constexpr int32_t kBleu = 0x00FF0000;

// The colours drawn on screen at a few points spread over the box.
std::vector<QColor> echantillons(PictureBox& boite)
{
    // The points follow the size of the grabbed image: a 120x90 box is read at (1,1), (60,45) and
    // (118,88), so a picture left at a former 60x60 size would miss the last one.
    const QImage vue = boite.grab().toImage();
    std::vector<QColor> couleurs;
    for (const QPoint p :
         {QPoint(1, 1), QPoint(vue.width() / 2, vue.height() / 2), QPoint(vue.width() - 2, vue.height() - 2)})
        couleurs.push_back(vue.pixelColor(p));
    return couleurs;
}

}  // namespace

TEST(PictureBox, APictureOnAHiddenBoxShowsWhenTheBoxAppearsAndWhenItIsResized)
{
    QWidget panneau;
    panneau.resize(300, 200);
    panneau.show();
    auto* pochette = new PictureBox(&panneau);
    pochette->setBackColor(kBlanc);
    pochette->hide();
    // Qt holds back the resize event of a hidden widget until it is shown, so here the box learns
    // its size after it has received the picture.
    pochette->setGeometry(20, 20, 60, 60);
    // Smaller than the 60x60 box on purpose: the sample at (58,58) is red only if the picture is
    // stretched to fill it.
    QImage rouge(40, 40, QImage::Format_RGB32);
    rouge.fill(WinColor::toQColor(kRouge));
    pochette->setPicture(rouge);
    pochette->show();
    QApplication::processEvents();
    for (const QColor& c : echantillons(*pochette))
        EXPECT_EQ(c, WinColor::toQColor(kRouge)) << c.name().toStdString();

    pochette->resize(120, 90);
    QApplication::processEvents();
    EXPECT_EQ(pochette->Image().size(), QSize(120, 90));
    for (const QColor& c : echantillons(*pochette))
        EXPECT_EQ(c, WinColor::toQColor(kRouge)) << c.name().toStdString();

    // Cleared, it shows its back colour at any size.
    pochette->Cls();
    pochette->resize(50, 50);
    for (const QColor& c : echantillons(*pochette))
        EXPECT_EQ(c, WinColor::toQColor(kBlanc)) << c.name().toStdString();
}

TEST(PictureBox, ADrawingKeepsItsPlaceWhenTheBoxGrows)
{
    QWidget panneau;
    panneau.resize(300, 200);
    panneau.show();
    auto* forme = new PictureBox(&panneau);
    forme->setBackColor(kBlanc);
    forme->setGeometry(0, 0, 100, 40);
    forme->show();
    QApplication::processEvents();
    // The bar covers x 0 to 9 over the full height. After the growth, x = 5 lies in the bar, 50 in
    // the old background and 150 in the strip just added, which must take the back colour.
    forme->LigneBoite(0, 0, 9, 39, kBleu);
    forme->resize(200, 40);
    QApplication::processEvents();
    EXPECT_EQ(forme->Point(5, 20), kBleu);
    EXPECT_EQ(forme->Point(50, 20), kBlanc);
    EXPECT_EQ(forme->Point(150, 20), kBlanc);
}

TEST(PictureBox, AFilledBoxCoversItsCornersInclusiveAndOnlyWhatLiesInsideTheBox)
{
    struct Cas {
        const char* nom;
        int32_t x1, y1, x2, y2;
        // A default QRect contains no point, so every pixel is then expected white.
        QRect attendu;  // the pixels drawn (empty: none)
    };
    // QRect built from two points includes both: (3,2) to (3,7) is 1 pixel wide and 6 high. In the
    // 20x10 box, x from -4 to 25 is cut to 0 to 19.
    const Cas cas[] = {
        {"one pixel column", 3, 2, 3, 7, QRect(QPoint(3, 2), QPoint(3, 7))},
        {"corners in any order", 12, 8, 5, 1, QRect(QPoint(5, 1), QPoint(12, 8))},
        {"over the edges", -4, -3, 25, 4, QRect(QPoint(0, 0), QPoint(19, 4))},
        {"outside", 21, 0, 30, 9, QRect()},
    };
    QWidget panneau;
    panneau.resize(100, 100);
    panneau.show();
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.nom);
        auto* forme = new PictureBox(&panneau);
        forme->setBackColor(kBlanc);
        forme->setGeometry(0, 0, 20, 10);
        forme->show();
        forme->Cls();
        forme->LigneBoite(k.x1, k.y1, k.x2, k.y2, kRouge);
        const QImage vue = forme->grab().toImage();
        // The loops use image pixels as box coordinates, which holds only at a scale of one.
        ASSERT_EQ(vue.size(), QSize(20, 10));
        // Wrong pixels are counted so that a bad case gives one failure instead of up to 200.
        int faux = 0;
        for (int y = 0; y < vue.height(); ++y)
            for (int x = 0; x < vue.width(); ++x)
                if (vue.pixelColor(x, y) != WinColor::toQColor(k.attendu.contains(x, y) ? kRouge : kBlanc))
                    ++faux;
        EXPECT_EQ(faux, 0);
        delete forme;
    }
}
