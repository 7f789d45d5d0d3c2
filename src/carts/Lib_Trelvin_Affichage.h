// Lib_Trelvin, the drawing part of the module: the energy envelope of a sound as a row of bars on
// a cart's picture, and the cue-point lines of a cart over it. Widgets: the user-interface thread.
#pragma once

#include <cstdint>
#include <vector>

class PictureBox;

namespace Lib_Trelvin {

// Clears the picture and draws the envelope of lNbPoints points (nothing below 1); hands back the
// pixels per point.
void EnergieAffiche(PictureBox& picture,
                    int32_t lNbPoints,
                    float& sgPixelsParPoint,
                    int32_t lOffset,
                    const std::vector<uint8_t>& tEnergie,
                    int32_t lCouleur);
// Places the four cue-point lines of cart nCartouche (0..23) of the wall over its picture.
void PointeurAffiche(PictureBox& picture, int16_t nCartouche);

}  // namespace Lib_Trelvin
