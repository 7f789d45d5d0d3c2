/*
 * Builds two popup menus, one for the cue points of the sound in the editor and one for the player
 * windows, and carries out their commands. Cue points pass through shared editor positions:
 * marking fills them from the waveform selection and draws them, deleting resets them and removes
 * the drawing, and memorising copies them to the cart or playlist record. The number of each drawn
 * item is shared too, so a new drawing can replace the old one. The player windows are reached
 * through a table of functions that can be replaced.
 */
#include "editor/FrmMenu.h"

#include <QAction>
#include <QMenu>

#include "carts/MurCartouches.h"
#include "carts/PictureBox.h"
#include "carts/TypeCartouche.h"
#include "common/Lib_Public.h"
#include "common/VbMsgBox.h"
#include "database/Lib_Trelvin.h"
#include "editor/Editeur_Interne.h"
#include "editor/Frm_Main_Editor.h"
#include "engine/Lib_DirectX.h"
#include "playlist/FrmListeDiffusion.h"
#include "video/FrmWebRadios.h"
#include "video/FrmVideoMixer.h"
#include "video/Frm_MainVideo.h"

using editeur_interne::Signaler;

namespace {

FrmMenu* gMenu = nullptr;

// Builds the label used in traces and error handling: "AfficherLoop" gives "FrmMenu:AfficherLoop".
QString Tag(const char* procedure)
{
    return QStringLiteral("FrmMenu:") + QLatin1String(procedure);
}

// The player windows the menu opens; tests put their own in place.
FrmMenu::FenetresPlayers& fenetresPlayers()
{
    // The functions are matched to the fields by position: load video, show video, show mixer,
    // load web radios, show web radios. The two loading entries only call instance(). The table is
    // built at the first call and returned by reference, which lets SetFenetresPlayers replace it.
    static FrmMenu::FenetresPlayers fenetres{
        [] { Frm_MainVideo::instance(); },
        [] {
            Frm_MainVideo* f = Frm_MainVideo::instance();
            f->show();
            f->raise();
        },
        [] {
            // The mixer may not be there; then nothing is shown.
            if (FrmVideoMixer* ecran = Frm_MainVideo::instance()->EcranVideo()) {
                ecran->show();
                ecran->raise();
            }
        },
        [] { FrmWebRadios::instance(); },
        [] { FrmWebRadios::Afficher(); },
    };
    return fenetres;
}

// A window whose part of the menu is left empty: the request is traced.
void lancer(const std::function<void()>& action, const char* fenetre)
{
    if (action)
        action();
    else
        Lib_Public::TraceLog(-1, -1, -1,
                             Tag("MnuPlayer_Click") + QStringLiteral(": ") + QLatin1String(fenetre) +
                                 QStringLiteral(": not available"));
}

// The editor's sound-editor control, when the editor is loaded.
ActiveSoundEditor* controle()
{
    // Asks whether the editor exists before calling instance(). The control itself can also be
    // null, so callers test the result in both cases.
    if (!Frm_Main_Editor::existe())
        return nullptr;
    return Frm_Main_Editor::instance()->ActiveSoundEditor1;
}

void refuser(const QString& texte, const QString& titre)
{
    Vb::MsgBox(texte, Vb::vbOKOnly + Vb::vbExclamation + Vb::vbMsgBoxSetForeground, titre);
}

QString legendePrincipale()
{
    return MurCartouches::instance()->Caption();
}

}  // namespace

FrmMenu* FrmMenu::instance()
{
    if (gMenu == nullptr)
        gMenu = new FrmMenu();
    return gMenu;
}

// Lets a caller ask for the menu without creating it, as instance() would.
bool FrmMenu::existe()
{
    return gMenu != nullptr;
}

void FrmMenu::SetFenetresPlayers(FenetresPlayers fenetres)
{
    // Replaces the whole table, not single entries. A function left empty is traced by lancer at
    // the click instead of being called.
    fenetresPlayers() = std::move(fenetres);
}

FrmMenu::FrmMenu()
{
    setObjectName(QStringLiteral("FrmMenu"));
    MnuEditeurPtxMain = new QMenu(QStringLiteral("Editeur Ptx"));
    MnuEditeurPtxMain->setObjectName(QStringLiteral("MnuEditeurPtxMain"));
    // The position of a label is the Index its click passes on: 0 marks, 1 deletes, 2 memorises.
    // Reordering the labels means reordering the cases in MnuEditeurPtx_Click.
    const char* const ptx[3] = {"Marquer", "Supprimer", "Mémoriser"};
    for (int16_t i = 0; i < 3; ++i) {
        QAction* a = MnuEditeurPtxMain->addAction(QString::fromUtf8(ptx[i]));
        MnuEditeurPtx[static_cast<size_t>(i)] = a;
        // The index is captured by value, as the loop variable no longer exists when the action is
        // triggered.
        connect(a, &QAction::triggered, this, [this, i] { MnuEditeurPtx_Click(i); });
    }
    MnuPlayerMain = new QMenu(QStringLiteral("Player"));
    MnuPlayerMain->setObjectName(QStringLiteral("MnuPlayerMain"));
    const char* const players[2] = {"Player Vidéo", "Player Web Radios"};
    for (int16_t i = 0; i < 2; ++i) {
        QAction* a = MnuPlayerMain->addAction(QString::fromUtf8(players[i]));
        MnuPlayer[static_cast<size_t>(i)] = a;
        connect(a, &QAction::triggered, this, [this, i] { MnuPlayer_Click(i); });
    }
}

void FrmMenu::Popup(QMenu* menu, const QPoint& global)
{
    // The menu object is reused, so an entry highlighted at an earlier opening is cleared first.
    // popup() returns at once; the choice arrives later through the action's triggered signal.
    menu->setActiveAction(nullptr);
    menu->popup(global);
}

soundeditor::GraphicItemLine FrmMenu::LigneGraphique(TypePointeurEditeur kind)
{
    struct Valeurs {
        int32_t couleur;
        int32_t style;
        int32_t septieme;
    };
    // Colours have blue in the high byte and red in the low one: 0x0000FF is red and 0xFFFF00
    // cyan. The pointer kind is the index into this table, so its rows must follow the order of
    // the enumeration.
    static const Valeurs kValeurs[4] = {
        {0xFF80FF, 0, 2},  // start next: light magenta
        {0x0000FF, 0, 2},  // fade out: red
        {0xFFFF00, 2, 1},  // loop: cyan
        {0x00FFFF, 2, 1},  // hook: yellow
    };
    const Valeurs& v = kValeurs[kind];
    soundeditor::GraphicItemLine l;
    l.nColor = v.couleur;
    l.nStyle = v.style;
    l.nValue3 = 1;
    l.nValue4 = 0;
    l.nValue5 = 6;
    l.nValue6 = 6;
    l.nValue7 = v.septieme;
    return l;
}

// ---- Cue items on the waveform -------------------------------------------------------------------

void FrmMenu::RetirerItem(int16_t& id, const QString& sTag)
{
    ActiveSoundEditor* c = controle();
    // An id of 0 or below means that nothing is drawn.
    if (c == nullptr || id <= 0)
        return;
    // The id is cleared only when the control reports success with 0. After a failure it still
    // names the item, so the removal can be tried again.
    const int32_t code = c->WaveformAnalyzer.GraphicItemRemove(id);
    if (code != 0)
        Signaler(code, QStringLiteral("GraphicItemRemove"), sTag);
    else
        id = 0;
}

// Draws one cue line in place of the one that id names. The id is a reference to a shared field
// and receives the new item's number, which RetirerItem needs later to find the line again.
void FrmMenu::DessinerItem(int16_t& id,
                           const QString& sNom,
                           int32_t lPosition,
                           TypePointeurEditeur kind,
                           const QString& sTag)
{
    ActiveSoundEditor* c = controle();
    if (c == nullptr)
        return;
    RetirerItem(id, sTag);
    // Cue points made elsewhere may lie before the start or past the end: drawn at the edge.
    const int32_t duree = c->SoundDuration();
    int32_t position = std::max(lPosition, 0);
    // With a sound of 60000, a position of -200 is drawn at 0 and one of 61000 at 60000. A
    // duration of 0 gives no upper edge, so only the lower bound applies. The stored cue position
    // is not changed, only the place of the line.
    if (duree > 0)
        position = std::min(position, duree);
    const int32_t resultat = c->WaveformAnalyzer.GraphicItemAdd(sNom, sNom, position, LigneGraphique(kind));
    // A negative result becomes -1, which RetirerItem takes as nothing drawn.
    id = static_cast<int16_t>(std::clamp<int32_t>(resultat, -1, 32767));
}

void FrmMenu::AfficherStartNext(int32_t lPosition)
{
    const QString sTag = Tag("AfficherStartNext");
    Lib_Public::GestionErreur err(sTag);
    err.Pas(10, [&] {
        DessinerItem(PbIidItemStartNext, QStringLiteral("Start Next"), lPosition, kPointeurStartNext, sTag);
    });
}

void FrmMenu::AfficherFadeOut(int32_t lDebut, int32_t lDuree)
{
    const QString sTag = Tag("AfficherFadeOut");
    Lib_Public::GestionErreur err(sTag);
    err.Pas(10, [&] {
        DessinerItem(PbIidItemFadeOutStart, QStringLiteral("Fade Out Start"), lDebut, kPointeurFadeOut, sTag);
    });
    err.Pas(20, [&] {
        // The caller gives a duration, while the line needs a position: a start of 50000 and a
        // duration of 3000 put the end at 53000. The sum is made in 64 bits because two 32-bit
        // values can overflow, then brought back by Borne32.
        DessinerItem(PbIidItemFadeOutEnd, QStringLiteral("Fade Out End"),
                     EtatEditeur::Borne32(int64_t{lDebut} + lDuree), kPointeurFadeOut, sTag);
    });
}

void FrmMenu::AfficherLoop(int32_t lDebut, int32_t lFin)
{
    const QString sTag = Tag("AfficherLoop");
    Lib_Public::GestionErreur err(sTag);
    err.Pas(10, [&] {
        DessinerItem(PbIidItemLoopStart, QStringLiteral("Loop Start"), lDebut, kPointeurLoop, sTag);
    });
    err.Pas(20,
            [&] { DessinerItem(PbIidItemLoopEnd, QStringLiteral("Loop End"), lFin, kPointeurLoop, sTag); });
}

void FrmMenu::AfficherHook(int32_t lDebut, int32_t lFin)
{
    const QString sTag = Tag("AfficherHook");
    Lib_Public::GestionErreur err(sTag);
    err.Pas(10, [&] {
        DessinerItem(PbIidItemHookStart, QStringLiteral("Hook Start"), lDebut, kPointeurHook, sTag);
    });
    err.Pas(20,
            [&] { DessinerItem(PbIidItemHookEnd, QStringLiteral("Hook End"), lFin, kPointeurHook, sTag); });
}

// ---- The cue-point menu --------------------------------------------------------------------------

void FrmMenu::MnuEditeurPtx_Click(int16_t Index)
{
    // The kind is read at the click, so the shared field must name the wanted pointer by then. A
    // value outside the four kinds makes the click do nothing.
    const int16_t kind = PbINoBoutonPointeur;
    if (kind < kPointeurStartNext || kind > kPointeurHook)
        return;
    switch (Index) {
        case 0:
            Marquer(kind);
            break;
        case 1:
            Supprimer(kind);
            break;
        case 2:
            Memoriser(kind);
            break;
        default:
            break;
    }
}

// Takes the cue positions from the waveform's selection and redraws them. Only the shared editor
// positions change here; the record is written by Memoriser.
void FrmMenu::Marquer(int16_t kind)
{
    const QString sTag = Tag("MnuEditeurPtx_Click");
    Lib_Public::GestionErreur err(sTag);
    ActiveSoundEditor* c = controle();
    if (c == nullptr)
        return;
    int32_t existe = 0, debut = 0, fin = 0;
    err.Pas(10, [&] { c->WaveformAnalyzer.GetSelection(existe, debut, fin); });
    // The two ends are put in order whichever way they come: 8000 and 5000 give 5000 as the low
    // end and 8000 as the high one.
    const int32_t bas = std::min(debut, fin);
    const int32_t haut = std::max(debut, fin);
    err.Pas(20, [&] {
        switch (kind) {
            case kPointeurStartNext:
                // Start next is a single point: it takes the first value as given, not the lower
                // of the two.
                PbLStartNextPosition = debut;
                AfficherStartNext(PbLStartNextPosition);
                break;
            case kPointeurFadeOut:
                PbLFadeOutPosition = bas;
                PbLFadeOutFin = haut;
                // AfficherFadeOut expects a duration, so the end is turned back into one: 5000 to
                // 8000 gives 3000. Two equal ends are accepted here, unlike for the loop and the
                // hook.
                AfficherFadeOut(PbLFadeOutPosition,
                                EtatEditeur::Borne32(int64_t{PbLFadeOutFin} - PbLFadeOutPosition));
                break;
            case kPointeurLoop:
                // Equal ends are how Memoriser recognises "no loop", so such a selection is
                // refused and the positions already held are kept.
                if (debut == fin) {
                    refuser(QStringLiteral("La position de départ est identique à la position finale. "
                                           "Impossible de positionner le Loop."),
                            legendePrincipale());
                } else {
                    PbLLoopStartPosition = bas;
                    PbLLoopEndPosition = haut;
                }
                // Runs after a refusal as well and then redraws the loop as it stood.
                AfficherLoop(PbLLoopStartPosition, PbLLoopEndPosition);
                break;
            case kPointeurHook:
                // Same rule as for the loop: a hook needs two different ends, and a refusal leaves
                // the earlier one in place.
                if (debut == fin) {
                    refuser(QStringLiteral("La position de départ est identique à la position finale. "
                                           "Impossible de positionner le Hook."),
                            legendePrincipale());
                } else {
                    PbLHookStartPosition = bas;
                    PbLHookEndPosition = haut;
                }
                AfficherHook(PbLHookStartPosition, PbLHookEndPosition);
                break;
            default:
                break;
        }
    });
}

// Removes the lines and resets the shared positions, but leaves the record alone. To take a cue
// point off a cart, the operator deletes it and then memorises the result.
void FrmMenu::Supprimer(int16_t kind)
{
    const QString sTag = Tag("MnuEditeurPtx_Click");
    Lib_Public::GestionErreur err(sTag);
    err.Pas(10, [&] {
        switch (kind) {
            case kPointeurStartNext: {
                RetirerItem(PbIidItemStartNext, sTag);
                // Start next at the end of the sound.
                const TypeCartouche* r = EtatEditeur::Record(PbTOrigineCartoucheEditeur, PbINoCartEditeur);
                // Without a record there is no duration to take, and the position becomes 0.
                PbLStartNextPosition = r != nullptr ? r->SoundDuration : 0;
                break;
            }
            case kPointeurFadeOut:
                RetirerItem(PbIidItemFadeOutStart, sTag);
                RetirerItem(PbIidItemFadeOutEnd, sTag);
                PbLFadeOutPosition = 0;
                break;
            case kPointeurLoop:
                RetirerItem(PbIidItemLoopStart, sTag);
                RetirerItem(PbIidItemLoopEnd, sTag);
                // Two equal ends stand for "no loop": memorised in this state, they release and
                // disable the cart's loop button.
                PbLLoopStartPosition = 0;
                PbLLoopEndPosition = 0;
                break;
            case kPointeurHook:
                RetirerItem(PbIidItemHookStart, sTag);
                RetirerItem(PbIidItemHookEnd, sTag);
                // As for the loop, equal ends mean none; memorising them hides the cart's hook
                // box.
                PbLHookStartPosition = 0;
                PbLHookEndPosition = 0;
                break;
            default:
                break;
        }
    });
}

// Copies the shared positions of one kind to the record the sound came from, then refreshes what
// depends on them. All the refusals come before the first write, so a refused request leaves the
// record as it was.
void FrmMenu::Memoriser(int16_t kind)
{
    const QString sTag = Tag("MnuEditeurPtx_Click");
    Lib_Public::GestionErreur err(sTag);
    const QString sOrigine = PbTOrigineCartoucheEditeur;
    const int16_t n = PbINoCartEditeur;
    TypeCartouche* r = EtatEditeur::Record(sOrigine, n);
    if (r == nullptr)
        return;
    // An origin of "C" is the cart wall; any other origin is handled as a playlist slot.
    const bool bMur = sOrigine == QStringLiteral("C");
    // A playlist slot written while the playlist window is closed would be thrown away at its
    // next load.
    if (!bMur && !PbBFrmListeDiffusionOuverte) {
        refuser(QStringLiteral("La liste de diffusion est fermée. Mémorisation impossible."),
                legendePrincipale());
        return;
    }
    // Positions measured on an edited sound do not fit the record's file.
    if (Frm_Main_Editor::existe() && Frm_Main_Editor::instance()->Panel(5) == QStringLiteral("*")) {
        refuser(QStringLiteral("Le son a été modifié dans l'éditeur : ses points ne correspondent plus au "
                               "fichier. Mémorisation impossible."),
                Frm_Main_Editor::instance()->Caption());
        return;
    }
    // The record must still hold the sound the editor opened (no eject, new sound or change of
    // bank since), or another sound would receive these cue points.
    const TypeRecordEditeur& id = PbTRecordEditeur;
    // An empty identity is refused first, otherwise it could match a record that holds no sound.
    // Sound and song number must then both agree. The bank is compared for the wall only, where
    // the same cart number can hold another sound after a change of bank.
    if (id.Sound.isEmpty() || r->File.Sound != id.Sound || r->SongId != id.SongId ||
        (bMur && NoBanqueCourante != id.Banque)) {
        refuser(QStringLiteral("La cartouche ne contient plus ce son. Mémorisation impossible."),
                legendePrincipale());
        return;
    }
    switch (kind) {
        // The two kinds are stored together because the record can merge them into one position,
        // so memorising one may rewrite the other.
        case kPointeurStartNext:
        case kPointeurFadeOut: {
            err.Pas(10, [&] {
                const int64_t ecart = int64_t{PbLFadeOutPosition} - PbLStartNextPosition;
                // Points closer than the threshold become one position, taken from the kind being
                // memorised. If a fade out at 58000 and a start next at 58010 count as close,
                // memorising the fade stores 58000 and memorising start next stores 58010. The gap
                // is computed in 64 bits so that neither the subtraction nor the change of sign
                // overflows.
                if ((ecart < 0 ? -ecart : ecart) < kEcartFusionPointeurs) {
                    r->FadeOutAndStartNextPosition =
                        kind == kPointeurStartNext ? PbLStartNextPosition : PbLFadeOutPosition;
                    r->FadeOutPosition = 0;
                    r->StartNextPosition = 0;
                } else {
                    // The form not in use is set to 0 on both branches, so the record does not
                    // keep a merged position beside separate ones.
                    r->FadeOutAndStartNextPosition = 0;
                    r->FadeOutPosition = PbLFadeOutPosition;
                    r->StartNextPosition = PbLStartNextPosition;
                }
                // The fade the operator marked is kept in both forms.
                r->FadeOutDuration = EtatEditeur::Borne32(int64_t{PbLFadeOutFin} - PbLFadeOutPosition);
            });
            err.Pas(20, [&] {
                // Worked out from the positions stored by the step before, so it has to come after
                // it.
                r->PlayDuration = Lib_Trelvin::DeterminePlayDurationCheckPtx(
                    r->SoundDuration, r->StartNextPosition, r->FadeOutAndStartNextPosition, r->FadeInPosition,
                    r->FadeInDuration);
            });
            if (bMur) {
                err.Pas(30, [&] { MurCartouches::instance()->PointeurAffiche(n); });
                err.Pas(40, [&] {
                    // Triggers 0 to 4 of the cart are removed before the new ones are added, so
                    // that those set for the old points do not stay beside them.
                    for (int16_t t = 0; t <= 4; ++t)
                        Lib_DirectX::Out_TriggerRemove(n, 0, t);
                    Lib_DirectX::Out_AddTriggers(n);
                });
            } else {
                err.Pas(50, [&] {
                    // The earlier test on the playlist window means it is open when this is
                    // reached. A slot only has its marks redrawn; no triggers are touched here.
                    FrmListeDiffusion* liste = FrmListeDiffusion::instance();
                    liste->PointeurAffiche(liste->PictureBMPCartouche[static_cast<size_t>(n)], n);
                });
            }
            break;
        }
        case kPointeurLoop:
            // Written for wall and playlist alike, and before the steps below: they pass on the
            // cart number, not the loop points.
            r->LoopStartPosition = PbLLoopStartPosition;
            r->LoopEndPosition = PbLLoopEndPosition;
            if (bMur) {
                err.Pas(60, [&] {
                    MurCartouches* mur = MurCartouches::instance();
                    if (PbLLoopStartPosition == PbLLoopEndPosition) {
                        // The button is released before it is disabled, so it is not left pressed
                        // with no loop behind it. When there is a loop, the button is only enabled
                        // and its pressed state is left as it is.
                        mur->SetBoutonEnfonce(MurCartouches::Bouton::Loop, n, false);
                        mur->SetBoutonActif(MurCartouches::Bouton::Loop, n, false);
                    } else {
                        mur->SetBoutonActif(MurCartouches::Bouton::Loop, n, true);
                    }
                });
                err.Pas(65, [&] { Lib_DirectX::PreparerPointsAuDela(n, 0, r->FadeInPosition); });
            }
            break;
        case kPointeurHook:
            r->HookStartPosition = PbLHookStartPosition;
            r->HookEndPosition = PbLHookEndPosition;
            if (bMur) {
                err.Pas(70, [&] {
                    MurCartouches* mur = MurCartouches::instance();
                    if (PbLHookStartPosition == PbLHookEndPosition) {
                        // Without a hook the box is hidden and its value cleared, so no hidden
                        // tick remains. With one, the box is shown and its value left alone.
                        mur->SetCaseVisible(MurCartouches::Case::Hook, n, false);
                        mur->SetCaseValeur(MurCartouches::Case::Hook, n, 0);
                    } else {
                        mur->SetCaseVisible(MurCartouches::Case::Hook, n, true);
                    }
                });
                err.Pas(75, [&] { Lib_DirectX::PreparerPointsAuDela(n, 0, r->FadeInPosition); });
            }
            break;
        default:
            break;
    }
}

// ---- The players menu ------------------------------------------------------------------------------

void FrmMenu::MnuPlayer_Click(int16_t Index)
{
    Lib_Public::GestionErreur err(Tag("MnuPlayer_Click"));
    const FenetresPlayers& f = fenetresPlayers();
    err.Pas(10, [&] {
        switch (Index) {
            case 0:
                // When the video window is already open, the click brings it forward together with
                // the mixer. Otherwise it loads the window and shows it alone.
                if (PbBFrmMainVideoOuverte) {
                    lancer(f.MontrerVideo, "Frm_MainVideo");
                    lancer(f.MontrerVideoMixer, "FrmVideoMixer");
                } else {
                    lancer(f.ChargerVideo, "Frm_MainVideo");
                    lancer(f.MontrerVideo, "Frm_MainVideo");
                }
                break;
            case 1:
                // Loading depends on the flag, but showing does not: a window that is already open
                // is shown again.
                if (!PbBFrmWebRadiosOuverte)
                    lancer(f.ChargerWebRadios, "FrmWebRadios");
                lancer(f.MontrerWebRadios, "FrmWebRadios");
                break;
            default:
                break;
        }
    });
}
