// The hidden helper window's pictures of empty carts: each is its colour's vertical fade, the very
// pixels a painter gives when it fills the whole picture with the fade.
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>

#include <gtest/gtest.h>

#include "network/Frm_MainBis.h"

namespace {

QImage fonduPeint(const QColor& couleur)
{
    QPixmap image(375, 157);
    QPainter peintre(&image);
    QLinearGradient degrade(0, 0, 0, image.height());
    degrade.setColorAt(0.0, couleur.lighter(170));
    degrade.setColorAt(1.0, couleur);
    peintre.fillRect(image.rect(), degrade);
    peintre.end();
    return image.toImage();
}

}  // namespace

TEST(Frm_MainBis, FondCartouche_EachPictureIsItsColoursFadePaintedWhole)
{
    // Gris, Jaune, Rouge, Bleu, then the two colours no list offers.
    const QColor couleurs[] = {QColor(128, 128, 128), QColor(230, 200, 40), QColor(200, 40, 40),
                               QColor(40, 80, 200),   QColor(40, 160, 70),  QColor(150, 60, 170)};
    ASSERT_EQ(Frm_MainBis::kNombreFondsCartouche, 6);
    for (int i = 0; i < 6; ++i) {
        const QPixmap& fond = Frm_MainBis::instance()->ImageFondCartouche(i);
        const QImage attendue = fonduPeint(couleurs[i]);
        const QImage image = fond.toImage();
        EXPECT_EQ(image.format(), attendue.format()) << i;
        EXPECT_FALSE(fond.hasAlpha()) << i;
        EXPECT_EQ(image, attendue) << i;
        // A fade indeed: lighter at the top, the colour itself at the bottom.
        EXPECT_NE(image.pixel(0, 0), image.pixel(0, 156)) << i;
        EXPECT_EQ(QColor(image.pixel(374, 156)), couleurs[i]) << i;
    }
    // Made once: every reader gets the same pictures.
    const qint64 rouge = Frm_MainBis::instance()->ImageFondCartouche(2).cacheKey();
    EXPECT_EQ(Frm_MainBis::instance()->ImageFondCartouche(2).cacheKey(), rouge);
}
