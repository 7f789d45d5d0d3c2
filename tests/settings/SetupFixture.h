// Shared by the tests of the options window: a temporary settings folder, a settings file written
// the way the Windows program writes it, an output interface that records what the window asks
// of the players, and the trace lines of the run.
#pragma once

#include <map>
#include <tuple>
#include <vector>

#include <QDir>
#include <QFile>
#include <QSize>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "carts/Frm_Main.h"
#include "carts/TypeCartouche.h"
#include "common/IniFile.h"
#include "common/Lib_Public.h"
#include "common/Lib_Systeme.h"
#include "common/TextFile.h"
#include "common/Win1252.h"
#include "devices/Frm05_MIDI.h"
#include "devices/Lib_RAMI.h"
#include "engine/FrmDirectX.h"
#include "engine/Lib_DirectX.h"
#include "engine/SortiesAudio.h"
#include "network/Frm_MainBis.h"
#include "settings/FrmSetup.h"
#include "support/BoxScript.h"

// Readable texts in failure messages.
inline void PrintTo(const QString& texte, std::ostream* os)
{
    *os << '"' << texte.toStdString() << '"';
}

// Records what the options window asks of the players; results can be set per cart.
class SortiesDeTest : public SortiesAudio {
public:
    std::vector<Peripherique> peripheriques = {
        {QStringLiteral("Carte son intégrée"), 0, 2},
        {QStringLiteral("USB Audio CODEC"), 0, 2},
        {QStringLiteral("JACK Audio"), 1, 8},
    };
    struct Routage {
        Cible cible;
        int index;
        int device;
    };
    std::vector<Routage> routages;
    std::map<int, int32_t> resultatRoutage;  // cart -> result (0 when absent)
    int32_t resultatRoutageFenetres = 0;
    std::vector<std::tuple<int, int, float>> volumes;       // cart, player, volume 0..100
    std::vector<std::tuple<int, int, int>> canaux;          // cart, player, first channel
    std::vector<std::tuple<int, int, int>> volumesMaitres;  // cart, device, volume
    int32_t volumeMaitre = 30;
    int32_t nbCanauxSon = 2;
    int reglages = 0;

    std::vector<Peripherique> Peripheriques() override { return peripheriques; }
    int32_t StreamOutputDeviceSet(Cible cible, int16_t nIndex, int16_t nDevice) override
    {
        routages.push_back({cible, nIndex, nDevice});
        if (cible != Cible::Cartouche)
            return resultatRoutageFenetres;
        const auto r = resultatRoutage.find(nIndex);
        return r == resultatRoutage.end() ? 0 : r->second;
    }
    void ReglagesApresRoutage(int16_t) override { ++reglages; }
    int32_t StreamVolumeSet(int16_t c, int16_t p, float v) override
    {
        volumes.emplace_back(c, p, v);
        return 0;
    }
    int32_t DeviceMasterVolumeGet(int16_t, int32_t) override { return volumeMaitre; }
    int32_t DeviceMasterVolumeSet(int16_t c, int32_t a, int32_t v) override
    {
        volumesMaitres.emplace_back(c, a, v);
        volumeMaitre = v;
        return 0;
    }
    QStringList OutputChannels(int16_t, int32_t a) override
    {
        QStringList liste;
        for (int i = 1; i <= peripheriques[static_cast<size_t>(a)].NbHautParleurs; ++i)
            liste << QStringLiteral("out_%1").arg(i);
        return liste;
    }
    int32_t PlayerOutputChannelSet(int16_t c, int16_t p, int32_t f) override
    {
        canaux.emplace_back(c, p, f);
        return 0;
    }
    int32_t GetChannels(int16_t, int16_t) override { return nbCanauxSon; }
};

class SetupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dossier_.isValid());
        DossierSettings = dossier_.path() + QStringLiteral("/");
        PbBQuitterApplication = false;
        PbBSetupModifie = false;
        PbBAnnulerFermeture = false;
        PbBFrmMainOuverte = false;
        PbBMIDIConnecte = false;
        ConnexionRAMI = false;
        FrmSetup::SetTailleEcran(QSize(1920, 1200));
        SetSorties(&sorties_);
        for (StateLabel* statut : FrmDirectX::instance()->LabelCartStatus)
            statut->setCaption(QString());
        Cartouches = {};
        SortiesCartouches = {};
        IniFile::clearCache();
        Frm_MainBis::instance()->ListeLogTemp.Clear();
    }

    void TearDown() override
    {
        // The end of a test is no shutdown: nothing is asked.
        PbBSetupModifie = false;
        FrmSetup::Unload();
        SetSorties(nullptr);
        FrmSetup::SetTailleEcran(QSize());
        Lib_Systeme::SetFolderSelectHook({});
        DossierSettings.clear();
        Frm_MainBis::instance()->ListeLogTemp.Clear();
    }

    QString fichier() const { return dossier_.path() + QStringLiteral("/KX7_Trelvin/KX7_Trelvin.ini"); }

    // Writes the settings file as the Windows program does: Windows-1252, CR LF.
    void ecrireFichier(const QStringList& lignes)
    {
        QDir().mkpath(dossier_.path() + QStringLiteral("/KX7_Trelvin"));
        QFile f(fichier());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(Win1252::encode(lignes.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
        f.close();
        IniFile::clearCache();
    }

    QStringList lireFichier() const
    {
        QStringList lignes;
        TextFile::readLines(fichier(), lignes);
        return lignes;
    }

    QString cle(const QString& section,
                const QString& k,
                const QString& defaut = QStringLiteral("<absent>")) const
    {
        IniFile::clearCache();
        return IniFile::read(fichier(), section, k, defaut);
    }

    // Loads the options window as the start-up does: the window first, then the outputs.
    FrmSetup* charger()
    {
        FrmSetup* setup = FrmSetup::instance();
        const bool modifie = PbBSetupModifie;
        Lib_DirectX::Out_InitDirectX();
        PbBSetupModifie = modifie;
        return setup;
    }

    // Every trace line of the run so far, before and after the options window was loaded.
    QStringList traces() const
    {
        QStringList lignes = Frm_MainBis::instance()->ListeLogTemp.lignes();
        if (FrmSetup::Charge())
            lignes += FrmSetup::instance()->ListeLog.lignes();
        return lignes;
    }
    int compterTraces(const QString& morceau) const
    {
        int n = 0;
        for (const QString& ligne : traces())
            n += ligne.contains(morceau) ? 1 : 0;
        return n;
    }

    QTemporaryDir dossier_;
    SortiesDeTest sorties_;
};
