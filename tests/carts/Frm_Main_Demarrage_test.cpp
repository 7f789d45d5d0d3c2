// The start of the run: working folders in both modes, the suite's sound folders and the backup of
// the program, and the database file set opened and closed as one.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "DemoSuite.h"
#include "carts/Frm_Main.h"
#include "common/IniFile.h"
#include "common/Lib_Public.h"
#include "common/Lib_Systeme.h"
#include "common/PathMap.h"
#include "database/Lib_Data_Pervasive.h"
#include "network/Frm_MainBis.h"

namespace {

// Creates the parent folders first, so a test can write to any path in its tree. ASSERT_TRUE needs
// a void function and leaves only this helper, not the calling test.
void ecrire(const QString& fichier, const QString& section, const QString& cle, const QString& valeur)
{
    QDir().mkpath(QFileInfo(fichier).absolutePath());
    ASSERT_TRUE(Lib_Systeme::EcritureIni(fichier, section, cle, valeur)) << fichier.toStdString();
}

// The default "<absent>" lets a test tell a key that was never written from one that holds an
// empty value.
QString lire(const QString& fichier, const QString& section, const QString& cle)
{
    return Lib_Systeme::LectureIni(fichier, section, cle, QStringLiteral("<absent>"));
}

// Every trace line waiting in the communications window's buffer (the options window is not
// loaded in these tests).
QStringList traces()
{
    return Frm_MainBis::instance()->ListeLogTemp.lignes();
}

// Looks for a part of a line, so a test can give just the words that matter.
bool traceContient(const QString& texte)
{
    for (const QString& ligne : traces())
        if (ligne.contains(texte))
            return true;
    return false;
}

// Each test gets its own temporary tree with a program folder and a documents folder. The folder
// variables being checked are globals, so a test prepares its files first, with suite() when it
// needs suite mode, then calls initialiser(), and only then reads them.
class Demarrage : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dossier_.isValid());
        // The paths carry their closing "/" because everything below is built by plain
        // concatenation.
        racine_ = dossier_.path() + QStringLiteral("/");
        programme_ = racine_ + QStringLiteral("prog/");
        documents_ = racine_ + QStringLiteral("docs/");
        QDir().mkpath(programme_);
        QDir().mkpath(documents_);
        // The trace buffer, the path mappings and the known folders outlive a test, so each is
        // reset here. Otherwise lines or paths from an earlier test could satisfy or break a
        // check.
        Frm_MainBis::instance()->ListeLogTemp.Clear();
        PathMap::setMappings({});
        Lib_Systeme::OublierDossiersConnus();
    }
    // The mappings of a suite test point into the temporary folder, which is deleted with the
    // fixture, so they must not stay in force.
    void TearDown() override { PathMap::setMappings({}); }

    // A suite whose Windows paths all start with "S:", mapped onto the test folder.
    void suite(const QString& marqueur = QStringLiteral("KX7_Sorrel.exe"))
    {
        // The marker file is what turns suite mode on. The tests use it both with and without the
        // ".exe" ending.
        QFile f(programme_ + marqueur);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));  // empty: it still counts
        f.close();
        settings_ = programme_ + QStringLiteral("Settings/KX7_Trelvin/KX7_Trelvin.ini");
        // With this mapping "S:\Config" becomes the folder s/Config of the test tree, so Windows
        // paths in the INI files can be followed on any platform.
        ecrire(settings_, QStringLiteral("PathMap"), QStringLiteral("S:"), racine_ + QStringLiteral("s"));
        ecrire(settings_, QStringLiteral("PathMap"), QStringLiteral("C:"), racine_ + QStringLiteral("c"));
        ecrire(programme_ + QStringLiteral("Settings/KX7_Config.ini"), QStringLiteral("Site"),
               QStringLiteral("Dossier_Config_Global"), QStringLiteral("S:\\Config"));
        // This is where the program should arrive by itself, from Dossier_Config_Global through
        // the mapping. The two must stay in step, or the values written below would not be found.
        systeme_ = racine_ + QStringLiteral("s/Config/KX7_Systeme.ini");
        // Dossier_Local has no closing backslash while the other folders have one. The tests
        // expect a closing "/" in both cases.
        for (const auto& [cle, valeur] :
             std::initializer_list<std::pair<const char*, const char*>>{{"Dossier_Log", "S:\\Log\\"},
                                                                        {"Dossier_Local", "S:\\Local"},
                                                                        {"Dossier_Shared", "S:\\Shared\\"},
                                                                        {"Dossier_Data", "S:\\Data\\"},
                                                                        {"Nom_Station_01", "Radio Test"}})
            ecrire(systeme_, QStringLiteral("Base_01"), QString::fromLatin1(cle),
                   QString::fromLatin1(valeur));
        // Only the path is set here. A test that needs this file writes its keys itself, so for
        // the others it does not exist.
        qmSys_ = racine_ + QStringLiteral("s/Config/QM_SYS.ini");
    }

    // Both base folders are passed in, which keeps the user's real documents out of the tests.
    void initialiser() { Frm_Main::instance()->InitialiserDossiers(programme_, documents_); }

    QTemporaryDir dossier_;
    QString racine_, programme_, documents_, settings_, systeme_, qmSys_;
};

}  // namespace

// No marker file is made here, so the configuration file written next must have no effect on the
// mode or the folders.
TEST_F(Demarrage, StandAlone_FoldersUnderDocumentsEvenWithSuiteFilesAround)
{
    // The suite's INI files alone do not make suite mode.
    ecrire(programme_ + QStringLiteral("Settings/KX7_Config.ini"), QStringLiteral("Site"),
           QStringLiteral("Dossier_Config_Global"), racine_ + QStringLiteral("ailleurs/"));
    initialiser();
    EXPECT_FALSE(Environnement_KX);
    EXPECT_EQ(DossierApplication, programme_);
    EXPECT_EQ(DossierDocuments, documents_);
    const QString t = documents_ + QStringLiteral("Trelvin/");
    const std::vector<std::pair<QString*, QString>> attendus = {
        {&DossierLog, t + QStringLiteral("Log/")},       {&DossierSettings, t + QStringLiteral("Settings/")},
        {&DossierLocal, t + QStringLiteral("Local/")},   {&DossierShared, t + QStringLiteral("Shared/")},
        {&DossierConfig, t + QStringLiteral("Config/")}, {&DossierData, t + QStringLiteral("Data/")},
        {&DossierBanques, t + QStringLiteral("Bank/")},  {&DossierConvert, t + QStringLiteral("Convert/")},
        {&DossierImages, t + QStringLiteral("Image/")}};
    // The table holds pointers to the globals beside the expected paths, so one loop can check
    // both the value and that the folder was really made on disk.
    for (const auto& [global, chemin] : attendus) {
        EXPECT_EQ(*global, chemin);
        EXPECT_TRUE(QFileInfo(chemin).isDir()) << chemin.toStdString();
    }
    // The folder named in the ignored suite file was not even created.
    EXPECT_FALSE(QFileInfo::exists(racine_ + QStringLiteral("ailleurs")));
    EXPECT_EQ(PbSNomStation[0], QStringLiteral("Radio non référencée"));
    EXPECT_EQ(PbSFormatDate, QStringLiteral("dd/MM/yyyy"));
    EXPECT_EQ(PbSFormatHeure, QStringLiteral("HH:MM:SS"));
    EXPECT_TRUE(TabDossiersSons[0][0][0].isEmpty());
}

// Uses the marker without ".exe". The log folder gets a subfolder of its own under the shared one,
// and the bank, conversion and image folders go under the program's part of Dossier_Local.
TEST_F(Demarrage, Suite_FoldersFromTheSuiteFilesThroughThePathMap)
{
    suite(QStringLiteral("KX7_Sorrel"));
    initialiser();
    ASSERT_TRUE(Environnement_KX);
    const QString s = racine_ + QStringLiteral("s/");
    EXPECT_EQ(DossierSettings, programme_ + QStringLiteral("Settings/"));
    EXPECT_EQ(DossierConfig, s + QStringLiteral("Config/"));
    EXPECT_EQ(DossierLog, s + QStringLiteral("Log/Histo_KX7_Trelvin/"));
    EXPECT_EQ(DossierLocal, s + QStringLiteral("Local/"));
    EXPECT_EQ(DossierShared, s + QStringLiteral("Shared/"));
    EXPECT_EQ(DossierData, s + QStringLiteral("Data/"));
    EXPECT_EQ(DossierBanques, s + QStringLiteral("Local/KX7_Trelvin/Bank/"));
    EXPECT_EQ(DossierConvert, s + QStringLiteral("Local/KX7_Trelvin/Convert/"));
    EXPECT_EQ(DossierImages, s + QStringLiteral("Local/KX7_Trelvin/Image/"));
    for (const QString& d :
         {DossierLog, DossierShared, DossierData, DossierBanques, DossierConvert, DossierImages})
        EXPECT_TRUE(QFileInfo(d).isDir()) << d.toStdString();
    EXPECT_EQ(PbSNomStation[0], QStringLiteral("Radio Test"));
    // Nothing was made under Documents.
    EXPECT_FALSE(QFileInfo::exists(documents_ + QStringLiteral("Trelvin")));
}

TEST_F(Demarrage, Suite_WithoutConfigFileTakesTheDefaultConfigFolderAndMakesIt)
{
    suite();
    // Without this file nothing leads to s/Config any more, so the program falls back to its
    // default path on "C:", which suite() maps to the folder c of the test tree.
    QFile::remove(programme_ + QStringLiteral("Settings/KX7_Config.ini"));
    initialiser();
    EXPECT_EQ(DossierConfig, racine_ + QStringLiteral("c/Quillmark/Veltaro/Config/"));
    EXPECT_TRUE(QFileInfo(DossierConfig).isDir());
}

// All sources are written before the single initialiser() call: sections of KX7_Systeme.ini for
// some natures, QM_SYS.ini for others, and nothing at all for the ones that borrow. The results
// are then read from the table, the INI file and the trace.
TEST_F(Demarrage, Suite_SoundFolderRules)
{
    suite();
    const auto dossiers = [&](const char* section,
                              std::initializer_list<std::pair<const char*, QString>> cles) {
        for (const auto& [cle, valeur] : cles)
            ecrire(systeme_, QString::fromLatin1(section), QString::fromLatin1(cle), valeur);
    };
    dossiers("Dossiers_Sons_Inf", {{"00", QStringLiteral("S:\\Sons\\Inf")}});
    dossiers("Dossiers_Sons_Chr", {{"00", QStringLiteral("S:\\Sons\\Chr")}});
    // JIN: folder 0 from QM_SYS.ini; 1 set; 2 empty ends the nature (3 is never read).
    dossiers("Dossiers_Sons_Jin",
             {{"01", QStringLiteral("S:\\Sons\\Jin1")}, {"03", QStringLiteral("S:\\Jin3")}});
    ecrire(qmSys_, QStringLiteral("Repertoire_Station_001"), QStringLiteral("JIN_00"),
           QStringLiteral("O,S:\\Sons\\Jin"));
    // LIN: the network section when UNC_Actif says "ON"; RUB: a value without "O," gives nothing.
    ecrire(qmSys_, QStringLiteral("UNC_Actif001"), QStringLiteral("LIN_00"), QStringLiteral("ON"));
    // This is the value that must lose: with UNC_Actif at "ON", the folder has to come from the
    // UNC section written next.
    ecrire(qmSys_, QStringLiteral("Repertoire_Station_001"), QStringLiteral("LIN_00"),
           QStringLiteral("O,S:\\Faux"));
    ecrire(qmSys_, QStringLiteral("Repertoire_Station_UNC_001"), QStringLiteral("LIN_00"),
           QStringLiteral("O,\\\\SERVEUR\\Lin"));
    ecrire(qmSys_, QStringLiteral("Repertoire_Station_001"), QStringLiteral("RUB_00"),
           QStringLiteral("S:\\Sons\\Rub"));
    ecrire(qmSys_, QStringLiteral("Repertoire_Station_001"), QStringLiteral("PUB_00"),
           QStringLiteral("N,S:\\Pub"));
    initialiser();
    const auto& t = TabDossiersSons[0];
    // The folder taken from QM_SYS.ini gets the program's closing "/".
    EXPECT_EQ(t[1][0], QStringLiteral("S:\\Sons\\Jin/"));
    // A folder read from KX7_Systeme.ini is kept as written, with no "/" added, unlike the one
    // taken from QM_SYS.ini.
    EXPECT_EQ(t[1][1], QStringLiteral("S:\\Sons\\Jin1"));
    EXPECT_TRUE(t[1][2].isEmpty());
    // Key 03 does hold a folder, but the missing 02 stopped the reading before it.
    EXPECT_TRUE(t[1][3].isEmpty());
    // The folder found in QM_SYS.ini is also written back to KX7_Systeme.ini, closing "/"
    // included. The key was absent before the start.
    EXPECT_EQ(lire(systeme_, QStringLiteral("Dossiers_Sons_Jin"), QStringLiteral("00")),
              QStringLiteral("S:\\Sons\\Jin/"));
    EXPECT_EQ(t[2][0], QStringLiteral("\\\\SERVEUR\\Lin/"));
    // The RUB value names a folder but lacks the "O," prefix, so the entry stays empty. The PUB
    // value, marked "N,", gives nothing either.
    EXPECT_TRUE(t[3][0].isEmpty());
    EXPECT_TRUE(t[10][0].isEmpty());
    // EMI, ANN and SPE borrow INF's folder (nothing written back); CHR keeps its own.
    for (size_t n : {5u, 6u, 8u})
        EXPECT_EQ(t[n][0], QStringLiteral("S:\\Sons\\Inf")) << n;
    EXPECT_EQ(t[7][0], QStringLiteral("S:\\Sons\\Chr"));
    // The borrowed folder lives in memory only; the file still has no key for this nature.
    EXPECT_EQ(lire(systeme_, QStringLiteral("Dossiers_Sons_Emi"), QStringLiteral("00")),
              QStringLiteral("<absent>"));
    EXPECT_TRUE(traceContient(QStringLiteral("Sound Folder: JIN: S:\\Sons\\Jin/")));
    // A nature without a folder is traced too, with nothing after its name.
    EXPECT_TRUE(traceContient(QStringLiteral("Sound Folder: RUB: ")));
    EXPECT_FALSE(traceContient(QStringLiteral("S:\\Jin3")));
    // suite() does not set Dossier_Redist, and the line is traced all the same.
    EXPECT_TRUE(traceContient(QStringLiteral("Dossier_Redist: ")));
}

TEST_F(Demarrage, Suite_BackupCopyOfTheProgramMadeOnceAndNeverOverAnother)
{
    suite();
    ecrire(systeme_, QStringLiteral("Base_01"), QStringLiteral("Dossier_Redist"),
           QStringLiteral("S:\\Redist"));
    // The program's own file in its folder.
    const QString nom = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    {
        QFile f(programme_ + nom);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("programme");
    }
    // The copy's name ends with the version, so another version would get a copy of its own. It
    // carries no file extension.
    const QString copie = racine_ + QStringLiteral("s/Redist/KX/Backup/Programmes/KX7_Trelvin ") +
                          Lib_Systeme::VersionApplication();
    initialiser();
    ASSERT_TRUE(QFileInfo::exists(copie));
    // 9 is the length of "programme" in bytes, which shows that the content was copied and not
    // just an empty file made.
    EXPECT_EQ(QFileInfo(copie).size(), 9);
    EXPECT_TRUE(traceContient(QStringLiteral("Dossier_Redist: ") + racine_ + QStringLiteral("s/Redist/")));
    // A second start finds it and copies nothing, even when the program changed meanwhile.
    {
        // WriteOnly empties the file first, and the new text is longer than 9 bytes. A second copy
        // would therefore show in the size checked below.
        QFile f(programme_ + nom);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("programme modifié");
    }
    initialiser();
    EXPECT_EQ(QFileInfo(copie).size(), 9);
}

// ---- The database file set --------------------------------------------------------------------

namespace {

// One folder for the whole test run, since the demo suite below is built once and used by both
// database tests. It is removed when the program ends.
QTemporaryDir& dossierSuite()
{
    static QTemporaryDir d;
    return d;
}

// Builds the demo suite at the first call and returns the same one afterwards. A failed build
// leaves "fait" false, so the next call tries again. The failure is reported with ADD_FAILURE
// because ASSERT macros cannot be used in a function that returns a value.
const DemoSuite::Suite& demo()
{
    static DemoSuite::Suite s;
    static bool fait = false;
    if (!fait) {
        QString erreur;
        DemoSuite::Options options = DemoSuite::OptionsRapides();
        // The database tests read records only, so no sound files are made.
        options.sons = false;
        fait = DemoSuite::Creer(dossierSuite().path() + QStringLiteral("/suite"), options, &s, &erreur);
        if (!fait)
            ADD_FAILURE() << erreur.toStdString();
    }
    return s;
}

// Counts lines, not occurrences: a line holding the text twice counts once.
int compter(const QString& texte)
{
    int n = 0;
    for (const QString& ligne : traces())
        n += ligne.contains(texte) ? 1 : 0;
    return n;
}

}  // namespace

// Follows one base through opening, reopening and closing. The trace is never cleared on the way,
// so the expected counts add up from step to step.
TEST(Frm_Main_Pervasive, OpensTheSetOnceForTheStationRangeAndReopensOnASecondCall)
{
    Frm_MainBis::instance()->ListeLogTemp.Clear();
    Lib_Data_Pervasive::ReinitialiserEtat();
    DossierData = demo().dossierData;
    // Set by hand because InitialiserDossiers, which decides the mode, is not called here.
    Environnement_KX = true;
    Frm_Main* m = Frm_Main::instance();
    // Base 0, stations 1 to 2. The same range is passed to every later call on this base.
    m->PervasiveOuvertureFichiers(0, 1, 2);
    EXPECT_TRUE(Frm_Main::BaseOuverte(0));
    EXPECT_EQ(compter(QStringLiteral("Pervasive files opened")), 1);
    EXPECT_EQ(compter(QStringLiteral("Pervasive files closed")), 0);
    // Per-station files for both stations, shared files once.
    for (int16_t station : {1, 2})
        for (int f : {20, 21, 22, 26, 31, 55})
            EXPECT_EQ(FichiersBTROuverts[0][static_cast<size_t>(station)][static_cast<size_t>(f)], -1)
                << "file " << f << " station " << station;

    m->PervasiveOuvertureFichiers(0, 1, 2);
    // The second call closes the open set before opening it again: one closing and two openings so
    // far.
    EXPECT_EQ(compter(QStringLiteral("Pervasive files closed")), 1);
    EXPECT_EQ(compter(QStringLiteral("Pervasive files opened")), 2);
    EXPECT_TRUE(Environnement_KX);

    m->PervasiveFermetureFichiers(0, 1, 2);
    EXPECT_FALSE(Frm_Main::BaseOuverte(0));
    // The flags go from -1 for an open file back to 0.
    for (int f : {20, 21, 22, 26, 31, 55})
        EXPECT_EQ(FichiersBTROuverts[0][1][static_cast<size_t>(f)], 0) << f;
    // Closing a set that is not open still goes through every file and traces.
    m->PervasiveFermetureFichiers(1, 1, 1);
    // The three closings are the one inside the second opening, the explicit one on base 0, and
    // the one on base 1, which this test never opened.
    EXPECT_EQ(compter(QStringLiteral("Pervasive files closed")), 3);
    // The file state is global, so it is reset for whichever test runs next.
    Lib_Data_Pervasive::ReinitialiserEtat();
}

// Reads the categories with the set open, then closed, then in stand-alone mode. The two refusals
// are told apart by their trace lines.
TEST(Frm_Main_Pervasive, CategoriesReadFromTheCat2RecordsAndSkippedWithoutDatabase)
{
    Frm_MainBis* bis = Frm_MainBis::instance();
    bis->ListeLogTemp.Clear();
    Lib_Data_Pervasive::ReinitialiserEtat();
    DossierData = demo().dossierData;
    Environnement_KX = true;
    // The current base and station are set to a pair that the opening below covers.
    BaseCourante = 0;
    StationCourante = 1;
    Frm_Main* m = Frm_Main::instance();
    m->PervasiveOuvertureFichiers(0, 1, 2);
    m->LireCategoriesExport();
    EXPECT_GT(bis->ListeCategorieExportWeb[0].ListCount(), 0);
    // Both lists are filled from the same reading, so they must have the same length.
    EXPECT_EQ(bis->ListeCategorieExportWeb[0].ListCount(), bis->ListeCategorieExportLib[0].ListCount());
    m->PervasiveFermetureFichiers(0, 1, 2);

    // The database closed (or never opened): no read, one trace line.
    bis->ListeCategorieExportWeb[0].Clear();
    // The lists are emptied so that a count of 0 afterwards proves that nothing was read, rather
    // than that old entries were kept.
    bis->ListeCategorieExportLib[0].Clear();
    m->LireCategoriesExport();
    EXPECT_EQ(bis->ListeCategorieExportWeb[0].ListCount(), 0);
    EXPECT_EQ(compter(QStringLiteral("Categories: not read: the music database is not open")), 1);
    // The database is still closed here, yet the trace must give the stand-alone reason: the mode
    // is looked at before the files.
    Environnement_KX = false;
    m->LireCategoriesExport();
    EXPECT_EQ(compter(QStringLiteral("Categories: not read: stand-alone mode")), 1);
    Lib_Data_Pervasive::ReinitialiserEtat();
}
