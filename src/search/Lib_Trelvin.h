// Lib_Trelvin, the music search's part of the module: the result rows (ListViewPopulate,
// LibCategorie), the data tree's alphabet nodes, expansion and node loads (category, title
// initial, duration range, bank, artist initial, artist) with their key ranges and kind test.
// Node loads run as chunked scans (Balayage.h); everything runs on the user-interface thread.
#pragma once

#include <cstdint>

#include <QString>

class ArbreNoeuds;

namespace Lib_Trelvin {

// Moves the lines staged in Frm_MainBis.ListeTriee into the current result list of the search
// window (or into list nListe when it is 0..5), then empties ListeTriee. Does nothing while the
// search window is not loaded.
void ListViewPopulate(bool bConducteur, int16_t nListe = -1);
// The label of a category code (5 characters as stored), remembered for the last call.
QString LibCategorie(int16_t nBase, int16_t nStation, const QString& sCode);
// Forgets LibCategorie's remembered label (tests).
void OublierLibCategorie();

// The 24 alphabet nodes under the node of sCleParent.
void TreeViewInitAlphabet(int16_t nListe, ArbreNoeuds& arbre, const QString& sCleParent);
// Collapses every node of the data tree, then expands the nodes with one of the keys.
void ExpandNoeud(int16_t nBase, const QString& sCle1, const QString& sCle2, const QString& sCle3);

// Loads the node nIndex (-1 the selected node) of the data tree into the current result list
// (category, title initial, duration, bank, artist) or under the node (artist initial).
void TreeViewChargerDonnees(ArbreNoeuds& arbre,
                            int16_t nBase,
                            int16_t nStation,
                            int32_t nIndex,
                            bool bExpand);
// The key range of range kind nType for the letter number ("00".."23"); False when that kind
// has no range for that initial (the keys are then left as they were).
bool TreeViewDetermineCleInfCleSup(const QString& sNoLettre,
                                   QString& sCleInf,
                                   QString& sCleSup,
                                   int16_t nType);
// Whether the title code belongs to the kind ("Mus", "Jin", ...).
bool TreeViewValidateWorkshop(const QString& sGenre, const QString& sCode);

// The duration cell: the seconds as "mmm.ss" (minutes right-aligned on 3 characters).
QString TexteDureeLigne(int32_t nSecondes);

}  // namespace Lib_Trelvin
