// The search window's three searches on a music database of 200,000 titles (varied titles,
// categories and durations), every kind and category ticked, through the real window shown
// offscreen and a click on "Chercher": "Commence" with a prefix of about 5 % of the titles,
// "Contient" with a text in about 1 % spread over the file, "Contient" with a text in almost every
// title, and a duration range of about 5 %. Each run reports the time from the click to the
// search's end, to the first paint of the list showing rows, and the longest time between two
// turns of the event loop (the longest the window could not answer) from the click to the end.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include "carts/Frm_Main.h"
#include "common/Lib_Public.h"
#include "common/Win1252.h"
#include "database/EnregistrementsBTR.h"
#include "database/Lib_Data_Pervasive.h"
#include "database/Lib_Data_Pervasive_2.h"
#include "search/ArbreNoeuds.h"
#include "search/Balayage.h"
#include "search/FrmRecherche.h"
#include "settings/VbControls.h"

namespace {

constexpr int kTitres = 200000;
const char* const kMots[] = {"Amour", "Nuit", "Soleil", "Pluie",  "Danse", "Route",  "Ville",
                             "Feu",   "Mer",  "Ciel",   "Vent",   "Reve",  "Etoile", "Coeur",
                             "Temps", "Lune", "Train",  "Jardin", "Neige", "Ombre"};
const char* const kCategories[] = {"POP", "ROCK", "JAZZ", "FOLK", "SOUL"};

int16_t appel(int16_t op, Btrieve::PositionBlock& bloc, EnregistrementBTR& enr, int16_t cle = 0)
{
    QByteArray tampon = Win1252::encode(QString(255, u' '));
    int32_t longueur = enr.Longueur();
    return BTRCALL(op, bloc, Btrieve::bytes(enr.Octets()), longueur, Btrieve::bytes(tampon), 255, cle);
}

struct Base {
    QTemporaryDir dossier;

    Base()
    {
        DossierData = dossier.path() + QStringLiteral("/Data/");
        DossierSettings = dossier.path() + QStringLiteral("/Settings/");
        DossierConfig = dossier.path() + QStringLiteral("/Config/");
        QDir().mkpath(DossierData);
        QDir().mkpath(DossierSettings);
        Lib_Data_Pervasive_2::InitGeneralData();
        for (int16_t f : {20, 21, 22, 26, 29, 35}) {
            Lib_Data_Pervasive::InitStructureFichierBTR(f, false);
            Lib_Data_Pervasive::CreationStructureVide(DossierData + Lib_Data_Pervasive::NomFichierBTR(f, 0));
            Lib_Data_Pervasive::FichierPervasiveOuvrir(0, 1, 1, f);
        }
        BaseCourante = 0;
        StationCourante = 1;
        PbINoPremiereStation = 1;
        PbINbStation = 1;
        auto& blocs = BlocsPositionBTR[0][1];
        Btrieve::PositionBlock controle = Btrieve::freshPositionBlock();
        EnregistrementBTR vide(1);
        appel(Btrieve::Op::BeginTransaction, controle, vide);
        for (const char* c : kCategories) {
            EnrTableCodes.Effacer();
            EnrTableCodes.setType(QStringLiteral("CATEG"));
            EnrTableCodes.setCode(QString::fromLatin1(c));
            EnrTableCodes.setLibelle(QString::fromLatin1(c));
            EnrTableCodes.setDonnees(622, 1, QStringLiteral("O"));
            appel(Btrieve::Op::Insert, blocs[21], EnrTableCodes);
        }
        std::mt19937 hasard(7);
        for (int i = 0; i < kTitres; ++i) {
            const QString code = QStringLiteral("%1").arg(i, 8, 10, QChar(u'0'));
            const int secondes = 60 + static_cast<int>(hasard() % 400);
            EnrMorceau.Effacer();
            EnrMorceau.setCode(code);
            EnrMorceau.setCodeArtiste1(QStringLiteral("A%1").arg(hasard() % 2000, 4, 10, QChar(u'0')));
            EnrMorceau.setTitre(
                QString::fromLatin1(kMots[hasard() % 20]) + u' ' + QString::fromLatin1(kMots[hasard() % 20]) +
                u' ' + QString::fromLatin1(kMots[hasard() % 20]) + u' ' + QString::number(hasard() % 1000));
            EnrMorceau.setCodeCategorie(QString::fromLatin1(kCategories[hasard() % 5]));
            EnrMorceau.setDureeSecondes(secondes);
            EnrMorceau.setListable(QStringLiteral("O"));
            EnrMorceau.setStationValidite05(QStringLiteral("     "));
            appel(Btrieve::Op::Insert, blocs[22], EnrMorceau);
            EnrCleComplementaire.Effacer();
            EnrCleComplementaire.setTypeCle(QStringLiteral("DUREE"));
            EnrCleComplementaire.setValeur(Lib_Public::N2S(secondes, 5, 0, QStringLiteral("0")));
            EnrCleComplementaire.setCode(code);
            appel(Btrieve::Op::Insert, blocs[29], EnrCleComplementaire);
        }
        appel(Btrieve::Op::EndTransaction, controle, vide);
        Environnement_KX = true;
        PbBFrmMainOuverte = true;
    }
};

Base& base()
{
    static Base b;
    return b;
}

double mediane(std::vector<double> valeurs)
{
    std::sort(valeurs.begin(), valeurs.end());
    const size_t n = valeurs.size();
    return n == 0 ? 0.0 : n % 2 == 1 ? valeurs[n / 2] : (valeurs[n / 2 - 1] + valeurs[n / 2]) / 2;
}

// The application, which also times the painting of the result list: the first paint of its
// viewport that ends with a row in the list is the moment the user sees the first rows.
class Application : public QApplication {
public:
    using QApplication::QApplication;

    QWidget* vue = nullptr;
    ListeTitres* liste = nullptr;
    QElapsedTimer* chrono = nullptr;
    double premierePeinture = -1;
    // Set once the click has been handled: a paint before it shows the rows of the last search.
    bool arme = false;

    bool notify(QObject* objet, QEvent* event) override
    {
        const bool peinture = vue && objet == vue && event->type() == QEvent::Paint;
        const bool resultat = QApplication::notify(objet, event);
        if (peinture && premierePeinture < 0 && arme && liste->NbRangees() > 0)
            premierePeinture = static_cast<double>(chrono->nsecsElapsed()) / 1e6;
        return resultat;
    }
};

// One search of the shown window, started by a click on "Chercher". While it runs, a 1 ms timer
// marks every turn of the event loop; the longest time between two turns (from the click on) is
// the longest the window could not answer.
void rechercher(benchmark::State& state, int onglet, const QString& texte, int mode, int min, int max)
{
    base();
    auto* app = static_cast<Application*>(QCoreApplication::instance());
    FrmRecherche* r = FrmRecherche::instance();
    r->resize(1158, 480);
    r->show();
    r->SftTabsDonnees->setCurrentIndex(1);
    r->SftTabsRecherche->setCurrentIndex(onglet);
    for (int k = 0; k < 2; ++k) {
        ArbreNoeuds* arbre = r->TreeViewRecherche[static_cast<size_t>(k)];
        for (int32_t i = 1; i <= 9; ++i)
            arbre->setCoche(arbre->Noeud(i), false);
        for (int32_t i = 1; i <= 9; ++i) {
            QTreeWidgetItem* n = arbre->Noeud(i);
            n->setCheckState(0, Qt::Checked);
        }
    }
    r->TexteRechercheLibelle->setText(texte);
    r->ComboRechercheLibelle->setListIndex(mode);
    r->TexteDuree[0]->setText(QString::number(min));
    r->TexteDuree[1]->setText(QString::number(max));
    r->ComboPlage->setListIndex(0);
    ListeTitres* liste = r->ListViewMainTitres[0];
    app->vue = liste->viewport();
    app->liste = liste;
    QPushButton* bouton = r->CommandChercher[static_cast<size_t>(onglet)];
    const QPoint centre = bouton->rect().center();
    std::vector<double> premiers;
    std::vector<double> fins;
    std::vector<double> ecarts;
    int lignes = 0;
    for (auto _ : state) {
        // Nothing of the previous run is left to paint.
        QCoreApplication::processEvents();
        QElapsedTimer t;
        app->chrono = &t;
        app->premierePeinture = -1;
        double dernierTour = 0;
        double ecartMax = 0;
        QTimer pouls;
        pouls.setTimerType(Qt::PreciseTimer);
        pouls.setInterval(1);
        QObject::connect(&pouls, &QTimer::timeout, [&] {
            const double maintenant = static_cast<double>(t.nsecsElapsed()) / 1e6;
            ecartMax = std::max(ecartMax, maintenant - dernierTour);
            dernierTour = maintenant;
        });
        bool fini = false;
        QMetaObject::Connection c = QObject::connect(r, &FrmRecherche::BalayageTermine, [&] { fini = true; });
        pouls.start();
        t.start();
        QMouseEvent appui(QEvent::MouseButtonPress, centre, bouton->mapToGlobal(centre), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QMouseEvent relache(QEvent::MouseButtonRelease, centre, bouton->mapToGlobal(centre), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(bouton, &appui);
        QApplication::sendEvent(bouton, &relache);
        app->arme = true;
        while (!fini)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const double fin = static_cast<double>(t.nsecsElapsed()) / 1e6;
        ecartMax = std::max(ecartMax, fin - dernierTour);
        // The rows of the end still have to be painted.
        while (app->premierePeinture < 0 && liste->NbRangees() > 0 && t.elapsed() < fin + 2000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        QObject::disconnect(c);
        pouls.stop();
        app->chrono = nullptr;
        app->arme = false;
        state.SetIterationTime(fin / 1e3);
        fins.push_back(fin);
        premiers.push_back(app->premierePeinture);
        ecarts.push_back(ecartMax);
        lignes = liste->NbRangees();
    }
    app->vue = nullptr;
    std::sort(ecarts.begin(), ecarts.end());
    // The reported time is the mean; the targets are medians and the worst gap.
    state.counters["ended_ms_median"] = mediane(fins);
    state.counters["first_painted_ms_median"] = mediane(premiers);
    state.counters["first_painted_ms_max"] = *std::max_element(premiers.begin(), premiers.end());
    state.counters["max_gap_ms_median"] = mediane(ecarts);
    state.counters["max_gap_ms_max"] = ecarts.back();
    state.counters["rows"] = lignes;
}

}  // namespace

static void BM_Commence(benchmark::State& state)
{
    rechercher(state, 0, QStringLiteral("Amour"), 0, 0, 0);
}
BENCHMARK(BM_Commence)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

static void BM_Contient(benchmark::State& state)
{
    rechercher(state, 0, QStringLiteral("Lune Train"), 1, 0, 0);
}
BENCHMARK(BM_Contient)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

static void BM_ContientPresqueTout(benchmark::State& state)
{
    rechercher(state, 0, QStringLiteral("e"), 1, 0, 0);
}
BENCHMARK(BM_ContientPresqueTout)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

static void BM_Duree(benchmark::State& state)
{
    rechercher(state, 1, QString(), 0, 200, 219);
}
BENCHMARK(BM_Duree)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    Application application(argc, argv);
    Frm_Main::InstallerHote();  // as the program does at its start
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
