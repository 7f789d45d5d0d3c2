// The position-trigger handler of the player host: start-next chaining, fade-out start and the
// stop at the end of a fade-out.
#include <cstdlib>

#include <QTimer>

#include "carts/MurCartouches.h"
#include "carts/TypeCartouche.h"
#include "common/Lib_Public.h"
#include "common/Lib_Systeme.h"
#include "common/VbNumber.h"
#include "engine/FrmDirectX.h"
#include "engine/Lib_DirectX.h"
#include "engine/Lib_Trelvin.h"
#include "engine/Lib_Trigger.h"
#include "settings/Reglages.h"

using Lib_Public::GestionErreur;
using Lib_Public::TraceLog;

namespace {

const QString kTag = QStringLiteral("FrmDirectX:Amp3dj_TriggerReached");

bool ptxOff(int16_t nCartouche)
{
    return MurCartouches::instance()->CaseValeur(MurCartouches::Case::PtxOff, nCartouche) == 1;
}

}  // namespace

void FrmDirectX::Amp3dj_TriggerReached(int16_t Index, int16_t nPlayer, int16_t nTrigger)
{
    GestionErreur err(kTag);
    if (Index < 0 || Index > 23) {
        err.Signaler(9);
        return;
    }
    const auto n = static_cast<size_t>(Index);
    MurCartouches* mur = MurCartouches::instance();
    err.Pas(10, [&] {
        TraceLog(-1, Index, nPlayer,
                 QStringLiteral("TriggerReached: ") + Lib_Trigger::LibTrigger(nTrigger) +
                     QStringLiteral(" : ") + Lib_Trelvin::LibNoCart(Index));
    });
    auto debutFondu = [&] {
        err.Pas(60, [&] {
            if (ptxOff(Index)) {
                TraceLog(-1, Index, nPlayer, QStringLiteral("No Action: PtxOff"));
                return;
            }
            // No network stop command: the cart ends by its own fade-out.
            Lib_DirectX::Out_StopSound(Index, nPlayer, -1, -1, Cartouches[n].FadeOutDuration, kTag);
        });
    };
    bool fonduApresDelai = false;
    if (nTrigger == Lib_Trigger::TRIGGER_START_NEXT ||
        nTrigger == Lib_Trigger::TRIGGER_FADE_OUT_AND_SART_NEXT) {
        err.Pas(20, [&] {
            if (ptxOff(Index)) {
                TraceLog(-1, Index, nPlayer, QStringLiteral("No Action: PtxOff"));
                return;
            }
            if (!mur->BoutonEnfonce(MurCartouches::Bouton::Link, Index))
                return;
            int16_t premiere = 0, derniere = 0;
            const int16_t option = Reglages::Courants().cartouches.lierTout;
            if (option == 1) {
                premiere = 0;
                derniere = static_cast<int16_t>(Cartouches.size() - 1);
            } else if (option == 0) {
                const int16_t c = Lib_Trelvin::DetermineNoCol(Index);
                premiere = static_cast<int16_t>(6 * c);
                derniere = static_cast<int16_t>(6 * c + 5);
            }
            DelaiStartNext& delai = delais_[n];
            delai.player = nPlayer;
            delai.premiere = premiere;
            delai.derniere = derniere;
            delai.fondu = false;
            if (Cartouches[n].StartNextDelay <= 0) {
                RechercheStartNext(Index);
                return;
            }
            // The delay is waited once per placement of the triggers, on a timer: nothing spins,
            // and other events run meanwhile as they would during any wait.
            delai.debut = Lib_Systeme::CompteurMilliSec();
            delai.duree = Cartouches[n].StartNextDelay;
            delai.fondu = nTrigger == Lib_Trigger::TRIGGER_FADE_OUT_AND_SART_NEXT;
            fonduApresDelai = delai.fondu;
            Cartouches[n].StartNextDelay = 0;
            TimerStartNext[n]->start(delai.duree);
        });
    }
    if (nTrigger == Lib_Trigger::TRIGGER_FADE_OUT_END) {
        err.Pas(40, [&] {
            if (ptxOff(Index))
                TraceLog(-1, Index, nPlayer, QStringLiteral("No Action: PtxOff"));
            else
                mur->Btn_Stop_Click(Index, kTag + QStringLiteral(":J"));
        });
    }
    // The fade-out of a combined point follows its start-next search, after the delay when
    // there is one.
    if ((nTrigger == Lib_Trigger::TRIGGER_FADE_OUT_START ||
         nTrigger == Lib_Trigger::TRIGGER_FADE_OUT_AND_SART_NEXT) &&
        !fonduApresDelai)
        debutFondu();
}

void FrmDirectX::TimerStartNext_Timer(int16_t Index)
{
    if (PbBQuitterApplication || Index < 0 || Index > 23)
        return;
    GestionErreur err(kTag);
    const auto n = static_cast<size_t>(Index);
    const DelaiStartNext delai = delais_[n];
    const int64_t ecoule = std::llabs(Lib_Systeme::CompteurMilliSec() - delai.debut);
    if (ecoule <= delai.duree) {
        // The timer woke early for the millisecond clock: wait the rest.
        TimerStartNext[n]->start(static_cast<int>(delai.duree - ecoule + 1));
        return;
    }
    RechercheStartNext(Index);
    if (!delai.fondu)
        return;
    err.Pas(60, [&] {
        if (ptxOff(Index)) {
            TraceLog(-1, Index, delai.player, QStringLiteral("No Action: PtxOff"));
            return;
        }
        Lib_DirectX::Out_StopSound(Index, delai.player, -1, -1, Cartouches[n].FadeOutDuration, kTag);
    });
}

void FrmDirectX::RechercheStartNext(int16_t nCartouche)
{
    GestionErreur err(kTag);
    const DelaiStartNext& delai = delais_[static_cast<size_t>(nCartouche)];
    MurCartouches* mur = MurCartouches::instance();
    bool trouve = false;
    // A candidate in the range: a loaded cart starts (and ends the search), a playing one ends
    // the search, an empty one is passed.
    auto examiner = [&](int16_t k) {
        const auto n = static_cast<size_t>(k);
        const double etat = Vb::Val(LabelCartStatus[n]->Caption());
        if (etat == 3) {
            trouve = true;
            return;
        }
        if (etat != 1 && etat != 2 && etat != 4)
            return;
        trouve = true;
        mur->SetBoutonEnfonce(MurCartouches::Bouton::Play, k, true);
        mur->Btn_Play_Click(k);
        // Only a start that happened changes anything: the triggering cart is marked as the one
        // that started another, and a cart that did not start keeps its Play button up.
        if (LabelCartStatus[n]->Caption() == QStringLiteral("3"))
            Cartouches[static_cast<size_t>(nCartouche)].StopDisabled = true;
        else
            mur->SetBoutonEnfonce(MurCartouches::Bouton::Play, k, false);
    };
    PbBNePasCouperLesAutresCartouches = true;
    TraceLog(-1, -1, -1, QStringLiteral("PbBNePasCouperLesAutresCartouches set to True |Sub: ") + kTag);
    for (int16_t k = static_cast<int16_t>(nCartouche + 1); k <= delai.derniere && !trouve; ++k)
        err.Pas(30, [&] { examiner(k); });
    for (int16_t k = delai.premiere; k <= nCartouche - 1 && !trouve; ++k)
        err.Pas(31, [&] { examiner(k); });
    PbBNePasCouperLesAutresCartouches = false;
    TraceLog(-1, -1, -1, QStringLiteral("PbBNePasCouperLesAutresCartouches set to False |Sub: ") + kTag);
}
