// The small controls that prepare or change a start: the Hook, Intro and Ptx Off boxes, whose
// label takes the on-air text colour while the box is ticked and the cart's loaded colour
// otherwise, the clicks on their caption labels (which toggle the box), the Loop and Link
// buttons, and the double-click on the waveform that starts the cart from the clicked point. The
// boxes and buttons only hold the choice: the Play handler reads them when it starts the cart, the
// engine reads Ptx Off and Link when a trigger fires.
#include <cmath>

#include <QLabel>
#include <QToolButton>

#include "carts/Frm_Main.h"
#include "carts/PictureBox.h"
#include "carts/TypeCartouche.h"
#include "common/Lib_Public.h"
#include "common/WinColor.h"
#include "engine/FrmDirectX.h"
#include "engine/Lib_DirectX.h"
#include "platform/player/Amp3dj.h"
#include "settings/Reglages.h"
#include "settings/VbControls.h"

using Lib_Public::GestionErreur;

namespace {

constexpr int16_t kSlotOnAir = 1;  // "Cartouche ON AIR"

// The label of a box follows its value: on-air text colour when ticked, the loaded colour else.
void couleurEtiquette(Frm_Main* fenetre,
                      const QString& sTag,
                      int16_t Index,
                      VbCheckBox* boite,
                      QLabel* etiquette)
{
    GestionErreur err(sTag);
    if (Index < 0 || Index > 23) {
        err.Signaler(9);
        return;
    }
    int16_t slot = 0;
    err.Pas(10, [&] {
        slot = fenetre->DetermineIndexCouleurCartoucheChargee(Cartouches[static_cast<size_t>(Index)].SongId);
    });
    err.Pas(20, [&] {
        const int16_t k = boite->Value() == 1 ? kSlotOnAir : slot;
        Frm_Main::setForeColor(etiquette, Reglages::Courants().couleurs[static_cast<size_t>(k)].texte);
    });
}

// A click on a label sets its box to 0 when it is 1, else to 1; the box's own handler follows.
void basculer(const QString& sTag, VbCheckBox* boite)
{
    GestionErreur err(sTag);
    err.Pas(10, [&] { boite->setValue(boite->Value() == 1 ? 0 : 1); });
}

}  // namespace

void Frm_Main::CheckHook_Click(int16_t Index)
{
    if (Index < 0 || Index > 23)
        return GestionErreur(QStringLiteral("Frm_Main:CheckHook_Click")).Signaler(9);
    const auto n = static_cast<size_t>(Index);
    couleurEtiquette(this, QStringLiteral("Frm_Main:CheckHook_Click"), Index, CheckHook[n],
                     LabelCartoucheHook[n]);
}

void Frm_Main::CheckIntro_Click(int16_t Index)
{
    if (Index < 0 || Index > 23)
        return GestionErreur(QStringLiteral("Frm_Main:CheckIntro_Click")).Signaler(9);
    const auto n = static_cast<size_t>(Index);
    couleurEtiquette(this, QStringLiteral("Frm_Main:CheckIntro_Click"), Index, CheckIntro[n],
                     LabelCartoucheIntro[n]);
}

void Frm_Main::CheckPtxOff_Click(int16_t Index)
{
    if (Index < 0 || Index > 23)
        return GestionErreur(QStringLiteral("Frm_Main:CheckPtxOff_Click")).Signaler(9);
    const auto n = static_cast<size_t>(Index);
    couleurEtiquette(this, QStringLiteral("Frm_Main:CheckPtxOff_Click"), Index, CheckPtxOff[n],
                     LabelCartouchePtxOff[n]);
}

void Frm_Main::LabelCartoucheHook_Click(int16_t Index)
{
    if (Index < 0 || Index > 23)
        return GestionErreur(QStringLiteral("Frm_Main:LabelCartoucheHook_Click")).Signaler(9);
    basculer(QStringLiteral("Frm_Main:LabelCartoucheHook_Click"), CheckHook[static_cast<size_t>(Index)]);
}

void Frm_Main::LabelCartoucheIntro_Click(int16_t Index)
{
    if (Index < 0 || Index > 23)
        return GestionErreur(QStringLiteral("Frm_Main:LabelCartoucheIntro_Click")).Signaler(9);
    basculer(QStringLiteral("Frm_Main:LabelCartoucheIntro_Click"), CheckIntro[static_cast<size_t>(Index)]);
}

void Frm_Main::LabelCartouchePtxOff_Click(int16_t Index)
{
    if (Index < 0 || Index > 23)
        return GestionErreur(QStringLiteral("Frm_Main:LabelCartouchePtxOff_Click")).Signaler(9);
    basculer(QStringLiteral("Frm_Main:LabelCartouchePtxOff_Click"), CheckPtxOff[static_cast<size_t>(Index)]);
}

// ---- Loop, Link and the button strip ------------------------------------------------------------

void Frm_Main::SftButtonLoop_Click(int16_t Index)
{
    const QString tag = QStringLiteral("Frm_Main:SftButtonLoop_Click");
    GestionErreur err(tag);
    if (Index < 0 || Index > 23) {
        err.Signaler(9);
        return;
    }
    const auto n = static_cast<size_t>(Index);
    // Loop down only prepares the next start; released during a loop start, the sound plays on to
    // its end without repeating, and Loop stays greyed until the cart stops.
    err.Pas(10, [&] {
        if (SftButtonLoop[n]->isChecked() ||
            FrmDirectX::instance()->LabelCartStatus[n]->Caption() != QStringLiteral("3"))
            return;
        SftButtonLoop[n]->setEnabled(false);
        const int32_t r = FrmDirectX::instance()->Amp3dj[n]->PlaySound(0);
        if (r < 0 && r != -22)
            Lib_DirectX::AfficherErreurVODeveve(r, Index, 0, QStringLiteral("PlaySound"), tag, true);
    });
}

// Link is read where it acts (the start-next point, the bank file).
void Frm_Main::SftButtonLink_Click(int16_t /*Index*/) {}

void Frm_Main::PictureBoutons_Click(int16_t /*Index*/) {}

// ---- Start from a clicked point of the waveform -------------------------------------------------

void Frm_Main::PictureBMPCartouche_MouseDown(int16_t Index,
                                             int16_t Button,
                                             int16_t /*Shift*/,
                                             float X,
                                             float /*Y*/)
{
    GestionErreur err(QStringLiteral("Frm_Main:PictureBMPCartouche_MouseDown"));
    err.Pas(10, [&] {
        if (Index < 0 || Index > 23)
            Lib_Public::Err_Raise(9);
        if (Button == 1)
            PvLPositionXClic = static_cast<int32_t>(std::nearbyint(X));
    });
}

void Frm_Main::PictureBMPCartouche_DblClick(int16_t Index)
{
    const QString tag = QStringLiteral("Frm_Main:PictureBMPCartouche_DblClick");
    GestionErreur err(tag);
    if (Index < 0 || Index > 23) {
        err.Signaler(9);
        return;
    }
    const auto n = static_cast<size_t>(Index);
    TypeCartouche& cartouche = Cartouches[n];
    if (PvLPositionXClic < 0 || cartouche.SoundDuration < 1)
        return;
    err.Pas(10, [&] {
        SftButtonStop[n]->setChecked(true);
        Lib_Public::TraceLog(-1, Index, 0, QStringLiteral("Appel: SftButtonStop_Click: ") + tag);
        SftButtonStop_Click(Index);
    });
    err.Pas(20, [&] {
        const double largeurTwips = Twips::fromPixels(PictureBMPCartouche[n]->width());
        if (largeurTwips <= 0)
            Lib_Public::Err_Raise(11);
        cartouche.ClickStartPosition = static_cast<int32_t>(
            std::nearbyint(PvLPositionXClic * 15.0 / largeurTwips * cartouche.SoundDuration));
        cartouche.ClickStartPending = true;
    });
    err.Pas(30, [&] {
        SftButtonPlay[n]->setChecked(true);
        cartouche.ProgressPixel = 0;
        cartouche.IntroPixel = 0;
    });
    err.Pas(40, [&] { SftButtonPlay_Click(Index); });
}
