// The equaliser as a user meets it on the X display: the real editor window holds three seconds
// of white noise; "Equaliseur..." is chosen from the menu with the mouse, a preset is picked from
// the list with the mouse and the keys (or the sliders are pushed to their ends), and "Ok" is
// clicked. The sound is then exported to a float WAV file and read back, and its response against
// the noise that went in is measured at every band's centre and between neighbouring bands: the
// centre within 1 dB of its band's gain, and nowhere between two bands more than 1 dB above the
// larger of their gains, however close the bands stand (12, 14 and 16 kHz).
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include "EntreeX11.h"
#include "carts/Frm_Main.h"
#include "common/Lib_Public.h"
#include "editor/DialogueEditeur.h"
#include "editor/FrmEditorEqualizer.h"
#include "editor/Frm_Main_Editor.h"
#include "platform/player/AudioOutput.h"
#include "platform/player/PlayerMedia.h"
#include "support/Attente.h"
#include "support/BoxScript.h"

namespace {

using namespace entree_x11;
using Eq = FrmEditorEqualizer;

constexpr int kTaux = 48000;

// The left channel of a sound file as floats, decoded by the ffmpeg program.
std::vector<float> gauche(const QString& fichier)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {"-nostdin", "-loglevel", "error", "-i", fichier, "-af", "pan=mono|c0=c0", "-f", "f32le",
                  "-acodec", "pcm_f32le", "pipe:1"});
    ffmpeg.waitForFinished(borne(60000));
    const QByteArray octets = ffmpeg.readAllStandardOutput();
    std::vector<float> v(static_cast<size_t>(octets.size()) / sizeof(float));
    std::memcpy(v.data(), octets.constData(), v.size() * sizeof(float));
    return v;
}

// The response (dB) of the path from x to y at frequency f: the cross spectrum over the input's
// spectrum, averaged over half-overlapping Hann-windowed stretches. The first and last quarter
// second are left out, where the effect meets the ends of the sound.
double reponseDb(const std::vector<float>& x, const std::vector<float>& y, double f)
{
    constexpr size_t kLongueur = 8192;
    constexpr double kPi = 3.14159265358979323846;
    std::vector<std::complex<double>> noyau(kLongueur);
    for (size_t n = 0; n < kLongueur; ++n) {
        const double hann = 0.5 - 0.5 * std::cos(2 * kPi * static_cast<double>(n) / kLongueur);
        noyau[n] = std::polar(hann, -2 * kPi * f * static_cast<double>(n) / kTaux);
    }
    std::complex<double> croise = 0;
    double entree = 0;
    const size_t marge = kTaux / 4;
    const size_t fin = std::min(x.size(), y.size()) - marge;
    for (size_t debut = marge; debut + kLongueur <= fin; debut += kLongueur / 2) {
        std::complex<double> sx = 0;
        std::complex<double> sy = 0;
        for (size_t n = 0; n < kLongueur; ++n) {
            sx += noyau[n] * static_cast<double>(x[debut + n]);
            sy += noyau[n] * static_cast<double>(y[debut + n]);
        }
        croise += std::conj(sx) * sy;
        entree += std::norm(sx);
    }
    return 20 * std::log10(std::abs(croise) / entree);
}

struct Reglage {
    std::string nom;
    int preset;              // entry of the list, or -1 for the sliders
    std::vector<bool> haut;  // sliders: top (+15) or bottom (-15), left to right
};

}  // namespace

TEST(ParcoursEqualiseur, EachPresetAndTheSlidersEndsGiveTheirGainsAtTheBandsAndNoPileUpBetween)
{
    player::useBackend(player::Backend::Null);
    QTemporaryDir dossier;
    ASSERT_TRUE(dossier.isValid());
    DossierSettings = dossier.path() + QStringLiteral("/");
    QDir().mkpath(dossier.filePath(QStringLiteral("KX7_Trelvin")));
    // White noise at -40 dBFS RMS: +15 dB everywhere stays far from full scale.
    const QString son = dossier.filePath(QStringLiteral("bruit.wav"));
    ASSERT_TRUE(player_test::makeMedia(
        son,
        QStringLiteral("anoisesrc=color=white:amplitude=0.0173:sample_rate=%1:duration=3:seed=7").arg(kTaux),
        {QStringLiteral("-ac"), QStringLiteral("2"), QStringLiteral("-c:a"), QStringLiteral("pcm_f32le")}));
    const std::vector<float> entree = gauche(son);
    ASSERT_GE(entree.size(), static_cast<size_t>(3 * kTaux - 100));
    BoxScript boites;

    Frm_Main_Editor* w = Frm_Main_Editor::instance();
    ASSERT_NE(w, nullptr);
    w->move(0, 0);
    w->show();
    ASSERT_TRUE(attendre([&] { return w->windowHandle() && w->windowHandle()->isExposed(); }));
    ActiveSoundEditor* c = w->ActiveSoundEditor1;
    auto auRepos = [&] {
        return !PbBEditeurChargementEnCours && !PbBEditeurAnalyseEnCours && !PbBEditeurEditionEnCours &&
               !PbBEditeurCoupeEnCours && !PbBEditeurUndoEnCours && !w->TimerReload->isActive();
    };
    int editions = 0;
    int reussies = 0;
    QObject::connect(c, &ActiveSoundEditor::SoundEditDone, [&](int32_t, int32_t r) {
        ++editions;
        reussies += r;
    });
    int exportes = 0;
    int32_t resultatExport = -1;
    QObject::connect(c, &ActiveSoundEditor::SoundExportDone, [&](int32_t r) {
        resultatExport = r;
        ++exportes;
    });
    ASSERT_EQ(c->LoadSound(son), 0);
    ASSERT_TRUE(attendre([&] { return c->SoundDuration() > 0 && auRepos(); }, 20000));
    pomper(300);
    // Export as 32-bit float WAV: nothing of the measure is lost to the file's format.
    c->ExportSettings.Format = 1;
    c->ExportSettings.Wav.SampleFormat = 4;

    std::vector<Reglage> reglages;
    const char* const presets[] = {
        "Classical",  "Club",      "Dance", "Full Bass", "Full Bass Treble", "Full Treble", "Laptop Speakers",
        "Large Hall", "Live",      "Party", "Pop",       "Reggae",           "Rock",        "Ska",
        "Soft",       "Soft Rock", "Techno"};
    for (int k = 1; k <= 17; ++k)
        reglages.push_back({presets[k - 1], k, {}});
    reglages.push_back({"every slider at the top", -1, std::vector<bool>(10, true)});
    reglages.push_back({"every slider at the bottom", -1, std::vector<bool>(10, false)});
    reglages.push_back({"sliders top and bottom in turn",
                        -1,
                        {true, false, true, false, true, false, true, false, true, false}});
    reglages.push_back({"sliders bottom and top in turn",
                        -1,
                        {false, true, false, true, false, true, false, true, false, true}});

    std::printf("%-30s", "response dB (gain)");
    for (float f : Eq::kFrequences)
        std::printf(" %13.0f", static_cast<double>(f));
    std::printf("   worst rise between bands\n");
    for (const Reglage& r : reglages) {
        SCOPED_TRACE(r.nom);
        ASSERT_EQ(c->WaveformAnalyzer.SetSelection(0, 0, 0), 0);
        pomper(100);
        std::vector<double> gains(10, 0.0);
        bool fait = false;
        const DialogueEditeur::ReponseTest ancien = DialogueEditeur::SetReponseTest([&](DialogueEditeur& d) {
            d.show();
            if (!attendre([&] { return d.windowHandle() && d.windowHandle()->isExposed(); }))
                return;
            Eq& eq = dynamic_cast<Eq&>(d);
            if (r.preset > 0) {
                // The list opened with the mouse, the entry reached with the keys.
                cliquer(centre(eq.ComboPresets));
                if (!attendre([&] { return eq.ComboPresets->view()->isVisible(); }))
                    return;
                QStringList touches{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("30"),
                                    QStringLiteral("Home")};
                for (int i = 0; i < r.preset; ++i)
                    touches << QStringLiteral("Down");
                touches << QStringLiteral("Return");
                xdotool(touches);
                if (!attendre([&] { return eq.ComboPresets->currentIndex() == r.preset; }))
                    return;
            } else {
                for (size_t i = 0; i < 10; ++i) {
                    cliquer(centre(eq.Sliders[i]));
                    touche(r.haut[i] ? QStringLiteral("Home") : QStringLiteral("End"), 100);
                }
            }
            pomper(100);
            for (size_t i = 0; i < 10; ++i)
                gains[i] = -eq.Sliders[i]->value() / 100.0;
            cliquer(centre(eq.CommandOK));
            fait = attendre([&] { return !d.isVisible(); });
        });
        const int avant = editions;
        ASSERT_TRUE(choisirDansMenus(w->BarreMenus, w->mnuEffects, w->mnuEffectsApplyEqualizer));
        DialogueEditeur::SetReponseTest(ancien);
        ASSERT_TRUE(fait) << "the dialog was not answered";
        ASSERT_EQ(Eq::PbIUserResponse, 1);
        ASSERT_TRUE(attendre([&] { return editions > avant && auRepos(); }, 30000)) << "nothing was applied";
        ASSERT_EQ(reussies, avant + 1);

        const QString sortie =
            dossier.filePath(QString::fromStdString("eq_" + std::to_string(r.preset) + ".wav"));
        const int exportesAvant = exportes;
        ASSERT_EQ(c->ExportToFile(0, 0, 0, 0, -1, sortie), 0);
        ASSERT_TRUE(attendre([&] { return exportes > exportesAvant; }, 20000));
        ASSERT_EQ(resultatExport, 0);
        const std::vector<float> apres = gauche(sortie);
        ASSERT_EQ(apres.size(), entree.size());

        // One row of the table: the response and the band's gain at each centre.
        char cellule[64];
        std::snprintf(cellule, sizeof cellule, "%-30s", r.nom.c_str());
        std::string ligne = cellule;
        for (size_t i = 0; i < 10; ++i) {
            const double mesure = reponseDb(entree, apres, Eq::kFrequences[i]);
            std::snprintf(cellule, sizeof cellule, " %6.1f (%5.1f)", mesure, gains[i]);
            ligne += cellule;
            EXPECT_NEAR(mesure, gains[i], 1.0) << "at the centre of " << Eq::kFrequences[i] << " Hz";
        }
        double pire = -100;
        for (size_t i = 0; i + 1 < 10; ++i) {
            const double bas = Eq::kFrequences[i];
            const double haut = Eq::kFrequences[i + 1];
            for (double t : {0.125, 0.25, 0.375, 0.5, 0.625, 0.75, 0.875}) {
                const double f = bas * std::pow(haut / bas, t);
                const double exces = reponseDb(entree, apres, f) - std::max(gains[i], gains[i + 1]);
                pire = std::max(pire, exces);
                EXPECT_LE(exces, 1.0) << "at " << f << " Hz, between " << bas << " and " << haut << " Hz";
            }
        }
        std::printf("%s   %+5.1f\n", ligne.c_str(), pire);
        std::fflush(stdout);

        // The sound given back for the next setting: Ctrl+Z.
        const int avantAnnulation = editions;
        xdotool({QStringLiteral("windowfocus"), QString::number(w->winId())});
        pomper(100);
        touche(QStringLiteral("ctrl+z"));
        ASSERT_TRUE(attendre([&] { return editions > avantAnnulation && auRepos(); }, 20000));
    }
}
