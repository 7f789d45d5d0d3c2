// The handlers of the widgets laid over a cart's panel (of the wall) or a slot's (of the playlist
// window): the cover, title, artist, chrono and waveform do on a drag, a drop and a mouse release
// what the panel does, so each of them hands its event to the panel's handler. The wall and the
// playlist window name these handlers alike; one copy serves both. The waveform's release is not
// here: only the wall has one. Everything runs on the user-interface thread.
#pragma once

#include <cstdint>

namespace GlisserCartouche {

// Fenetre has PictureCartouche_DragOver, PictureCartouche_DragDrop and PictureCartouche_MouseUp.
template <class Fenetre>
class Relais {
public:
    void ImagePochette_DragOver(int16_t Index, int16_t State)
    {
        panneau()->PictureCartouche_DragOver(Index, State);
    }
    void LabelCartoucheTitre_DragOver(int16_t Index, int16_t State)
    {
        panneau()->PictureCartouche_DragOver(Index, State);
    }
    void LabelCartoucheArtiste_DragOver(int16_t Index, int16_t State)
    {
        panneau()->PictureCartouche_DragOver(Index, State);
    }
    void LabelCartoucheChrono_DragOver(int16_t Index, int16_t State)
    {
        panneau()->PictureCartouche_DragOver(Index, State);
    }
    void PictureBMPCartouche_DragOver(int16_t Index, int16_t State)
    {
        panneau()->PictureCartouche_DragOver(Index, State);
    }

    void ImagePochette_DragDrop(int16_t Index) { panneau()->PictureCartouche_DragDrop(Index); }
    void LabelCartoucheTitre_DragDrop(int16_t Index) { panneau()->PictureCartouche_DragDrop(Index); }
    void LabelCartoucheArtiste_DragDrop(int16_t Index) { panneau()->PictureCartouche_DragDrop(Index); }
    void LabelCartoucheChrono_DragDrop(int16_t Index) { panneau()->PictureCartouche_DragDrop(Index); }
    void PictureBMPCartouche_DragDrop(int16_t Index) { panneau()->PictureCartouche_DragDrop(Index); }

    void ImagePochette_MouseUp(int16_t Index, int16_t Button, int16_t Shift, float X, float Y)
    {
        panneau()->PictureCartouche_MouseUp(Index, Button, Shift, X, Y);
    }
    void LabelCartoucheTitre_MouseUp(int16_t Index, int16_t Button, int16_t Shift, float X, float Y)
    {
        panneau()->PictureCartouche_MouseUp(Index, Button, Shift, X, Y);
    }
    void LabelCartoucheArtiste_MouseUp(int16_t Index, int16_t Button, int16_t Shift, float X, float Y)
    {
        panneau()->PictureCartouche_MouseUp(Index, Button, Shift, X, Y);
    }
    void LabelCartoucheChrono_MouseUp(int16_t Index, int16_t Button, int16_t Shift, float X, float Y)
    {
        panneau()->PictureCartouche_MouseUp(Index, Button, Shift, X, Y);
    }

private:
    Fenetre* panneau() { return static_cast<Fenetre*>(this); }
};

}  // namespace GlisserCartouche
