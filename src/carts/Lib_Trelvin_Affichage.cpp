/*
 * Draws a sound's envelope as vertical bars about the middle of a cart's picture, and lays the
 * cue-point lines over it as child widgets. The two functions do not call each other: the bars are
 * drawn on the picture itself, while the lines are kept in the wall's arrays and reused by later
 * calls. Both scale to the picture's current width, so a change of width or of sound needs both
 * again.
 */
#include "carts/Lib_Trelvin_Affichage.h"

#include <algorithm>
#include <cmath>

#include "carts/Frm_Main.h"
#include "carts/LigneControle.h"
#include "carts/PictureBox.h"
#include "carts/TypeCartouche.h"
#include "common/Lib_Public.h"
#include "common/WinColor.h"

namespace Lib_Trelvin {

void EnergieAffiche(PictureBox& picture,
                    int32_t lNbPoints,
                    float& sgPixelsParPoint,
                    int32_t lOffset,
                    const std::vector<uint8_t>& tEnergie,
                    int32_t lCouleur)
{
    Lib_Public::GestionErreur err(QStringLiteral("Lib_Trelvin:EnergieAffiche"));
    if (lNbPoints < 1)
        return;
    // With a width of 300 and 1000 points, p is 0.3 pixel per point: column 1 shows value 3 (1 /
    // 0.3 rounded), column 150 value 500 and column 300 value 1000.
    err.Pas(10, [&] {
        const int32_t largeur = picture.ScaleWidth();
        const int32_t hauteur = picture.ScaleHeight();
        const auto milieu = static_cast<int32_t>(std::nearbyint(hauteur / 2.0));
        float p = static_cast<float>(largeur) / static_cast<float>(lNbPoints);
        // A picture of zero width would give p = 0, and x / p below would divide by it.
        if (p == 0)
            p = 1;
        sgPixelsParPoint = p;
        picture.Cls();
        int32_t premier = 1;
        auto dernier = static_cast<int32_t>(std::nearbyint(double(largeur) + lOffset));
        if (dernier > lNbPoints) {
            premier = std::max<int32_t>(static_cast<int32_t>(std::nearbyint(double(dernier) - largeur)), 1);
            dernier = std::max(dernier, premier);
        }
        const double hauteurTwips = Twips::fromPixels(picture.height());
        const double h = std::nearbyint(hauteurTwips / 650.0);
        // Taller pictures get a gain: h = 1 leaves g at 1, h = 3 gives 1.3. A value of 30 on a
        // height of 100 pixels then reaches 39 pixels each side of the middle instead of 30.
        const double g = (h - 1) * 0.15 + 1;
        int32_t derniers[3] = {0, 0, 0};
        int32_t nbDerniers = 0;
        int32_t colonne = 0;
        for (int32_t x = premier; x <= dernier; ++x) {
            const auto i = static_cast<int64_t>(std::nearbyint(double(x) / p));
            // Index lNbPoints itself is valid, since an envelope runs from 0 to its count; the
            // size test stops the drawing when the array is shorter than announced.
            if (i > lNbPoints || i >= static_cast<int64_t>(tEnergie.size()))
                break;
            int32_t v = tEnergie[static_cast<size_t>(i)];
            // A value of 1 stays one pixel, whatever the height, instead of being scaled down to
            // nothing.
            if (v != 1)
                v = static_cast<int32_t>(std::nearbyint(hauteur * double(v) / (100.0 / g)));
            // Smoothing over the last three values (fewer at the start), rounded toward zero.
            derniers[nbDerniers % 3] = v;
            // The three slots are overwritten in turn, so 10, 20, 31 draw as 10, 15 and 20 (61 / 3
            // cut).
            ++nbDerniers;
            const int32_t n = std::min(nbDerniers, 3);
            int32_t somme = 0;
            for (int32_t j = 0; j < n; ++j)
                somme += derniers[j];
            v = somme / n;
            // Bars fill the picture from its left edge even when x starts further on.
            ++colonne;
            picture.LigneBoite(colonne, milieu - v, colonne, milieu + v, lCouleur);
        }
    });
}

void PointeurAffiche(PictureBox& picture, int16_t nCartouche)
{
    Lib_Public::GestionErreur err(QStringLiteral("Lib_Trelvin:PointeurAffiche"));
    // Tested before the conversion to size_t, which would turn a negative cart into a huge index.
    if (nCartouche < 0 || nCartouche > 23) {
        err.Signaler(9);
        return;
    }
    const auto c = static_cast<size_t>(nCartouche);
    Frm_Main* wall = Frm_Main::instance();
    // The four lines of the cart, made over its picture the first time they are needed.
    auto ligne = [&](std::array<LigneControle*, 24>& lignes, int32_t couleur) -> LigneControle& {
        // A line is drawn in its parent's pixels, so one made over another picture is deleted and
        // made again over this one.
        if (!lignes[c] || lignes[c]->parentWidget() != &picture) {
            delete lignes[c];
            lignes[c] = new LigneControle(couleur, &picture);
        }
        return *lignes[c];
    };
    // Windows colour numbers hold red in the low byte: the start and end lines are red, the intro
    // green, the next start pink.
    LigneControle& debut = ligne(wall->LineStartPosBMP, 0x0000FF);
    LigneControle& intro = ligne(wall->LineIntroBMP, 0x00FF00);
    LigneControle& fin = ligne(wall->LineEndPosBMP, 0x0000FF);
    LigneControle& suivant = ligne(wall->LineStartNextBMP, 0xFF80FF);
    // All are hidden first, so a cue point removed since the last call, or a cart without a
    // duration, leaves no old line behind.
    for (LigneControle* l : {&debut, &intro, &fin, &suivant})
        l->hide();
    const TypeCartouche& cart = Cartouches[c];
    if (cart.SoundDuration < 1)
        return;
    const float k = static_cast<float>(picture.ScaleWidth()) / static_cast<float>(cart.SoundDuration);
    const int32_t bas = picture.ScaleHeight();
    auto x = [&](int64_t position) {
        return static_cast<int32_t>(std::nearbyint(double(k) * double(position)));
    };
    auto placer = [&](LigneControle& l, int32_t xHaut, int32_t xBas) {
        l.X1 = xHaut;
        l.Y1 = 0;
        l.X2 = xBas;
        l.Y2 = bas;
        l.Placer();
        l.show();
    };
    err.Pas(10, [&] {
        // The line leans like the fade: its foot is where the fade-in starts and its top where
        // full level is reached. The sum is made in 64 bits so that it cannot overflow.
        if (cart.FadeInPosition > 0)
            placer(debut, x(int64_t(cart.FadeInPosition) + cart.FadeInDuration), x(cart.FadeInPosition));
    });
    err.Pas(20, [&] {
        if (cart.IntroPosition > 0)
            placer(intro, x(cart.IntroPosition), x(cart.IntroPosition));
    });
    err.Pas(30, [&] {
        // A combined position of 1 or more replaces both separate ones. With a width of 300, a
        // duration of 60000, a combined position of 50000 and a fade of 3000, the end line goes
        // from 250 at the top to 265 at the bottom, and the next-start line stands at 250.
        const bool fusion = cart.FadeOutAndStartNextPosition >= 1;
        const int32_t fondu = fusion ? cart.FadeOutAndStartNextPosition : cart.FadeOutPosition;
        const int32_t enchaine = fusion ? cart.FadeOutAndStartNextPosition : cart.StartNextPosition;
        if (fondu > 0)
            placer(fin, x(fondu), x(int64_t(fondu) + cart.FadeOutDuration));
        if (enchaine > 0)
            placer(suivant, x(enchaine), x(enchaine));
    });
}

}  // namespace Lib_Trelvin
