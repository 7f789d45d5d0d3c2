// The demo suite tool: a suite it makes starts in suite mode without the sound-folder warning and
// shows bank 0 filled from its database; a folder that already holds anything is refused and left
// as it was.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "DemoSuite.h"
#include "carts/ChargementFixture.h"
#include "carts/Frm_Main.h"
#include "common/TextFile.h"
#include "support/Attente.h"
#include "support/BoxScript.h"

namespace {

// Every file under the folder with its bytes.
QMap<QString, QByteArray> contenu(const QString& dossier)
{
    QMap<QString, QByteArray> fichiers;
    QDirIterator it(dossier, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString chemin = it.next();
        QFile f(chemin);
        fichiers[chemin] = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
    }
    return fichiers;
}

struct Resultat {
    int code = -1;
    QString erreur;
};

// The tool as a user runs it: a small suite without sounds.
Resultat outil(const QString& dossier)
{
    QProcess p;
    p.start(QStringLiteral(KX7_DEMO_SUITE_TOOL),
            {dossier, QStringLiteral("--sans-sons"), QStringLiteral("--titres"), QStringLiteral("3")});
    if (!p.waitForFinished(borne(120000)) || p.exitStatus() != QProcess::NormalExit)
        return {};
    return {p.exitCode(), QString::fromLocal8Bit(p.readAllStandardError())};
}

class SuiteDemoTest : public ChargementTest {};

}  // namespace

TEST(DemoSuiteTool, AFolderThatHoldsAnythingIsRefusedAndLeftAsItWas)
{
    QTemporaryDir racine;
    ASSERT_TRUE(racine.isValid());
    const QString base = racine.path() + QStringLiteral("/");

    // A new folder and an existing empty one take a suite.
    ASSERT_TRUE(QDir().mkpath(base + QStringLiteral("vide")));
    for (const char* nom : {"nouveau", "vide"}) {
        const Resultat r = outil(base + QLatin1String(nom));
        EXPECT_EQ(r.code, 0) << nom << ": " << r.erreur.toStdString();
        EXPECT_TRUE(QFileInfo(base + QLatin1String(nom) + QStringLiteral("/Data/KXDBA22.bt6")).size() > 0)
            << nom;
        // The program's own pictures, taken from beside the tool, wait for it in the suite.
        const QString outils = QFileInfo(QStringLiteral(KX7_DEMO_SUITE_TOOL)).absolutePath() + u'/';
        for (const char* image : {"KX7_Trelvin_Cartouche.bmp", "KX7_Trelvin_Icones_TV.bmp"}) {
            QFile copie(base + QLatin1String(nom) + u'/' + QLatin1String(image));
            QFile original(outils + QLatin1String(image));
            ASSERT_TRUE(copie.open(QIODevice::ReadOnly)) << nom << ": " << image;
            ASSERT_TRUE(original.open(QIODevice::ReadOnly)) << image;
            EXPECT_EQ(copie.readAll(), original.readAll()) << nom << ": " << image;
        }
    }

    // A suite made before (its database), a folder holding only a hidden file, and a file.
    ASSERT_TRUE(QDir().mkpath(base + QStringLiteral("cache")));
    ASSERT_TRUE(TextFile::writeAtomic(base + QStringLiteral("cache/.garde"), "x"));
    ASSERT_TRUE(TextFile::writeAtomic(base + QStringLiteral("fichier"), "x"));
    struct Cas {
        const char* nom;
        const char* raison;
    };
    for (const Cas& c : {Cas{"nouveau", "n'est pas vide"}, Cas{"cache", "n'est pas vide"},
                         Cas{"fichier", "n'est pas un dossier"}}) {
        SCOPED_TRACE(c.nom);
        const QString cible = base + QLatin1String(c.nom);
        const auto avant = contenu(racine.path());
        const Resultat r = outil(cible);
        EXPECT_NE(r.code, 0);
        EXPECT_TRUE(r.erreur.contains(QString::fromUtf8(c.raison))) << r.erreur.toStdString();
        EXPECT_TRUE(r.erreur.contains(cible)) << r.erreur.toStdString();
        EXPECT_EQ(contenu(racine.path()), avant);
    }
}

TEST_F(SuiteDemoTest, ANewSuiteStartsWithoutTheSoundFolderWarningAndFillsBank0FromItsDatabase)
{
    QTemporaryDir dossier;
    DemoSuite::Suite suite;
    QString erreur;
    ASSERT_TRUE(DemoSuite::Creer(dossier.path() + QStringLiteral("/suite"), DemoSuite::OptionsRapides(),
                                 &suite, &erreur))
        << erreur.toStdString();

    // The program placed in the suite: its start finds a folder for every kind of title it checks
    // (music, JIN, LIN, RUB, INF), and bank 0 in its banks folder.
    const QString reglages = DossierSettings;
    Frm_Main::instance()->InitialiserDossiers(suite.dossier, dossier.path() + QStringLiteral("/docs/"));
    EXPECT_TRUE(Environnement_KX);
    for (size_t nature = 0; nature <= 4; ++nature)
        EXPECT_TRUE(QFileInfo(TabDossiersSons[0][nature][0].trimmed()).isDir()) << nature;
    EXPECT_EQ(DossierBanques, suite.dossierBanques);

    // Bank 0 fills its carts from the database, and nothing asks the operator anything.
    BaseCourante = 0;
    StationCourante = 1;
    Lib_Data_Pervasive::ReinitialiserEtat();
    Lib_Data_Pervasive_2::InitGeneralData();
    for (int16_t f : DemoSuite::FichiersOuverts())
        Lib_Data_Pervasive::FichierPervasiveOuvrir(0, 1, 2, f);
    BoxScript boites;
    bool abandon = false;
    fenetre()->GestionDesBanques(0, 0, abandon, 0, -1);
    moteur::pomper();
    const std::vector<std::pair<int, const char*>> carts = {
        {0, "00000001"}, {1, "00000003"},  {2, "00000004"},  {6, "JIN00001"},
        {7, "LIN00001"}, {12, "JIN00002"}, {13, "INF00001"}, {18, "RUB00001"}};
    for (const auto& [c, code] : carts) {
        EXPECT_EQ(Cartouches[n(c)].SongId, QString::fromLatin1(code)) << c;
        EXPECT_FALSE(Cartouches[n(c)].SongLib.trimmed().isEmpty()) << c;
        EXPECT_EQ(moteur::statut(c), QStringLiteral("1")) << c;
    }
    for (const Vb::BoxRequest& boite : boites.requests())
        ADD_FAILURE() << "box: " << boite.prompt.toStdString();

    for (qsizetype i = DemoSuite::FichiersOuverts().size() - 1; i >= 0; --i)
        Lib_Data_Pervasive::FichierPervasiveFermer(0, 1, 2, DemoSuite::FichiersOuverts()[i]);
    Lib_Data_Pervasive::ReinitialiserEtat();
    Environnement_KX = false;
    DossierSettings = reglages;
}
