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

}  // namespace editeur_interne
