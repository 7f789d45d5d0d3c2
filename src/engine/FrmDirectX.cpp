#include "engine/FrmDirectX.h"

#include <cmath>
#include <optional>

#include <QCoreApplication>
#include <QLabel>
#include <QTimer>

#include "carts/FrmMsg.h"
#include "carts/MurCartouches.h"
#include "carts/TypeCartouche.h"
#include "common/Lib_Public.h"
#include "common/Lib_Systeme.h"
#include "common/PathMap.h"
#include "devices/Frm05_MIDI.h"
#include "devices/Lib_MIDI.h"
#include "engine/Lib_DirectX.h"
#include "engine/Lib_Trelvin.h"
#include "engine/SortiesAudio.h"
#include "platform/player/Amp3dj.h"
#include "platform/player/AudioOutput.h"
#include "settings/FrmSetup.h"
#include "settings/Reglages.h"

using Lib_Public::GestionErreur;
using Lib_Public::TraceLog;
using Lib_Trelvin::LibNoCart;

bool PbBFrmDirectXOuverte = false;
bool PbBSonCharge = false;

namespace {

// The options' "modified" flag as the operator left it while the engine sets the outputs up
// (nothing: no set-up runs).
std::optional<bool> g_modifieParLOperateur;

// Notes the flag for the time of one set-up of the outputs; a set-up run inside another keeps the
// first one's note.
class ReglagesDuMoteur {
public:
    explicit ReglagesDuMoteur(bool bModifie) : premier_(!g_modifieParLOperateur)
    {
        if (premier_)
            g_modifieParLOperateur = bModifie;
    }
    ~ReglagesDuMoteur()
    {
        if (premier_)
            g_modifieParLOperateur.reset();
    }
    ReglagesDuMoteur(const ReglagesDuMoteur&) = delete;
    ReglagesDuMoteur& operator=(const ReglagesDuMoteur&) = delete;

private:
    bool premier_;
};

QString tagDe(const char* sHandler)
{
    return QStringLiteral("FrmDirectX:") + QLatin1String(sHandler);
}

// Resets one record of an array; an index out of range is the caller's failure.
template <size_t N>
void reinitialiser(std::array<TypeCartouche, N>& tableau, int16_t nIndex, const char* sHandler)
{
    GestionErreur err(tagDe(sHandler));
    err.Pas(10, [&] {
        if (nIndex < 0 || static_cast<size_t>(nIndex) >= N)
            Lib_Public::Err_Raise(9);
        // Every field goes back to the empty state, the export texts and a pending clicked start
        // included: what the previous content left must not follow a new sound.
        tableau[static_cast<size_t>(nIndex)] = TypeCartouche{};
    });
}

}  // namespace

FrmDirectX* FrmDirectX::instance()
{
    static FrmDirectX* fenetre = new FrmDirectX();
    return fenetre;
}

namespace {
// The engine reaches its players through its holder: its first reference makes this form, as a
// reference of the form did. It fills the options window's output controls and sends on its UDP
// output lines through these hooks, which reach that window as the engine did (its first reference
// loads it).
const bool g_hoteMoteur = [] {
    HoteMoteur::SetFabrique([] { FrmDirectX::instance(); });
    HoteMoteur& moteur = HoteMoteur::AEcrire();
    moteur.AfficherPeripheriques = [](int16_t nSortie, const QStringList& sEntrees) {
        VbComboBox* liste = FrmSetup::instance()->ComboPeripheriqueOut[static_cast<size_t>(nSortie)];
        liste->Clear();
        // Item data: the device number, which is also the item's index.
        for (int d = 0; d < sEntrees.size(); ++d)
            liste->AddItem(sEntrees[d], d);
    };
    moteur.ChoisirPeripherique = [](int16_t nSortie, int16_t nDevice) {
        FrmSetup::instance()->ComboPeripheriqueOut[static_cast<size_t>(nSortie)]->setListIndex(nDevice);
    };
    moteur.SetNiveauAnalogique = [](int16_t nSortie, int32_t nNiveau) {
        FrmSetup::instance()->SliderAnalogLevelOut[static_cast<size_t>(nSortie)]->setValue(nNiveau);
    };
    moteur.SetNiveauASIO = [](int16_t nColonne, int32_t nNiveau) {
        FrmSetup::instance()->SliderASIOLevelOut[static_cast<size_t>(nColonne)]->setValue(nNiveau);
    };
    moteur.NiveauASIO = [](int16_t nColonne) {
        return static_cast<int32_t>(
            FrmSetup::instance()->SliderASIOLevelOut[static_cast<size_t>(nColonne)]->value());
    };
    moteur.ViderCanauxASIO = [](int16_t nColonne) {
        FrmSetup::instance()->ListAsioOutputChannels[static_cast<size_t>(nColonne)]->Clear();
    };
    moteur.AjouterCanalASIO = [](int16_t nColonne, const QString& sCanal) {
        FrmSetup::instance()->ListAsioOutputChannels[static_cast<size_t>(nColonne)]->AddItem(sCanal);
    };
    moteur.ActiverCanauxASIO = [](int16_t nColonne, bool bActif) {
        FrmSetup::instance()->ListAsioOutputChannels[static_cast<size_t>(nColonne)]->setEnabled(bActif);
    };
    moteur.ChoisirCanalASIO = [](int16_t nColonne, int32_t nCanal) {
        FrmSetup::instance()->ListAsioOutputChannels[static_cast<size_t>(nColonne)]->setListIndex(nCanal);
    };
    moteur.EnvoyerUDP = [](int16_t nLigne, const QString& sDonnees) {
        FrmSetup* setup = FrmSetup::instance();
        setup->TexteUDPDonneeEnvoyees[static_cast<size_t>(nLigne)]->setText(sDonnees);
        setup->SendUDP(nLigne, false);
    };
    return true;
}();
}  // namespace

bool FrmDirectX::ReglagesModifiesParLOperateur()
{
    return g_modifieParLOperateur.value_or(PbBSetupModifie);
}

void FrmDirectX::Load()
{
    FrmDirectX* fenetre = instance();
    if (fenetre->charge_)
        return;
    fenetre->charge_ = true;
    fenetre->Form_Load();
}

void FrmDirectX::Unload(int Cancel)
{
    FrmDirectX* fenetre = instance();
    if (!fenetre->charge_)
        return;
    fenetre->Form_Unload(Cancel);
    if (Cancel == 0)
        fenetre->charge_ = false;
}

FrmDirectX::FrmDirectX()
    : Amp3dj(HoteMoteur::AEcrire().Amp3dj),
      Amp3djPreEcoute(HoteMoteur::AEcrire().Amp3djPreEcoute),
      Suivi(HoteMoteur::AEcrire().Suivi)
{
    setObjectName(QStringLiteral("FrmDirectX"));
    for (int i = 0; i < 24; ++i) {
        const auto index = static_cast<int16_t>(i);
        auto* controle = new ::Amp3dj(this);
        Amp3dj[static_cast<size_t>(i)] = controle;
        connect(controle, &::Amp3dj::SoundLoaded, this,
                [this, index](int16_t p, int32_t info) { Amp3dj_SoundLoaded(index, p, info); });
        connect(controle, &::Amp3dj::SoundPlaying, this,
                [this, index](int16_t p) { Amp3dj_SoundPlaying(index, p); });
        connect(controle, &::Amp3dj::SoundPaused, this,
                [this, index](int16_t p) { Amp3dj_SoundPaused(index, p); });
        connect(controle, &::Amp3dj::SoundStopped, this,
                [this, index](int16_t p) { Amp3dj_SoundStopped(index, p); });
        connect(controle, &::Amp3dj::SoundDone, this,
                [this, index](int16_t p) { Amp3dj_SoundDone(index, p); });
        connect(controle, &::Amp3dj::SoundClosed, this,
                [this, index](int16_t p) { Amp3dj_SoundClosed(index, p); });
        connect(controle, &::Amp3dj::VolumeSlideCompleted, this,
                [this, index](int16_t p, int16_t) { Amp3dj_VolumeSlideCompleted(index, p); });
        connect(controle, &::Amp3dj::TriggerReached, this, [this, index](int16_t p, int32_t n) {
            Amp3dj_TriggerReached(index, p, static_cast<int16_t>(n));
        });
        connect(controle, &::Amp3dj::SoundDurationChanged, this,
                [this, index](int16_t p, int32_t ms) { Amp3dj_SoundDurationChanged(index, p, ms); });
        auto* statut = new StateLabel(this);
        LabelCartStatus[static_cast<size_t>(i)] = statut;
        // The wall's copy of the status is current before anything handles the change.
        connect(statut, &StateLabel::Change, this,
                [statut, index] { MurCartouches::Signaux()->NoterCartStatus(index, statut->Caption()); });
        connect(statut, &StateLabel::Change, this, [this, index] { LabelCartStatus_Change(index); });
        LabelLDStatus[static_cast<size_t>(i)] = new StateLabel(this);
    }
    for (auto& label : LabelVideoStatus)
        label = new StateLabel(this);
    Amp3djPreEcoute = new ::Amp3dj(this);
    connect(
        ::Amp3djLengths::instance(), &::Amp3djLengths::TrueLengthFound, this,
        [this](const QString& sFichier, int32_t lDuree) { Amp3djLengths_TrueLengthFound(sFichier, lDuree); });
    connect(Amp3djPreEcoute, &::Amp3dj::SoundLoaded, this,
            [this](int16_t p, int32_t info) { Amp3djPreEcoute_SoundLoaded(p, info); });
    TimerMain = new QTimer(this);
    TimerMain->setInterval(100);
    connect(TimerMain, &QTimer::timeout, this, &FrmDirectX::TimerMain_Timer);
    ListASIODevices1 = new VbListBox();
    for (int i = 0; i < 24; ++i) {
        const auto index = static_cast<int16_t>(i);
        auto* minuterie = new QTimer(this);
        minuterie->setSingleShot(true);
        connect(minuterie, &QTimer::timeout, this, [this, index] { TimerStartNext_Timer(index); });
        TimerStartNext[static_cast<size_t>(i)] = minuterie;
    }
    HoteMoteur& moteur = HoteMoteur::AEcrire();
    moteur.hWnd = hWnd();
    moteur.Charger = [] { FrmDirectX::Load(); };
    moteur.SetCartStatus = [this](int16_t nCartouche, const QString& sStatut) {
        LabelCartStatus[static_cast<size_t>(nCartouche)]->setCaption(sStatut);
    };
    moteur.AfficherPeripheriquesASIO = [this](const QStringList& sDescriptions) {
        ListASIODevices1->Clear();
        for (const QString& description : sDescriptions)
            ListASIODevices1->AddItem(description);
        if (ListASIODevices1->ListCount() > 0)
            ListASIODevices1->setListIndex(0);
    };
}

FrmDirectX::~FrmDirectX()
{
    delete ListASIODevices1;
}

// ---- Record resets ----------------------------------------------------------------------------

void FrmDirectX::InitCartouche(int16_t& nCartouche)
{
    reinitialiser(Cartouches, nCartouche, "InitCartouche");
}

void FrmDirectX::InitLD(int16_t& nSlot)
{
    reinitialiser(CartouchesLD, nSlot, "InitLD");
}

void FrmDirectX::InitVideoPlayer(int16_t& nPlayer)
{
    reinitialiser(CartouchesVideo, nPlayer, "InitVideoPlayer");
}

// ---- Player events ------------------------------------------------------------------------------

void FrmDirectX::Amp3dj_SoundLoaded(int16_t Index, int16_t nPlayer, int32_t /*nInfo*/)
{
    GestionErreur err(tagDe("Amp3dj_SoundLoaded"));
    err.Pas(10, [&] {
        TraceLog(-1, Index, nPlayer, QStringLiteral("======================"));
        TraceLog(-1, Index, nPlayer, QStringLiteral("SoundLoaded: Start: ") + LibNoCart(Index));
    });
    err.Pas(20, [&] {
        const int16_t colonne = Lib_Trelvin::DetermineNoCol(Index);
        const auto device = static_cast<int16_t>(Reglages::Courants().cart[colonne].device);
        if (Sorties().GetOutputDeviceDriverType(Index, device) != 1)
            return;
        // Refilling the channel list selects an entry, which the options window counts as a
        // change of the user's: it is not one.
        const bool modifie = PbBSetupModifie;
        TraceLog(-1, Index, nPlayer, QStringLiteral("GetOutputDeviceDriverType"));
        Lib_DirectX::Out_InitDirectX_EnumASIOOutputChannels(colonne, Index);
        PbBSetupModifie = modifie;
    });
    err.Pas(30, [&] {
        TraceLog(-1, Index, nPlayer, QStringLiteral("SoundLoaded: End : ") + LibNoCart(Index));
        TraceLog(-1, Index, nPlayer, QStringLiteral("====================="));
    });
    PbBSonCharge = true;
}

void FrmDirectX::Amp3dj_SoundDurationChanged(int16_t Index, int16_t nPlayer, int32_t nDurationMs)
{
    GestionErreur err(tagDe("Amp3dj_SoundDurationChanged"));
    if (Index < 0 || Index > 23) {
        err.Signaler(9);
        return;
    }
    err.Pas(10, [&] {
        TraceLog(-1, Index, nPlayer,
                 QStringLiteral("SoundDurationChanged: %1 ms: ").arg(nDurationMs) + LibNoCart(Index));
    });
    // The cart plays on its player 0; an empty cart has no duration to follow.
    if (nPlayer != 0 || MurCartouches::Signaux()->CartStatus(Index) == QStringLiteral("0"))
        return;
    PrendreDureeSon(Index, nDurationMs);
}

void FrmDirectX::Amp3djLengths_TrueLengthFound(const QString& sFichier, int32_t lDuree)
{
    GestionErreur err(tagDe("Amp3djLengths_TrueLengthFound"));
    // Found for the file as it stood when its decode began: one changed since is another sound.
    if (lDuree <= 0 || ::Amp3djLengths::TrueLengthMs(sFichier) != lDuree)
        return;
    for (int16_t n = 0; n < 24; ++n) {
        bool tient = false;
        err.Pas(10, [&] {
            const TypeCartouche& cartouche = Cartouches[static_cast<size_t>(n)];
            tient = MurCartouches::Signaux()->CartStatus(n) != QStringLiteral("0") &&
                    cartouche.SoundDuration != lDuree && !cartouche.File.Sound.trimmed().isEmpty() &&
                    PathMap::toLocal(cartouche.File.Sound.trimmed()) == sFichier;
        });
        if (!tient)
            continue;
        err.Pas(20, [&] {
            TraceLog(-1, n, 0, QStringLiteral("TrueLengthFound: %1 ms: ").arg(lDuree) + LibNoCart(n));
        });
        PrendreDureeSon(n, lDuree);
    }
}

void FrmDirectX::PrendreDureeSon(int16_t Index, int32_t nDurationMs)
{
    GestionErreur err(tagDe("PrendreDureeSon"));
    bool change = false;
    err.Pas(20, [&] { change = DureeSonReelle(Cartouches[static_cast<size_t>(Index)], nDurationMs); });
    if (!change)
        return;
    // The triggers placed from the cart's points move with them; a hook play keeps the start-next
    // trigger at the end of its hook.
    err.Pas(30, [&] {
        if (MurCartouches::instance()->CaseValeur(MurCartouches::Case::Hook, Index) != 1)
            Lib_DirectX::Out_AddTriggers(Index);
    });
    // The waveform and its markers are drawn again across the true length; the progress of a play
    // is painted over it again, from its start, at the next tick, which also counts the time left.
    // A cart at rest shows its new play duration.
    err.Pas(40, [&] {
        MurCartouches* mur = MurCartouches::instance();
        mur->ChargerCartoucheAfficherSpectre(Index);
        TypeCartouche& cartouche = Cartouches[static_cast<size_t>(Index)];
        cartouche.ProgressPixel = 0;
        cartouche.IntroPixel = 0;
        if (MurCartouches::Signaux()->CartStatus(Index) != QStringLiteral("3"))
            mur->AfficherChrono(Index, static_cast<int32_t>(std::nearbyint(cartouche.PlayDuration / 1000.0)));
    });
}

void FrmDirectX::Amp3djPreEcoute_SoundLoaded(int16_t nPlayer, int32_t /*nInfo*/)
{
    GestionErreur err(tagDe("Amp3djPreEcoute_SoundLoaded"));
    err.Pas(10, [&] { TraceLog(-1, -1, nPlayer, QStringLiteral("Amp3djPreEcoute_SoundLoaded")); });
    PbBSonCharge = true;
}

void FrmDirectX::Amp3dj_SoundPlaying(int16_t Index, int16_t nPlayer)
{
    GestionErreur err(tagDe("Amp3dj_SoundPlaying"));
    err.Pas(10, [&] {
        TraceLog(-1, Index, nPlayer, QStringLiteral("SoundPlaying: ") + LibNoCart(Index));
        // The event is posted: a paused cart resumed for its stop is reloaded before the event
        // arrives, and its new sound, which does not play, must not show as playing.
        const int32_t etat = Amp3dj[static_cast<size_t>(Index)]->GetPlayerStatus(nPlayer);
        if (etat != ::Amp3dj::Playing && etat != ::Amp3dj::Paused) {
            TraceLog(-1, Index, nPlayer,
                     QStringLiteral("SoundPlaying: earlier start, no action: ") + LibNoCart(Index));
            return;
        }
        LabelCartStatus[static_cast<size_t>(Index)]->setCaption(QStringLiteral("3"));
    });
}

void FrmDirectX::Amp3dj_SoundPaused(int16_t Index, int16_t nPlayer)
{
    GestionErreur err(tagDe("Amp3dj_SoundPaused"));
    // The status stays "3" while paused.
    err.Pas(10, [&] { TraceLog(-1, Index, nPlayer, QStringLiteral("SoundPaused: ") + LibNoCart(Index)); });
}

void FrmDirectX::Amp3dj_SoundStopped(int16_t Index, int16_t nPlayer)
{
    GestionErreur err(tagDe("Amp3dj_SoundStopped"));
    err.Pas(10, [&] { TraceLog(-1, Index, nPlayer, QStringLiteral("SoundStopped: ") + LibNoCart(Index)); });
    bool perime = false;
    err.Pas(20, [&] { perime = Suivi.ArretPerime(Index, nPlayer); });
    if (perime) {
        // The cart was loaded again since this stop: the new sound is neither closed nor marked.
        err.Pas(30, [&] {
            TraceLog(-1, Index, nPlayer,
                     QStringLiteral("SoundStopped: earlier sound, no action: ") + LibNoCart(Index));
        });
        return;
    }
    err.Pas(40, [&] { LabelCartStatus[static_cast<size_t>(Index)]->setCaption(QStringLiteral("1")); });
    err.Pas(50, [&] { Lib_DirectX::Out_CloseSound(Index, nPlayer, err.Tag()); });
}

void FrmDirectX::Amp3dj_SoundDone(int16_t Index, int16_t nPlayer)
{
    GestionErreur err(tagDe("Amp3dj_SoundDone"));
    err.Pas(10, [&] { TraceLog(-1, Index, nPlayer, QStringLiteral("SoundDone: ") + LibNoCart(Index)); });
    // A sound that ends during the fade of its stop ends the fade: what waited for it runs.
    err.Pas(15, [&] { Suivi.TerminerFonduArret(Index, nPlayer); });
    err.Pas(20, [&] { MurCartouches::instance()->Btn_Stop_Click(Index, err.Tag() + QStringLiteral(":I")); });
}

void FrmDirectX::Amp3dj_SoundClosed(int16_t Index, int16_t nPlayer)
{
    GestionErreur err(tagDe("Amp3dj_SoundClosed"));
    err.Pas(10, [&] { TraceLog(-1, Index, nPlayer, QStringLiteral("SoundClosed: ") + LibNoCart(Index)); });
    err.Pas(20, [&] { MurCartouches::instance()->Btn_Stop_Click(Index, err.Tag() + QStringLiteral(":H")); });
}

void FrmDirectX::Amp3dj_VolumeSlideCompleted(int16_t Index, int16_t nPlayer)
{
    GestionErreur err(tagDe("Amp3dj_VolumeSlideCompleted"));
    float niveau = 0.0f;
    err.Pas(10, [&] {
        // The fade envelope, not the player volume: exactly 100 at the end of a fade-in whatever
        // the cart's level.
        Amp3dj[static_cast<size_t>(Index)]->StreamVolumeLevelGet(nPlayer, niveau, 0);
        TraceLog(-1, Index, nPlayer,
                 QStringLiteral("VolumeSlideCompleted: Level: ") + QString::number(niveau) +
                     QStringLiteral(" : ") + LibNoCart(Index));
    });
    if (niveau == 100.0f) {
        err.Pas(20, [&] { Lib_DirectX::CouperAutresCartouches(Index); });
        return;
    }
    err.Pas(30, [&] {
        const int32_t r = Amp3dj[static_cast<size_t>(Index)]->StopSound(nPlayer);
        if (r == 0)
            Suivi.NoterArret(Index, nPlayer);
        TraceLog(-1, Index, nPlayer, QStringLiteral("StopSound|Sub: ") + err.Tag());
        if (r != 0 && r != -100 && r != -1)
            Lib_DirectX::AfficherErreurVODeveve(r, Index, nPlayer, QStringLiteral("StopSound"), err.Tag(),
                                                true);
    });
    // The sound is silent and stopped: a reload that waited for the fade's end runs now.
    err.Pas(40, [&] { Suivi.TerminerFonduArret(Index, nPlayer); });
}

// ---- Status labels ------------------------------------------------------------------------------

void FrmDirectX::LabelCartStatus_Change(int16_t Index)
{
    if (PbBQuitterApplication)
        return;
    GestionErreur err(tagDe("LabelCartStatus_Change"));
    err.Pas(10, [&] {
        if (!PbBMIDIConnecte)
            return;
        Lib_MIDI::LaunchPad_Mini_CheckCartouchier(Index);
        Lib_MIDI::LaunchPad_Mini_SendChaineOut();
    });
}

// ---- Load and unload ----------------------------------------------------------------------------

void FrmDirectX::Form_Load()
{
    GestionErreur err(tagDe("Form_Load"));
    err.Pas(10, [&] { TraceLog(0, -1, -1, err.Tag() + QStringLiteral(": Start")); });
    secondeHorloge_ = -1;
    // The initialisation sets options controls, whose handlers would mark the options modified:
    // the engine's own changes are not the user's.
    const bool modifie = PbBSetupModifie;
    std::optional<ReglagesDuMoteur> note(std::in_place, modifie);
    // Devices that come during the set-up (a server that answers while the notice of a start
    // without devices is shown) are set up right after it.
    err.Pas(15, [&] { player::setOutputsAddedHook([this] { Sorties_Ajoutees(); }); });
    initSortiesEnCours_ = true;
    err.Pas(20, [&] { Lib_DirectX::Out_InitDirectX(); });
    initSortiesEnCours_ = false;
    for (int16_t c = 0; c < 24; ++c) {
        int16_t cartouche = c;
        err.Pas(30, [&] { InitCartouche(cartouche); });
    }
    PbBSetupModifie = modifie;
    note.reset();
    err.Pas(40, [&] { TimerMain->start(); });
    err.Pas(45, [&] {
        player::setJackServerHook([this](bool retour) { ServeurJack_Change(retour); });
        player::setJackLibraryHook([this](bool bloquee) { BibliothequeJack_Change(bloquee); });
    });
    PbBFrmDirectXOuverte = true;
    if (repriseEnAttente_)
        err.Pas(47, [&] { ReprendreSorties(); });
    err.Pas(50, [&] { TraceLog(0, -1, -1, err.Tag() + QStringLiteral(": End")); });
}

void FrmDirectX::Form_Unload(int& Cancel)
{
    if (Cancel != 0)
        return;
    GestionErreur err(tagDe("Form_Unload"));
    err.Pas(10, [&] {
        player::setJackServerHook(nullptr);
        player::setJackLibraryHook(nullptr);
        player::setOutputsAddedHook(nullptr);
        TimerMain->stop();
        for (QTimer* minuterie : TimerStartNext)
            minuterie->stop();
    });
    err.Pas(20, [&] {
        Amp3djPreEcoute->ResetEngine();
        QCoreApplication::processEvents();
        Amp3djPreEcoute->ResetControl(1, hWnd(), 0, 0, 0, 0);
    });
    for (int16_t i = 0; i < 24; ++i) {
        err.Pas(30, [&] {
            if (PbBFrmMsgOuverte == 0)
                return;
            FrmMsg::instance()->LabelMsgInit->setText(QStringLiteral("Trelvin: Fermeture en cours: ") +
                                                      objectName() +
                                                      QStringLiteral(" %1/%2").arg(i + 1).arg(Amp3dj.size()));
            QCoreApplication::processEvents();
        });
        for (int16_t p = 0; p <= 1; ++p)
            err.Pas(40,
                    [&] { Lib_DirectX::Out_StopSound(i, p, -1, -1, 0, err.Tag() + QStringLiteral(":A")); });
        err.Pas(50, [&] {
            const int16_t d = SortiesCartouches[static_cast<size_t>(i)].Device;
            Amp3dj[static_cast<size_t>(i)]->ResetControl(2, hWnd(), d, d, d, d);
        });
        err.Pas(60, [] { QCoreApplication::processEvents(); });
    }
    PbBFrmDirectXOuverte = false;
}

void FrmDirectX::Sorties_Ajoutees()
{
    GestionErreur err(tagDe("Sorties_Ajoutees"));
    repriseEnAttente_ = true;
    // The start that found no device goes on past its notice, and sets the devices up after it.
    err.Pas(10, [&] { Lib_DirectX::Out_InitDirectX_FermerAvisSansSortie(); });
    if (!initSortiesEnCours_)
        err.Pas(20, [&] { ReprendreSorties(); });
}

void FrmDirectX::ReprendreSorties()
{
    GestionErreur err(tagDe("ReprendreSorties"));
    while (repriseEnAttente_ && !initSortiesEnCours_) {
        repriseEnAttente_ = false;
        TraceLog(-1, -1, -1,
                 QStringLiteral("Output devices came: the outputs are set up again : ") + err.Tag());
        // The engine's own settings of the options window are not the user's changes.
        const bool modifie = PbBSetupModifie;
        const ReglagesDuMoteur note(modifie);
        initSortiesEnCours_ = true;
        err.Pas(10, [&] { Lib_DirectX::Out_InitDirectX(true); });
        initSortiesEnCours_ = false;
        PbBSetupModifie = modifie;
    }
    if (!retourEnAttente_ || repriseEnAttente_)
        return;
    retourEnAttente_ = false;
    if (player::jackOutputsReady())
        ServeurJack_Change(true);
}

void FrmDirectX::ServeurJack_Change(bool bRetour)
{
    GestionErreur err(tagDe("ServeurJack_Change"));
    // A return told while the outputs are being set up is told once they exist.
    retourEnAttente_ = bRetour && (initSortiesEnCours_ || repriseEnAttente_);
    if (retourEnAttente_)
        return;
    err.Pas(10, [&] {
        // The rate it runs at now, which every player follows (a studio's server may come back at
        // another one).
        if (bRetour)
            TraceLog(
                -1, -1, -1,
                QStringLiteral("JACK: The audio server is back: the outputs are connected again, at %1 Hz : ")
                        .arg(player::jackServerRate()) +
                    err.Tag());
        else
            Lib_Public::TraceLogEncadre(
                -1, -1, -1,
                QStringLiteral("Err: JACK: The audio server went away: nothing plays on its "
                               "outputs until it returns |Sub: ") +
                    err.Tag(),
                QStringLiteral("+"), true);
    });
}

void FrmDirectX::BibliothequeJack_Change(bool bBloquee)
{
    GestionErreur err(tagDe("BibliothequeJack_Change"));
    err.Pas(10, [&] {
        if (!bBloquee) {
            TraceLog(-1, -1, -1,
                     QStringLiteral("JACK: The audio library lets clients open again: the outputs come : ") +
                         err.Tag());
            return;
        }
        Lib_Public::TraceLogEncadre(
            -1, -1, -1,
            QStringLiteral(
                "Err: JACK: The audio library lets no client open (its database at /dev/shm/jack_db-* "
                "is held by a process that ended holding it?): no output until it does |Sub: ") +
                err.Tag(),
            QStringLiteral("+"), true);
    });
}

void FrmDirectX::Form_KeyDown(int16_t KeyCode, int16_t Shift)
{
    GestionErreur err(tagDe("Form_KeyDown"));
    err.Pas(10, [&] {
        bool utilisee = false;
        bool depuisReseau = false;
        MurCartouches::instance()->GestionClavier(KeyCode, Shift, utilisee, nullptr, err.Tag(), depuisReseau);
    });
}

void FrmDirectX::Form_KeyUp(int16_t /*KeyCode*/, int16_t Shift)
{
    Lib_Systeme::TouchesEnfoncees(Shift);
}
