// The editor window's layout rules in pixels: the band of controls along the top keeps its design
// places, the waveform area takes the rest (72 from the top, 4 from the left), the vertical zoom
// slider stands at its right, the scrolling strip under it, and the duration and position
// read-outs with the transport panel keep to the top right corner. A window too narrow for them
// beside the band gives them a row of their own at the right under it, above the waveform area,
// so that they never cover the band's controls.
#pragma once

namespace DispositionEditeur {

// The design's allowances, in pixels.
constexpr int kHautBande = 72;     // the area's top, under the band
constexpr int kGauche = 4;         // the area's left
constexpr int kCadre = 50;         // taken off the outer height for the title bar, menu bar and frame
constexpr int kMargeDroite = 8;    // between the read-outs and the outer right edge
constexpr int kEcartMagneto = 4;   // between the transport panel and the duration read-out
constexpr int kHautPosition = 32;  // top of the position read-out
constexpr int kEcartSliderTwips = 30;
constexpr int kDroiteBande = 729;  // right of the band's last control (the cue marks)

// The smallest client size the window takes.
constexpr int kLargeurMinimum = 760;
constexpr int kHauteurMinimum = 420;

struct Entrees {
    double W = 0;  // outer width and height of the window
    double H = 0;
    int largeurSlider = 29;
    int hauteurBande = 49;
    int hauteurStatut = 21;
    int largeurDuree = 0;  // widths of the read-outs' current texts
    int largeurPosition = 0;
    int hauteurDuree = 0;  // and their heights
    int hauteurPosition = 0;
    int largeurMagneto = 227;
    int hauteurMagneto = 61;
    double twipsParPixelX = 15.0;
};

struct Sorties {
    int zoneGauche = 0, zoneHaut = 0, zoneLargeur = 0, zoneHauteur = 0;
    int sliderGauche = 0;
    int bandeHaut = 0;
    int dureeGauche = 0, positionGauche = 0;
    int magnetoGauche = 0;
    int blocHaut = 0;      // top of the transport panel and the duration read-out
    int positionHaut = 0;  // top of the position read-out, under the duration's
    int pisteLargeur = 0;  // the progress track's width: it stops short of the read-outs beside it
};

Sorties Calculer(const Entrees& e);

}  // namespace DispositionEditeur
