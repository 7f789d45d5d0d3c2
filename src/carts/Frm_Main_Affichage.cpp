// The cart display: the chrono text, the energy graph with its intro bar and cue lines, the colour
// slot of a loaded cart, the released look of a number button, and the painting of a cart. Colours
// are Windows colour numbers read live from the options window's colour table (TableCouleurs); the
// controls keep them in their dynamic properties "ForeColor" and "BackColor" (carts/
// ProprietesControles.h) so that the window look and the tests can read them back.
#include <algorithm>
#include <vector>

#include <QImage>
#include <QLabel>
#include <QToolButton>

#include "carts/Frm_Main.h"
#include "carts/Lib_Trelvin_Affichage.h"
#include "carts/PictureBox.h"
#include "carts/TitreCartouche.h"
#include "carts/TypeCartouche.h"
#include "common/Lib_Public.h"
#include "common/Lib_Systeme.h"
#include "common/PathMap.h"
#include "database/Lib_Trelvin.h"
#include "engine/FrmDirectX.h"
#include "settings/Reglages.h"
#include "settings/VbControls.h"

using Lib_Public::GestionErreur;

namespace {

constexpr int kSlotSpectre = 2;      // "Spectre": background and envelope of the graph
constexpr int kSlotChronoRepos = 3;  // "Chrono au repos"

// The two tables of the main window, reused at each drawing.
std::vector<uint8_t> g_energie;
std::vector<uint8_t> g_energieIntro;

int32_t texte(int slot)
{
    return Reglages::Courants().couleurs[static_cast<size_t>(slot)].texte;
}

int32_t fond(int slot)
{
    return Reglages::Courants().couleurs[static_cast<size_t>(slot)].fond;
}

void verifierCartouche(int16_t nCartouche)
{
    if (nCartouche < 0 || nCartouche > 23)
        Lib_Public::Err_Raise(9);
}

}  // namespace

void Frm_Main::PeindreCartouche(int16_t nCartouche, int16_t nSlot)
{
    GestionErreur err(QStringLiteral("Frm_Main:PeindreCartouche"));
    err.Pas(10, [&] {
        verifierCartouche(nCartouche);
        if (nSlot < 0 || nSlot > 41)
            Lib_Public::Err_Raise(9);
        const auto n = static_cast<size_t>(nCartouche);
        setForeColor(LabelCartoucheArtiste[n], texte(nSlot));
        setForeColor(LabelCartoucheTitre[n], texte(nSlot));
        setBackColor(PictureCartouche[n], fond(nSlot));
        CouleurFondBoutons(nCartouche);
        setBackColor(SftButtonNoCartouche[n], fond(nSlot));
        setBackColor(SftButtonNoCartoucheRed[n], fond(nSlot));
    });
}

void Frm_Main::PeindreCasesCartouche(int16_t nCartouche)
{
    GestionErreur err(QStringLiteral("Frm_Main:PeindreCasesCartouche"));
    err.Pas(10, [&] {
        verifierCartouche(nCartouche);
        const auto n = static_cast<size_t>(nCartouche);
        const int32_t couleur = BackColor(PictureCartouche[n]);
        if (couleur < 0)
            return;
        for (VbCheckBox* boite : {CheckHook[n], CheckIntro[n], CheckPtxOff[n]})
            setBackColor(boite, couleur);
    });
}

// ---- Chrono -------------------------------------------------------------------------------------

void Frm_Main::AfficherChrono(int16_t nCartouche, int32_t lSecondes)
{
    GestionErreur err(QStringLiteral("Frm_Main:AfficherChrono"));
    err.Pas(10, [&] {
        verifierCartouche(nCartouche);
        QString texteChrono = QStringLiteral("00:00");
        if (lSecondes >= 0)
            texteChrono = QString::number(lSecondes / 60) + QStringLiteral(":") +
                          Lib_Public::N2S(lSecondes % 60, 2, 0, QStringLiteral("0"));
        LabelCartoucheChrono[static_cast<size_t>(nCartouche)]->setText(texteChrono);
    });
}

// ---- Energy graph -------------------------------------------------------------------------------

void Frm_Main::ChargerCartoucheAfficherSpectre(int16_t nCartouche)
{
    GestionErreur err(QStringLiteral("Frm_Main:ChargerCartoucheAfficherSpectre"));
    if (nCartouche < 0 || nCartouche > 23) {
        err.Signaler(9);
        return;
    }
    const auto n = static_cast<size_t>(nCartouche);
    const TypeCartouche& cartouche = Cartouches[n];
    PictureBox* graphe = PictureBMPCartouche[n];
    PictureBox* barreIntro = PictureBMPIntro[n];
    int32_t nombre = 0;
    bool echec = false;
    bool tracable = false;
    bool image = false;
    err.Pas(10, [&] {
        if (graphe->Tag == QStringLiteral("1")) {
            graphe->setPicture(QImage());
            graphe->Tag.clear();
        }
    });
    err.Pas(20, [&] {
        // Which file shows is known from the load, which looked it up beside the interface thread.
        const TitreCartouche::Graphe graphe =
            TitreCartouche::grapheRetenu(cartouche.File.Spectre, cartouche.File.SpectreBMP, err.Tag());
        if (graphe == TitreCartouche::Graphe::Energie) {
            Lib_Trelvin::EnergieLit(nombre, cartouche.File.Sound, cartouche.File.Spectre,
                                    cartouche.SoundDuration, g_energie, echec);
            tracable = !echec;
        } else if (graphe == TitreCartouche::Graphe::Image) {
            image = true;
        }
    });
    err.Pas(30, [&] {
        if (image || tracable)
            return;
        g_energie = EnveloppeParDefaut(cartouche.SoundDuration);
        nombre = static_cast<int32_t>(g_energie.size()) - 1;
        tracable = true;
    });
    // A refused energy file path: nothing is shown or hidden.
    if (echec)
        return;
    err.Pas(40, [&] {
        if (tracable) {
            graphe->setVisible(true);
            graphe->setBackColor(fond(kSlotSpectre));
            setForeColor(LabelCartoucheChrono[n], texte(kSlotChronoRepos));
            float pixels = 0.0f;
            Lib_Trelvin::EnergieAffiche(*graphe, nombre, pixels, 0, g_energie, texte(kSlotSpectre));
        } else {
            graphe->Tag = QStringLiteral("1");
            // The same local path the existence test found (a Windows-made path, another case).
            graphe->setPicture(QImage(PathMap::toLocal(cartouche.File.SpectreBMP.trimmed())));
            graphe->setVisible(true);
        }
    });
    err.Pas(50, [&] {
        if (!tracable) {
            // No intro bar is drawn over a waveform picture: a bar left from the cart's previous
            // sound must not be shown while this one plays its intro.
            barreIntro->Tag.clear();
            return;
        }
        if (cartouche.IntroPosition > 23) {
            const int32_t m = MurCartouches::ValeursEnergie(cartouche.IntroPosition);
            // Only the values the energy table holds.
            const size_t tenus = std::min(g_energie.size(), static_cast<size_t>(m) + 1);
            g_energieIntro.assign(g_energie.begin(), g_energie.begin() + static_cast<std::ptrdiff_t>(tenus));
            barreIntro->setBackColor(fond(kSlotSpectre));
            float pixels = 0.0f;
            Lib_Trelvin::EnergieAffiche(*barreIntro, m, pixels, 0, g_energieIntro, texte(kSlotSpectre));
            barreIntro->Tag = QStringLiteral("1");
        } else {
            barreIntro->Tag.clear();
        }
    });
    err.Pas(60, [&] { barreIntro->hide(); });
    err.Pas(70, [&] { Lib_Trelvin::PointeurAffiche(*graphe, nCartouche); });
}

// ---- Colour slot of a loaded cart ---------------------------------------------------------------

int16_t Frm_Main::DetermineIndexCouleurCartoucheChargee(const QString& sSongId)
{
    GestionErreur err(QStringLiteral("Frm_Main:DetermineIndexCouleurCartoucheChargee"));
    int16_t slot = 0;
    err.Pas(10, [&] {
        // Compared with case: "jin" is music colour.
        const QString prefixe = sSongId.left(3);
        if (prefixe == QStringLiteral("JIN") || prefixe == QStringLiteral("LIN"))
            slot = 26;
        else if (prefixe == QStringLiteral("RUB"))
            slot = 27;
        else if (prefixe == QStringLiteral("INF"))
            slot = 28;
        else if (prefixe == QStringLiteral("PUB"))
            slot = 29;
        else if (prefixe == QStringLiteral("EMI"))
            slot = 30;
        else if (prefixe == QStringLiteral("ANN"))
            slot = 31;
        else if (prefixe == QStringLiteral("CHR"))
            slot = 32;
        else if (prefixe == QStringLiteral("SPE"))
            slot = 33;
    });
    return slot;
}

// ---- Number button ------------------------------------------------------------------------------

void Frm_Main::InitAffichageButtonNoCartouche(int16_t nCartouche)
{
    GestionErreur err(QStringLiteral("Frm_Main:InitAffichageButtonNoCartouche"));
    err.Pas(10, [&] {
        verifierCartouche(nCartouche);
        QToolButton* bouton = SftButtonNoCartouche[static_cast<size_t>(nCartouche)];
        // The tag "1" keeps the number button's mouse handler out of the two changes.
        setTag(bouton, QStringLiteral("1"));
        bouton->setChecked(true);
        bouton->setChecked(false);
        setTag(bouton, QString());
    });
}

void Frm_Main::CouleurFondBoutons(int16_t /*nCartouche*/) {}
