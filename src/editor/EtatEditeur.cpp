/*
 * Holds the editor's state in globals and fills it from a cart record. Record finds the cart,
 * PointeursDuRecord turns its stored positions and fade duration into cue points, and Prendre
 * writes these into the globals with the record's identity. The globals are copies, so a later
 * change to the record does not reach them.
 */
#include "editor/EtatEditeur.h"

#include <limits>

#include "carts/TypeCartouche.h"

QString PbTOrigineCartoucheEditeur;
int16_t PbINoCartEditeur = 0;
int32_t PbLStartNextPosition = 0;
int32_t PbLFadeOutPosition = 0;
int32_t PbLFadeOutFin = 0;
int32_t PbLLoopStartPosition = 0;
int32_t PbLLoopEndPosition = 0;
int32_t PbLHookStartPosition = 0;
int32_t PbLHookEndPosition = 0;
int16_t PbINoBoutonPointeur = 0;

int16_t PbIidItemStartNext = 0;
int16_t PbIidItemFadeOutStart = 0;
int16_t PbIidItemFadeOutEnd = 0;
int16_t PbIidItemLoopStart = 0;
int16_t PbIidItemLoopEnd = 0;
int16_t PbIidItemHookStart = 0;
int16_t PbIidItemHookEnd = 0;

TypeRecordEditeur PbTRecordEditeur;

namespace EtatEditeur {

int32_t Borne32(int64_t valeur)
{
    if (valeur > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (valeur < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(valeur);
}

TypePointeursEditeur PointeursDuRecord(const TypeCartouche& r)
{
    TypePointeursEditeur p;
    // The merged point comes first so that the separate points below can replace it. With a merged
    // point at 10000, a duration of 2000, a start next at 9000 and no fade-out position, the
    // result is StartNext 9000, FadeOutDebut 10000 and FadeOutFin 12000.
    if (r.FadeOutAndStartNextPosition > 0) {
        p.StartNext = r.FadeOutAndStartNextPosition;
        p.FadeOutDebut = r.FadeOutAndStartNextPosition;
        // One operand is widened before the addition, or the sum could overflow in 32 bits:
        // 2147483000 + 1000 is held at 2147483647.
        p.FadeOutFin = Borne32(int64_t{r.FadeOutAndStartNextPosition} + r.FadeOutDuration);
    }
    if (r.StartNextPosition > 0)
        p.StartNext = r.StartNextPosition;
    if (r.FadeOutPosition > 0) {
        p.FadeOutDebut = r.FadeOutPosition;
        p.FadeOutFin = Borne32(int64_t{r.FadeOutPosition} + r.FadeOutDuration);
    }
    p.LoopDebut = r.LoopStartPosition;
    p.LoopFin = r.LoopEndPosition;
    p.HookDebut = r.HookStartPosition;
    p.HookFin = r.HookEndPosition;
    return p;
}

TypeCartouche* Record(const QString& sOrigine, int16_t nCartouche)
{
    // Checked before the casts below, since a negative index would turn into a huge size_t.
    if (nCartouche < 0 || nCartouche > 23)
        return nullptr;
    if (sOrigine == QStringLiteral("C"))
        return &Cartouches[static_cast<size_t>(nCartouche)];
    if (sOrigine == QStringLiteral("L"))
        return &CartouchesLD[static_cast<size_t>(nCartouche)];
    return nullptr;
}

void Prendre(const QString& sOrigine,
             int16_t nCartouche,
             const TypePointeursEditeur& p,
             const TypeRecordEditeur& identite)
{
    PbTOrigineCartoucheEditeur = sOrigine;
    PbINoCartEditeur = nCartouche;
    PbLStartNextPosition = p.StartNext;
    PbLFadeOutPosition = p.FadeOutDebut;
    PbLFadeOutFin = p.FadeOutFin;
    PbLLoopStartPosition = p.LoopDebut;
    PbLLoopEndPosition = p.LoopFin;
    PbLHookStartPosition = p.HookDebut;
    PbLHookEndPosition = p.HookFin;
    PbTRecordEditeur = identite;
    // The ids belong to the sound shown before, so none may carry over.
    for (int16_t* id : {&PbIidItemStartNext, &PbIidItemFadeOutStart, &PbIidItemFadeOutEnd,
                        &PbIidItemLoopStart, &PbIidItemLoopEnd, &PbIidItemHookStart, &PbIidItemHookEnd})
        *id = 0;
}

}  // namespace EtatEditeur
