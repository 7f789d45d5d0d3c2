// Small helpers shared by the editor window's files.
#pragma once

#include <cstdint>

#include <QString>

namespace editeur_interne {

// A failed member of the sound-editor layer (any non-zero code), reported as an incident under
// the operation's label and the caller's module tag; the layer never shows anything itself.
void Signaler(int32_t code, const QString& sOperation, const QString& sTag);

// The refusal shown while an edit of the layer runs, titled with the given caption.
void MessageEditionEnCours(const QString& sTitre);

// A silence threshold in dB (0 or below) as a 16-bit sample amplitude: 10^(dB / 20) x 32767,
// rounded (-50 dB gives 104).
int16_t AmplitudeSeuil(double dSeuilDb);

}  // namespace editeur_interne
