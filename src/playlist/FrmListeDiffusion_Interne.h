// What the playlist window's files share and nothing else uses.
#pragma once

#include <cstdint>

#include <QString>

#include "carts/TitreCartouche.h"

namespace ListeDiffusion {

// Marks one operation of the window (read, fill, display, swap, load, unload) for its lifetime;
// when the outermost one ends, the actions that waited for it are posted in their order.
class Operation {
public:
    Operation();
    ~Operation();
    Operation(const Operation&) = delete;
    Operation& operator=(const Operation&) = delete;
};

// The status text of slot n (FrmDirectX.LabelLDStatus) and its writer.
QString statut(int16_t n);
void setStatut(int16_t n, const QString& sStatut);
// The status read as a number.
double valeurStatut(int16_t n);

// A trace line that still reaches the log during the shutdown (the playlist is written then).
void tracer(const QString& sTexte, int16_t nCode1 = -1, bool bIncident = false);

// The window's caption, the title of its own messages.
QString legende();

using TitreCartouche::baseMusicaleOuverte;

}  // namespace ListeDiffusion
