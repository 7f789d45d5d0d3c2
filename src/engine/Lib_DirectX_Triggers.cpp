// Position triggers of a cart's player (placed from the cart's cue points) and the column cut of
// the exclusive columns.
#include <deque>

#include "carts/MurCartouches.h"
#include "carts/TypeCartouche.h"
#include "common/Lib_Public.h"
#include "engine/HoteMoteur.h"
#include "engine/Lib_DirectX.h"
#include "engine/Lib_Trelvin.h"
#include "engine/Lib_Trigger.h"
#include "platform/player/Amp3dj.h"
#include "settings/Reglages.h"

using Lib_Public::GestionErreur;
using Lib_Public::TraceLog;
using Lib_Trigger::LibTrigger;

namespace Lib_DirectX {
namespace {

::Amp3dj* controle(int16_t nCartouche)
{
    // The range check comes before the cast, because size_t would turn -1 into a huge index into
    // the array.
    if (nCartouche < 0 || nCartouche > 23)
        Lib_Public::Err_Raise(9);
    return HoteMoteur::instance().Amp3dj[static_cast<size_t>(nCartouche)];
}

// The cut-running flag and the starts that ran into a cut in progress: each gets its own cut
// once the running one has ended.
bool g_coupureEnCours = false;
// First in, first out: couper can add to this queue through the Stop clicks it makes, while
// CouperAutresCartouches is still emptying it.
std::deque<int16_t> g_coupuresEnAttente;

// Goes through the columns and stops the carts of each one that gives way to the column of
// nCartouche. The setting is read from the side of the column being cut: for cart 8, in column 1,
// column 2 is cut when its own exclusif[1] is 1, which reaches carts 12 to 17. The started cart's
// own column is treated the same way, except that the cart itself is spared.
void couper(int16_t nCartouche)
{
    GestionErreur err(QStringLiteral("Lib_DirectX:CouperAutresCartouches"));
    const int16_t propre = Lib_Trelvin::DetermineNoCol(nCartouche);
    const auto& colonnes = Reglages::Courants().cart;
    MurCartouches* principale = MurCartouches::instance();
    const size_t nbExclusives = 4;  // the exclusivity of the four columns
    // The smaller of the two counts bounds the loop, so a wall with more columns than exclusivity
    // settings is not read past the fourth.
    const auto nbColonnes =
        static_cast<int16_t>(std::min(static_cast<size_t>(MurCartouches::kNbColonnes), nbExclusives));
    for (int16_t c = 0; c < nbColonnes; ++c) {
        // Reset for each column, so a column is cut only after its own setting has been read as 1.
        bool exclusif = false;
        err.Pas(10, [&] {
            exclusif = colonnes[static_cast<size_t>(c)].exclusif[static_cast<size_t>(propre)] == 1;
            TraceLog(-1, -1, -1,
                     QStringLiteral("CouperAutresCartouches: Ok: ") +
                         (exclusif ? QStringLiteral("True") : QStringLiteral("False")) +
                         QStringLiteral(" |NoCol: %1:A").arg(c));
        });
        if (!exclusif)
            continue;
        // Six carts to a column, numbered in sequence: c = 3 covers 18 to 23.
        for (int16_t k = static_cast<int16_t>(6 * c); k < 6 * c + 6; ++k) {
            err.Pas(20, [&] {
                const auto n = static_cast<size_t>(k);
                // Only carts in status "3" are stopped. CouperAutresCartouches uses the same test
                // to decide whether a waiting start still counts.
                if (MurCartouches::Signaux()->CartStatus(k) != QStringLiteral("3"))
                    return;
                if (k == nCartouche) {
                    TraceLog(
                        -1, k, 0,
                        QStringLiteral("NoCart = CurrentCart And NoCol = CurrentCol (NoCol: %1)").arg(c));
                    return;
                }
                // Read before the Stop click, so that the mark passed on tells how the Play button
                // stood when the cut reached the cart.
                const bool joue = principale->BoutonEnfonce(MurCartouches::Bouton::Play, k);
                QString marque;
                // A cut overrides StopDisabled and clears it. The mark keeps the four cases apart:
                // K1 and K2 for a cart that had it set, K3 and K4 for one that had not, the odd
                // number of each pair meaning that Play was down.
                if (Cartouches[n].StopDisabled) {
                    Cartouches[n].StopDisabled = false;
                    TraceLog(
                        -1, k, 0,
                        QStringLiteral("StopDisabled = True and changed to False : Cart stopped anyway"));
                    marque = joue ? QStringLiteral(":K1") : QStringLiteral(":K2");
                } else {
                    TraceLog(-1, k, 0, QStringLiteral("StopDisabled = False"));
                    marque = joue ? QStringLiteral(":K3") : QStringLiteral(":K4");
                }
                // Stop is made active before its click handler is called, whatever state
                // StopDisabled was in.
                principale->SetBoutonActif(MurCartouches::Bouton::Stop, k, true);
                principale->Btn_Stop_Click(k, err.Tag() + marque);
            });
        }
    }
}

}  // namespace

// ---- Triggers -------------------------------------------------------------------------------

void Out_AddTriggers(int16_t nCartouche)
{
    GestionErreur err(QStringLiteral("Lib_DirectX:Out_AddTriggers"));
    // Checked here as well as in controle, since the cart's record is indexed before any control
    // is reached.
    if (nCartouche < 0 || nCartouche > 23) {
        err.Signaler(9);
        return;
    }
    TypeCartouche& cartouche = Cartouches[static_cast<size_t>(nCartouche)];
    // Cleared first, because only one branch below sets it; a gap left from earlier cue points
    // would otherwise delay the next start.
    cartouche.StartNextDelay = 0;
    // Every trigger fires 20 ms before its cue point, so that its action is under way in time.
    err.Pas(10, [&] {
        // 21 is the earliest usable cue point: less 20 it gives 1, the lowest position
        // Out_TriggerAdd accepts. Below that the trigger is removed, so that none stays from an
        // earlier placing.
        if (cartouche.IntroPosition < 21)
            Out_TriggerRemove(nCartouche, 0, 0);
        else
            Out_TriggerAdd(nCartouche, 0, 0, cartouche.IntroPosition - 20);
    });
    err.Pas(20, [&] {
        if (cartouche.StartNextPosition < 21) {
            Out_TriggerRemove(nCartouche, 0, 1);
        } else if (cartouche.FadeOutPosition > 0 && cartouche.FadeOutPosition < cartouche.StartNextPosition) {
            // A start-next point after the fade-out start: the search fires just ahead of the
            // fade-out and waits the rest of the gap.
            cartouche.StartNextDelay = cartouche.StartNextPosition - cartouche.FadeOutPosition;
            // Gaps under 200 ms are dropped and the start follows the trigger directly. With a
            // fade-out at 10000, a start-next point at 10500 gives a delay of 500 and one at 10150
            // gives 0; both put the trigger at 9928.
            if (cartouche.StartNextDelay < 200)
                cartouche.StartNextDelay = 0;
            Out_TriggerAdd(nCartouche, 0, 1, cartouche.FadeOutPosition - 72);
        } else {
            Out_TriggerAdd(nCartouche, 0, 1, cartouche.StartNextPosition - 20);
        }
    });
    err.Pas(30, [&] {
        if (cartouche.FadeOutPosition < 21)
            Out_TriggerRemove(nCartouche, 0, 2);
        else
            Out_TriggerAdd(nCartouche, 0, 2, cartouche.FadeOutPosition - 20);
    });
    err.Pas(40, [&] {
        if (cartouche.FadeOutAndStartNextPosition < 21)
            Out_TriggerRemove(nCartouche, 0, 3);
        else
            Out_TriggerAdd(nCartouche, 0, 3, cartouche.FadeOutAndStartNextPosition - 20);
    });
    // The end of the fade-out is its start plus its duration, less the 20 ms lead: 8000 and 3000
    // give 10980. When both starting points are set, FadeOutPosition decides. A duration of 100 ms
    // or less gets no end trigger.
    err.Pas(50, [&] {
        if (cartouche.FadeOutDuration < 101)
            Out_TriggerRemove(nCartouche, 0, 4);
        else if (cartouche.FadeOutPosition >= 1)
            Out_TriggerAdd(nCartouche, 0, 4, cartouche.FadeOutPosition + cartouche.FadeOutDuration - 20);
        else if (cartouche.FadeOutAndStartNextPosition >= 1)
            Out_TriggerAdd(nCartouche, 0, 4,
                           cartouche.FadeOutAndStartNextPosition + cartouche.FadeOutDuration - 20);
    });
}

void Out_TriggerAdd(int16_t nCartouche, int16_t nPlayer, int16_t nTrigger, int32_t lPosition)
{
    GestionErreur err(QStringLiteral("Lib_DirectX:Out_TriggerAdd"));
    // Removing first makes this a replacement, so the same trigger can be placed again after a cue
    // point moves. A position below 1 therefore amounts to a plain removal.
    Out_TriggerRemove(nCartouche, nPlayer, nTrigger);
    if (lPosition < 1)
        return;
    err.Pas(10, [&] {
        ::Amp3dj* c = controle(nCartouche);
        // Both members take the same arguments; the control's version only decides which one is
        // called, and which name an error report carries.
        const bool numerote = ControlVersion >= 4;
        const int32_t r = numerote ? c->TriggersAdd(nPlayer, nTrigger, lPosition)
                                   : c->AddTrigger(nPlayer, nTrigger, lPosition);
        if (r != 0) {
            AfficherErreurVODeveve(r, nCartouche, nPlayer,
                                   numerote ? QStringLiteral("TriggersAdd") : QStringLiteral("AddTrigger"),
                                   err.Tag(), true);
            return;
        }
        TraceLog(-1, nCartouche, nPlayer,
                 QStringLiteral("TriggersAdd   : ") + LibTrigger(nTrigger) +
                     QStringLiteral(": %1 ms.").arg(lPosition));
    });
}

void Out_TriggerRemove(int16_t nCartouche, int16_t nPlayer, int16_t nTrigger)
{
    GestionErreur err(QStringLiteral("Lib_DirectX:Out_TriggerRemove"));
    err.Pas(10, [&] {
        ::Amp3dj* c = controle(nCartouche);
        const bool numerote = ControlVersion >= 4;
        const QString membre = numerote ? QStringLiteral("TriggersRemove") : QStringLiteral("RemoveTrigger");
        const int32_t r =
            numerote ? c->TriggersRemove(nPlayer, nTrigger) : c->RemoveTrigger(nPlayer, nTrigger);
        // Traced before the result is looked at, so the line shows that a removal was asked for,
        // not that it succeeded.
        TraceLog(-1, nCartouche, nPlayer, membre + QStringLiteral(": ") + LibTrigger(nTrigger));
        // A trigger that does not exist, or a player without a sound (which has none), is
        // removed already.
        if (r != 0 && r != -34 && r != -20)
            AfficherErreurVODeveve(r, nCartouche, nPlayer, membre, err.Tag(), true);
    });
}

// ---- Column cut -----------------------------------------------------------------------------

void CouperAutresCartouches(int16_t nCartouche)
{
    // A Stop click made by couper can lead to another start that comes back here. Queuing it keeps
    // two cuts from being nested; the outer call carries it out later.
    if (g_coupureEnCours) {
        g_coupuresEnAttente.push_back(nCartouche);
        return;
    }
    g_coupureEnCours = true;
    couper(nCartouche);
    // The queue is tested afresh on each turn, as a cut made in this loop may add further starts.
    // The flag stays up until the queue is empty, so those are queued too.
    while (!g_coupuresEnAttente.empty()) {
        const int16_t suivante = g_coupuresEnAttente.front();
        // Taken off the queue before its cut runs, so each waiting start is handled once.
        g_coupuresEnAttente.pop_front();
        // A start that a cut in progress has already stopped again cuts nothing.
        if (suivante >= 0 && suivante <= 23 &&
            MurCartouches::Signaux()->CartStatus(suivante) == QStringLiteral("3"))
            couper(suivante);
    }
    g_coupureEnCours = false;
}

}  // namespace Lib_DirectX
