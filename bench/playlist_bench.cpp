// The playlist window's two waits the operator sees:
//  - the change of bank with the window open, from Frm_Main::MnuBanqueLoad_Click to every cart and
//    every slot of the new bank at status "1": two banks of 24 file carts and 24 file slots
//    (3-minute MP3s made with the ffmpeg program at start, each with its energy file) take turns;
//  - opening the window on a playlist of 24 titles of the demo suite (read from its database).
// Audio goes to the null backend (KX7_AUDIO=null unless set otherwise); figures are wall-clock.
//
//   build-dir/bench/playlist_bench
#include <chrono>
#include <cstdlib>

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "BancCommun.h"
#include "DemoSuite.h"
#include "carts/Frm_Main.h"
#include "carts/TypeCartouche.h"
#include "common/Lib_Public.h"
#include "common/Lib_Systeme.h"
#include "common/TextFile.h"
#include "common/VbMsgBox.h"
#include "database/Lib_Data_Pervasive.h"
#include "database/Lib_Data_Pervasive_2.h"
#include "database/Lib_Public_Data.h"
#include "database/Lib_Trelvin.h"
#include "engine/FrmDirectX.h"
#include "playlist/FrmListeDiffusion.h"
#include "settings/FrmSetup.h"
#include "settings/VbControls.h"

namespace {

QTemporaryDir* g_dir = nullptr;
bool g_pret = false;
bool g_suitePrete = false;

QStringList bloc(int n, const QString& son)
{
    const QString p = Lib_Public::N2S(n, 2, 0, QStringLiteral("0")) + u':';
    return {p + QStringLiteral("File.Sound=") + son,
            p + QStringLiteral("File.Spectre=") + son + QStringLiteral(".gpx"),
            p + QStringLiteral("SongLib=Titre %1").arg(n),
            p + QStringLiteral("SoundDuration=180000"),
            p + QStringLiteral("PlayDuration=179900"),
            p + QStringLiteral("StartNextPosition=179900"),
            p + QStringLiteral("Fin=1")};
}

// Banks 1 and 2: 24 file carts and 24 file slots each, every one its own copy of a 3-minute MP3.
bool preparer()
{
    g_dir = new QTemporaryDir();
    if (!g_dir->isValid())
        return false;
    const QString racine = g_dir->path() + QStringLiteral("/");
    DossierSettings = racine;
    DossierBanques = racine;
    Lib_Trelvin::SetDossierEnergie(racine);
    const QString modele = racine + QStringLiteral("modele.mp3");
    if (!BancCommun::faireMp3(modele))
        return false;
    for (int banque = 1; banque <= 2; ++banque) {
        QStringList cartes;
        QStringList emplacements;
        for (int c = 0; c < 24; ++c) {
            const QString carte = racine + QStringLiteral("b%1_c%2.mp3").arg(banque).arg(c);
            const QString slot = racine + QStringLiteral("b%1_l%2.mp3").arg(banque).arg(c);
            if (!QFile::copy(modele, carte) || !QFile::copy(modele, slot))
                return false;
            cartes << bloc(c, carte);
            emplacements << bloc(c, slot);
        }
        if (!TextFile::writeLines(FichierBanque::NomFichier(static_cast<int16_t>(banque)), cartes) ||
            !TextFile::writeLines(FrmListeDiffusion::NomFichierLD(static_cast<int16_t>(banque)),
                                  emplacements))
            return false;
    }
    FrmDirectX::Load();
    Frm_Main* mur = Frm_Main::instance();
    NoBanqueCourante = 1;
    bool abandon = false;
    mur->GestionDesBanques(0, 1, abandon, 0, -1);
    FrmListeDiffusion::Afficher();
    // Once through bank 2 and back: the energy files exist from then on.
    mur->MnuBanqueLoad_Click(2);
    mur->MnuBanqueLoad_Click(1);
    return true;
}

void BM_ChangementDeBanqueAvecListe(benchmark::State& state)
{
    if (!g_pret) {
        state.SkipWithError("set-up failed (ffmpeg, banks folder or player host)");
        return;
    }
    NoBanqueCourante = 1;
    BancCommun::mesurerChangementDeBanque(
        state,
        [] {
            return BancCommun::tousAUn(FrmDirectX::instance()->LabelCartStatus) &&
                   BancCommun::tousAUn(FrmDirectX::instance()->LabelLDStatus);
        },
        "the new bank did not reach status 1 on all carts and slots");
}
BENCHMARK(BM_ChangementDeBanqueAvecListe)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// Bank 3's playlist: 24 music titles of the demo suite, opened from its database.
bool preparerSuite()
{
    static QTemporaryDir dossier;
    DemoSuite::Suite suite;
    DemoSuite::Options options;
    options.nbTitresMusique = 24;
    if (!DemoSuite::Creer(dossier.path() + QStringLiteral("/suite"), options, &suite) ||
        suite.titres.size() < 24)
        return false;
    DossierData = suite.dossierData;
    DossierConfig = suite.dossierConfig;
    DossierLocal = suite.dossierLocal;
    DossierShared = suite.dossierShared;
    BaseCourante = 0;
    StationCourante = 1;
    static const char* sections[] = {"Mus", "Jin", "Lin", "Rub", "Inf", "Emi",
                                     "Ann", "Chr", "Spe", "Pre", "Pub", "Ext"};
    const QString systeme = suite.dossierConfig + QStringLiteral("KX7_Systeme.ini");
    for (size_t k = 0; k < 12; ++k)
        for (size_t r = 0; r < 10; ++r)
            TabDossiersSons[0][k][r] = Lib_Systeme::LectureIni(
                systeme, QStringLiteral("Dossiers_Sons_") + QString::fromLatin1(sections[k]),
                QStringLiteral("0") + QString::number(r), QString());
    Lib_Trelvin::SetDossierEnergie(suite.dossierSons);
    Lib_Data_Pervasive_2::InitGeneralData();
    for (int16_t f : DemoSuite::FichiersOuverts())
        Lib_Data_Pervasive::FichierPervasiveOuvrir(0, 1, 2, f);
    QStringList lignes;
    for (int n = 0; n < 24; ++n) {
        const QString p = Lib_Public::N2S(n, 2, 0, QStringLiteral("0")) + u':';
        lignes << p + QStringLiteral("SongId=") + suite.titres[n] << p + QStringLiteral("Fin=1");
    }
    return TextFile::writeLines(FrmListeDiffusion::NomFichierLD(3), lignes);
}

void BM_OuvertureListe24Titres(benchmark::State& state)
{
    if (!g_pret || !g_suitePrete) {
        state.SkipWithError("set-up failed (demo suite)");
        return;
    }
    NoBanqueCourante = 3;
    for (auto _ : state) {
        FrmListeDiffusion::Unload();
        const auto debut = std::chrono::steady_clock::now();
        FrmListeDiffusion::Afficher();
        const auto fin = std::chrono::steady_clock::now();
        for (StateLabel* statut : FrmDirectX::instance()->LabelLDStatus)
            if (statut->Caption() != QStringLiteral("1")) {
                state.SkipWithError("a title did not reach status 1");
                return;
            }
        state.SetIterationTime(std::chrono::duration<double>(fin - debut).count());
    }
}
BENCHMARK(BM_OuvertureListe24Titres)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv)
{
    BancCommun::Application application(argc, argv, true);
    g_pret = preparer();
    g_suitePrete = g_pret && preparerSuite();
    BancCommun::Application::executer(argc, argv);
    delete g_dir;
    return 0;
}
