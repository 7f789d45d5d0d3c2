// The change of bank with a full wall: from Frm_Main::MnuBanqueLoad_Click to all 24 carts of the
// new bank at status "1". Two banks of 24 file carts (3-minute MP3s, made with the ffmpeg program
// at start) take turns, so each change saves 24 carts, ejects 24 and loads 24. Audio goes to the
// null backend (KX7_AUDIO=null unless set otherwise); the figure is wall-clock time.
//
//   build-dir/bench/bank_switch_bench
#include <chrono>
#include <cstdlib>

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "BancCommun.h"
#include "carts/Frm_Main.h"
#include "carts/TypeCartouche.h"
#include "common/Lib_Public.h"
#include "common/TextFile.h"
#include "common/VbMsgBox.h"
#include "engine/FrmDirectX.h"
#include "settings/FrmSetup.h"
#include "settings/VbControls.h"

namespace {

QTemporaryDir* g_dir = nullptr;
bool g_pret = false;

// Two banks (1 and 2) of 24 file carts, each cart its own copy of a 3-minute MP3.
bool preparer()
{
    g_dir = new QTemporaryDir();
    if (!g_dir->isValid())
        return false;
    const QString racine = g_dir->path() + QStringLiteral("/");
    DossierSettings = racine;
    DossierBanques = racine;
    const QString modele = racine + QStringLiteral("modele.mp3");
    if (!BancCommun::faireMp3(modele))
        return false;
    for (int banque = 1; banque <= 2; ++banque) {
        QStringList lignes;
        for (int c = 0; c < 24; ++c) {
            const QString son = racine + QStringLiteral("b%1_c%2.mp3").arg(banque).arg(c);
            if (!QFile::copy(modele, son))
                return false;
            const QString p = Lib_Public::N2S(c, 2, 0, QStringLiteral("0")) + u':';
            lignes << p + QStringLiteral("File.Sound=") + son << p + QStringLiteral("SongLib=Titre %1").arg(c)
                   << p + QStringLiteral("SoundDuration=180000") << p + QStringLiteral("PlayDuration=179900")
                   << p + QStringLiteral("StartNextPosition=179900") << p + QStringLiteral("Fin=1");
        }
        if (!TextFile::writeLines(FichierBanque::NomFichier(static_cast<int16_t>(banque)), lignes))
            return false;
    }
    FrmDirectX::Load();
    Frm_Main* mur = Frm_Main::instance();
    NoBanqueCourante = 1;
    bool abandon = false;
    mur->GestionDesBanques(0, 1, abandon, 0, -1);
    return true;
}

void BM_ChangementDeBanque24Cartouches(benchmark::State& state)
{
    if (!g_pret) {
        state.SkipWithError("set-up failed (ffmpeg, banks folder or player host)");
        return;
    }
    BancCommun::mesurerChangementDeBanque(
        state, [] { return BancCommun::tousAUn(FrmDirectX::instance()->LabelCartStatus); },
        "the new bank did not reach status 1 on all 24 carts");
}
BENCHMARK(BM_ChangementDeBanque24Cartouches)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv)
{
    BancCommun::Application application(argc, argv, true);
    g_pret = preparer();
    BancCommun::Application::executer(argc, argv);
    delete g_dir;
    return 0;
}
