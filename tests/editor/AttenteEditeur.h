// The editor's tests wait for a load or an edit to end as the editor's own commands wait for their
// edit (Frm_Main_Editor::EditionTerminee): the end event clears the busy flags and opens the menus,
// but arms the reload that analyses the sound again a moment later, and the layer refuses to play
// or edit (-110) while that analysis runs. A wait on the flags alone ends in that moment.
#pragma once

#include <QMenu>
#include <QTimer>

#include <gtest/gtest.h>

#include "editor/Frm_Main_Editor.h"
#include "support/Attente.h"

namespace attente_editeur {

// What the waits below read, for their failure messages.
inline ::testing::AssertionResult etat(Frm_Main_Editor* w, bool fini)
{
    return (fini ? ::testing::AssertionSuccess() : ::testing::AssertionFailure())
           << "loads ended " << w->PvIChargementsTermines << ", edits ended " << w->PvIEditionsTerminees
           << ", loading " << PbBEditeurChargementEnCours << ", editing " << PbBEditeurEditionEnCours
           << ", reload armed " << w->TimerReload->isActive() << ", analysing " << PbBEditeurAnalyseEnCours
           << ", effects menu enabled " << w->mnuEffects->isEnabled();
}

// A load ended after the count `avant` of loads ended (PvIChargementsTermines, read before the
// load was asked), its reload run and the effects menu open again; fails past the bound.
inline ::testing::AssertionResult chargementTermine(Frm_Main_Editor* w, int avant, int ms = 20000)
{
    return etat(w, attendre(
                       [&] {
                           return w->PvIChargementsTermines != avant && !PbBEditeurChargementEnCours &&
                                  !w->EditeurOccupe() && w->mnuEffects->isEnabled();
                       },
                       ms));
}

// An edit ended after the count `avant` of edits ended (PvIEditionsTerminees, read before the
// command), its reload run and the effects menu open again; fails past the bound.
inline ::testing::AssertionResult editionTerminee(Frm_Main_Editor* w, int avant, int ms = 20000)
{
    return etat(w, attendre([&] { return w->EditionTerminee(avant) && w->mnuEffects->isEnabled(); }, ms));
}

}  // namespace attente_editeur
