// Engine initialisation and outputs: the player control's version, the output devices in the
// options window, SortiesCartouches, the initialised, routed and levelled controls; the channel
// list of a column on a device with channels; the sound-editor control's version.
#include <algorithm>
#include <set>
#include <vector>

#include "carts/MurCartouches.h"
#include "carts/TypeCartouche.h"
#include "common/Lib_Public.h"
#include "common/Lib_Systeme.h"
#include "common/VbMsgBox.h"
#include "common/VbNumber.h"
#include "engine/HoteMoteur.h"
#include "engine/Lib_DirectX.h"
#include "engine/Lib_Trelvin.h"
#include "engine/SortiesAudio.h"
#include "platform/player/Amp3dj.h"
#include "platform/soundeditor/ActiveSoundEditor.h"
#include "settings/Reglages.h"

using Lib_Public::GestionErreur;
using Lib_Public::TraceLog;

namespace Lib_DirectX {
namespace {

const QString kTagInit = QStringLiteral("Lib_DirectX:Out_InitDirectX");
const QString kSuffixeInit = QStringLiteral(" : ") + kTagInit;
const QString kAvisSansSortie = QStringLiteral("Aucune sortie audio n'a été détectée ou n'est connectée.");

// What the last set-up left ready: a control initialised on its device (-1: none), for a later
// set-up on a longer list to leave it alone.
struct Pret {
    std::array<int16_t, 24> cartouche;
    bool preEcoute = false;
    Pret() { cartouche.fill(-1); }
};
Pret& etatPret()
{
    static Pret p;
    return p;
}

// Tries of a control's initialisation in the path of the devices with channels, one after the
// other without a pause.
constexpr int kEssaisPreEcouteAsio = 3;

// A stored number: its leading number rounded half to even into 16 bits (overflow: failure 6).
int16_t lireNombre(const QString& sFichier,
                   const QString& sSection,
                   const QString& sCle,
                   const QString& sDefaut)
{
    const auto valeur = Vb::CInt(Vb::Val(Lib_Systeme::LectureIni(sFichier, sSection, sCle, sDefaut)));
    if (!valeur)
        Lib_Public::Err_Raise(6);
    return *valeur;
}

// The leading number of a version text read up to its second point: "07.02.015" gives 7.02.
float versionDe(const QString& sVersion)
{
    const QStringList parties = sVersion.trimmed().split(u'.');
    QString texte = parties.value(0);
    if (parties.size() > 1)
        texte += QStringLiteral(".") + parties.value(1);
    return static_cast<float>(Vb::Val(texte));
}

void avertirDriver(const QString& sPeripherique)
{
    Vb::MsgBox(QStringLiteral("Le périphérique choisi (") + sPeripherique +
                   QStringLiteral(") ne possède pas de driver valide"),
               Vb::vbExclamation + Vb::vbMsgBoxSetForeground, MurCartouches::instance()->Caption());
}

// The state of one start-up: which devices already failed twice (no second wait for them) and
// which columns already had their message about a device without a valid driver.
struct EtatInit {
    std::vector<SortiesAudio::Peripherique> peripheriques;
    std::set<int16_t> devicesEnEchec;
    std::array<bool, 4> colonneAvertie{};

    QString description(int16_t d) const
    {
        return d >= 0 && d < static_cast<int16_t>(peripheriques.size())
                   ? peripheriques[static_cast<size_t>(d)].Description
                   : QString();
    }
};

// The initialisation of cart control c on device d, with one retry after a wait of 6 s that
// handles window events. A device that already failed so gets no retry and no wait, so that a
// missing device costs one wait, not one per cart. True when the control is ready.
bool initialiserCartouche(EtatInit& etat, GestionErreur& err, int16_t c, int16_t d, bool bAsio)
{
    SortiesAudio& sorties = Sorties();
    const QString suffixe = bAsio ? QString() : kSuffixeInit;
    int32_t r = sorties.InitDJSystem(c, 2, d);
    if (bAsio)
        TraceLog(-1, c, -1, QStringLiteral("InitDJSystem") + kSuffixeInit);
    if (r > 0)
        return true;
    if (etat.devicesEnEchec.count(d)) {
        TraceLog(-1, c, -1,
                 QStringLiteral("Err: Init Sound Card |Device failed already: Selected Device: %1 |").arg(d) +
                     etat.description(d) + suffixe);
        return false;
    }
    err.Pas(200, [&] {
        sorties.ResetEngine(c);
        if (bAsio)
            TraceLog(-1, c, -1, QStringLiteral("ResetEngine") + kSuffixeInit);
        sorties.ResetControl(c, 2, d);
        if (bAsio)
            TraceLog(-1, c, -1, QStringLiteral("ResetControl") + kSuffixeInit);
        TraceLog(
            -1, c, -1,
            QStringLiteral("Err: Init Sound Card |New try in few seconds: Selected Device: %1 |").arg(d) +
                etat.description(d) + suffixe);
        Lib_Systeme::WaitOnDuration(6000);
        TraceLog(-1, c, -1, QStringLiteral("Err: Init Sound Card |New try Now"));
        r = sorties.InitDJSystem(c, 2, d);
    });
    if (r > 0)
        return true;
    etat.devicesEnEchec.insert(d);
    return false;
}

// Routes both players of cart c; a device without a valid driver is told once per column.
void routerCartouche(EtatInit& etat, int16_t c, int16_t d, bool bAsio)
{
    const int16_t colonne = Lib_Trelvin::DetermineNoCol(c);
    const QString membre = ControlVersion >= 5 ? QStringLiteral("StreamOutputDeviceSet")
                                               : QStringLiteral("SetPlayerOutputDevice");
    const int32_t r = Sorties().StreamOutputDeviceSet(SortiesAudio::Cible::Cartouche, c, d);
    if (bAsio)
        for (int16_t p = 0; p <= 1; ++p)
            TraceLog(-1, c, p, membre + kSuffixeInit);
    if (r == -22) {
        if (!etat.colonneAvertie[static_cast<size_t>(colonne)]) {
            etat.colonneAvertie[static_cast<size_t>(colonne)] = true;
            avertirDriver(Reglages::Courants().cart[static_cast<size_t>(colonne)].deviceName);
        }
    } else if (r < 0) {
        AfficherErreurVODeveve(r, c, 0, membre, kTagInit, true);
    }
}

// Player 0 of the pre-listen control on device 0; a device without a valid driver is ignored.
void routerPreEcoute()
{
    const int32_t r = Sorties().StreamOutputDeviceSet(SortiesAudio::Cible::PreEcoute, 0, 0);
    if (r < 0 && r != -22)
        AfficherErreurVODeveve(r, -1, 0, QStringLiteral("StreamOutputDeviceSet"), kTagInit, true);
}

// Cart c ready on device d; on a set-up again its sound is loaded anew once all are.
void noterPret(int16_t c, int16_t d, std::vector<int16_t>& aRecharger, bool bReprise)
{
    etatPret().cartouche[static_cast<size_t>(c)] = d;
    if (bReprise)
        aRecharger.push_back(c);
}

// The sounds of the carts set up again, loaded on their players as the bank's load does. A cart
// whose sound never reached a player (its load came before any output: the load failed, the cart
// stayed empty, its buttons off) goes through the wall's own loader, which shows it and enables its
// buttons: every order that starts a cart (network, pad, keyboard, mouse) finds it as after a load
// on a player that was there.
void recharger(GestionErreur& err, const std::vector<int16_t>& aRecharger)
{
    for (const int16_t c : aRecharger)
        err.Pas(400, [&] {
            const TypeCartouche& cartouche = Cartouches[static_cast<size_t>(c)];
            if (cartouche.File.Sound.trimmed().isEmpty())
                return;
            if (Vb::Val(MurCartouches::Signaux()->CartStatus(c)) == 0) {
                MurCartouches::instance()->ChargerCartouche(c);
                return;
            }
            int32_t fonduSortie = 0;
            const auto niveau = static_cast<float>(
                Reglages::Courants().cart[static_cast<size_t>(Lib_Trelvin::DetermineNoCol(c))].analogLevel);
            Out_LoadSound(c, 0, cartouche.File.Sound, cartouche.FadeInPosition, cartouche.FadeInDuration,
                          niveau, kTagInit, fonduSortie);
        });
}

}  // namespace

void Out_InitDirectX_FermerAvisSansSortie()
{
    Vb::CloseBoxes(kAvisSansSortie);
}

void Out_InitDirectX(bool bReprise)
{
    GestionErreur err(kTagInit);
    EtatInit etat;
    if (!bReprise)
        etatPret() = Pret{};
    // A control left ready on the device it is set up on again keeps its players and its sound.
    const Pret avant = etatPret();
    auto garde = [&](int16_t c) {
        return bReprise && avant.cartouche[static_cast<size_t>(c)] >= 0 &&
               avant.cartouche[static_cast<size_t>(c)] == SortiesCartouches[static_cast<size_t>(c)].Device;
    };
    std::vector<int16_t> aRecharger;
    // The first reference of the options window loads it: the whole settings file is read first.
    Reglages::Courants();
    HoteMoteur& hote = HoteMoteur::instance();
    const QString fichier = Reglages::FichierSettings();
    SortiesAudio& sorties = Sorties();

    // The player control is the program's own layer: its version text stands for the file's.
    ControlVersion = 0.0f;
    err.Pas(10, [&] {
        const QString version = ::Amp3dj::VersionText();
        ControlVersion = versionDe(version);
        TraceLog(-1, -1, -1,
                 QStringLiteral("File: Amp3dj ") + version + QStringLiteral(" |ControlVersion: ") +
                     QString::number(static_cast<double>(ControlVersion)));
    });

    err.Pas(20, [&] {
        const int16_t premier = Reglages::Courants().asio.premier;
        if (premier == 1)
            sorties.SetOutputDevicesOrder(3);
        else if (premier == 0)
            sorties.SetOutputDevicesOrder(0);
    });
    err.Pas(30, [&] {
        etat.peripheriques = sorties.Peripheriques();
        NbPeripheriquesSortie = static_cast<int16_t>(etat.peripheriques.size());
        NbPeripheriquesASIO = static_cast<int16_t>(std::max(0, sorties.DeviceGetCount()));
        TraceLog(-1, -1, -1,
                 QStringLiteral("GetOutputDevicesCount: %1 ASIO.DeviceGetCount: %2")
                         .arg(NbPeripheriquesSortie)
                         .arg(NbPeripheriquesASIO) +
                     kSuffixeInit);
    });
    if (etat.peripheriques.empty()) {
        if (!bReprise)
            err.Pas(40, [&] {
                Vb::MsgBox(kAvisSansSortie, Vb::vbExclamation + Vb::vbMsgBoxSetForeground,
                           MurCartouches::instance()->Caption());
            });
        return;
    }

    // ---- The six outputs of the settings file ----
    for (int i = 0; i < 6; ++i) {
        const auto sortie = static_cast<int16_t>(i);
        const QString section = QStringLiteral("Cart_") + QChar(static_cast<char16_t>(u'A' + i));
        // The entries of the output's device list in the options window: entry d is device d.
        QStringList liste;
        err.Pas(50, [&] {
            for (const SortiesAudio::Peripherique& p : etat.peripheriques) {
                if (p.TypeDriver == 1)
                    liste << QStringLiteral("[ASIO] ") + p.Description + QStringLiteral(" (") +
                                 QString::number(p.NbHautParleurs) + QStringLiteral(" speakers)");
                else
                    liste << p.Description;
            }
            HoteMoteur::Appeler(hote.AfficherPeripheriques, sortie, liste);
        });
        int16_t device = 0, niveau = 0, canal = 0, niveauAsio = 90;
        err.Pas(60, [&] {
            device = lireNombre(fichier, section, QStringLiteral("Device"), QStringLiteral("0"));
        });
        err.Pas(70, [&] {
            niveau = lireNombre(fichier, section, QStringLiteral("AnalogLevel"), QStringLiteral("0"));
        });
        err.Pas(80, [&] {
            canal = lireNombre(fichier, section, QStringLiteral("NoChannelASIO"), QStringLiteral("0"));
        });
        err.Pas(90, [&] {
            niveauAsio = lireNombre(fichier, section, QStringLiteral("LevelASIO"), QStringLiteral("90"));
        });
        err.Pas(100, [&] {
            // The device is found again by its name when the list order changed since the save;
            // without a name (or when it is gone) the stored number, brought into the list, holds.
            const QString nom =
                Lib_Systeme::LectureIni(fichier, section, QStringLiteral("DeviceName"), QString());
            const auto parNom = nom.isEmpty() ? -1 : liste.indexOf(nom);
            if (parNom >= 0) {
                if (parNom != device)
                    TraceLog(-1, -1, -1,
                             QStringLiteral("Warning: Output device found by its name: ") + nom +
                                 QStringLiteral(" |Device: %1 -> %2 |Section: ").arg(device).arg(parNom) +
                                 section);
                device = static_cast<int16_t>(parNom);
                return;
            }
            if (!nom.isEmpty())
                TraceLog(-1, -1, -1,
                         QStringLiteral("Warning: Output device not found by its name: ") + nom +
                             QStringLiteral(" |Device: %1 |Section: ").arg(device) + section);
            if (device < 0)
                device = 0;
            if (device > liste.size() - 1)
                device = static_cast<int16_t>(liste.size() - 1);
        });
        if (i < 4) {
            for (int c = 6 * i; c < 6 * i + 6; ++c) {
                TypeSortieCartouche& sortie = SortiesCartouches[static_cast<size_t>(c)];
                sortie.NbDevices = NbPeripheriquesSortie;
                sortie.Device = device;
                sortie.ASIO = etat.peripheriques[static_cast<size_t>(device)].TypeDriver == 1 ? 1 : 0;
                sortie.NoChannelASIO = canal;
                sortie.LevelASIO = niveauAsio;
            }
        }
        // Selecting the device runs the options window's device handler.
        err.Pas(110, [&] { HoteMoteur::Appeler(hote.ChoisirPeripherique, sortie, device); });
        err.Pas(120,
                [&] { HoteMoteur::Appeler(hote.SetNiveauAnalogique, sortie, static_cast<int32_t>(niveau)); });
    }

    if (NbPeripheriquesASIO == 0) {
        // ---- Standard path ----
        if (!(bReprise && avant.preEcoute)) {
            err.Pas(130, [&] {
                if (sorties.InitDJSystem(-1, 1, 0) > 0) {
                    etatPret().preEcoute = true;
                    return;
                }
                sorties.ResetEngine(-1);
                sorties.ResetControl(-1, 1, 0);
                TraceLog(
                    -1, -1, -1,
                    QStringLiteral(
                        "Err: Pre-Ecoute: Init Sound Card |New try in few seconds: Selected Device: 0 |") +
                        etat.description(0) + kSuffixeInit);
                Lib_Systeme::WaitOnDuration(6000);
                TraceLog(-1, -1, -1, QStringLiteral("Err: Pre-Ecoute: Init Sound Card |New try Now"));
                if (sorties.InitDJSystem(-1, 1, 0) <= 0)
                    etat.devicesEnEchec.insert(0);
                else
                    etatPret().preEcoute = true;
            });
            err.Pas(140, [&] { routerPreEcoute(); });
        }
        for (int16_t c = 0; c < 24; ++c) {
            const int16_t d = SortiesCartouches[static_cast<size_t>(c)].Device;
            if (garde(c))
                continue;
            bool pret = false;
            err.Pas(150, [&] { pret = initialiserCartouche(etat, err, c, d, false); });
            if (!pret)
                continue;
            noterPret(c, d, aRecharger, bReprise);
            err.Pas(160, [&] { routerCartouche(etat, c, d, false); });
            err.Pas(170, [&] {
                const float propre = Cartouches[static_cast<size_t>(c)].Level;
                Out_StreamSetLevel(
                    c, 0,
                    propre != 0.0f
                        ? propre
                        : static_cast<float>(Reglages::Courants()
                                                 .cart[static_cast<size_t>(Lib_Trelvin::DetermineNoCol(c))]
                                                 .analogLevel));
            });
            err.Pas(180, [&] { sorties.ReglagesApresRoutage(c); });
        }
        recharger(err, aRecharger);
        if (bReprise && etatPret().preEcoute)
            err.Pas(410, [&] { HoteMoteur::Appeler(hote.SortiesVenues); });
        return;
    }

    // ---- Path of the devices with channels ----
    err.Pas(300, [&] {
        QStringList descriptions;
        for (int32_t a = 0; a < NbPeripheriquesASIO; ++a) {
            descriptions << sorties.DeviceGetDesc(a);
            sorties.DeviceOpen(-1, a);
            for (int16_t c = 0; c < 24; ++c)
                sorties.DeviceOpen(c, a);
        }
        HoteMoteur::Appeler(hote.AfficherPeripheriquesASIO, descriptions);
    });
    if (!(bReprise && avant.preEcoute)) {
        err.Pas(310, [&] {
            for (int essai = 0; essai < kEssaisPreEcouteAsio; ++essai)
                if (sorties.InitDJSystem(-1, 1, 0) > 0) {
                    etatPret().preEcoute = true;
                    return;
                }
            TraceLog(-1, -1, -1, QStringLiteral("Err: Pre-Ecoute: Init Sound Card") + kSuffixeInit);
        });
        err.Pas(320, [&] { routerPreEcoute(); });
    }
    for (int i = 0; i < 4; ++i) {
        for (int16_t c = static_cast<int16_t>(6 * i); c < 6 * i + 6; ++c) {
            const int16_t d = SortiesCartouches[static_cast<size_t>(c)].Device;
            if (garde(c))
                continue;
            bool pret = false;
            err.Pas(330, [&] { pret = initialiserCartouche(etat, err, c, d, true); });
            if (!pret)
                continue;
            noterPret(c, d, aRecharger, bReprise);
            err.Pas(340, [&] { routerCartouche(etat, c, d, true); });
        }
        // The column's master-volume slider in the options window.
        const auto colonne = static_cast<int16_t>(i);
        for (int16_t c = static_cast<int16_t>(6 * i); c < 6 * i + 6; ++c) {
            err.Pas(350, [&] {
                HoteMoteur::Appeler(
                    hote.SetNiveauASIO, colonne,
                    static_cast<int32_t>(SortiesCartouches[static_cast<size_t>(c)].LevelASIO));
                const auto device =
                    static_cast<int16_t>(Reglages::Courants().cart[static_cast<size_t>(i)].device);
                if (sorties.GetOutputDeviceDriverType(c, device) != 1)
                    return;
                TraceLog(-1, c, -1, QStringLiteral("GetOutputDeviceDriverType"));
                for (int32_t a = 0; a < NbPeripheriquesASIO; ++a) {
                    const int32_t r = sorties.DeviceMasterVolumeSet(
                        c, a, 100 - HoteMoteur::Appeler(hote.NiveauASIO, colonne));
                    TraceLog(-1, c, -1,
                             QStringLiteral("ASIO.DeviceMasterVolumeSet: NoOutpuDeviceASIO: %1").arg(a) +
                                 kSuffixeInit);
                    if (r == 0) {
                        const int32_t v = sorties.DeviceMasterVolumeGet(c, a);
                        TraceLog(
                            -1, c, -1,
                            QStringLiteral("ASIO.DeviceMasterVolumeGet: Level: %1").arg(v) + kSuffixeInit);
                        HoteMoteur::Appeler(hote.SetNiveauASIO, colonne, 100 - v);
                    } else if (r != -20 && r != -1) {
                        AfficherErreurVODeveve(r, c, -1, QStringLiteral("ASIO.DeviceMasterVolumeSet"),
                                               kTagInit, true);
                    }
                }
            });
        }
    }
    recharger(err, aRecharger);
    if (bReprise && etatPret().preEcoute)
        err.Pas(410, [&] { HoteMoteur::Appeler(hote.SortiesVenues); });
}

void Out_InitDirectX_EnumASIOOutputChannels(int16_t nColonne, int16_t nCartouche)
{
    const QString tag = QStringLiteral("Lib_DirectX:Out_InitDirectX_EnumASIOOutputChannels");
    const QString suffixe = QStringLiteral(" : ") + tag;
    GestionErreur err(tag);
    if (nColonne < 0 || nColonne > 3 || nCartouche < 0 || nCartouche > 23) {
        err.Signaler(9);
        return;
    }
    // The first reference of the options window loads it.
    Reglages::Courants();
    HoteMoteur& hote = HoteMoteur::instance();
    SortiesAudio& sorties = Sorties();
    // The entries of the column's channel list in the options window.
    int32_t nbEntrees = 0;
    int32_t a = 0;
    int32_t n = 0;
    err.Pas(10, [&] {
        const auto device =
            static_cast<int16_t>(Reglages::Courants().cart[static_cast<size_t>(nColonne)].device);
        a = sorties.DeviceGetIndexFromOutput(nCartouche, device);
        TraceLog(-1, nCartouche, -1,
                 QStringLiteral("ASIO.DeviceGetIndexFromOutput: NoPeripheriqueASIO: %1").arg(a) + suffixe);
    });
    err.Pas(20, [&] {
        n = sorties.DeviceGetChannelsCount(nCartouche, a);
        TraceLog(-1, nCartouche, -1,
                 QStringLiteral("ASIO.DeviceGetChannelsCount: NbDeviceOutputChannels: %1").arg(n) + suffixe);
    });
    err.Pas(30, [&] { HoteMoteur::Appeler(hote.ViderCanauxASIO, nColonne); });
    if (n == 0) {
        err.Pas(40, [&] {
            HoteMoteur::Appeler(hote.AjouterCanalASIO, nColonne,
                                QStringLiteral("No output channel detected"));
            HoteMoteur::Appeler(hote.ActiverCanauxASIO, nColonne, false);
        });
        return;
    }
    int32_t m = 0;
    err.Pas(50, [&] {
        sorties.ReadSoundInfo(nCartouche, 0);
        TraceLog(-1, nCartouche, -1, QStringLiteral("ReadSoundInfo") + suffixe);
        m = sorties.GetChannels(nCartouche, 0);
        TraceLog(-1, nCartouche, -1, QStringLiteral("GetChannels") + suffixe);
    });
    err.Pas(60, [&] {
        auto ajouter = [&](const QString& s) {
            TraceLog(-1, nCartouche, -1, QStringLiteral("ASIO.DeviceGetChannelDesc: ") + s + suffixe);
            HoteMoteur::Appeler(hote.AjouterCanalASIO, nColonne, s);
            ++nbEntrees;
        };
        if (m == 1) {
            for (int32_t k = 0; k < n; ++k)
                ajouter(sorties.DeviceGetChannelDesc(nCartouche, a, k));
        } else {
            // Pairs; with an odd count the last pair names a channel past the last one.
            for (int32_t k = 0; k <= n - 1; k += 2)
                ajouter(sorties.DeviceGetChannelDesc(nCartouche, a, k) + QStringLiteral(" + ") +
                        sorties.DeviceGetChannelDesc(nCartouche, a, k + 1));
        }
    });
    err.Pas(70, [&] {
        int16_t& choisi = SortiesCartouches[static_cast<size_t>(nCartouche)].NoChannelASIO;
        if (choisi < 0)
            choisi = 0;
        else if (choisi > nbEntrees - 1)
            choisi = static_cast<int16_t>(nbEntrees - 1);
        // Selecting the entry runs the options window's channel handler, which routes the players.
        HoteMoteur::Appeler(hote.ChoisirCanalASIO, nColonne, static_cast<int32_t>(choisi));
        HoteMoteur::Appeler(hote.ActiverCanauxASIO, nColonne, true);
    });
}

void Out_InitDirectXEditor()
{
    GestionErreur err(QStringLiteral("Lib_DirectX:Out_InitDirectXEditor"));
    ControlVersionEditor = 0.0f;
    // The sound-editor control is the program's own layer: its version is known, never searched.
    err.Pas(10, [&] { ControlVersionEditor = ActiveSoundEditor::ControlVersion(); });
    err.Pas(20, [&] {
        TraceLog(-1, -1, -1,
                 QStringLiteral("File: ActiveSoundEditor ") + ActiveSoundEditor::VersionText() +
                     QStringLiteral(" |ControlVersion: ") +
                     QString::number(static_cast<double>(ControlVersionEditor)));
    });
}

}  // namespace Lib_DirectX
