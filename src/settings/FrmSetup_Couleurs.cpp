// The colour table (TableCouleurs): 42 slots, each a text and a background colour held by a pair of
// colour pickers, stored in the sections Couleur_Texte and Couleur_Fond, reset frame by frame.
#include "settings/FrmSetup_Couleurs.h"

#include <algorithm>

#include "carts/Frm_Main.h"
#include "common/VbMsgBox.h"
#include "common/VbNumber.h"
#include "settings/FrmSetup.h"
#include "settings/FrmSetup_Interne.h"

using FrmSetupInterne::Lire;
using Lib_Public::Err_Raise;
using Lib_Public::GestionErreur;
using Lib_Public::N2S;

namespace Couleurs {
namespace {

// Packs a colour the Windows way, red in the low byte, then green, then blue: rgb(255, 73, 0)
// gives 255 + 256 * 73 + 0 = 18943. The parts are not checked, so each must stay within 0 to 255;
// a larger one would carry into the next colour.
constexpr int32_t rgb(int r, int g, int b)
{
    return r + 256 * g + 65536 * b;
}

// Text and background colours the pickers were designed with. The text colour of the three
// spreadsheet rows (12 to 14) is black.
const Emplacement kEmplacements[kNombre] = {
    {"Cartouche chargée", 0, rgb(158, 255, 0), rgb(55, 55, 55)},
    {"Cartouche ON AIR", 0, rgb(255, 73, 0), rgb(255, 180, 0)},
    {"Spectre", 0, rgb(255, 73, 0), rgb(0, 0, 0)},
    {"Chrono au repos", 0, rgb(255, 255, 255), rgb(0, 0, 0)},
    {"Chrono ON AIR", 0, rgb(0, 0, 0), rgb(0, 0, 0)},
    {"TreeView", 0, rgb(0, 0, 0), rgb(255, 239, 178)},
    {"Musique", 1, rgb(250, 128, 114), rgb(255, 239, 178)},
    {"Jingle", 1, rgb(204, 133, 0), rgb(255, 239, 178)},
    {"Rubrique", 1, rgb(70, 130, 180), rgb(255, 239, 178)},
    {"Information", 1, rgb(129, 163, 71), rgb(255, 239, 178)},
    {"Publicité", 1, rgb(0, 0, 0), rgb(255, 239, 178)},
    {"Sélection", 1, rgb(182, 182, 182), rgb(182, 182, 182)},
    {"Ligne paire", 1, rgb(0, 0, 0), rgb(203, 229, 254)},
    {"Ligne impaire", 1, rgb(0, 0, 0), rgb(255, 255, 255)},
    {"Fond", 1, rgb(0, 0, 0), rgb(197, 206, 217)},
    {"Ligne", 1, rgb(0, 0, 0), rgb(238, 242, 245)},
    {"Progression: Intro", 0, rgb(255, 73, 0), rgb(158, 255, 0)},
    {"Progression", 0, rgb(255, 73, 0), rgb(255, 73, 0)},
    {"Progression: Outro", 0, rgb(255, 73, 0), rgb(255, 0, 0)},
    {"Musique", 0, rgb(0, 0, 0), rgb(151, 151, 152)},
    {"Jingle", 0, rgb(0, 0, 0), rgb(236, 210, 137)},
    {"Rubrique", 0, rgb(0, 0, 0), rgb(156, 190, 218)},
    {"Information", 0, rgb(0, 0, 0), rgb(188, 212, 162)},
    {"Publicité", 0, rgb(255, 255, 0), rgb(103, 0, 1)},
    {"Dernier ON AIR", 0, rgb(158, 255, 0), rgb(128, 128, 0)},
    {"Cartouche armée", 0, rgb(255, 0, 0), rgb(255, 142, 142)},
    {"Jingle", 1, rgb(0, 0, 0), rgb(236, 210, 137)},
    {"Rubrique", 1, rgb(0, 0, 0), rgb(156, 190, 218)},
    {"Information", 1, rgb(0, 0, 0), rgb(188, 212, 162)},
    {"Publicité", 1, rgb(255, 255, 0), rgb(103, 0, 1)},
    {"Emission", 1, rgb(0, 0, 0), rgb(188, 212, 162)},
    {"Annonce", 1, rgb(0, 0, 0), rgb(188, 212, 162)},
    {"Chronique", 1, rgb(0, 0, 0), rgb(188, 212, 162)},
    {"Speak", 1, rgb(0, 0, 0), rgb(188, 212, 162)},
    {"Emission", 0, rgb(0, 0, 0), rgb(188, 212, 162)},
    {"Annonce", 0, rgb(0, 0, 0), rgb(188, 212, 162)},
    {"Chronique", 0, rgb(0, 0, 0), rgb(188, 212, 162)},
    {"Speak", 0, rgb(0, 0, 0), rgb(188, 212, 162)},
    {"Emission", 1, rgb(129, 163, 71), rgb(255, 239, 178)},
    {"Annonce", 1, rgb(129, 163, 71), rgb(255, 239, 178)},
    {"Chronique", 1, rgb(129, 163, 71), rgb(255, 239, 178)},
    {"Speak", 1, rgb(129, 163, 71), rgb(255, 239, 178)},
};

}  // namespace

// Reads the table without a range check, so i must be 0 to 41. The colour page passes only indexes
// that come from Lignes, which keeps them in range.
const Emplacement& Slot(int i)
{
    return kEmplacements[i];
}

// Gives the slots of a frame in the order they are shown, which is not numeric order. The three
// lists hold 18, 15 and 9 slots and together name each of the 42 exactly once. The colour page
// creates pickers only for the slots named here, while loading and saving go through all 42, so a
// slot dropped from these lists would have no picker to load or save.
const std::vector<int>& Lignes(int nCadre)
{
    static const std::vector<int> cadres[3] = {
        {0, 26, 27, 28, 30, 31, 32, 33, 29, 1, 24, 25, 2, 3, 4, 16, 17, 18},
        {5, 6, 7, 8, 9, 38, 39, 40, 41, 10, 11, 12, 13, 14, 15},
        {19, 20, 21, 22, 34, 35, 36, 37, 23},
    };
    return cadres[nCadre];
}

QString Titre(int nCadre)
{
    static const char* titres[3] = {"Cartouches", "Données", "Corvane ON AIR"};
    return QString::fromUtf8(titres[nCadre]);
}

// An empty string means that no heading precedes the slot; the colour page tests for it before it
// spends a grid row on a label.
QString EnTete(int nSlot)
{
    switch (nSlot) {
        case 11:
            return QStringLiteral("Tableur");
        case 15:
            return QStringLiteral("ListView");
        default:
            return QString();
    }
}

}  // namespace Couleurs

void FrmSetup::chargerCouleurs(GestionErreur& err)
{
    // The same pass serves both colour kinds; the array is taken by reference because its pickers
    // are changed in place.
    auto charger = [&](std::array<ColorPicker*, 42>& pickers, const QString& sSection) {
        for (int i = 0; i < Couleurs::kNombre; ++i) {
            // Each slot is a step of its own, numbered 10 past the current line of err, so the
            // numbers run on through both sections instead of starting again for the second.
            err.Pas(err.Ligne() + 10, [&] {
                ColorPicker* picker = pickers[static_cast<size_t>(i)];
                // The key must be built with the same N2S arguments as in sauverCouleurs, or saved
                // colours would not be found again. The design colour is handed over as decimal
                // text, so it goes through the same conversion as a stored value.
                const QString texte = Lire(sSection, N2S(i, 2, 0, QStringLiteral("0")),
                                           QString::number(picker->DefaultColor()));
                const auto couleur = Vb::CLng(Vb::Val(texte));
                // Tests for a missing result, not for zero: black is 0 and is a valid colour.
                // Error 6 is Visual Basic's overflow, and the dereference below relies on
                // Err_Raise not returning.
                if (!couleur)
                    Err_Raise(6);
                picker->setColor(*couleur);
            });
        }
    };
    charger(ColorPickerTexte, QStringLiteral("Couleur_Texte"));
    charger(ColorPickerFond, QStringLiteral("Couleur_Fond"));
}

// Writes the 42 text colours, then the 42 backgrounds, as decimal numbers under the sections and
// keys that chargerCouleurs reads. A slot still at its design colour is written too.
void FrmSetup::sauverCouleurs(FrmSetupInterne::Ecrivain& e)
{
    for (int i = 0; i < Couleurs::kNombre; ++i)
        e.Ecrire(QStringLiteral("Couleur_Texte"), N2S(i, 2, 0, QStringLiteral("0")),
                 QString::number(ColorPickerTexte[static_cast<size_t>(i)]->Color()));
    for (int i = 0; i < Couleurs::kNombre; ++i)
        e.Ecrire(QStringLiteral("Couleur_Fond"), N2S(i, 2, 0, QStringLiteral("0")),
                 QString::number(ColorPickerFond[static_cast<size_t>(i)]->Color()));
}

// The index is ignored, since one flag marks the whole setup as changed whichever slot was
// touched.
void FrmSetup::ColorPickerTexte_ColorChanged(int)
{
    PbBSetupModifie = true;
}

void FrmSetup::ColorPickerFond_ColorChanged(int)
{
    PbBSetupModifie = true;
}

// Resets the pickers of one frame after a confirmation. Only the controls change; the stored
// colours stay as they are until sauverCouleurs runs.
void FrmSetup::CommandRAZCouleurs_Click(int Index)
{
    GestionErreur err(QStringLiteral("FrmSetup:CommandRAZCouleurs_Click"));
    // Lignes does not check its argument, so the index is refused here first. Error 9 is Visual
    // Basic's "Subscript out of range".
    if (Index < 0 || Index > 2) {
        err.Signaler(9);
        return;
    }
    // Starts as false so that a question step that ends before its assignment counts as a refusal.
    bool oui = false;
    err.Pas(10, [&] {
        oui = Vb::MsgBox(QStringLiteral("Voulez-vous réinitialiser les couleurs par défaut ?"),
                         Vb::vbYesNo + Vb::vbQuestion + Vb::vbMsgBoxSetForeground,
                         Frm_Main::instance()->windowTitle()) == Vb::vbYes;
    });
    if (!oui)
        return;
    // A copy, because the shared list must keep its display order. Sorting gives numeric order: in
    // frame 2, slot 23 moves from the last place to the fifth, before 34.
    std::vector<int> emplacements = Couleurs::Lignes(Index);
    std::sort(emplacements.begin(), emplacements.end());
    for (int i : emplacements) {
        // The numbers 20 and 30 are the same for all slots, so a reported line tells text from
        // background but not which slot was being reset.
        err.Pas(20, [&] {
            ColorPicker* texte = ColorPickerTexte[static_cast<size_t>(i)];
            texte->setColor(texte->DefaultColor());
        });
        err.Pas(30, [&] {
            ColorPicker* fond = ColorPickerFond[static_cast<size_t>(i)];
            fond->setColor(fond->DefaultColor());
        });
    }
    // Set directly, so the setup counts as changed whether or not the pickers signalled a new
    // colour.
    PbBSetupModifie = true;
}
