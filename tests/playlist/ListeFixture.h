// Shared by the playlist window's tests: the engine's fixture with the wall at rest (every cart
// ejected), a banks folder of the test's own, the playlist window unloaded before and after each
// test, and helpers that write playlist files and fill slots as the window's callers do.
#pragma once

#include <QDir>
#include <QFile>
#include <QFrame>
#include <QTabBar>

#include "carts/ChargementFixture.h"
#include "playlist/FrmListeDiffusion.h"

class ListeTest : public ChargementBaseTest {
protected:
    void SetUp() override
    {
        ChargementBaseTest::SetUp();
        DossierBanques = dossier_.path() + QStringLiteral("/banques/");
        ASSERT_TRUE(QDir().mkpath(DossierBanques));
        NoBanqueCourante = 0;
        CartouchesLD = {};
        for (size_t i = 0; i < 24; ++i)
            moteur::hote()->LabelLDStatus[i]->setCaption(QStringLiteral("0"));
    }

    void TearDown() override
    {
        FrmListeDiffusion::Unload();
        moteur::pomper();
        ChargementBaseTest::TearDown();
    }

    // Stand-alone mode for the tests that need it: no database file open.
    void fermerBase()
    {
        for (qsizetype i = DemoSuite::FichiersOuverts().size() - 1; i >= 0; --i)
            Lib_Data_Pervasive::FichierPervasiveFermer(0, 1, 2, DemoSuite::FichiersOuverts()[i]);
    }

    static FrmListeDiffusion* liste() { return FrmListeDiffusion::instance(); }
    static QString statutLD(int n)
    {
        return moteur::hote()->LabelLDStatus[static_cast<size_t>(n)]->Caption();
    }

    static QString fichierLD(int banque)
    {
        return FrmListeDiffusion::NomFichierLD(static_cast<int16_t>(banque));
    }

    static void ecrire(const QString& chemin, const QByteArray& contenu)
    {
        QFile f(chemin);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(contenu);
    }

    static QByteArray lire(const QString& chemin)
    {
        QFile f(chemin);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<absent>");
    }

    // A slot filled with a sound file of the test and shown, as the file read's "Fin" line does.
    void remplir(int n, const QString& nom, int32_t ms, const QString& titre = QStringLiteral("Titre"))
    {
        CartouchesLD[static_cast<size_t>(n)] = fiche(nom, ms, titre);
        liste()->ChargerLD(static_cast<int16_t>(n));
        moteur::pomper();
    }
};
