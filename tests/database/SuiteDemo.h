// The demo suite as a test fixture: made once per test program in a temporary folder (a handful
// of titles), its folders set as the program's, and base 0 opened for its two stations.
#pragma once

#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "DemoSuite.h"
#include "carts/Frm_Main.h"
#include "common/Lib_Systeme.h"
#include "database/Lib_Data_Pervasive.h"
#include "database/Lib_Data_Pervasive_2.h"
#include "database/Lib_Public_Data.h"
#include "database/Lib_Trelvin.h"

// Readable texts in failure messages.
inline void PrintTo(const QString& texte, std::ostream* os)
{
    *os << '"' << texte.toStdString() << '"';
}

namespace SuiteDemo {

inline QTemporaryDir& dossier()
{
    static QTemporaryDir d;
    return d;
}

// The suite, made at the first call.
inline const DemoSuite::Suite& suite()
{
    static DemoSuite::Suite s;
    static bool fait = false;
    if (!fait) {
        QString erreur;
        fait = DemoSuite::Creer(dossier().path() + QStringLiteral("/suite"), DemoSuite::OptionsRapides(), &s,
                                &erreur);
        if (!fait)
            ADD_FAILURE() << "demo suite: " << erreur.toStdString();
    }
    return s;
}

// The sound folders of base 0 as the start-up reads them from the suite's KX7_Systeme.ini.
inline void lireDossiersSons()
{
    static const char* sections[] = {"Mus", "Jin", "Lin", "Rub", "Inf", "Emi",
                                     "Ann", "Chr", "Spe", "Pre", "Pub", "Ext"};
    const QString systeme = suite().dossierConfig + QStringLiteral("KX7_Systeme.ini");
    TabDossiersSons = TypeTabDossiersSons();
    for (int n = 0; n < 12; ++n)
        for (int r = 0; r < 10; ++r)
            TabDossiersSons[0][static_cast<size_t>(n)][static_cast<size_t>(r)] = Lib_Systeme::LectureIni(
                systeme, QStringLiteral("Dossiers_Sons_") + QString::fromLatin1(sections[n]),
                QStringLiteral("0") + QString::number(r), QString());
}

// The program's state as after a start in suite mode with the demo suite: folders, sound folders,
// base 0 open for stations 1 and 2.
inline void ouvrir()
{
    Lib_Data_Pervasive::ReinitialiserEtat();
    Lib_Trelvin::OublierCaches();
    Lib_Public::OublierDossiersSons();
    DossierData = suite().dossierData;
    DossierConfig = suite().dossierConfig;
    DossierSettings = suite().dossierSettings;
    DossierLocal = suite().dossierLocal;
    DossierShared = suite().dossierShared;
    DossierConvert = suite().dossierLocal + QStringLiteral("KX7_Trelvin/Convert/");
    BaseCourante = 0;
    StationCourante = 1;
    lireDossiersSons();
    Lib_Data_Pervasive_2::InitGeneralData();
    for (int16_t f : DemoSuite::FichiersOuverts())
        Lib_Data_Pervasive::FichierPervasiveOuvrir(0, 1, 2, f);
}

inline void fermer()
{
    for (qsizetype i = DemoSuite::FichiersOuverts().size() - 1; i >= 0; --i)
        Lib_Data_Pervasive::FichierPervasiveFermer(0, 1, 2, DemoSuite::FichiersOuverts()[i]);
    Lib_Data_Pervasive::ReinitialiserEtat();
    Lib_Trelvin::OublierCaches();
    Lib_Public::OublierDossiersSons();
}

}  // namespace SuiteDemo
