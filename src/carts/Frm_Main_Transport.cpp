// The cart wall's controls and entry points that the audio engine reads and calls, in their least
// form until the cart wall is built: the controls exist under their design names inside each cart
// panel, the Play and Stop handlers start (in the start mode the toggles choose) and stop the cart
// through the engine and reload it after a stop, without the wall's colours, lamps and arming.
#include <QLabel>
#include <QToolButton>

#include "carts/Frm_Main.h"
#include "carts/PictureBox.h"
#include "carts/TypeCartouche.h"
#include "common/Lib_Public.h"
#include "engine/Lib_DirectX.h"
#include "engine/Lib_Trelvin.h"
#include "settings/FrmSetup.h"
#include "settings/VbControls.h"

using Lib_Public::GestionErreur;

void Frm_Main::Btn_Play_Click(int16_t nCartouche)
{
    GestionErreur err(QStringLiteral("Frm_Main:Btn_Play_Click"));
    err.Pas(10, [&] {
        if (nCartouche < 0 || nCartouche > 23)
            Lib_Public::Err_Raise(9);
        if (SftButtonPlay[static_cast<size_t>(nCartouche)]->isEnabled())
            SftButtonPlay_Click(nCartouche);
    });
}

void Frm_Main::Btn_Stop_Click(int16_t nCartouche, const QString& sTag)
{
    const QString tag = QStringLiteral("Frm_Main:Btn_Stop_Click");
    // A failure names the caller too.
    GestionErreur err(sTag + QStringLiteral(">") + tag);
    err.Pas(10, [&] {
        if (nCartouche < 0 || nCartouche > 23)
            Lib_Public::Err_Raise(9);
        QToolButton* stop = SftButtonStop[static_cast<size_t>(nCartouche)];
        if (stop->isEnabled()) {
            stop->setChecked(!stop->isChecked());
            Lib_Public::TraceLog(-1, nCartouche, 0,
                                 QStringLiteral("Appel: SftButtonStop_Click: SftButtonStop Enabled |Sub: ") +
                                     sTag + QStringLiteral(">") + tag);
            SftButtonStop_Click(nCartouche);
        } else {
            Lib_Public::TraceLog(
                -1, nCartouche, 0,
                QStringLiteral("Appel: SftButtonStop_Click: SftButtonStop Disabled: No Action |Sub: ") +
                    sTag + QStringLiteral(">") + tag);
        }
    });
}

void Frm_Main::SftButtonPlay_Click(int16_t Index)
{
    GestionErreur err(QStringLiteral("Frm_Main:SftButtonPlay_Click"));
    err.Pas(10, [&] {
        if (Index < 0 || Index > 23)
            Lib_Public::Err_Raise(9);
        const auto n = static_cast<size_t>(Index);
        if (!SftButtonPlay[n]->isChecked() || PbBQuitterApplication)
            return;
        TypeCartouche& cartouche = Cartouches[n];
        int16_t colonne = Lib_Trelvin::DetermineNoCol(Index);
        int16_t ligne = static_cast<int16_t>(Index % 6);
        int32_t debut = 0, fin = 0;
        bool boucle = false, enchainer = false;
        // The start mode the toggles and cue boxes choose, first match wins.
        if (cartouche.ClickStartPending) {
            cartouche.ClickStartPending = false;
            cartouche.AvertirCorvaneONAIR = false;
            debut = cartouche.ClickStartPosition;
            colonne = -1;
            ligne = -1;
        } else if (SftButtonLoop[n]->isChecked()) {
            cartouche.AvertirCorvaneONAIR = false;
            debut = cartouche.LoopStartPosition;
            fin = cartouche.LoopEndPosition;
            boucle = true;
        } else if (CheckHook[n]->Value() == 1) {
            cartouche.AvertirCorvaneONAIR = false;
            debut = cartouche.HookStartPosition;
            fin = cartouche.HookEndPosition;
            enchainer = true;
        } else if (CheckIntro[n]->Value() == 1) {
            debut = cartouche.IntroPosition;
        }
        Lib_DirectX::Out_PlaySound(Index, 0, colonne, ligne, debut, fin, boucle, enchainer);
    });
}

void Frm_Main::SftButtonStop_Click(int16_t Index)
{
    GestionErreur err(QStringLiteral("Frm_Main:SftButtonStop_Click"));
    err.Pas(10, [&] {
        if (Index < 0 || Index > 23)
            Lib_Public::Err_Raise(9);
        const auto n = static_cast<size_t>(Index);
        if (!SftButtonStop[n]->isChecked())
            return;
        SftButtonPlay[n]->setChecked(false);
        SftButtonPause[n]->setChecked(false);
        SftButtonStop[n]->setChecked(false);
        const int32_t fondu = PbBQuitterApplication ? 0 : 100;
        const bool ok = Lib_DirectX::Out_StopSound(Index, 0, Lib_Trelvin::DetermineNoCol(Index),
                                                   static_cast<int16_t>(Index % 6), fondu, err.Tag());
        if (!ok || PbBQuitterApplication)
            return;
        // Reloaded at once, so that the cart is ready at its start again.
        const TypeCartouche& cartouche = Cartouches[n];
        int32_t fonduSortie = 0;
        const float niveau = static_cast<float>(
            FrmSetup::instance()->SliderAnalogLevelOut[Lib_Trelvin::DetermineNoCol(Index)]->value());
        Lib_DirectX::Out_LoadSound(Index, 0, cartouche.File.Sound, cartouche.FadeInPosition,
                                   cartouche.FadeInDuration, niveau, err.Tag(), fonduSortie);
    });
}

void Frm_Main::AfficherChrono(int16_t nCartouche, int32_t lSecondes)
{
    GestionErreur err(QStringLiteral("Frm_Main:AfficherChrono"));
    err.Pas(10, [&] {
        if (nCartouche < 0 || nCartouche > 23)
            Lib_Public::Err_Raise(9);
        QString texte = QStringLiteral("00:00");
        if (lSecondes >= 0)
            texte = QString::number(lSecondes / 60) + QStringLiteral(":") +
                    Lib_Public::N2S(lSecondes % 60, 2, 0, QStringLiteral("0"));
        LabelCartoucheChrono[static_cast<size_t>(nCartouche)]->setText(texte);
    });
}

void Frm_Main::ChargerCartoucheAfficherSpectre(int16_t nCartouche)
{
    GestionErreur err(QStringLiteral("Frm_Main:ChargerCartoucheAfficherSpectre"));
    err.Pas(10, [&] {
        if (nCartouche < 0 || nCartouche > 23)
            Lib_Public::Err_Raise(9);
        const auto n = static_cast<size_t>(nCartouche);
        // The energy graph itself comes with the cart wall; the redraw wipes the painted progress.
        PictureBMPCartouche[n]->Cls();
        PictureBMPIntro[n]->Cls();
        PictureBMPIntro[n]->Tag = Cartouches[n].IntroPosition >= 24 ? QStringLiteral("1") : QString();
        PictureBMPIntro[n]->hide();
    });
}

void Frm_Main::CouleurFondBoutons(int16_t /*nCartouche*/) {}
