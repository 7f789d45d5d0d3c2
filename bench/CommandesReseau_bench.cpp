// Saving the 40 network commands (600 keys) into a settings file that already holds the other
// options: one replacement of the file, synced to disk, per save.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QTemporaryDir>

#include "common/IniFile.h"
#include "common/TextFile.h"
#include "network/FrmCommandesReseau.h"

static void BM_EcrireTableCM(benchmark::State& state)
{
    QTemporaryDir dossier(QDir::currentPath() + QStringLiteral("/bench-XXXXXX"));
    const QString fichier = dossier.path() + QStringLiteral("/KX7_Trelvin.ini");
    QStringList lignes;
    for (int s = 0; s < 30; ++s) {
        lignes << QStringLiteral("[Section_%1]").arg(s);
        for (int k = 0; k < 20; ++k)
            lignes << QStringLiteral("Cle_%1=Valeur %2").arg(k).arg(s);
    }
    TextFile::writeLines(fichier, lignes);
    for (int n = 0; n < 40; ++n) {
        TypeCommandeReseau& cm = TabCM[static_cast<size_t>(n)];
        cm.Actif = n % 2 == 0;
        cm.Lib = QStringLiteral("Commande %1").arg(n);
        cm.Message = QStringLiteral("<Do:Play><Cart:A%1>").arg(n % 6 + 1);
        cm.TypeEnvoi = static_cast<int16_t>(n % 2);
        cm.Destinations[0] = {QStringLiteral("192.168.1.%1").arg(n), QStringLiteral("96")};
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(FrmCommandesReseau::EcrireTableCM(fichier));
}
BENCHMARK(BM_EcrireTableCM)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
