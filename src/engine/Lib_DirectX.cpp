// Cart playback: load, start, stop, close and level of a cart's player, the cart's status, the
// cart commands announced on the UDP output lines and the now-playing and RDS notices.
#include "engine/Lib_DirectX.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <deque>

#include "carts/MurCartouches.h"
#include "carts/TypeCartouche.h"
#include "common/Lib_Public.h"
#include "common/Lib_Systeme.h"
#include "common/PathMap.h"
#include "common/VbMsgBox.h"
#include "engine/HoteMoteur.h"
#include "engine/Lib_Trelvin.h"
#include "engine/SortiesAudio.h"
#include "platform/player/Amp3dj.h"
#include "settings/Reglages.h"

using Lib_Public::GestionErreur;
using Lib_Public::TraceLog;

std::array<TypeSortieCartouche, 24> SortiesCartouches{};
// Decides which player calls are used below: from 7 on, the fades go through
// StreamVolumeSmoothingSet and positions and lengths are read as doubles; under 7 the older
// integer calls serve.
float ControlVersion = 0.0f;
float ControlVersionEditor = 0.0f;
int16_t NbPeripheriquesSortie = 0;
int16_t NbPeripheriquesASIO = 0;
// Raised by RechercheStartNext around its search, so that a chained start skips
// CouperAutresCartouches in Out_PlaySound and the triggering cart plays on.
bool PbBNePasCouperLesAutresCartouches = false;
int32_t PbLNbErr2147417848 = 0;
bool PbBImportBanquesEnCours = false;

namespace Lib_DirectX {
namespace {

// Cart commands waiting to go out. A start or stop made while the commands of an earlier one are
// being sent (a send may handle window events) is queued behind them, so that every start and
// stop is announced, in the order they happened.
std::deque<QString> g_commandesEnAttente;
// True while annoncer empties the queue. A nested call then only adds its command and returns, and
// the outer loop sends it.
bool g_envoiEnCours = false;

::Amp3dj* controle(int16_t nCartouche)
{
    // Raises error 9 instead of indexing outside the 24 controls. The functions below that call
    // this outside a step test the range first, so that they can report the error and return
    // false.
    if (nCartouche < 0 || nCartouche > 23)
        Lib_Public::Err_Raise(9);
    return HoteMoteur::instance().Amp3dj[static_cast<size_t>(nCartouche)];
}

// The cart's CartStatus label, whose change handlers run at once.
void noterStatut(int16_t nCartouche, const QString& sStatut)
{
    HoteMoteur::Appeler(HoteMoteur::instance().SetCartStatus, nCartouche, sStatut);
}

void message(const QString& texte)
{
    Vb::Notice(texte, Vb::vbCritical + Vb::vbMsgBoxSetForeground, MurCartouches::instance()->Caption());
}

// Halves go to the even neighbour in the default rounding mode: 182.5 gives 182 and 183.5 gives
// 184.
int32_t arrondi(double valeur)
{
    return static_cast<int32_t>(std::nearbyint(valeur));
}

// Sends one cart command on every usable UDP output line, in line order.
void envoyerSurLesLignes(const QString& commande)
{
    GestionErreur err(QStringLiteral("Lib_DirectX:CommandeReseauCartouche"));
    const auto& lignes = Reglages::Courants().udp.sorties;
    for (size_t i = 0; i < lignes.size(); ++i) {
        err.Pas(10, [&] {
            const QString adresse = lignes[i].ip.trimmed();
            // A line is passed over when it is not active, has no address or port, or points at
            // this machine. The return leaves only the step, so the loop goes on with the next
            // line.
            if (lignes[i].actif != 1 || adresse.isEmpty() || adresse == QStringLiteral("127.0.0.1") ||
                lignes[i].port.trimmed().isEmpty())
                return;
            HoteMoteur::Appeler(HoteMoteur::instance().EnvoyerUDP, static_cast<int16_t>(i), commande);
        });
    }
}

void annoncer(bool bPlay, int16_t nColonne, int16_t nLigne)
{
    // A negative column or line means that the caller wants no announcement. The position-trigger
    // handler passes -1 for both when a cart reaches its own fade-out.
    if (PbBQuitterApplication || nColonne < 0 || nLigne < 0)
        return;
    g_commandesEnAttente.push_back(CommandeReseauCartouche(bPlay, nColonne, nLigne));
    if (g_envoiEnCours)
        return;
    g_envoiEnCours = true;
    while (!g_commandesEnAttente.empty()) {
        const QString commande = g_commandesEnAttente.front();
        // Taken off before it is sent, because the send may bring another start or stop back into
        // annoncer. That command goes to the back of the queue, and this loop finds it on its next
        // turn.
        g_commandesEnAttente.pop_front();
        envoyerSurLesLignes(commande);
    }
    g_envoiEnCours = false;
}

}  // namespace

QString CommandeReseauCartouche(bool bPlay, int16_t nColonne, int16_t nLigne)
{
    return (bPlay ? QStringLiteral("<Do:Play><Cart:") : QStringLiteral("<Do:Stop><Cart:")) +
           QChar(static_cast<char16_t>(u'A' + nColonne)) + QString::number(nLigne + 1) + QStringLiteral(">");
}

// ---- Start ----------------------------------------------------------------------------------

void PreparerPointsAuDela(int16_t nCartouche, int16_t nPlayer, int32_t lFadeInPosition)
{
    GestionErreur err(QStringLiteral("Lib_DirectX:PreparerPointsAuDela"));
    if (nCartouche < 0 || nCartouche > 23) {
        err.Signaler(9);
        return;
    }
    err.Pas(10, [&] {
        ::Amp3dj* c = controle(nCartouche);
        // The points come from the cart's record, except the fade-in position, which the caller
        // passes because it may concern a load with its own value.
        const TypeCartouche& cartouche = Cartouches[static_cast<size_t>(nCartouche)];
        const int32_t annonce = c->GetSoundDuration(nPlayer);
        const int32_t plusLoin =
            std::max({lFadeInPosition, cartouche.IntroPosition, cartouche.LoopStartPosition,
                      cartouche.LoopEndPosition, cartouche.HookStartPosition, cartouche.HookEndPosition});
        // With an announced length of 180000 ms and a hook end at 200000 ms, the true length is
        // prepared. Nothing is done when the player gives no length, since there is then nothing
        // to compare the points with.
        if (annonce > 0 && plusLoin > annonce)
            c->PrepareTrueLength(nPlayer);
    });
}

// Compares the length kept in the cart with the one the player reports for the loaded sound. A gap
// within kEcartDureeRetenue is left alone; beyond it, the reported length is used at once if it
// can be relied on, otherwise the true length is prepared.
void VerifierDureeRetenue(int16_t nCartouche, int16_t nPlayer)
{
    GestionErreur err(QStringLiteral("Lib_DirectX:VerifierDureeRetenue"));
    if (nCartouche < 0 || nCartouche > 23) {
        err.Signaler(9);
        return;
    }
    err.Pas(10, [&] {
        ::Amp3dj* c = controle(nCartouche);
        TypeCartouche& cartouche = Cartouches[static_cast<size_t>(nCartouche)];
        const QString fichier = PathMap::toLocal(cartouche.File.Sound.trimmed());
        const int32_t duree = c->GetSoundDuration(nPlayer);
        // A length of 0 or less on either side is unknown, not different, so it never counts as a
        // gap.
        if (duree <= 0 || cartouche.SoundDuration <= 0 ||
            std::abs(duree - cartouche.SoundDuration) <= kEcartDureeRetenue)
            return;
        // The file as it stands was measured already, or tells its whole length itself: the cart
        // takes its length now.
        if (::Amp3djLengths::TrueLengthMs(fichier) == duree || c->SoundDurationKnown(nPlayer) == 1) {
            if (DureeSonReelle(cartouche, duree))
                TraceLog(-1, nCartouche, nPlayer,
                         QStringLiteral("SoundDuration of the file as it stands: %1 ms").arg(duree));
            return;
        }
        TraceLog(-1, nCartouche, nPlayer,
                 QStringLiteral("SoundDuration %1 ms, the file announces %2 ms: decoded ahead")
                     .arg(cartouche.SoundDuration)
                     .arg(duree));
        // Neither an earlier measurement nor the player confirms the reported length, so the
        // cart's kept length stays as it is here and only the preparation is asked for.
        c->PrepareTrueLength(nPlayer);
    });
}

// Starts a cart's player, then announces the start and updates the status, the other carts and the
// notices. These later steps run only after the player has accepted the start. lStart and lEnd are
// the caller's variables and may come back changed: an open end is replaced by the sound's length,
// and a start beyond the end is pulled back to it.
bool Out_PlaySound(int16_t nCartouche,
                   int16_t nPlayer,
                   int16_t nColonne,
                   int16_t nLigne,
                   int32_t& lStart,
                   int32_t& lEnd,
                   bool& bLoop,
                   bool& bStartNext)
{
    GestionErreur err(QStringLiteral("Lib_DirectX:Out_PlaySound"));
    const QString& tag = err.Tag();
    if (nCartouche < 0 || nCartouche > 23) {
        err.Signaler(9);
        return false;
    }
    ::Amp3dj* c = controle(nCartouche);
    err.Pas(15, [&] {
        // A start asked during the fade of a stop that a reload waits for does not wait: the
        // fading sound stops now, and the reload runs before the start. (A cart fading out at
        // its own fade-out point still plays: a start of it plays on.)
        SuiviArrets& suivi = HoteMoteur::instance().Suivi;
        if (!suivi.AttendFinDuFondu(nCartouche, nPlayer))
            return;
        TraceLog(-1, nCartouche, nPlayer, QStringLiteral("DirectXPlaySound: fade of the stop ended at once"));
        // Only a stop that succeeded is noted. An entry without a stopped event to answer it would
        // be matched with the event of a later stop.
        if (c->StopSound(nPlayer) == 0)
            suivi.NoterArret(nCartouche, nPlayer);
        // Runs the waiting load or close right here, so the start below finds the player in the
        // state that operation left.
        suivi.TerminerFonduArret(nCartouche, nPlayer);
    });
    bool ok = true;
    int32_t resultat = 0;
    bool jusquAuBout = false;  // from lStart to the end of a sound whose length is not known yet
    // 0 and 0 mean no range: PlaySound is used and the position code below is skipped. Any other
    // pair goes through PlaySoundRange.
    const bool plage = !(lStart == 0 && lEnd == 0);
    if (!plage) {
        err.Pas(20, [&] { resultat = c->PlaySound(nPlayer); });
    } else {
        err.Pas(30, [&] {
            TraceLog(
                -1, nCartouche, nPlayer,
                QStringLiteral("DirectXPlaySound: StartPos: %1 ms |EndPos: %2 ms").arg(lStart).arg(lEnd));
            // An end at or before the start stands for the end of the sound: 5000 and 3000 become
            // 5000 and -1. The test for 0 that follows matters only for a negative start, which
            // this line lets through with an end of 0.
            if (lEnd <= lStart)
                lEnd = -1;
            if (lEnd == 0 || lEnd == -1) {
                // A function and not a value, because the length is read again further down: once
                // SoundReaches has answered 1, the player may report a longer one.
                auto dureeDuSon = [&] {
                    if (ControlVersion >= 7) {
                        double duree = 0;
                        c->SoundDurationGet(nPlayer, duree, 0);
                        TraceLog(-1, nCartouche, nPlayer, QStringLiteral("SoundDurationGet"));
                        return arrondi(duree);
                    }
                    return c->GetSoundDuration(nPlayer);
                };
                lEnd = dureeDuSon();
                // A start beyond the length the file announces may lie within its sound (a file
                // joined from pieces): the player knows the sound's true length, or, when only a
                // decode of the file can tell, plays to the end from there once it has sought the
                // point beside the interface (and ends at once when the sound does not reach it).
                if (lStart >= lEnd && lEnd > 0) {
                    // Start 200000 ms, announced end 180000 ms. If the length is not known for
                    // certain, the sound plays from there without a fixed end. If it is known and
                    // the sound reaches the point, the end is read again. Otherwise both values
                    // stay, and the start is pulled back to the end below.
                    if (c->SoundDurationKnown(nPlayer) == 0)
                        jusquAuBout = true;
                    else if (c->SoundReaches(nPlayer, lStart) == 1)
                        lEnd = dureeDuSon();
                }
                TraceLog(-1, nCartouche, nPlayer,
                         QStringLiteral("DirectXPlaySound: New EndPos: %1 ms").arg(jusquAuBout ? -1 : lEnd));
            }
            if (jusquAuBout) {
                // The end is passed as -1 because lEnd still holds the announced length, which is
                // not beyond the start. The extra last argument is given only for a loop.
                resultat = bLoop ? c->PlaySoundRange(nPlayer, lStart, -1, -1)
                                 : c->PlaySoundRange(nPlayer, lStart, -1);
                return;
            }
            // A start of 200000 ms with an end of 180000 ms becomes 180000, equal to the end. The
            // range is then empty and the function answers false without calling the player.
            if (lStart > lEnd)
                lStart = lEnd;
            if (lStart < lEnd)
                resultat = bLoop ? c->PlaySoundRange(nPlayer, lStart, lEnd, -1)
                                 : c->PlaySoundRange(nPlayer, lStart, lEnd);
            else
                ok = false;  // nothing to play, no message
        });
    }
    if (ok && resultat != 0) {
        err.Pas(40, [&] {
            const QString cartouche = QStringLiteral("Cartouche: ") + Lib_Trelvin::LibNoCart(nCartouche);
            // These two codes have a message of their own, as the user can act on them. The others
            // go to AfficherErreurVODeveve with the name of the call that was really made.
            if (resultat == -3)
                message(QStringLiteral(
                            "La position de début ou de fin d'écoute est au-delà de la durée du son\n\n"
                            "Veuillez vérifier la durée du son\n\n") +
                        cartouche);
            else if (resultat == -20)
                message(QStringLiteral("Veuillez charger un son dans la cartouche.\n\n") + cartouche);
            else
                AfficherErreurVODeveve(resultat, nCartouche, nPlayer,
                                       plage ? QStringLiteral("PlaySoundRange") : QStringLiteral("PlaySound"),
                                       tag, true);
        });
        ok = false;
    }
    // The trigger goes 20 ms before the end of the range: an end at 30000 puts it at 29980. There
    // is none when playing to an unknown end, because lEnd is then the announced length, at or
    // before the start.
    if (ok && bStartNext && !jusquAuBout)
        err.Pas(50, [&] { Out_TriggerAdd(nCartouche, nPlayer, 1, lEnd - 20); });
    if (!ok)
        return false;

    // Announced only once the player has started: a refused start sends no cart command.
    err.Pas(55, [&] { annoncer(true, nColonne, nLigne); });
    TypeCartouche& cartouche = Cartouches[static_cast<size_t>(nCartouche)];
    // RechercheStartNext reads this label right after Btn_Play_Click and takes 3 as proof that the
    // cart started. Set it only when the player has really started, or the triggering cart would
    // be marked as having started another.
    err.Pas(60, [&] { noterStatut(nCartouche, QStringLiteral("3")); });
    if (!PbBNePasCouperLesAutresCartouches)
        err.Pas(70, [&] {
            TraceLog(-1, nCartouche, -1, QStringLiteral("Check to Stop Autres Cartouche"));
            CouperAutresCartouches(nCartouche);
        });
    err.Pas(80, [&] {
        TraceLog(-1, nCartouche, nPlayer,
                 QStringLiteral("AvertirCorvaneONAIR: ") +
                     (cartouche.AvertirCorvaneONAIR ? QStringLiteral("True") : QStringLiteral("False")));
    });
    const Reglages::Store& reglages = Reglages::Courants();
    err.Pas(90, [&] {
        // This return also skips the column lookup below, so the RDS step then works with the
        // column the caller passed; with -1 it sends nothing.
        if (!cartouche.AvertirCorvaneONAIR) {
            // The suppression holds for this one start.
            cartouche.AvertirCorvaneONAIR = true;
            return;
        }
        // Replaces the caller's column by the cart's own, for this step and for the RDS step after
        // it. It therefore has to come before the hook test, which may leave the step.
        nColonne = Lib_Trelvin::DetermineNoCol(nCartouche);
        // A cart with its hook case set sends no on-air notice. The RDS step is separate and still
        // runs for it.
        if (MurCartouches::instance()->CaseValeur(MurCartouches::Case::Hook, nCartouche) != 0)
            return;
        if (reglages.cart[static_cast<size_t>(nColonne)].corvaneONAIR == 1) {
            TraceLog(-1, nCartouche, nPlayer, QStringLiteral("CheckColonneCorvaneONAIR: Checked"));
            emit MurCartouches::Signaux()->SendData_ON_AIR(nCartouche);
        } else {
            TraceLog(-1, nCartouche, nPlayer, QStringLiteral("CheckColonneCorvaneONAIR: UnChecked"));
        }
    });
    err.Pas(100, [&] {
        const int16_t nombre = 4;  // the four columns
        // The range is tested here because nColonne may still be the caller's value, and it
        // indexes the column settings just after.
        if (nColonne >= 0 && nColonne <= nombre - 1 &&
            reglages.cart[static_cast<size_t>(nColonne)].titrageRDS == 1)
            emit MurCartouches::Signaux()->SendData_Titrage_RDS(nCartouche);
    });
    return true;
}

// ---- Load -----------------------------------------------------------------------------------

bool Out_LoadSound(int16_t nCartouche,
                   int16_t nPlayer,
                   const QString& sFichier,
                   int32_t lFadeInPosition,
                   int32_t lFadeInDuration,
                   float /*sgLevel*/,
                   const QString& sTag,
                   int32_t& lFadeOutDuration)
{
    const QString module = QStringLiteral("Lib_DirectX:Out_LoadSound");
    const QString chaine = sTag + QStringLiteral(":") + module;
    GestionErreur err(chaine);
    if (sFichier.trimmed().isEmpty())
        return false;
    if (nCartouche < 0 || nCartouche > 23) {
        err.Signaler(9);
        return false;
    }
    ::Amp3dj* c = controle(nCartouche);
    bool attend = false;
    err.Pas(5, [&] {
        SuiviArrets& suivi = HoteMoteur::instance().Suivi;
        if (!suivi.FonduArretEnCours(nCartouche, nPlayer))
            return;
        // Loading now would replace the sound in the middle of its fade: the load runs at the
        // fade's end.
        attend = true;
        TraceLog(-1, nCartouche, nPlayer,
                 QStringLiteral("LoadSoundFast waits for the end of the fade: ") + sFichier +
                     QStringLiteral(" |Sub: ") + chaine);
        suivi.ApresFonduArret(nCartouche, nPlayer,
                              [nCartouche, nPlayer, sFichier, lFadeInPosition, lFadeInDuration, sTag,
                               fondu = lFadeOutDuration] {
                                  // The operation runs after this call has returned, so it holds
                                  // copies of its arguments. The fade-out length needs a variable
                                  // of its own, because Out_LoadSound takes it by non-const
                                  // reference and the captured copy is const.
                                  int32_t fonduSortie = fondu;
                                  Out_LoadSound(nCartouche, nPlayer, sFichier, lFadeInPosition,
                                                lFadeInDuration, 0.0f, sTag, fonduSortie);
                              });
    });
    // True means here that the load is accepted, not done. The status, the triggers and the chrono
    // keep their old state until the fade ends, and the result of the later load does not reach
    // this caller.
    if (attend)
        return true;
    bool ok = true;
    // The previous sound's triggers go before the new sound arrives, so that none of its positions
    // can fire on it. Out_AddTriggers sets the new ones at the end of a successful load.
    for (int16_t t = 0; t <= 4; ++t)
        err.Pas(10, [&] { Out_TriggerRemove(nCartouche, nPlayer, t); });
    err.Pas(20, [&] {
        TraceLog(-1, nCartouche, nPlayer,
                 QStringLiteral("---> LoadSoundFast: ") + sFichier + QStringLiteral(" |Sub: ") + chaine);
    });
    int32_t resultat = 0;
    err.Pas(30, [&] {
        // Counted only when the load succeeded. After a failed one, stops already noted must still
        // match the current count, or ArretPerime would take their events for stale.
        resultat = c->LoadSoundFast(nPlayer, PathMap::toLocal(sFichier.trimmed()));
        if (resultat == 0)
            HoteMoteur::instance().Suivi.NoterChargement(nCartouche, nPlayer);
    });
    if (resultat != 0) {
        err.Pas(40, [&] {
            TraceLog(
                -1, nCartouche, nPlayer,
                QStringLiteral("Err: File: ") + sFichier + QStringLiteral(" |LoadSoundFast |Sub: ") + chaine);
            if (resultat == -6 && sFichier.trimmed().isEmpty()) {
                message(QStringLiteral("Vous devez sélectionner un son."));
            } else if (resultat == -6 && Lib_Systeme::File_Exist(sFichier, chaine, true)) {
                message(QStringLiteral("Fichier son non valide:\n\n") + sFichier);
            } else if (resultat == -6 || resultat == -113) {
                // Reached by -113, and by -6 when the file does not exist. During a bank import no
                // message is shown, and the trace above is the only sign of the failure.
                if (!PbBImportBanquesEnCours)
                    message(QStringLiteral("Fichier son non trouvé:\n\n") + sFichier);
            } else {
                AfficherErreurVODeveve(resultat, nCartouche, nPlayer,
                                       QStringLiteral("LoadSoundFast: ") + sFichier, chaine, true);
            }
        });
        return false;
    }
    err.Pas(45, [&] { PreparerPointsAuDela(nCartouche, nPlayer, lFadeInPosition); });
    err.Pas(47, [&] {
        // VerifierDureeRetenue works on the file and length kept in the cart. If another file was
        // loaded into the player, its length would be compared with, and perhaps written over,
        // that of the wrong sound.
        if (PathMap::toLocal(Cartouches[static_cast<size_t>(nCartouche)].File.Sound.trimmed()) ==
            PathMap::toLocal(sFichier.trimmed()))
            VerifierDureeRetenue(nCartouche, nPlayer);
    });
    err.Pas(50, [&] {
        TraceLog(-1, nCartouche, nPlayer, QStringLiteral("SoundLoaded: ") + sFichier);
        if (lFadeInPosition <= 0)
            return;
        // The sound starts at its fade-in position.
        const int32_t r = c->SeekSound(nPlayer, lFadeInPosition);
        // A failed seek skips the level step and makes the load answer false, before the status
        // and the triggers are set. The smoothing steps still run.
        if (r != 0) {
            AfficherErreurVODeveve(r, nCartouche, nPlayer, QStringLiteral("SeekSound"), chaine, true);
            ok = false;
        } else {
            TraceLog(-1, nCartouche, nPlayer,
                     QStringLiteral("SeekSound: FadeInPosition: %1 ms").arg(lFadeInPosition));
        }
    });
    if (ok)
        err.Pas(60, [&] {
            const TypeCartouche& cartouche = Cartouches[static_cast<size_t>(nCartouche)];
            float niveau = cartouche.Level;
            // A cart level of 0 counts as not set and gives way to the level of the cart's column.
            // Any other value is used as it stands.
            if (niveau == 0.0f)
                niveau =
                    static_cast<float>(Reglages::Courants()
                                           .cart[static_cast<size_t>(Lib_Trelvin::DetermineNoCol(nCartouche))]
                                           .analogLevel);
            Out_StreamSetLevel(nCartouche, nPlayer, niveau);
        });
    const bool recent = ControlVersion >= 7;
    const QString membre =
        recent ? QStringLiteral("StreamVolumeSmoothingSet") : QStringLiteral("SetSmoothingTimeLength");
    int32_t dernier = 0;
    // No fade left over from the previous sound; these reports do not fail the load.
    err.Pas(70, [&] {
        if (recent) {
            // Two calls are needed here: 1 and a last argument of 1 address the fade-in, as in the
            // next step, and 0 with a last argument of 2 the fade-out, as in Out_StopSound. The
            // older call clears both at once.
            dernier = c->StreamVolumeSmoothingSet(nPlayer, 1, 0, 1, 1);
            if (dernier != 0)
                AfficherErreurVODeveve(dernier, nCartouche, nPlayer, membre, chaine, true);
            dernier = c->StreamVolumeSmoothingSet(nPlayer, 0, 0, 1, 2);
        } else {
            dernier = c->SetSmoothingTimeLength(nPlayer, 0, 0);
        }
        if (dernier != 0)
            AfficherErreurVODeveve(dernier, nCartouche, nPlayer, membre, chaine, true);
    });
    err.Pas(80, [&] {
        if (lFadeOutDuration <= 0 && lFadeInDuration <= 0)
            return;
        // From version 7 only the fade-in is set at load; Out_StopSound sets the fade-out when the
        // stop is asked. The older call takes both lengths together, so a 0 for one of them is
        // passed along with the other.
        if (recent && lFadeInDuration > 0)
            dernier = c->StreamVolumeSmoothingSet(nPlayer, 1, lFadeInDuration, 1, 1);
        else if (!recent)
            dernier = c->SetSmoothingTimeLength(nPlayer, lFadeInDuration, lFadeOutDuration);
        if (dernier != 0) {
            AfficherErreurVODeveve(dernier, nCartouche, nPlayer, membre, chaine, true);
            ok = false;
        } else if (recent) {
            TraceLog(-1, nCartouche, nPlayer,
                     QStringLiteral("StreamVolumeSmoothingSet: FadeInDuration: %1 ms").arg(lFadeInDuration));
        } else {
            TraceLog(-1, nCartouche, nPlayer,
                     QStringLiteral("SetSmoothingTimeLength: FadeInDuration: %1 ms |FadeOutDuration: %2 ms")
                         .arg(lFadeInDuration)
                         .arg(lFadeOutDuration));
        }
    });
    if (!ok)
        return false;
    MurCartouches* principale = MurCartouches::instance();
    TypeCartouche& cartouche = Cartouches[static_cast<size_t>(nCartouche)];
    err.Pas(90, [&] { principale->ChargerCartoucheAfficherSpectre(nCartouche); });
    // Status 1 is one of the values, with 2 and 4, that RechercheStartNext accepts as a cart it
    // may start. It is set only once every step that can refuse the load is behind.
    err.Pas(100, [&] { noterStatut(nCartouche, QStringLiteral("1")); });
    err.Pas(110, [&] {
        principale->AfficherChrono(nCartouche, arrondi(cartouche.PlayDuration / 1000.0));
        principale->SetChronoVisible(nCartouche, true);
    });
    cartouche.ProgressPixel = 0;
    cartouche.IntroPixel = 0;
    err.Pas(120, [&] { Out_AddTriggers(nCartouche); });
    return true;
}

// ---- Stop and close -------------------------------------------------------------------------

bool Out_StopSound(int16_t nCartouche,
                   int16_t nPlayer,
                   int16_t nColonne,
                   int16_t nLigne,
                   int32_t lFadeOut,
                   const QString& sTag)
{
    const QString chaine = sTag + QStringLiteral(":Lib_DirectX:Out_StopSound");
    GestionErreur err(chaine);
    // Announced before the player is asked and whatever it answers, unlike a start, which is
    // announced only once it has succeeded.
    err.Pas(10, [&] { annoncer(false, nColonne, nLigne); });
    if (nCartouche < 0 || nCartouche > 23) {
        err.Signaler(9);
        return false;
    }
    ::Amp3dj* c = controle(nCartouche);
    SuiviArrets& suivi = HoteMoteur::instance().Suivi;
    bool ok = false;
    bool enFondu = false;
    // Read before the stop: FonduArretEnCours also looks at the player's status, which an
    // immediate stop changes, and the waiting operation would then be missed.
    err.Pas(15, [&] { enFondu = suivi.FonduArretEnCours(nCartouche, nPlayer); });
    err.Pas(20, [&] {
        if (lFadeOut <= 0)
            return;
        // A fade longer than what remains ends with the sound: it is shortened, and a player that
        // does not play stops at once.
        int32_t reste = 0;
        // For a player that does not play, the remainder stays 0, so any requested fade comes out
        // below 1 and the stop is immediate.
        if (c->GetPlayerStatus(nPlayer) == ::Amp3dj::Playing) {
            int32_t position = 0;
            if (ControlVersion >= 7) {
                double d = 0;
                c->SoundPositionGet(nPlayer, d);
                position = arrondi(d);
            } else {
                position = c->GetSoundPosition(nPlayer);
            }
            reste = Cartouches[static_cast<size_t>(nCartouche)].SoundDuration - position;
        }
        if (reste < lFadeOut) {
            // Ends the fade 200 ms before the sound does. With 1500 ms left, a fade of 3000
            // becomes 1300; with 150 ms left the result is negative, and the step below stops at
            // once.
            lFadeOut = reste - 200;
            Lib_Public::CheckValiditeValeurMin(lFadeOut, 0);
        }
    });
    err.Pas(30, [&] {
        if (lFadeOut < 1) {
            const int32_t r = c->StopSound(nPlayer);
            TraceLog(-1, nCartouche, nPlayer, QStringLiteral("StopSound|Sub: ") + chaine);
            if (r == 0) {
                // Noted for code 0 only. The -20 case below also answers true but leaves no entry,
                // as a player without a sound has no stop to report.
                suivi.NoterArret(nCartouche, nPlayer);
                ok = true;
            } else if (r == -20) {
                // A player that holds no sound is stopped: the stop has its effect, and the
                // caller may load the cart again.
                ok = true;
            } else if (r != -100 && r != -1) {
                // Codes -100 and -1 are passed over without a message, yet the function still
                // answers false for them.
                AfficherErreurVODeveve(r, nCartouche, nPlayer, QStringLiteral("StopSound"), chaine, true);
            }
            // An immediate stop ends the fade of an earlier stop: what waited for it runs.
            if (enFondu)
                suivi.TerminerFonduArret(nCartouche, nPlayer);
            return;
        }
        int32_t r = 0;
        // The player goes on: the end of the fade raises the volume-slide event, whose handler
        // stops it.
        if (ControlVersion >= 7) {
            r = c->StreamVolumeSmoothingSet(nPlayer, 0, lFadeOut, 1, 2);
            TraceLog(-1, nCartouche, nPlayer,
                     QStringLiteral("StreamVolumeSmoothingSet: FadeOutDuration: %1").arg(lFadeOut));
        } else {
            r = c->SetSmoothingTimeLength(nPlayer, 0, lFadeOut);
        }
        if (r == 0) {
            ok = true;
            // From here Out_LoadSound and Out_CloseSound put their work off for this player. True
            // therefore means that the fade has begun, while the sound is still playing.
            suivi.NoterFonduArret(nCartouche, nPlayer);
        } else if (r != -1) {
            AfficherErreurVODeveve(r, nCartouche, nPlayer,
                                   ControlVersion >= 7 ? QStringLiteral("StreamVolumeSmoothingSet")
                                                       : QStringLiteral("SetSmoothingTimeLength"),
                                   chaine, true);
        }
    });
    return ok;
}

bool Out_CloseSound(int16_t nCartouche, int16_t nPlayer, const QString& sTag)
{
    const QString chaine = sTag + QStringLiteral(":Lib_DirectX:Out_CloseSound");
    GestionErreur err(chaine);
    bool ok = false;
    bool attend = false;
    err.Pas(5, [&] {
        SuiviArrets& suivi = HoteMoteur::instance().Suivi;
        if (!suivi.FonduArretEnCours(nCartouche, nPlayer))
            return;
        // Closed at the fade's end, so that the fading sound is not cut short.
        attend = true;
        TraceLog(-1, nCartouche, nPlayer,
                 QStringLiteral("CloseSound waits for the end of the fade |Sub: ") + chaine);
        // Keeps copies for the later call, and replaces any load or close already waiting, since
        // only one operation is held for each player.
        suivi.ApresFonduArret(nCartouche, nPlayer,
                              [nCartouche, nPlayer, sTag] { Out_CloseSound(nCartouche, nPlayer, sTag); });
    });
    // True for a close that is only put off: the player still holds its sound when the caller gets
    // this answer.
    if (attend)
        return true;
    err.Pas(10, [&] {
        ::Amp3dj* c = controle(nCartouche);
        // Closing a sound that plays or is paused stops it first: that stop is the engine's too.
        const int32_t etat = c->GetPlayerStatus(nPlayer);
        // The status had to be read before this call, since it no longer tells afterwards whether
        // the sound was playing. Only a playing or paused sound gives a stop to note; an entry for
        // an idle player would be matched with a later event.
        const int32_t r = c->CloseSound(nPlayer);
        TraceLog(-1, nCartouche, nPlayer, QStringLiteral("CloseSound |Sub: ") + chaine);
        if (r == 0) {
            if (etat == ::Amp3dj::Playing || etat == ::Amp3dj::Paused)
                HoteMoteur::instance().Suivi.NoterArret(nCartouche, nPlayer);
            ok = true;
        } else if (r != -20 && !PbBQuitterApplication) {
            // A player without a sound (-20) gives no message but still answers false. While the
            // program shuts down, no failure is shown.
            AfficherErreurVODeveve(r, nCartouche, nPlayer, QStringLiteral("CloseSound"), chaine, true);
        }
    });
    return ok;
}

// ---- Level ----------------------------------------------------------------------------------

void Out_StreamSetLevel(int16_t nCartouche, int16_t nPlayer, float sgLevel)
{
    // Turns a level relative to full volume into the player's 0 to 100 scale by adding 100: -6
    // gives 94, 3 is held at 100 and -120 at 0.
    GestionErreur err(QStringLiteral("Lib_DirectX:Out_StreamSetLevel"));
    try {
        err.Etape(10);
        // Level 0 is full volume: a positive level never drives the player beyond it.
        const float volume = std::clamp(sgLevel + 100.0f, 0.0f, 100.0f);
        // Only a name for the error message. The call below is the same for every control version.
        const QString membre = ControlVersion >= 7   ? QStringLiteral("StreamVolumeDirectSoundBufferSet")
                               : ControlVersion >= 5 ? QStringLiteral("StreamVolumeSet")
                                                     : QStringLiteral("SetPlayerVolumeEx");
        err.Etape(20);
        const int32_t r = Sorties().StreamVolumeSet(nCartouche, nPlayer, volume);
        if (ControlVersion >= 7)
            TraceLog(-1, nCartouche, nPlayer,
                     QStringLiteral("StreamVolumeDirectSoundBufferSet: Level: ") + QString::number(volume));
        err.Etape(30);
        // Codes -1 and -114 are passed over without a message. The function returns nothing, so
        // the caller does not learn of a refused level.
        if (r != 0 && r != -1 && r != -114)
            AfficherErreurVODeveve(r, nCartouche, nPlayer, membre, err.Tag(), true);
    } catch (const std::exception& e) {
        err.Enregistrer(e);
        // Any other error is signalled and ends here; only this number goes on to the counter and
        // the trace.
        if (PbLErrNumber != -2147417848) {
            err.Signaler();
            return;
        }
        // The control's object went away: counted and traced, not reported as a failure.
        ++PbLNbErr2147417848;
        TraceLog(-1, -1, -1,
                 QStringLiteral("Err: -2147417848: La méthode 'StreamVolumeDirectSoundBufferSet' de l'objet "
                                "'_DAmp3dj' a échoué |Sub: ") +
                     err.Tag() +
                     QStringLiteral(":%1 |PbLNbErr2147417848: %2").arg(err.Ligne()).arg(PbLNbErr2147417848),
                 true);
    }
}

}  // namespace Lib_DirectX
