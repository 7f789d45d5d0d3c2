/*
 * Gives access to the single engine host, making the player host on first use, and keeps a record
 * for each player of each cart. Each load raises a counter and each stop queues the counter's
 * value, so that a stopped event can be matched to its load. A fade is tied to the serial of the
 * sound it fades; one operation may wait on it, and TerminerFonduArret runs it. A cart or player
 * out of range changes nothing and answers false.
 */
#include "engine/HoteMoteur.h"

#include "common/Lib_Public.h"
#include "platform/player/Amp3dj.h"

namespace {

std::function<void()>& fabrique()
{
    static std::function<void()> f;
    return f;
}

}  // namespace

HoteMoteur& HoteMoteur::AEcrire()
{
    static HoteMoteur hote;
    return hote;
}

HoteMoteur& HoteMoteur::instance()
{
    // Once: the player host, made meanwhile or not, stays for the run.
    static bool fait = false;
    if (!fait && fabrique()) {
        // Set before the factory runs: if the factory itself refers to instance(), it gets the
        // holder and the factory is not run a second time.
        fait = true;
        fabrique()();
    }
    return AEcrire();
}

void HoteMoteur::SetFabrique(std::function<void()> f)
{
    fabrique() = std::move(f);
}

// ---- Stops the engine asked for -----------------------------------------------------------------

SuiviArrets::SuiviPlayer* SuiviArrets::suivi(int16_t nCartouche, int16_t nPlayer)
{
    if (nCartouche < 0 || nCartouche > 23 || nPlayer < 0 || nPlayer > 1)
        return nullptr;
    return &suivi_[static_cast<size_t>(nCartouche)][static_cast<size_t>(nPlayer)];
}

void SuiviArrets::NoterChargement(int16_t nCartouche, int16_t nPlayer)
{
    if (SuiviPlayer* s = suivi(nCartouche, nPlayer))
        ++s->chargement;
}

void SuiviArrets::NoterArret(int16_t nCartouche, int16_t nPlayer)
{
    if (SuiviPlayer* s = suivi(nCartouche, nPlayer))
        s->arretsAttendus.push_back(s->chargement);
}

bool SuiviArrets::ArretPerime(int16_t nCartouche, int16_t nPlayer)
{
    SuiviPlayer* s = suivi(nCartouche, nPlayer);
    // With no stop noted, the event counts as belonging to the current load.
    if (!s || s->arretsAttendus.empty())
        return false;
    // Load 1, stop, load 2: the queue holds 1 while the counter is 2, so that event is stale. Its
    // entry is used up either way, one for each event.
    const bool perime = s->arretsAttendus.front() != s->chargement;
    s->arretsAttendus.pop_front();
    return perime;
}

// ---- Stops that fade ----------------------------------------------------------------------------

SuiviArrets::SuiviPlayer* SuiviArrets::fonduDuSon(int16_t nCartouche, int16_t nPlayer)
{
    SuiviPlayer* s = suivi(nCartouche, nPlayer);
    if (!s || !s->fondu)
        return nullptr;
    if (lecteurs_[static_cast<size_t>(nCartouche)]->SoundSerialGet(nPlayer) != s->sonFondu) {
        s->fondu = false;
        s->apresFondu = nullptr;
        return nullptr;
    }
    return s;
}

void SuiviArrets::NoterFonduArret(int16_t nCartouche, int16_t nPlayer)
{
    SuiviPlayer* s = suivi(nCartouche, nPlayer);
    if (!s)
        return;
    const int32_t son = lecteurs_[static_cast<size_t>(nCartouche)]->SoundSerialGet(nPlayer);
    // A second stop during the fade fades on from where the first one is: what waits still waits.
    if (!s->fondu || s->sonFondu != son)
        s->apresFondu = nullptr;
    s->fondu = true;
    s->sonFondu = son;
}

bool SuiviArrets::FonduArretEnCours(int16_t nCartouche, int16_t nPlayer)
{
    if (!fonduDuSon(nCartouche, nPlayer))
        return false;
    const int32_t etat = lecteurs_[static_cast<size_t>(nCartouche)]->GetPlayerStatus(nPlayer);
    return etat == ::Amp3dj::Playing || etat == ::Amp3dj::Paused;
}

void SuiviArrets::ApresFonduArret(int16_t nCartouche, int16_t nPlayer, std::function<void()> suite)
{
    if (SuiviPlayer* s = fonduDuSon(nCartouche, nPlayer))
        s->apresFondu = std::move(suite);
}

bool SuiviArrets::AttendFinDuFondu(int16_t nCartouche, int16_t nPlayer)
{
    const SuiviPlayer* s = fonduDuSon(nCartouche, nPlayer);
    return s && s->apresFondu && FonduArretEnCours(nCartouche, nPlayer);
}

void SuiviArrets::TerminerFonduArret(int16_t nCartouche, int16_t nPlayer)
{
    SuiviPlayer* s = fonduDuSon(nCartouche, nPlayer);
    if (!s)
        return;
    // Cleared before the operation runs: a kept Out_LoadSound asks FonduArretEnCours again, and
    // would go back to waiting if the fade were still noted.
    s->fondu = false;
    std::function<void()> suite = std::move(s->apresFondu);
    s->apresFondu = nullptr;
    if (suite && !PbBQuitterApplication)
        suite();
}
