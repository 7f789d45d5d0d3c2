// The slots of the colour table: their row labels, their design colours and the frames that show
// them, shared by the building of the colour page and by the loading, saving and reset.
#pragma once

#include <cstdint>
#include <vector>

#include <QString>

namespace Couleurs {

constexpr int kNombre = 42;

struct Emplacement {
    const char* Libelle;  // row label (UTF-8)
    int Retrait;          // 1: a category under the row above it
    int32_t Texte;        // design colours, Windows colour numbers
    int32_t Fond;
};

const Emplacement& Slot(int i);

// Slots of frame 0 "Cartouches", 1 "Données", 2 "Corvane ON AIR", in row order.
const std::vector<int>& Lignes(int nCadre);
QString Titre(int nCadre);

// A heading shown above the row of the slot ("Tableur" above slot 11, "ListView" above slot 15).
QString EnTete(int nSlot);

}  // namespace Couleurs
