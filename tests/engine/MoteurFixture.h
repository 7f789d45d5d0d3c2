// Shared by the engine's tests: the player host loaded once on the null audio backend (no sound
// card, a clock that only the test moves), a clean state of every cart before each test, sound
// files written at test time, and the trace lines of the run.
#pragma once

#include <cmath>
#include <cstdint>

#include <QCoreApplication>
#include <QDataStream>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include "carts/Frm_Main.h"
#include "carts/PictureBox.h"
#include "carts/TypeCartouche.h"
#include "common/Lib_Public.h"
#include "common/Lib_Systeme.h"
#include "devices/Frm05_MIDI.h"
#include "engine/FrmDirectX.h"
#include "engine/Lib_DirectX.h"
#include "engine/Lib_Trelvin.h"
#include "engine/SortiesAudio.h"
#include "network/Frm_MainBis.h"
#include "platform/player/Amp3dj.h"
#include "platform/player/AudioOutput.h"
#include "platform/tags/ImageDisque.h"
#include "settings/FrmSetup.h"
#include "support/Attente.h"
#include "support/BoxScript.h"

inline void PrintTo(const QString& texte, std::ostream* os)
{
    *os << '"' << texte.toStdString() << '"';
}

namespace moteur {

// A 16-bit PCM WAV file at 48 kHz: a 440 Hz sine, or with frequence 0 a steady level.
inline bool ecrireWav(const QString& chemin,
                      int32_t ms,
                      int16_t canaux = 2,
                      double amplitude = 0.5,
                      double frequence = 440.0)
{
    QFile f(chemin);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const int32_t taux = 48000;
    const int32_t trames = static_cast<int32_t>(static_cast<int64_t>(taux) * ms / 1000);
    const int32_t octets = trames * canaux * 2;
    QDataStream s(&f);
    s.setByteOrder(QDataStream::LittleEndian);
    s.writeRawData("RIFF", 4);
    s << static_cast<quint32>(36 + octets);
    s.writeRawData("WAVEfmt ", 8);
    s << static_cast<quint32>(16) << static_cast<quint16>(1) << static_cast<quint16>(canaux)
      << static_cast<quint32>(taux) << static_cast<quint32>(taux * canaux * 2)
      << static_cast<quint16>(canaux * 2) << static_cast<quint16>(16);
    s.writeRawData("data", 4);
    s << static_cast<quint32>(octets);
    for (int32_t i = 0; i < trames; ++i) {
        const double onde = frequence > 0 ? std::sin(2 * M_PI * frequence * i / taux) : 1.0;
        const auto v = static_cast<qint16>(amplitude * 32767 * onde);
        for (int c = 0; c < canaux; ++c)
            s << v;
    }
    return true;
}

// Delivers the events the player layer posted, and those their handlers posted in turn; the
// pictures being read beside the interface thread are read first.
inline void pomper()
{
    tags::attendreLectures(borne(10000));
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
}

// Moves the null backend's clock on, in steps of at most 100 ms, delivering events as it goes.
inline void avancer(int32_t ms)
{
    while (ms > 0) {
        const int32_t pas = std::min(ms, 100);
        player::NullAudio::advance(pas);
        pomper();
        ms -= pas;
    }
}

inline FrmDirectX* hote()
{
    return FrmDirectX::instance();
}

inline QString statut(int c)
{
    return hote()->LabelCartStatus[static_cast<size_t>(c)]->Caption();
}

inline std::vector<player::NullAudio::Device> peripheriquesParDefaut()
{
    player::NullAudio::Device carte;
    carte.description = QStringLiteral("Carte son");
    player::NullAudio::Device jack;
    jack.description = QStringLiteral("JACK Dummy");
    jack.driverType = 1;
    jack.channels = 8;
    return {carte, jack};
}

}  // namespace moteur

class MoteurTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // One settings folder for the whole program run: the options window reads it once.
        dossierSuite_ = new QTemporaryDir();
        DossierSettings = dossierSuite_->path() + QStringLiteral("/");
        player::NullAudio::use(moteur::peripheriquesParDefaut());
        FrmDirectX::Load();
        // Ticks are driven by the tests.
        moteur::hote()->TimerMain->stop();
        moteur::pomper();
    }

    static void TearDownTestSuite() { Lib_Systeme::SetClockSource({}); }

    void SetUp() override
    {
        ASSERT_TRUE(dossier_.isValid());
        PbBQuitterApplication = false;
        PbBImportBanquesEnCours = false;
        PbBNePasCouperLesAutresCartouches = false;
        PbBMIDIConnecte = false;
        horloge_ = 1000000;
        Lib_Systeme::SetClockSource([this] { return horloge_; });
        FrmDirectX* h = moteur::hote();
        Frm_Main* m = Frm_Main::instance();
        FrmSetup* s = FrmSetup::instance();
        // Emptied first, so that the stop path the closes below lead into reloads nothing.
        Cartouches = {};
        for (int c = 0; c < 24; ++c) {
            const auto n = static_cast<size_t>(c);
            h->TimerStartNext[n]->stop();
            for (int16_t p = 0; p <= 1; ++p)
                h->Amp3dj[n]->CloseSound(p);
            for (QToolButton* b : {m->SftButtonPlay[n], m->SftButtonPause[n], m->SftButtonStop[n],
                                   m->SftButtonLink[n], m->SftButtonLoop[n]}) {
                b->setEnabled(true);
                b->setChecked(false);
            }
            m->CheckPtxOff[n]->setValue(0);
            m->CheckHook[n]->setValue(0);
            m->CheckIntro[n]->setValue(0);
        }
        moteur::pomper();
        for (int c = 0; c < 24; ++c)
            h->LabelCartStatus[static_cast<size_t>(c)]->setCaption(QString());
        Cartouches = {};
        for (size_t i = 0; i < 4; ++i) {
            s->CheckReseauOut[i]->setValue(0);
            s->TexteUDPIPCible[i]->setText(QString());
            s->TexteUDPPortCible[i]->setText(QString());
            s->TexteUDPDonneeEnvoyees[i]->setText(QString());
            s->CheckColonneCorvaneONAIR[i]->setValue(0);
            s->CheckColonneTitrageRDS[i]->setValue(0);
            s->SliderAnalogLevelOut[i]->setValue(0);
            for (auto* ligne :
                 {&s->CheckExcluColA, &s->CheckExcluColB, &s->CheckExcluColC, &s->CheckExcluColD})
                (*ligne)[i]->setValue(0);
        }
        s->CheckColonnes[0]->setValue(0);
        s->CheckColonnes[1]->setValue(1);
        Lib_DirectX::OublierDureeSon();
        effacerTraces();
    }

    void TearDown() override { Lib_Systeme::SetClockSource({}); }

    // Every cart ejected through the wall (Level up, Eject enabled and up, Btn_Eject_Click) and
    // checked empty; then the events delivered and the traces cleared.
    void ejecterToutesLesCartouches()
    {
        Frm_Main* m = Frm_Main::instance();
        for (int16_t c = 0; c < 24; ++c) {
            const auto n = static_cast<size_t>(c);
            m->SftButtonLevel[n]->setChecked(false);
            m->SftButtonEject[n]->setEnabled(true);
            m->SftButtonEject[n]->setChecked(false);
            m->Btn_Eject_Click(c);
            ASSERT_EQ(moteur::statut(c), QStringLiteral("0"));
        }
        moteur::pomper();
        effacerTraces();
    }

    QString son(const QString& nom, int32_t ms, int16_t canaux = 2)
    {
        const QString chemin = dossier_.path() + QStringLiteral("/") + nom;
        EXPECT_TRUE(moteur::ecrireWav(chemin, ms, canaux));
        return chemin;
    }

    // A steady level (a fade shows on it as a straight line).
    QString sonConstant(const QString& nom, int32_t ms, double niveau)
    {
        const QString chemin = dossier_.path() + QStringLiteral("/") + nom;
        EXPECT_TRUE(moteur::ecrireWav(chemin, ms, 2, niveau, 0.0));
        return chemin;
    }

    // Loads a sound on cart c as the cart wall does (player 0, the record's cue points).
    bool charger(int c, const QString& fichier)
    {
        TypeCartouche& cartouche = Cartouches[static_cast<size_t>(c)];
        cartouche.File.Sound = fichier;
        int32_t fonduSortie = 0;
        const bool ok = Lib_DirectX::Out_LoadSound(static_cast<int16_t>(c), 0, fichier,
                                                   cartouche.FadeInPosition, cartouche.FadeInDuration, 0.0f,
                                                   QStringLiteral("Test:charger"), fonduSortie);
        moteur::pomper();
        return ok;
    }

    // Loads a sound on cart c with the length a bank remembers for it (its cue points at 100 ms
    // before that end).
    bool chargerAvecDuree(int c, const QString& fichier, int32_t duree)
    {
        TypeCartouche& cartouche = Cartouches[static_cast<size_t>(c)];
        cartouche.SoundDuration = duree;
        cartouche.StartNextPosition = duree - 100;
        cartouche.PlayDuration = duree - 100;
        return charger(c, fichier);
    }

    bool jouer(int c, int32_t debut = 0, int32_t fin = 0, bool boucle = false, bool enchainer = false)
    {
        const bool ok =
            Lib_DirectX::Out_PlaySound(static_cast<int16_t>(c), 0, static_cast<int16_t>(c / 6),
                                       static_cast<int16_t>(c % 6), debut, fin, boucle, enchainer);
        moteur::pomper();
        return ok;
    }

    // Every trace line of the run since the last clearing.
    static QStringList traces()
    {
        QStringList lignes = Frm_MainBis::instance()->ListeLogTemp.lignes();
        if (FrmSetup::Charge())
            lignes += FrmSetup::instance()->ListeLog.lignes();
        return lignes;
    }
    static int compterTraces(const QString& morceau)
    {
        int n = 0;
        for (const QString& ligne : traces())
            n += ligne.contains(morceau) ? 1 : 0;
        return n;
    }
    // The texts of the trace lines (after the time and code columns) that contain the piece.
    static QStringList tracesAvec(const QString& morceau)
    {
        QStringList lignes;
        for (const QString& ligne : traces())
            if (ligne.contains(morceau))
                lignes << ligne.mid(ligne.indexOf(morceau));
        return lignes;
    }
    static void effacerTraces()
    {
        Frm_MainBis::instance()->ListeLogTemp.Clear();
        if (FrmSetup::Charge())
            FrmSetup::instance()->ListeLog.Clear();
    }

    static inline QTemporaryDir* dossierSuite_ = nullptr;
    QTemporaryDir dossier_;
    int64_t horloge_ = 0;
};
