// Tag-message parser throughput: distinct messages handed over as an input line does, from
// the hand-over to the dispatcher's return, traces on (they go to the options window's buffer and
// the day's log as in a run). The messages carry a recognised word that asks for nothing, so the
// figure is the parser's own, not a cart's start.
//
//   build-dir/bench/TrameBalises_bench     (items_per_second is messages per second)
#include <cstdlib>

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QTemporaryDir>

#include "BancCommun.h"
#include "carts/Frm_Main.h"
#include "common/Lib_Public.h"
#include "common/Lib_Systeme.h"
#include "common/VbMsgBox.h"
#include "network/TrameBalises.h"
#include "settings/FrmSetup.h"

namespace {

void BM_ReceptionTrameBalises(benchmark::State& state)
{
    FrmSetup* setup = FrmSetup::instance();
    int64_t n = 0;
    for (auto _ : state) {
        TrameBalises::Remettre(0, QString());
        TrameBalises::Remettre(
            0, QStringLiteral("<Do:Lock><Cart:A1><Song:%1><Info:Test>").arg(++n, 8, 10, QChar(u'0')));
        // The buffer would grow for the whole run otherwise; its file write stays in the figure.
        if (setup->ListeLog.ListCount() > 10000)
            setup->ListeLog.Clear();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReceptionTrameBalises)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv)
{
    BancCommun::Application application(argc, argv, true);
    QTemporaryDir dossier;
    DossierSettings = dossier.path() + QStringLiteral("/");
    DossierLog = dossier.path() + QStringLiteral("/Log/");
    FrmSetup::instance();
    BancCommun::Application::executer(argc, argv);
    return 0;
}
