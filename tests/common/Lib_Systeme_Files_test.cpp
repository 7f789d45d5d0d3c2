// File and folder services of Lib_Systeme.
#include "common/Lib_Public.h"
#include "common/Lib_Systeme.h"
#include "common/PathMap.h"
#include "network/Frm_MainBis.h"
#include "support/SansPassePartout.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

using namespace Lib_Systeme;

namespace {

// Runs the file and folder functions of Lib_Systeme against real files in a temporary folder.
// GoogleTest builds a new fixture for each test, so dossier_ starts empty, while the log and the
// memory of known folders belong to the whole process and are cleared in SetUp. A test usually
// builds its files with creer, calls the function, then checks its answer, the disk and the log
// lines counted by compteTraces. Tests of refused writes take the write permission from a folder
// through lectureSeule, and TearDown gives it back before dossier_ is destroyed.
class Lib_Systeme_Files : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dossier_.isValid());
        OublierDossiersConnus();
        // Several tests expect an empty log or an exact number of lines, which entries left by an
        // earlier test would spoil.
        Frm_MainBis::instance()->ListeLogTemp.Clear();
    }

    void TearDown() override
    {
        // Give write permission back so the temporary folder can be removed.
        for (const QString& p : lectureSeule_)
            QFile::setPermissions(p, QFile::permissions(p) | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    QString chemin(const QString& nom) const { return dossier_.filePath(nom); }

    // Makes the parent folders first, so nom may hold sub-folders, as in "Sons/Jingle.mp3". The
    // default content is one byte, which gives a non-empty file of size 1; pass QByteArray() for
    // an empty file. The QFile is closed when the method ends, so the caller finds the content on
    // disk.
    QString creer(const QString& nom, const QByteArray& contenu = "x")
    {
        const QString p = chemin(nom);
        QDir().mkpath(QFileInfo(p).absolutePath());
        QFile f(p);
        // ASSERT_TRUE contains a return without a value and would not compile in a method that
        // returns a QString.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(contenu);
        return p;
    }

    // Leaves the owner the read and execute rights: the folder can still be entered and listed,
    // but no entry can be added or removed. Permission bits do not stop a process that holds the
    // override capability, so the tests check that the refusal really takes place before they rely
    // on it.
    void lectureSeule(const QString& p)
    {
        // Noted before the change, so TearDown restores the path even when an assertion ends the
        // test early.
        lectureSeule_ << p;
        QFile::setPermissions(p, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }

    static QStringList traces() { return Frm_MainBis::instance()->ListeLogTemp.lignes(); }

    // Counts the lines that contain texte, case included; a line holding it twice counts once.
    // Comparing the result with 1 therefore checks both that the line was written and that it was
    // not written again.
    static int compteTraces(const QString& texte)
    {
        int n = 0;
        for (const QString& ligne : traces())
            n += ligne.contains(texte) ? 1 : 0;
        return n;
    }

    QTemporaryDir dossier_;
    QStringList lectureSeule_;
};

}  // namespace

TEST_F(Lib_Systeme_Files, File_Exist_Cases)
{
    creer(QStringLiteral("Nom.mp3"));
    creer(QStringLiteral("Blanc .txt"));
    creer(QStringLiteral("Vide.wav"), QByteArray());
    creer(QStringLiteral("ビデオ.mp4"));
    // This name really holds a question mark, so the row for it must be found while the
    // pattern-like rows are not.
    creer(QStringLiteral("Quoi ?.mp3"));
    QDir().mkdir(chemin(QStringLiteral("Dossier")));
    // A folder with a media extension: the extension must not make it pass for a file.
    QDir().mkdir(chemin(QStringLiteral("Clip.mp4")));
    // Opening a pipe for reading blocks until a writer comes, so a caller told that this is a file
    // could hang on it. encodeName gives mkfifo the name in the encoding of the file system.
    ASSERT_EQ(::mkfifo(QFile::encodeName(chemin(QStringLiteral("Tube.mp4"))).constData(), 0600), 0);
    struct Case {
        QString chemin;
        // With true, a file of size 0 counts as missing: "Vide.wav" is expected to give false with
        // the flag and true without it.
        bool nonVide;
        bool existe;
    };
    const QString d = dossier_.path();
    const Case cases[] = {
        {QStringLiteral("  ") + d + QStringLiteral("/Nom .mp3  "), false, true},  // trimmed, " ." repaired
        {d + QStringLiteral("/Nom  .mp3"), false, true},                          // two blanks before the dot
        {d + QStringLiteral("/Blanc .txt"), false,
         true},  // the repaired name is missing, the name itself is not
        {d + QStringLiteral("/Vide.wav"), true, false},
        {d + QStringLiteral("/Vide.wav"), false, true},
        // Only regular files count: a folder or a pipe is no file to read, load or delete.
        {d + QStringLiteral("/Dossier"), false, false},
        {d + QStringLiteral("/Dossier/"), false, false},
        {d + QStringLiteral("/Clip.mp4"), true, false},
        {d + QStringLiteral("/Tube.mp4"), false, false},
        {d + QStringLiteral("/Tube.mp4"), true, false},
        // "*" and "?" are characters of the name, never a pattern that finds another file.
        {d + QStringLiteral("/*.mp3"), false, false},
        {d + QStringLiteral("/N?m.mp3"), false, false},
        {d + QStringLiteral("/???.mp4"), false, false},
        {d + QStringLiteral("/Quoi ?.mp3"), false, true},
        {d + QStringLiteral("/nom.MP3"), false, true},  // a Windows-made name in another case
        {d + QStringLiteral("/Absent.mp3"), false, false},
        {QStringLiteral("   "), false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(File_Exist(c.chemin, QStringLiteral("Test:Cas"), c.nonVide), c.existe)
            << c.chemin.toStdString();
}

// Both the share prefix and the file name are passed in another case than the one stored:
// "\\serveur\sons" must match the mapping of "\\SERVEUR\Sons", then "JINGLE.mp3" must find
// "Jingle.mp3" in the local folder.
TEST_F(Lib_Systeme_Files, File_Exist_TranslatesWindowsPathsThroughThePathMap)
{
    creer(QStringLiteral("Sons/Jingle.mp3"));
    // The mappings are shared by the whole process, so they are saved here and put back at the
    // end. The checks in between are EXPECT, not ASSERT, so that a failed one does not skip the
    // restoring.
    const auto avant = PathMap::mappings();
    PathMap::setMappings({{QStringLiteral("\\\\SERVEUR\\Sons"), chemin(QStringLiteral("Sons"))}});
    EXPECT_TRUE(File_Exist(QStringLiteral("\\\\serveur\\sons\\JINGLE.mp3")));
    EXPECT_EQ(TailleDuFichier(QStringLiteral("\\\\SERVEUR\\Sons\\Jingle.mp3")), 1);
    PathMap::setMappings(avant);
}

// 3 << 30 is 3221225472, above the 32-bit limit of 2147483647; held in a signed 32-bit integer it
// would turn into -1073741824. A negative size would also clash with -1, the answer expected for a
// missing file or a folder.
TEST_F(Lib_Systeme_Files, TailleDuFichier_SizesBeyond2GiBStayPositive)
{
    const QString p = creer(QStringLiteral("gros.wav"), QByteArray());
    QFile f(p);
    ASSERT_TRUE(f.resize(int64_t(3) << 30));  // sparse: takes no room
    EXPECT_EQ(TailleDuFichier(p), int64_t(3) << 30);
    EXPECT_TRUE(File_Exist(p, QString(), true));
    // 3221225472 divided by 1073741824 is exactly 3, shown with two decimals and a decimal comma.
    EXPECT_EQ(LibSize(double(TailleDuFichier(p))), QStringLiteral("3,00 Go"));
    EXPECT_EQ(TailleDuFichier(chemin(QStringLiteral("absent"))), -1);
    EXPECT_EQ(TailleDuFichier(dossier_.path()), -1);
}

// The third argument is 0 in one call and 512 in the other, and both copies must succeed without
// leaving a line in the log.
TEST_F(Lib_Systeme_Files, File_Copy_CopiesAndReplacesTheTarget)
{
    const QString source = creer(QStringLiteral("a.txt"), "nouveau contenu");
    const QString cible = creer(QStringLiteral("b.txt"), "ancien");
    EXPECT_TRUE(File_Copy(source, cible, 0));
    QFile f(cible);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The whole content is compared: the target held other text before, and none of it may remain.
    EXPECT_EQ(f.readAll(), QByteArray("nouveau contenu"));

    // A target folder that is missing is made, as the shell's copy did.
    const QString loin = chemin(QStringLiteral("x/y/c.txt"));
    EXPECT_TRUE(File_Copy(source, loin, 512));
    // "nouveau contenu" is 15 bytes long, so this size shows that the copy in the new folder is
    // complete.
    EXPECT_EQ(TailleDuFichier(loin), 15);
    EXPECT_TRUE(traces().isEmpty());
}

// An empty source is treated as a missing one, unlike in File_Delete, which removes an empty file.
// The refusal must also come before the target is created, otherwise an empty copie.wav would be
// left behind.
TEST_F(Lib_Systeme_Files, File_Copy_RefusesEmptyMissingAndBlankSources)
{
    const QString vide = creer(QStringLiteral("vide.wav"), QByteArray());
    const QString cible = chemin(QStringLiteral("copie.wav"));
    EXPECT_FALSE(File_Copy(vide, cible));
    EXPECT_EQ(compteTraces(QStringLiteral("Warning: File_Copy: File not found: ") + vide), 1);
    EXPECT_FALSE(QFile::exists(cible));

    EXPECT_FALSE(File_Copy(QStringLiteral("  "), cible));
    EXPECT_EQ(compteTraces(QStringLiteral("Warning: File_Copy: File name null")), 1);

    // A missing energy-graph file is normal and never traced.
    const int avant = traces().size();
    EXPECT_FALSE(File_Copy(chemin(QStringLiteral("son.GPX")), cible));
    // The log still holds the two warnings from above, so the count is compared with the one taken
    // before the call.
    EXPECT_EQ(traces().size(), avant);
}

// "bloc" is a file, so the folder "bloc/" cannot be made, whatever the rights of the process. The
// failure gives two lines: the error with source and target, then the free space, which names the
// temporary folder above "bloc" and not the target's own folder.
TEST_F(Lib_Systeme_Files, File_Copy_FailureIsAnIncidentFollowedByTheFreeSpace)
{
    const QString source = creer(QStringLiteral("a.txt"));
    creer(QStringLiteral("bloc"));  // a file where the target's folder should be
    const QString cible = chemin(QStringLiteral("bloc/b.txt"));
    EXPECT_FALSE(File_Copy(source, cible));
    EXPECT_EQ(compteTraces(QStringLiteral("File_Copy: Err: 3 |Source: ") + source +
                           QStringLiteral("  Target: ") + cible),
              1);
    EXPECT_EQ(compteTraces(QStringLiteral("Free space for ") + dossier_.path() + QStringLiteral(": ")), 1);
}

// The obstacle here is the permission of an existing folder, which must give error 5, where a
// target folder that cannot be made gives 3.
TEST_F(Lib_Systeme_Files, File_Copy_IntoProtectedFolderKeepsNothingBehind)
{
    const QString source = creer(QStringLiteral("a.txt"));
    QDir().mkdir(chemin(QStringLiteral("ro")));
    lectureSeule(chemin(QStringLiteral("ro")));
    // A named object lives until the end of the test; an unnamed one would be destroyed at the end
    // of this statement, before File_Copy runs.
    const SansPassePartout sansPassePartout;
    ASSERT_TRUE(sansPassePartout.ok());
    // An ASSERT, because the checks below mean nothing if the folder accepts files after all.
    ASSERT_TRUE(refuseUnFichier(chemin(QStringLiteral("ro"))));
    const QString cible = chemin(QStringLiteral("ro/b.txt"));
    EXPECT_FALSE(File_Copy(source, cible));
    EXPECT_EQ(compteTraces(QStringLiteral("File_Copy: Err: 5 |Source: ") + source +
                           QStringLiteral("  Target: ") + cible),
              1);
    // Hidden entries are listed too, so a partial file whose name begins with a dot would also be
    // noticed.
    EXPECT_TRUE(QDir(chemin(QStringLiteral("ro"))).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// Covers success on a full and an empty file, then the three ways to find nothing: a file already
// deleted gives a warning, a missing .gpx file gives no line at all, and a null name gives its own
// warning.
TEST_F(Lib_Systeme_Files, File_Delete_Cases)
{
    const QString plein = creer(QStringLiteral("a.wav"));
    const QString vide = creer(QStringLiteral("b.wav"), QByteArray());
    EXPECT_TRUE(File_Delete(plein, QStringLiteral("Test:Cas")));
    EXPECT_TRUE(File_Delete(vide, QStringLiteral("Test:Cas"), 1168));  // an empty file exists
    EXPECT_FALSE(QFile::exists(plein));
    EXPECT_FALSE(QFile::exists(vide));
    EXPECT_TRUE(traces().isEmpty());

    // The first call removed this file, so the same path is now a missing one.
    EXPECT_FALSE(File_Delete(plein, QStringLiteral("Test:Cas")));
    EXPECT_EQ(compteTraces(QStringLiteral("Warning: File_Delete: File not found: ") + plein), 1);
    const int avant = traces().size();
    EXPECT_FALSE(File_Delete(chemin(QStringLiteral("a.gpx")), QStringLiteral("Test:Cas")));
    EXPECT_EQ(traces().size(), avant);
    EXPECT_FALSE(File_Delete(QString(), QStringLiteral("Test:Cas")));
    EXPECT_EQ(compteTraces(QStringLiteral("Warning: File_Delete: File name null")), 1);
}

TEST_F(Lib_Systeme_Files, File_Delete_NeverRemovesAFolderAndTakesStarsAndQuestionMarksAsCharacters)
{
    const QString sous = chemin(QStringLiteral("sous"));
    creer(QStringLiteral("sous/garde.txt"));
    EXPECT_FALSE(File_Delete(sous, QStringLiteral("Test:Cas")));
    EXPECT_TRUE(QFile::exists(chemin(QStringLiteral("sous/garde.txt"))));
    // A folder is no file: it is not found.
    EXPECT_EQ(compteTraces(QStringLiteral("Warning: File_Delete: File not found: ") + sous), 1);

    // "*" and "?" are characters of a Linux file name: the file of that very name goes, alone.
    creer(QStringLiteral("un.tmp"));
    creer(QStringLiteral("deux.tmp"));
    creer(QStringLiteral("*.tmp"));
    EXPECT_TRUE(File_Delete(chemin(QStringLiteral("*.tmp")), QStringLiteral("Test:Cas")));
    EXPECT_FALSE(File_Delete(chemin(QStringLiteral("??.tmp")), QStringLiteral("Test:Cas")));
    // Here "*.tmp" is a real pattern, since QDir's name filters use wildcards. Entries come sorted
    // by name, hence "deux" before "un".
    EXPECT_EQ(QDir(dossier_.path()).entryList({QStringLiteral("*.tmp")}, QDir::Files),
              (QStringList{QStringLiteral("deux.tmp"), QStringLiteral("un.tmp")}));
}

// Removing a file needs write permission on its folder, not on the file, which is why the folder
// is the one protected.
TEST_F(Lib_Systeme_Files, File_Delete_InProtectedFolderIsAnIncident)
{
    // The file has to be created before the folder is protected, as nothing can be added
    // afterwards.
    const QString p = creer(QStringLiteral("ro/a.wav"));
    lectureSeule(chemin(QStringLiteral("ro")));
    const SansPassePartout sansPassePartout;
    ASSERT_TRUE(sansPassePartout.ok());
    ASSERT_TRUE(refuseUnFichier(chemin(QStringLiteral("ro"))));
    EXPECT_FALSE(File_Delete(p, QStringLiteral("Test:Cas")));
    EXPECT_EQ(compteTraces(QStringLiteral("File_Delete: Err: 5 |") + p), 1);
    EXPECT_TRUE(QFile::exists(p));
}

// 0 stands for a blank path and for a folder that does not exist. The existing temporary folder
// above "absent/encore" is not measured in its place.
TEST_F(Lib_Systeme_Files, EspaceLibreDisque)
{
    EXPECT_GT(EspaceLibreDisque(dossier_.path()), 0);
    EXPECT_EQ(EspaceLibreDisque(QStringLiteral("  ")), 0);
    EXPECT_EQ(EspaceLibreDisque(chemin(QStringLiteral("absent/encore"))), 0);
}

// The function returns nothing that is checked, so the test looks at the disk. It also shows what
// the memory of known folders costs: a folder removed behind the program's back is not made again
// when the very same path is asked for.
TEST_F(Lib_Systeme_Files, VerificationEtCreationRepertoire_CreatesEveryMissingLevel)
{
    const QString profond = chemin(QStringLiteral("un/deux/trois/"));
    VerificationEtCreationRepertoire(profond, true);
    EXPECT_TRUE(QDir(profond).exists());
    EXPECT_TRUE(traces().isEmpty());

    // The same folder again is known: nothing is looked at.
    QDir(chemin(QStringLiteral("un"))).removeRecursively();
    VerificationEtCreationRepertoire(profond, true);
    // The folder staying absent is the proof that the second call answered from memory.
    EXPECT_FALSE(QDir(profond).exists());

    // A level removed since it was made is made again for a deeper folder.
    VerificationEtCreationRepertoire(chemin(QStringLiteral("un/deux/autre/")), true);
    EXPECT_TRUE(QDir(chemin(QStringLiteral("un/deux/autre"))).exists());

    // Without a final "/" the last part is a folder too.
    VerificationEtCreationRepertoire(chemin(QStringLiteral("quatre/cinq")), true);
    EXPECT_TRUE(QDir(chemin(QStringLiteral("quatre/cinq"))).exists());
    // A blank path has no effect to check; the call just has to return.
    VerificationEtCreationRepertoire(QStringLiteral("   "), true);
}

// Follows the levels one call at a time. The first call traces "bloc/" and stops there, the second
// passes over it in silence and traces "bloc/a/", so each level that fails is reported once and
// not at every call.
TEST_F(Lib_Systeme_Files, VerificationEtCreationRepertoire_TracesALevelThatCannotBeMadeOnce)
{
    creer(QStringLiteral("bloc"));  // a file where a folder level should be: no one can make it
    // Builds the expected log text; a level is written with its final "/".
    auto ligne = [&](const QString& niveau) {
        return QStringLiteral("Folder '") + chemin(niveau) + QStringLiteral("' not found");
    };
    VerificationEtCreationRepertoire(chemin(QStringLiteral("bloc/a/b/")), true);
    EXPECT_EQ(compteTraces(ligne(QStringLiteral("bloc/"))), 1);
    // One line in all: the levels below the one that failed are not reported by this call.
    EXPECT_EQ(traces().size(), 1);

    // Below it: the noted level stays silent, the next level down is noted instead.
    VerificationEtCreationRepertoire(chemin(QStringLiteral("bloc/a/c/")), true);
    EXPECT_EQ(compteTraces(ligne(QStringLiteral("bloc/"))), 1);
    EXPECT_EQ(compteTraces(ligne(QStringLiteral("bloc/a/"))), 1);

    // Without the trace flag the level is noted silently.
    const int avant = traces().size();
    VerificationEtCreationRepertoire(chemin(QStringLiteral("bloc/z/")), false);
    EXPECT_EQ(traces().size(), avant);
}

// Windows drive paths and share paths mean nothing to the Linux file system as they stand, but
// their parts are valid folder names here, so making them blindly would leave odd folders behind.
TEST_F(Lib_Systeme_Files, VerificationEtCreationRepertoire_NeverMakesPathsOfOtherComputersOrDrives)
{
    // Taken as a relative path, "C:\Sons" would create a folder "C:" in the current directory.
    // Moving into the temporary folder makes that visible to the check below.
    QDir::setCurrent(dossier_.path());
    VerificationEtCreationRepertoire(QStringLiteral("C:\\Sons\\Jingles\\"), true);
    EXPECT_FALSE(QFileInfo::exists(chemin(QStringLiteral("C:"))));
    VerificationEtCreationRepertoire(QStringLiteral("\\\\SERVEUR\\Partage\\Sons\\"), true);
    // Linux reads "//SERVEUR" as "/SERVEUR", so that is where a folder would appear.
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/SERVEUR")));
    EXPECT_EQ(compteTraces(QStringLiteral("Folder 'C")), 1);
    // The server's name is no folder: the share is the first level looked at.
    EXPECT_EQ(compteTraces(QStringLiteral("Folder '//SERVEUR/Partage/' not found")), 1);
}

// A missing folder is made with its parents and then counts as found; a blank path gives false.
TEST_F(Lib_Systeme_Files, FolderFound_CreatesAMissingFolder)
{
    const QString p = chemin(QStringLiteral("nouveau/dossier"));
    EXPECT_TRUE(FolderFound(p));
    EXPECT_TRUE(QDir(p).exists());
    EXPECT_FALSE(FolderFound(QStringLiteral("  ")));
}

// Success is remembered and failure is not. A missing folder may appear later, for instance when a
// disk is mounted, so it has to be looked for on disk at each call.
TEST_F(Lib_Systeme_Files, FolderFound_RemembersFoldersFoundButLooksAgainForMissingOnes)
{
    const QString trouve = chemin(QStringLiteral("a/b/c/"));
    ASSERT_TRUE(FolderFound(trouve));
    // A folder found stays found for the run, and so does every folder above it.
    QDir(chemin(QStringLiteral("a"))).removeRecursively();
    EXPECT_TRUE(FolderFound(trouve));
    // "a/b" was not asked for before and is gone from the disk, so this answer can only come from
    // the memory of "a/b/c/".
    EXPECT_TRUE(FolderFound(chemin(QStringLiteral("a/b"))));

    creer(QStringLiteral("bloc"));
    const QString manquant = chemin(QStringLiteral("bloc/x"));
    EXPECT_FALSE(FolderFound(manquant));
    // The file has to go first, since a file and a folder cannot share the name "bloc".
    QFile::remove(chemin(QStringLiteral("bloc")));
    QDir().mkpath(manquant);
    EXPECT_TRUE(FolderFound(manquant));
}

// Comparing only the beginning of the remembered path would find "bloc" inside "blocage" and
// answer true without looking at the disk. The file named "bloc" matters: with nothing there,
// FolderFound would make the folder and rightly answer true.
TEST_F(Lib_Systeme_Files, FolderFound_APathThatOnlyBeginsLikeAFoundFolderIsNotFound)
{
    ASSERT_TRUE(FolderFound(chemin(QStringLiteral("blocage"))));
    creer(QStringLiteral("bloc"));  // a file: "bloc" is the beginning of "blocage" but no folder
    EXPECT_FALSE(FolderFound(chemin(QStringLiteral("bloc"))));
}

// The hook stands in for the dialog: it records the start folder and title it receives and returns
// reponse, which the test changes between calls. The chosen folder must come back with a final "/"
// and exist on disk.
TEST_F(Lib_Systeme_Files, FolderSelect_PreselectsTheStartFolderAndMakesTheChoice)
{
    QString initial, titre;
    QString reponse = chemin(QStringLiteral("Choisi"));
    // The lambda refers to local variables, so the hook has to be removed before the test ends.
    SetFolderSelectHook([&](const QString& d, const QString& t) {
        initial = d;
        titre = t;
        return reponse;
    });
    const QString depart = chemin(QStringLiteral("Sons/"));
    EXPECT_EQ(FolderSelect(nullptr, depart, QString()), chemin(QStringLiteral("Choisi/")));
    EXPECT_EQ(initial, depart);
    EXPECT_EQ(PbSDossierFolderSelect, depart);
    EXPECT_EQ(titre, QStringLiteral("Sélectionnez un dossier: "));
    EXPECT_TRUE(QDir(chemin(QStringLiteral("Choisi"))).exists());

    // A start path without its final "/" names a file in its folder.
    FolderSelect(nullptr, chemin(QStringLiteral("Sons/Jingles")), QStringLiteral("Dossier des sons"));
    // "Sons/Jingles" is cut after its last "/", which gives "Sons/" again.
    EXPECT_EQ(initial, depart);
    EXPECT_EQ(titre, QStringLiteral("Dossier des sons"));

    reponse.clear();  // cancelled
    // "*" tells the caller that the choice was cancelled; it is not a folder.
    EXPECT_EQ(FolderSelect(nullptr, depart, QString()), QStringLiteral("*"));
    SetFolderSelectHook({});
}

// An unknown number such as 0 gives an empty string. The paths come without a final "/", unlike
// those of FolderSelect, so a caller has to add it before a file name.
TEST_F(Lib_Systeme_Files, SpecialFolders)
{
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    EXPECT_EQ(GetSpecialFolderLocation(5), documents);
    EXPECT_FALSE(GetSpecialFolderLocation(5).endsWith(u'/'));
    EXPECT_EQ(GetSpecialFolderLocation(38), QStringLiteral("/usr/bin"));
    EXPECT_EQ(GetSpecialFolderLocation(0), QString());
    EXPECT_EQ(GetWinSysDir(), QCoreApplication::applicationDirPath());
}
