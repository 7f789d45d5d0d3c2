// What a cart of the wall and a slot of the playlist window share when they take a title from the
// music database and show it: the reads, the pictures found for it and the texts of its labels.
#pragma once

#include <QString>
#include <cstdint>

class QLabel;
class PictureBox;
struct TypeCartouche;

namespace TitreCartouche {

// A get-equal read on key 0 of a database file; the status.
int16_t lireEgal(int16_t nBase, int16_t nStation, int16_t nFichier, const QString& sCle, const QString& sTag);

// The title kinds that never show a cover picture.
bool sansPochette(const QString& sSongId);

// The song's own picture of the shared image folder, else its first artist's, else empty.
QString imageDuMorceau(const QString& sCode, const QString& sCodeArtiste1, const QString& sTag);

// Title and artist in their labels: a " & " of the text shows as an ampersand; a lone "&" is a
// label's access-key mark and does not show.
void afficherTextes(QLabel* artiste, QLabel* titre, const TypeCartouche& cartouche);

// The cover to show for a loaded title (its picture, else the program's default picture); empty
// when the title kind never shows one, covers are not shown, or neither file is there.
QString pochette(const TypeCartouche& cartouche, const QString& sTag);

// Shows a cover picture file; an unreadable one is reported (naming the title's picture) and
// hides the cover.
void montrerPochette(PictureBox* pochette,
                     const QString& sImage,
                     const QString& sImageTitre,
                     const QString& sTitreFenetre);

}  // namespace TitreCartouche
