// Display and column options: carts per column, the general options, the font scale, visible
// columns (chosen from the screen width at the first start), mouse actions, and per column the
// conversion, waveform, gradient, notices and exclusivity. Each change acts on the cart wall at once.
#include <QLabel>

#include "carts/Frm_Main.h"
#include "carts/Lib_Convert.h"
#include "common/Lib_Systeme.h"
#include "common/VbMsgBox.h"
#include "common/VbNumber.h"
#include "common/WinColor.h"
#include "engine/FrmDirectX.h"
#include "network/Frm_MainBis.h"
#include "search/FrmRecherche.h"
#include "settings/FrmSetup.h"
#include "settings/FrmSetup_Interne.h"

using FrmSetupInterne::DansLaListe;
using FrmSetupInterne::Lire;
using FrmSetupInterne::Nombre16;
using FrmSetupInterne::SectionColonne;
using Lib_Public::Err_Raise;
using Lib_Public::GestionErreur;
using Lib_Public::TraceLog;

namespace {

// One row ties a CheckColonnes box to its settings key. The row number is the box index, which
// chargerLook and sauverAffichage share and which CheckColonnes_Click switches on, so a row put in
// the middle would shift the meaning of the cases after it.
struct OptionGenerale {
    const char* section;
    const char* cle;
    // Kept as text because it goes through Lire as the default and only then through Nombre16,
    // like a stored value.
    const char* defaut;
};

// General option i: CheckColonnes (i).
const OptionGenerale kOptionsGenerales[13] = {
    {"Cartouches", "LinkAll", "1"},          {"Cartouches", "Flash", "0"},
    {"FrmRecherche", "Affichage", "0"},      {"Cartouches", "AffichageReduit", "0"},
    {"Cartouches", "ArmNext", "0"},          {"Cartouches", "CouleurLastONAIR", "0"},
    {"Cartouches", "Pochette", "1"},         {"Cartouches", "AffichageReduitA", "0"},
    {"Cartouches", "AffichageReduitB", "0"}, {"Cartouches", "AffichageReduitC", "0"},
    {"Cartouches", "AffichageReduitD", "0"}, {"ASIO", "First", "0"},
    {"Affichage", "AuDessus", "0"},
};

// Height of the column frames (twips) for 2 .. 6 carts per column.
constexpr int kHauteurCadre[5] = {4920, 7260, 9600, 11940, 14295};
// The main window is this much taller than its column frames, and wider than the frames it shows.
constexpr int kMargeHauteur = 1155;
constexpr int kMargeLargeur = 105;
// Neighbouring column frames overlap by this much.
constexpr int kRecouvrement = 15;

}  // namespace

// Fills the list before choosing from it, since the highest permitted index comes from ListCount.
// The stored NbLignes is a list index, not a number of carts: index 0 means 2 carts and index 4
// means 6.
void FrmSetup::chargerColonnes(GestionErreur& err)
{
    err.Pas(err.Ligne() + 10, [&] {
        ComboNbCartouches->Clear();
        for (int n = 2; n <= 6; ++n)
            ComboNbCartouches->AddItem(QString::number(n));
    });
    err.Pas(err.Ligne() + 10, [&] {
        // Six carts per column as soon as their window fits the screen's height.
        QString defaut = QStringLiteral("4");
        // The defaults are list indexes: "2" is four carts, "3" five and "4" six. The six-cart
        // window needs 14295 + 1155 = 15450 twips, or 1030 pixels at 15 twips to the pixel, so a
        // screen 900 pixels high gets "3" and one of 1080 keeps "4".
        if (hauteurEcran_ <= 864)
            defaut = QStringLiteral("2");
        else if (hauteurEcran_ < Twips::toPixels(kHauteurCadre[4] + kMargeHauteur))
            defaut = QStringLiteral("3");
        ComboNbCartouches->setListIndex(
            DansLaListe(Lire(QStringLiteral("Colonnes"), QStringLiteral("NbLignes"), defaut),
                        ComboNbCartouches->ListCount() - 1));
    });
}

// Reads the general options first, because the first-start limits further down depend on
// CheckColonnes[3]. Column visibility comes after both, as its defaults are the result of that
// calculation.
void FrmSetup::chargerLook(GestionErreur& err)
{
    etape(QStringLiteral("Trelvin: Initialisation: Setup: Look"));
    for (int i = 0; i < 13; ++i) {
        err.Pas(err.Ligne() + 10, [&] {
            const OptionGenerale& option = kOptionsGenerales[i];
            CheckColonnes[i]->setValue(
                Nombre16(Lire(QString::fromLatin1(option.section), QString::fromLatin1(option.cle),
                              QString::fromLatin1(option.defaut))));
        });
    }
    err.Pas(err.Ligne() + 10, [&] {
        ComboTaillePolice->Clear();
        for (const char* taille : {"100%", "125%", "150%", "200%", "250%"})
            ComboTaillePolice->AddItem(QString::fromLatin1(taille));
        // The stored value is the position in the list, not the percentage: "0" stands for 100%
        // and "4" for 250%.
        ComboTaillePolice->setListIndex(
            DansLaListe(Lire(QStringLiteral("Windows"), QStringLiteral("TaillePolice"), QStringLiteral("0")),
                        ComboTaillePolice->ListCount() - 1));
    });

    // Stays false if the reading step fails, so the four columns then keep their default of
    // visible.
    bool premierDemarrage = false;
    err.Pas(err.Ligne() + 10, [&] {
        // Without a settings folder no first start can be recorded: the designed defaults hold.
        premierDemarrage =
            !FichierSettings().isEmpty() &&
            Nombre16(Lire(QStringLiteral("Start"), QStringLiteral("Largeur"), QStringLiteral("0"))) == 0;
    });
    // These are only defaults handed to Lire: a Visible value already stored for a column takes
    // precedence over the one worked out from the screen width.
    std::array<QString, 4> defautVisible = {QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("1"),
                                            QStringLiteral("1")};
    if (premierDemarrage) {
        // Stores a value other than zero, so the next start no longer counts as the first. It is a
        // step of its own, apart from the calculation of the columns.
        err.Pas(err.Ligne() + 10, [&] {
            Lib_Systeme::EcritureIni(FichierSettings(), QStringLiteral("Start"), QStringLiteral("Largeur"),
                                     QStringLiteral("1"));
        });
        err.Pas(err.Ligne() + 10, [&] {
            // The limits grow with the reduced display (single precision, as stored).
            float f = 0.0f;
            // Any other value of the box leaves f at 0, so the limits are 0 and no column is
            // hidden on a real screen.
            if (CheckColonnes[3]->Value() == 0)
                f = 1.0f;
            else if (CheckColonnes[3]->Value() == 1)
                f = 1.33f;
            // With f = 1 the limits are 752, 1128 and 1511 pixels. With 1.33 they become about
            // 1000, 1500 and 2010 once rounded.
            const float limites[3] = {752.0f * f, 1128.0f * f, 1511.0f * f};
            // Index of the first column to hide; 4 means none. The smallest result is 1, so the
            // first column is never hidden by default.
            int premiereCachee = 4;
            // Stops at the first limit the screen does not exceed. A width of 1024 with f = 1
            // passes 752 but not 1128, so premiereCachee becomes 2 and the third and fourth
            // columns are hidden. At 1366 only the fourth is.
            for (int n = 0; n < 3 && premiereCachee == 4; ++n) {
                const auto limite = Vb::CLng(static_cast<double>(limites[n]));
                if (limite && largeurEcran_ <= *limite)
                    premiereCachee = n + 1;
            }
            // The loop runs only when premiereCachee is 1 to 3, which keeps the index
            // premiereCachee - 1 in the trace within the three limits.
            for (int c = premiereCachee; c < 4; ++c) {
                defautVisible[static_cast<size_t>(c)] = QStringLiteral("0");
                TraceLog(-1, -1, -1,
                         QStringLiteral("LargeurEcran: %1 |NoCol: %2 |LargeurRef: ")
                                 .arg(largeurEcran_)
                                 .arg(c + 1) +
                             QString::number(static_cast<double>(limites[premiereCachee - 1]), 'g', 7));
            }
        });
    }
    for (int c = 0; c < 4; ++c) {
        err.Pas(err.Ligne() + 10, [&] {
            CheckColonneVisible[c]->setValue(Nombre16(
                Lire(SectionColonne(c), QStringLiteral("Visible"), defautVisible[static_cast<size_t>(c)])));
        });
    }

    for (int n = 0; n < 3; ++n) {
        err.Pas(err.Ligne() + 10, [&] {
            VbComboBox* liste = ComboClickBtnNoCartouche[n];
            liste->Clear();
            liste->AddItem(QStringLiteral("Click gauche"));
            liste->AddItem(QStringLiteral("Click droit"));
            liste->AddItem(QStringLiteral("Click + Touche Ctrl"));
            // Entry n is selected before the settings are read, so list n still has its own
            // default if the next statement does not complete.
            liste->setListIndex(n);
            liste->setListIndex(DansLaListe(Lire(QStringLiteral("BtnNoCartouche"),
                                                 QStringLiteral("Action_%1").arg(n), QString::number(n)),
                                            liste->ListCount() - 1));
        });
    }
}

// Loads the per-column options in an order that matters: the gradient colours are filled and
// chosen before the AfficherDegrade boxes, because CheckColonneAfficherDegrade_Click needs a
// chosen colour when its box is ticked.
void FrmSetup::chargerConvert(GestionErreur& err)
{
    QString defaut = QStringLiteral("0");
    // Conversion is proposed by default only if ConvertSonDetermineVersion reports success. The
    // two values it fills in are not used here.
    err.Pas(err.Ligne() + 10, [&] {
        bool ligneDeCommande = false;
        QString executable;
        if (Lib_Convert::ConvertSonDetermineVersion(ligneDeCommande, executable))
            defaut = QStringLiteral("1");
    });
    etape(QStringLiteral("Trelvin: Initialisation: Setup: Convert"));
    for (int c = 0; c < 4; ++c) {
        err.Pas(err.Ligne() + 10, [&] {
            // Each column takes the text read for the column before as its default.
            const QString texte = Lire(SectionColonne(c), QStringLiteral("ConvertirSons"), defaut);
            // If the first column holds "0" and the others have no entry, all four read "0", even
            // where a converter was found and the initial default was "1".
            defaut = texte;
            CheckColonneConvertirSons[c]->setValue(Nombre16(texte));
        });
    }
    auto lireCases = [&](std::array<VbCheckBox*, 4>& cases, const QString& sCle, const QString& sDefaut) {
        for (int c = 0; c < 4; ++c)
            err.Pas(err.Ligne() + 10,
                    [&] { cases[c]->setValue(Nombre16(Lire(SectionColonne(c), sCle, sDefaut))); });
    };
    lireCases(CheckColonneGenererGraphique, QStringLiteral("GenererGraphique"), QStringLiteral("1"));
    for (int c = 0; c < 4; ++c) {
        err.Pas(err.Ligne() + 10, [&] {
            ComboDegrade[c]->Clear();
            for (const char* couleur : {"Gris", "Jaune", "Rouge", "Bleu"})
                ComboDegrade[c]->AddItem(QString::fromLatin1(couleur));
        });
        err.Pas(err.Ligne() + 10, [&] {
            ComboDegrade[c]->setListIndex(
                Nombre16(Lire(SectionColonne(c), QStringLiteral("CouleurDegrade"), QStringLiteral("0"))));
        });
    }
    lireCases(CheckColonneAfficherDegrade, QStringLiteral("AfficherDegrade"), QStringLiteral("1"));
    lireCases(CheckColonneCorvaneONAIR, QStringLiteral("CorvaneONAIR"), QStringLiteral("0"));
    lireCases(CheckColonneTitrageRDS, QStringLiteral("TitrageRDS"), QStringLiteral("1"));
    for (int x = 0; x < 4; ++x) {
        QString texte;
        err.Pas(err.Ligne() + 10, [&] {
            // By default a column is exclusive only with itself: x = 2 gives "0010". The position
            // in the text is the number of the other column.
            QString defaut = QStringLiteral("0000");
            defaut[x] = u'1';
            texte = Lire(SectionColonne(x), QStringLiteral("Exclusif"), defaut);
        });
        // Each character is a separate step. A text shorter than four characters leaves the
        // remaining boxes as they were, and a fifth character raises error 9 before the array of
        // four is indexed.
        for (int k = 0; k < texte.size(); ++k) {
            err.Pas(err.Ligne() + 10, [&] {
                if (k > 3)
                    Err_Raise(9);
                exclu(x)[static_cast<size_t>(k)]->setValue(texte[k] == u'1' ? 1 : 0);
            });
        }
    }
}

// Writes back the sections and keys that the three loading methods read, in the same forms. Lists
// are stored as their index and boxes as their value, so reordering the entries of a list would
// change what existing settings mean.
void FrmSetup::sauverAffichage(FrmSetupInterne::Ecrivain& e)
{
    e.Ecrire(QStringLiteral("Colonnes"), QStringLiteral("NbLignes"),
             QString::number(ComboNbCartouches->ListIndex()));
    for (int i = 0; i < 13; ++i)
        e.Ecrire(QString::fromLatin1(kOptionsGenerales[i].section),
                 QString::fromLatin1(kOptionsGenerales[i].cle), QString::number(CheckColonnes[i]->Value()));
    // The font scale is kept as well, so that a choice made here is still there at the next start.
    e.Ecrire(QStringLiteral("Windows"), QStringLiteral("TaillePolice"),
             QString::number(ComboTaillePolice->ListIndex()));
    for (int n = 0; n < 3; ++n)
        e.Ecrire(QStringLiteral("BtnNoCartouche"), QStringLiteral("Action_%1").arg(n),
                 QString::number(ComboClickBtnNoCartouche[n]->ListIndex()));
    auto ecrireCases = [&](const std::array<VbCheckBox*, 4>& cases, const QString& sCle) {
        for (int c = 0; c < 4; ++c)
            e.Ecrire(SectionColonne(c), sCle, QString::number(cases[c]->Value()));
    };
    ecrireCases(CheckColonneVisible, QStringLiteral("Visible"));
    ecrireCases(CheckColonneConvertirSons, QStringLiteral("ConvertirSons"));
    ecrireCases(CheckColonneGenererGraphique, QStringLiteral("GenererGraphique"));
    ecrireCases(CheckColonneAfficherDegrade, QStringLiteral("AfficherDegrade"));
    for (int c = 0; c < 4; ++c)
        e.Ecrire(SectionColonne(c), QStringLiteral("CouleurDegrade"),
                 QString::number(ComboDegrade[c]->ListIndex()));
    ecrireCases(CheckColonneCorvaneONAIR, QStringLiteral("CorvaneONAIR"));
    ecrireCases(CheckColonneTitrageRDS, QStringLiteral("TitrageRDS"));
    for (int x = 0; x < 4; ++x) {
        // Rebuilds the text chargerConvert takes apart, one character per box in column order.
        // Only a value of 1 gives '1'; any other is stored as '0'.
        QString exclusif;
        for (const VbCheckBox* boite : exclu(x))
            exclusif += boite->Value() == 1 ? u'1' : u'0';
        e.Ecrire(SectionColonne(x), QStringLiteral("Exclusif"), exclusif);
    }
}

// Returns the member array itself, not a copy of it. Column 3 is served by the default branch, as
// is any number outside 0 to 2.
const std::array<VbCheckBox*, 4>& FrmSetup::exclu(int colonne) const
{
    switch (colonne) {
        case 0:
            return CheckExcluColA;
        case 1:
            return CheckExcluColB;
        case 2:
            return CheckExcluColC;
        default:
            return CheckExcluColD;
    }
}

// =============================================================================================
// Handlers

void FrmSetup::ComboNbCartouches_Click()
{
    GestionErreur err(QStringLiteral("FrmSetup:ComboNbCartouches_Click"));
    err.Pas(10, [&] {
        const int index = ComboNbCartouches->ListIndex();
        // The index is checked before it reaches the table; without a selection the height is 0.
        // For four carts, index 2, the frames get 9600 twips (640 pixels at 15 twips each) and the
        // window 10755 (717 pixels).
        const int hauteur = (index >= 0 && index <= 4) ? kHauteurCadre[index] : 0;
        Frm_Main* principale = Frm_Main::instance();
        for (QFrame* cadre : principale->MyFrameCartouches)
            cadre->resize(cadre->width(), Twips::toPixels(hauteur));
        principale->resize(principale->width(), Twips::toPixels(hauteur + kMargeHauteur));
    });
    PbBSetupModifie = true;
}

// Applies the option whose box changed. Options without a case of their own, such as 0 or 11, only
// mark the setup as modified.
void FrmSetup::CheckColonnes_Click(int Index)
{
    // Some cases below set boxes of this same group, and a click raised by that would come back
    // here. The nested call leaves at once, so the outer one does the layout work a single time.
    if (gardeCheckColonnes_)
        return;
    gardeCheckColonnes_ = true;
    GestionErreur err(QStringLiteral("FrmSetup:CheckColonnes_Click"));
    VbCheckBox* boite = CheckColonnes[static_cast<size_t>(Index)];
    switch (Index) {
        case 2:
            err.Pas(10, [&] {
                // The search window is resized only while it is open; the option itself is stored
                // either way.
                if (!PbBFrmRechercheOuverte)
                    return;
                FrmRecherche* recherche = FrmRecherche::instance();
                const Frm_Main* principale = Frm_Main::instance();
                // Ticked, the window takes the main window's height and keeps its width. Unticked,
                // it takes the main window's width and keeps its height. Resize then follows the
                // new size.
                if (boite->Value() == 1)
                    recherche->resize(recherche->width(), principale->height());
                else if (boite->Value() == 0)
                    recherche->resize(principale->width(), recherche->height());
                recherche->Resize();
            });
            break;
        // The general reduced display (3) and the four per-column ones (7 to 10) share this path,
        // since each of them rebuilds the layout of the wall.
        case 3:
        case 7:
        case 8:
        case 9:
        case 10: {
            bool enJeu = false;
            err.Pas(20, [&] {
                for (const StateLabel* statut : FrmDirectX::instance()->LabelCartStatus) {
                    if (statut->Caption() == QStringLiteral("3")) {
                        // Set before the message appears, so the refusal no longer depends on the
                        // message box.
                        enJeu = true;
                        Vb::MsgBox(
                            QStringLiteral(
                                "Changement impossible: Il y a au moins une cartouche en cours de jeu."),
                            Vb::vbExclamation + Vb::vbMsgBoxSetForeground, windowTitle());
                        break;
                    }
                }
            });
            if (enJeu) {
                // Puts the box back to its previous state, then leaves the case before the
                // per-column boxes or the wall are touched.
                err.Pas(30, [&] {
                    if (boite->Value() == 1)
                        boite->setValue(0);
                    else if (boite->Value() == 0)
                        boite->setValue(1);
                });
                break;
            }
            // The general option imposes its value on the four per-column boxes. Their own clicks
            // are held back by the guard, so the bank and layout steps below run once for all of
            // them, after the last box is set.
            if (Index == 3)
                err.Pas(40, [&] {
                    for (int i = 7; i <= 10; ++i)
                        CheckColonnes[static_cast<size_t>(i)]->setValue(boite->Value());
                });
            err.Pas(50, [&] {
                if (PbBFrmMainOuverte) {
                    bool abandon = false;
                    Frm_Main::instance()->GestionDesBanques(1, NoBanqueCourante, abandon, 0, -1);
                }
            });
            err.Pas(60, [&] {
                PbBResizeDemande = true;
                Frm_Main::instance()->Form_Resize();
            });
            // Cleared outside the step that sets it, so the request does not depend on Form_Resize
            // reaching its end.
            PbBResizeDemande = false;
            break;
        }
        case 5:
            err.Pas(70, [&] {
                const bool visible = boite->Value() == 1;
                LabelCouleur[24]->setVisible(visible);
                ColorPickerTexte[24]->setVisible(visible);
                ColorPickerFond[24]->setVisible(visible);
            });
            break;
        case 12:
            err.Pas(80, [&] {
                if (boite->Value() != 0 && boite->Value() != 1)
                    return;
                // -1 is the Visual Basic form of True.
                const int16_t auDessus = boite->Value() == 1 ? -1 : 0;
                Lib_Public::AfficherAuDessus(Frm_Main::instance(), auDessus);
                Lib_Public::AfficherAuDessus(FrmRecherche::instance(), auDessus);
            });
            break;
        default:
            break;
    }
    PbBSetupModifie = true;
    gardeCheckColonnes_ = false;
}

void FrmSetup::ComboTaillePolice_Click()
{
    GestionErreur err(QStringLiteral("FrmSetup:ComboTaillePolice_Change"));
    // The gradient of empty carts is only offered at a font scale of 100%.
    for (int c = 0; c < 4; ++c) {
        err.Pas(10, [&] {
            if (ComboTaillePolice->ListIndex() == 0) {
                // Only makes the box available again. A gradient unticked by a larger scale is not
                // restored on the return to 100%: the operator has to tick it again.
                CheckColonneAfficherDegrade[c]->setEnabled(true);
            } else {
                // Unticked before it is disabled, so a 0 is what sauverAffichage then stores for
                // the column.
                CheckColonneAfficherDegrade[c]->setValue(0);
                CheckColonneAfficherDegrade[c]->setEnabled(false);
            }
        });
    }
    PbBSetupModifie = true;
}

// Lays out all four columns whichever box changed, because showing or hiding one moves those to
// its right and alters the window's width.
void FrmSetup::CheckColonneVisible_Click(int /*Index*/)
{
    GestionErreur err(QStringLiteral("FrmSetup:CheckColonneVisible_Click"));
    err.Pas(10, [&] {
        Frm_Main* principale = Frm_Main::instance();
        // Left edge of the next visible frame, in twips. Hidden frames do not advance it, so the
        // visible ones close up.
        int x = 0;
        for (int c = 0; c < 4; ++c) {
            QFrame* cadre = principale->MyFrameCartouches[static_cast<size_t>(c)];
            switch (CheckColonneVisible[c]->Value()) {
                case 1:
                    cadre->setVisible(true);
                    cadre->move(Twips::toPixels(x), cadre->y());
                    // Two visible frames of 3000 twips start at 0 and 2985 and leave x at 5970.
                    // The window is then 5970 + 105 = 6075 twips wide.
                    x += Twips::fromPixels(cadre->width()) - kRecouvrement;
                    break;
                case 0:
                    cadre->setVisible(false);
                    break;
                default:
                    break;
            }
        }
        principale->resize(Twips::toPixels(x + kMargeLargeur), principale->height());
    });
    PbBSetupModifie = true;
}

// Refreshes the background of one column's carts from its box and its colour list.
// ComboDegrade_Click uses it too, so both controls lead to the same picture.
void FrmSetup::CheckColonneAfficherDegrade_Click(int Index)
{
    GestionErreur err(QStringLiteral("FrmSetup:CheckColonneAfficherDegrade_Click"));
    const int c = Index;
    err.Pas(10, [&] {
        const int16_t valeur = CheckColonneAfficherDegrade[c]->Value();
        if (valeur == 1)
            ComboDegrade[c]->setEnabled(true);
        else if (valeur == 0)
            ComboDegrade[c]->setEnabled(false);
    });
    err.Pas(20, [&] {
        const bool degrade = CheckColonneAfficherDegrade[c]->Value() == 1;
        // Counted from 1, so a list without a selection (-1) gives 0 and falls outside the range.
        // The picture itself is fetched with image - 1.
        const int image = ComboDegrade[c]->ListIndex() + 1;
        // A gradient without a chosen colour fails before any cart picture has changed.
        if (degrade && (image < 1 || image > Frm_MainBis::kNombreFondsCartouche))
            Err_Raise(9);
        Frm_Main* principale = Frm_Main::instance();
        // Carts are numbered six to a column whatever number is displayed: column 1 covers carts 6
        // to 11.
        for (int k = 6 * c; k < 6 * c + 6; ++k) {
            // Carts whose status is not zero keep their present picture.
            if (Vb::Val(FrmDirectX::instance()->LabelCartStatus[static_cast<size_t>(k)]->Caption()) != 0)
                continue;
            QLabel* panneau = principale->PictureCartouche[static_cast<size_t>(k)];
            if (degrade)
                panneau->setPixmap(Frm_MainBis::instance()->ImageFondCartouche(image - 1));
            else
                panneau->clear();
            principale->InitAffichageButtonNoCartouche(static_cast<int16_t>(k));
        }
    });
    PbBSetupModifie = true;
}

void FrmSetup::ComboDegrade_Click(int Index)
{
    // Redraws with the new colour if the gradient is on; if it is off, the carts with status zero
    // are cleared as before.
    CheckColonneAfficherDegrade_Click(Index);
    PbBSetupModifie = true;
}

// Nothing to redraw here or in the handlers below: they only mark the setup as modified, and
// sauverAffichage reads the controls themselves when it writes.
void FrmSetup::ComboClickBtnNoCartouche_Click(int)
{
    PbBSetupModifie = true;
}

void FrmSetup::CheckColonneConvertirSons_Click(int)
{
    PbBSetupModifie = true;
}

void FrmSetup::CheckColonneGenererGraphique_Click(int)
{
    PbBSetupModifie = true;
}

void FrmSetup::CheckColonneCorvaneONAIR_Click(int)
{
    PbBSetupModifie = true;
}

void FrmSetup::CheckColonneTitrageRDS_Click(int)
{
    PbBSetupModifie = true;
}

// The four exclusivity groups have a handler each, matching the four arrays that exclu chooses
// from.
void FrmSetup::CheckExcluColA_Click(int)
{
    PbBSetupModifie = true;
}

void FrmSetup::CheckExcluColB_Click(int)
{
    PbBSetupModifie = true;
}

void FrmSetup::CheckExcluColC_Click(int)
{
    PbBSetupModifie = true;
}

void FrmSetup::CheckExcluColD_Click(int)
{
    PbBSetupModifie = true;
}
