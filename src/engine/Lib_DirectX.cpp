#include "engine/Lib_DirectX.h"

#include <vector>

#include "carts/Frm_Main.h"
#include "common/Lib_Public.h"
#include "common/Lib_Systeme.h"
#include "common/VbMsgBox.h"
#include "common/VbNumber.h"
#include "engine/SortiesAudio.h"
#include "settings/FrmSetup.h"

using Lib_Public::GestionErreur;
using Lib_Public::TraceLog;

std::array<TypeSortieCartouche, 24> SortiesCartouches{};

namespace Lib_DirectX {
namespace {

const QString kTagInit = QStringLiteral("Lib_DirectX:Out_InitDirectX");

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

}  // namespace

void Out_InitDirectX()
{
    GestionErreur err(kTagInit);
    // The first reference of the options window loads it: the whole settings file is read first.
    FrmSetup* setup = FrmSetup::instance();
    const QString fichier = FrmSetup::FichierSettings();
    std::vector<SortiesAudio::Peripherique> peripheriques;
    err.Pas(10, [&] {
        peripheriques = Sorties().Peripheriques();
        TraceLog(-1, -1, -1,
                 QStringLiteral("GetOutputDevicesCount: %1 : ").arg(peripheriques.size()) + kTagInit);
    });
    if (peripheriques.empty()) {
        err.Pas(20, [&] {
            Vb::MsgBox(QStringLiteral("Aucune sortie audio n'a été détectée ou n'est connectée."),
                       Vb::vbExclamation + Vb::vbMsgBoxSetForeground, Frm_Main::instance()->windowTitle());
        });
        return;
    }
    for (int i = 0; i < 6; ++i) {
        VbComboBox* liste = setup->ComboPeripheriqueOut[i];
        const QString section = QStringLiteral("Cart_") + QChar(u'A' + i);
        err.Pas(30, [&] {
            liste->Clear();
            // Item data: the device number, which is also the item's index.
            for (size_t d = 0; d < peripheriques.size(); ++d) {
                const SortiesAudio::Peripherique& p = peripheriques[d];
                if (p.TypeDriver == 1)
                    liste->AddItem(QStringLiteral("[ASIO] ") + p.Description + QStringLiteral(" (") +
                                       QString::number(p.NbHautParleurs) + QStringLiteral(" speakers)"),
                                   static_cast<int32_t>(d));
                else
                    liste->AddItem(p.Description, static_cast<int32_t>(d));
            }
        });
        int16_t device = 0, niveau = 0, canal = 0, niveauAsio = 90;
        err.Pas(40, [&] {
            device = lireNombre(fichier, section, QStringLiteral("Device"), QStringLiteral("0"));
        });
        err.Pas(50, [&] {
            niveau = lireNombre(fichier, section, QStringLiteral("AnalogLevel"), QStringLiteral("0"));
        });
        err.Pas(60, [&] {
            canal = lireNombre(fichier, section, QStringLiteral("NoChannelASIO"), QStringLiteral("0"));
        });
        err.Pas(70, [&] {
            niveauAsio = lireNombre(fichier, section, QStringLiteral("LevelASIO"), QStringLiteral("90"));
        });
        err.Pas(80, [&] {
            // The device is found again by its name when the list order changed since the save;
            // without a name (or when it is gone) the stored number, brought into the list, holds.
            const QString nom =
                Lib_Systeme::LectureIni(fichier, section, QStringLiteral("DeviceName"), QString());
            const int parNom = nom.isEmpty() ? -1 : liste->findText(nom, Qt::MatchExactly);
            if (parNom >= 0) {
                if (parNom != device)
                    TraceLog(-1, -1, -1,
                             QStringLiteral("Warning: Output device found by its name: ") + nom +
                                 QStringLiteral(" |Device: %1 -> %2 |Section: ").arg(device).arg(parNom) +
                                 section);
                device = static_cast<int16_t>(parNom);
            } else {
                if (!nom.isEmpty())
                    TraceLog(-1, -1, -1,
                             QStringLiteral("Warning: Output device not found by its name: ") + nom +
                                 QStringLiteral(" |Device: %1 |Section: ").arg(device) + section);
                if (device < 0)
                    device = 0;
                if (device > liste->ListCount() - 1)
                    device = static_cast<int16_t>(liste->ListCount() - 1);
            }
        });
        if (i < 4) {
            for (int c = 6 * i; c < 6 * i + 6; ++c) {
                TypeSortieCartouche& sortie = SortiesCartouches[static_cast<size_t>(c)];
                sortie.NbDevices = static_cast<int16_t>(peripheriques.size());
                sortie.Device = device;
                const bool dansLaListe = device >= 0 && device < static_cast<int16_t>(peripheriques.size());
                sortie.ASIO =
                    dansLaListe && peripheriques[static_cast<size_t>(device)].TypeDriver == 1 ? 1 : 0;
                sortie.NoChannelASIO = canal;
                sortie.LevelASIO = niveauAsio;
            }
        }
        err.Pas(90, [&] { liste->setListIndex(device); });
        err.Pas(100, [&] { setup->SliderAnalogLevelOut[i]->setValue(niveau); });
        if (i < 4) {
            err.Pas(110, [&] {
                VbSlider* asio = setup->SliderASIOLevelOut[i];
                asio->setValue(niveauAsio);
                const int16_t c = static_cast<int16_t>(6 * i);
                if (Sorties().GetOutputDeviceDriverType(c, device) != 1)
                    return;
                const int32_t a = Sorties().DeviceGetIndexFromOutput(c, device);
                int32_t r = Sorties().DeviceMasterVolumeSet(c, a, 100 - asio->value());
                if (r == 0)
                    asio->setValue(100 - Sorties().DeviceMasterVolumeGet(c, a));
                else if (r != -20 && r != -1) {
                    bool incident = true, autre = false;
                    AfficherErreurVODeveve(r, c, -1, QStringLiteral("ASIO.DeviceMasterVolumeSet"), kTagInit,
                                           incident, autre);
                }
            });
        }
    }
}

void Out_InitDirectX_EnumASIOOutputChannels(int16_t nListe, int16_t nCartouche)
{
    const QString tag = QStringLiteral("Lib_DirectX:Out_InitDirectX_EnumASIOOutputChannels");
    GestionErreur err(tag);
    if (nListe < 0 || nListe > 3 || nCartouche < 0 || nCartouche > 23) {
        err.Signaler(9);
        return;
    }
    FrmSetup* setup = FrmSetup::instance();
    VbListBox* liste = setup->ListAsioOutputChannels[nListe];
    QStringList canaux;
    err.Pas(10, [&] {
        const int16_t device = static_cast<int16_t>(setup->ComboPeripheriqueOut[nListe]->ListIndex());
        const int32_t asio = Sorties().DeviceGetIndexFromOutput(nCartouche, device);
        TraceLog(-1, nCartouche, -1,
                 QStringLiteral("ASIO.DeviceGetIndexFromOutput: %1 -> %2 : ").arg(device).arg(asio) + tag);
        canaux = Sorties().OutputChannels(nCartouche, asio);
    });
    err.Pas(20, [&] {
        liste->Clear();
        if (canaux.isEmpty()) {
            liste->AddItem(QStringLiteral("No output channel detected"));
            liste->setEnabled(false);
            TraceLog(-1, nCartouche, -1, QStringLiteral("No output channel detected : ") + tag);
            return;
        }
        Sorties().ReadSoundInfo(nCartouche, 0);
        if (Sorties().GetChannels(nCartouche, 0) == 1) {
            for (const QString& canal : canaux)
                liste->AddItem(canal);
        } else {
            for (int i = 0; i + 1 < canaux.size(); i += 2)
                liste->AddItem(canaux[i] + QStringLiteral(" + ") + canaux[i + 1]);
            if (canaux.size() % 2 == 1)
                liste->AddItem(canaux.last());
        }
        TraceLog(-1, nCartouche, -1,
                 QStringLiteral("ASIO output channels: %1 : ").arg(liste->ListCount()) + tag);
        int16_t& choisi = SortiesCartouches[static_cast<size_t>(nCartouche)].NoChannelASIO;
        if (choisi < 0)
            choisi = 0;
        if (choisi > liste->ListCount() - 1)
            choisi = static_cast<int16_t>(liste->ListCount() - 1);
        liste->setListIndex(choisi);
        liste->setEnabled(true);
    });
}

void Out_StreamSetLevel(int16_t nCartouche, int16_t nPlayer, float sgLevel)
{
    GestionErreur err(QStringLiteral("Lib_DirectX:Out_StreamSetLevel"));
    err.Pas(10, [&] {
        int32_t r = Sorties().StreamVolumeSet(nCartouche, nPlayer, sgLevel + 100.0f);
        if (r < 0 && r != -1 && r != -114) {
            bool incident = true, autre = false;
            AfficherErreurVODeveve(r, nCartouche, nPlayer, QStringLiteral("StreamVolumeSet"), err.Tag(),
                                   incident, autre);
        }
    });
}

void AfficherErreurVODeveve(int32_t& lCode,
                            int16_t nCartouche,
                            int16_t nPlayer,
                            const QString& sOperation,
                            const QString& sTag,
                            bool& bIncident,
                            bool& /*bAutre*/)
{
    // The engine's table of component error texts comes with the engine; until then the code
    // itself is written.
    Lib_Public::TraceLogEncadre(
        -1, nCartouche, nPlayer,
        QStringLiteral("Err: VO: %1 |Operation: ").arg(lCode) + sOperation + QStringLiteral(" |Sub: ") + sTag,
        QStringLiteral("="), bIncident);
}

}  // namespace Lib_DirectX
