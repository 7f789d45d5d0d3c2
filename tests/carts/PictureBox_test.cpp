// The cart wall's picture boxes keep what they show across resizes, the first show included (a
// cover is put on a hidden box, which then appears).
#include <QApplication>
#include <QImage>

#include <gtest/gtest.h>

#include "carts/PictureBox.h"
#include "common/WinColor.h"

namespace {

constexpr int32_t kBlanc = 0x00FFFFFF;
constexpr int32_t kRouge = 0x000000FF;
constexpr int32_t kBleu = 0x00FF0000;

// The colours drawn on screen at a few points spread over the box.
std::vector<QColor> echantillons(PictureBox& boite)
{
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
    pochette->setGeometry(20, 20, 60, 60);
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
    forme->LigneBoite(0, 0, 9, 39, kBleu);
    forme->resize(200, 40);
    QApplication::processEvents();
    EXPECT_EQ(forme->Point(5, 20), kBleu);
    EXPECT_EQ(forme->Point(50, 20), kBlanc);
    EXPECT_EQ(forme->Point(150, 20), kBlanc);
}
