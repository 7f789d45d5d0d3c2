// External programs, documents, file versions, network shares and the password box.
#include "common/Lib_Public.h"
#include "common/Lib_Systeme.h"
#include "network/Frm_MainBis.h"
#include "support/BoxScript.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

using namespace Lib_Systeme;

namespace {

// Receives the addresses the desktop would have opened.
class Bureau : public QObject {
    Q_OBJECT
public:
    // Addresses in the order they were opened; the tests compare them by index.
    QList<QUrl> ouvertes;
public slots:
    // QDesktopServices calls this slot by its name, given as the string "ouvrir" in SetUp. A
    // rename has to be made in both places, as the compiler does not link them.
    void ouvrir(const QUrl& url) { ouvertes << url; }
};

QStringList traces()
{
    return Frm_MainBis::instance()->ListeLogTemp.lignes();
}

// A line counts once however often it holds texte, so a result of 1 also rules out a repeated
// entry.
int compteTraces(const QString& texte)
{
    int n = 0;
    for (const QString& ligne : traces())
        n += ligne.contains(texte) ? 1 : 0;
    return n;
}

class Lib_Systeme_Programs : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dossier_.isValid());
        OublierDossiersConnus();
        Frm_MainBis::instance()->ListeLogTemp.Clear();
        // From here on Qt hands addresses of these schemes to bureau_ instead of opening them, so
        // no real application starts during the tests.
        for (const char* schema : {"file", "http", "https"})
            QDesktopServices::setUrlHandler(QLatin1String(schema), &bureau_, "ouvrir");
    }
    // Qt keeps a pointer to bureau_, which is destroyed with the fixture, so the handlers have to
    // be removed first.
    void TearDown() override
    {
        for (const char* schema : {"file", "http", "https"})
            QDesktopServices::unsetUrlHandler(QLatin1String(schema));
    }

    QString chemin(const QString& nom) const { return dossier_.filePath(nom); }

    QTemporaryDir dossier_;
    Bureau bureau_;
};

}  // namespace

// Exit code 3 must come back unchanged. A process can be waited for once: the second call gets
// PROCESSUS_INCONNU, so the caller has to keep the code from the first.
TEST_F(Lib_Systeme_Programs, AttenteFinProcessusExterne_ReturnsTheExitCode)
{
    const int32_t pid =
        LancerProcessusExterne(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("exit 3")});
    ASSERT_GT(pid, 0);
    EXPECT_EQ(AttenteFinProcessusExterne(pid, 0), 3);
    // Once its end is known the process is forgotten.
    EXPECT_EQ(AttenteFinProcessusExterne(pid, 0), PROCESSUS_INCONNU);

    // A plain success gives 0, which must stay distinct from the answer for an unknown process.
    const int32_t zero = LancerProcessusExterne(QStringLiteral("/bin/true"), {});
    ASSERT_GT(zero, 0);
    EXPECT_EQ(AttenteFinProcessusExterne(zero, 0), 0);
}

// Covers the two ends other than a normal exit: the limit runs out while the process goes on, then
// the process is killed.
TEST_F(Lib_Systeme_Programs, AttenteFinProcessusExterne_LimitLeavesTheProcessRunning)
{
    const int32_t pid = LancerProcessusExterne(QStringLiteral("/bin/sleep"), {QStringLiteral("60")});
    ASSERT_GT(pid, 0);
    int64_t maintenant = 0;
    // Each reading of the clock moves it on by 100, so the limit of 1000 is passed after some ten
    // readings and the test does not wait for it in real time.
    SetClockSource([&] { return maintenant += 100; });
    EXPECT_EQ(AttenteFinProcessusExterne(pid, 1000), STILL_ACTIVE);
    // The clock function refers to a local variable and must not outlive the test.
    SetClockSource({});
    // Signal 0 sends nothing; kill just reports whether the process exists.
    EXPECT_EQ(::kill(pid, 0), 0) << "the process is still there";

    // Killed by a signal, it has no exit code: a failure code that no exit code can be.
    ::kill(pid, SIGKILL);
    EXPECT_EQ(AttenteFinProcessusExterne(pid, 0), PROCESSUS_PLANTE);
}

// A limit of 0 waits without an end, as the tests on exit codes rely on, so the shutdown flag is
// what brings this call back while the process still runs.
TEST_F(Lib_Systeme_Programs, AttenteFinProcessusExterne_ReturnsAtShutdown)
{
    const int32_t pid = LancerProcessusExterne(QStringLiteral("/bin/sleep"), {QStringLiteral("60")});
    ASSERT_GT(pid, 0);
    PbBQuitterApplication = true;
    EXPECT_EQ(AttenteFinProcessusExterne(pid, 0), STILL_ACTIVE);
    // Reset before the last wait, which would otherwise return at once and leave the killed
    // process uncollected.
    PbBQuitterApplication = false;
    ::kill(pid, SIGKILL);
    AttenteFinProcessusExterne(pid, 0);
}

// The test's own process exists but was not started through LancerProcessusExterne, so it is
// unknown all the same. A failed start gives 0, and waiting for 0 is answered in the same way.
TEST_F(Lib_Systeme_Programs, AttenteFinProcessusExterne_UnknownProcessCannotBeWaitedFor)
{
    EXPECT_EQ(AttenteFinProcessusExterne(static_cast<int32_t>(::getpid()), 0), PROCESSUS_INCONNU);
    EXPECT_EQ(AttenteFinProcessusExterne(0, 1000), PROCESSUS_INCONNU);
    EXPECT_EQ(LancerProcessusExterne(chemin(QStringLiteral("absent")), {}), 0);
    // 0 is the exit code of a success, so neither failure value may equal it.
    EXPECT_NE(PROCESSUS_INCONNU, 0);
    EXPECT_NE(PROCESSUS_PLANTE, 0);
}

// Results with a classic error number get it directly, such as 2 with 53. For the negative ones
// the number is -2147220456 plus the result: 11 gives -2147220445, 31 gives -2147220425 and -1
// gives -2147220457. Several results share a text, so the number is what tells 27 from 31.
TEST_F(Lib_Systeme_Programs, TexteRefusShell_FrenchTextAndNumberOfEachRefusal)
{
    struct Case {
        int32_t resultat;
        int32_t numero;
        QString texte;
    };
    const Case cases[] = {
        {0, 7, QStringLiteral("Dépassement de mémoire")},
        {8, 7, QStringLiteral("Dépassement de mémoire")},
        {2, 53, QStringLiteral("Fichier non trouvé")},
        {3, 76, QStringLiteral("Chemin d'accès non trouvé")},
        {5, 75, QStringLiteral("Violation de partage: Erreur d'accès au Dossier/Fichier")},
        {26, 75, QStringLiteral("Violation de partage: Erreur d'accès au Dossier/Fichier")},
        {11, -2147220445, QStringLiteral("Cet exécutable est invalide ou corrompu")},
        {27, -2147220429, QStringLiteral("Il n'y a aucune application associée à ce type de fichier")},
        {31, -2147220425, QStringLiteral("Il n'y a aucune application associée à ce type de fichier")},
        {28, 286,
         QStringLiteral(
             "Le fichier ne peut être ouvert car le délai d'attente est dépassé. Réessayez plus tard")},
        {29, 285,
         QStringLiteral(
             "Le fichier ne peut être ouvert car la transaction DDE a échoué. Réessayez plus tard")},
        {30, 285,
         QStringLiteral("Le fichier ne peut être ouvert car l'application est occupée. Réessayez plus tard")},
        {32, 48, QStringLiteral("Le fichier dll ne peut être trouvé")},
        {1, -2147220455, QStringLiteral("Erreur à l'ouverture ou l'impression du fichier sélectionné")},
        {-1, -2147220457, QStringLiteral("Erreur à l'ouverture ou l'impression du fichier sélectionné")},
    };
    for (const Case& c : cases) {
        // A new variable for each row, so a number from the row before cannot pass for this one.
        int32_t numero = 0;
        EXPECT_EQ(TexteRefusShell(c.resultat, &numero), c.texte) << c.resultat;
        EXPECT_EQ(numero, c.numero) << c.resultat;
    }
}

// A missing file gives 2 and a missing folder 3. Each must show one box and open nothing on the
// desktop; the first is also checked in PbLErrNumber and in the log.
TEST_F(Lib_Systeme_Programs, ExecuterProgrammeExterne_MissingFileIsReportedAndShown)
{
    BoxScript boites;
    const QString absent = chemin(QStringLiteral("absent.log"));
    EXPECT_EQ(ExecuterProgrammeExterne(nullptr, QStringLiteral("Open"), absent, QString(), QString(), 1), 2);
    ASSERT_EQ(boites.requests().size(), 1u);
    EXPECT_EQ(boites.requests()[0].prompt, QStringLiteral("Fichier non trouvé\r\n\r\n") + absent);
    // The mask 0x70 keeps the icon bits of the box style, so the check does not depend on its
    // buttons.
    EXPECT_EQ(boites.requests()[0].style & 0x70, int(Vb::vbCritical));
    EXPECT_EQ(PbLErrNumber, 53);
    EXPECT_EQ(compteTraces(QStringLiteral(
                  "Err: 53 (Fichier non trouvé)  Source:Lib_Systeme:ExecuterProgrammeExterne:")),
              1);
    EXPECT_TRUE(bureau_.ouvertes.isEmpty());

    // Drops the first box, so the count of 1 below concerns the second call alone.
    boites.clear();
    EXPECT_EQ(ExecuterProgrammeExterne(nullptr, QStringLiteral("Open"), chemin(QStringLiteral("sans/a.log")),
                                       QString(), QString(), 1),
              3);
    ASSERT_EQ(boites.requests().size(), 1u);
    EXPECT_TRUE(boites.requests()[0].prompt.startsWith(QStringLiteral("Chemin d'accès non trouvé\r\n\r\n")));
}

// As with the Windows shell, a result above 32 means success and lower values are refusals. A
// file, a folder and a web page must each reach the desktop handler, with "Open" accepted in
// either case.
TEST_F(Lib_Systeme_Programs, ExecuterProgrammeExterne_OpensDocumentsFoldersAndPagesOnTheDesktop)
{
    BoxScript boites;
    QFile f(chemin(QStringLiteral("journal.log")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
    f.close();
    // The execution bit of a document does not make it a program.
    f.setPermissions(f.permissions() | QFileDevice::ExeOwner);

    EXPECT_GT(
        ExecuterProgrammeExterne(nullptr, QStringLiteral("Open"), f.fileName(), QString(), QString(), 1), 32);
    EXPECT_GT(
        ExecuterProgrammeExterne(nullptr, QStringLiteral("open"), dossier_.path(), QString(), QString(), 1),
        32);
    EXPECT_GT(ExecuterProgrammeExterne(nullptr, QStringLiteral("Open"),
                                       QStringLiteral("https://example.org/histo"), QString(), QString(), 1),
              32);
    // An ASSERT, since the lines below index the list and would read past its end if an address
    // were missing.
    ASSERT_EQ(bureau_.ouvertes.size(), 3);
    EXPECT_EQ(bureau_.ouvertes[0], QUrl::fromLocalFile(f.fileName()));
    EXPECT_EQ(bureau_.ouvertes[1], QUrl::fromLocalFile(dossier_.path()));
    EXPECT_EQ(bureau_.ouvertes[2], QUrl(QStringLiteral("https://example.org/histo")));
    EXPECT_TRUE(boites.requests().empty());

    // A verb the desktop has no program for.
    EXPECT_EQ(
        ExecuterProgrammeExterne(nullptr, QStringLiteral("Print"), f.fileName(), QString(), QString(), 1),
        31);
    // Result 31 in the table of TexteRefusShell: -2147221504 + 1079 is -2147220425, which is why
    // the log shows 1079.
    EXPECT_EQ(PbLErrNumber, -2147220425);
    // An object-defined number is written as its offset from the base, with its source.
    EXPECT_EQ(
        compteTraces(QStringLiteral("Err: 1079 (Il n'y a aucune application associée à ce type de fichier)")),
        1);
}

// /usr/bin/touch creates the file named in its argument, so the file's presence proves both that
// the program ran and that the argument arrived. The path is passed in quotes inside one argument
// string, and the quotes must not become part of the name.
TEST_F(Lib_Systeme_Programs, ExecuterProgrammeExterne_StartsARealProgramWithItsArguments)
{
    BoxScript boites;
    const QString marque = chemin(QStringLiteral("marque"));
    EXPECT_GT(ExecuterProgrammeExterne(nullptr, QStringLiteral("Open"), QStringLiteral("/usr/bin/touch"),
                                       QStringLiteral("\"") + marque + QStringLiteral("\""), QString(), 1),
              32);
    // The program runs on its own; wait for its mark with a bound.
    for (int i = 0; i < 500 && !QFile::exists(marque); ++i)
        WaitOnDuration(10);
    EXPECT_TRUE(QFile::exists(marque));
    // A program is started directly and must not also go to the desktop handler.
    EXPECT_TRUE(bureau_.ouvertes.isEmpty());
}

// The result arrives in the global PbSVersionFichier. The program's own version is asked for
// first, so the empty results that follow show that each call clears what the one before left.
TEST_F(Lib_Systeme_Programs, VersionFichier_OnlyTheProgramItselfHasAVersion)
{
    VersionFichier(QCoreApplication::applicationFilePath());
    EXPECT_EQ(PbSVersionFichier, VersionApplication());
    QFile f(chemin(QStringLiteral("texte.txt")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    VersionFichier(f.fileName());
    EXPECT_TRUE(PbSVersionFichier.isEmpty());
    VersionFichier(chemin(QStringLiteral("absent.dll")));
    EXPECT_TRUE(PbSVersionFichier.isEmpty());
}

// BoxScript supplies the answers in place of a user and records each request, so an answer has to
// be set before the call that uses it.
TEST_F(Lib_Systeme_Programs, InputBoxPW_AsksInAPasswordField)
{
    BoxScript boites;
    boites.answerInput(QStringLiteral("s3cret"));
    EXPECT_EQ(InputBoxPW(QStringLiteral("Mot de passe:"), QStringLiteral("Banque 3"), QString(), 0, 0),
              QStringLiteral("s3cret"));
    ASSERT_EQ(boites.requests().size(), 1u);
    EXPECT_TRUE(boites.requests()[0].masked);
    EXPECT_EQ(boites.requests()[0].kind, Vb::BoxRequest::Kind::Input);
    EXPECT_EQ(boites.requests()[0].prompt, QStringLiteral("Mot de passe:"));
    EXPECT_EQ(boites.requests()[0].title, QStringLiteral("Banque 3"));

    // The text typed before a cancel is dropped: the caller gets an empty string, the same as for
    // an empty password.
    boites.answerInput(QStringLiteral("ignoré"), Vb::vbCancel);
    EXPECT_EQ(InputBoxPW(QStringLiteral("Mot de passe:"), QStringLiteral("Banque 3")), QString());
}

// ---------------------------------------------------------------------------------------------
// Network shares

namespace {

// Adds a Samba configuration to the program fixture. GoogleTest calls just the most derived SetUp
// and TearDown, so both call the base versions: first in SetUp, because the file goes into
// dossier_, and last in TearDown.
class Lib_Systeme_Shares : public Lib_Systeme_Programs {
protected:
    void SetUp() override
    {
        Lib_Systeme_Programs::SetUp();
        const QString d = dossier_.path();
        QFile f(chemin(QStringLiteral("smb.conf")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Each section stands for one rule: a commented name, two names where one begins the
        // other, a printer, a section without a path, a path that depends on the user, a share
        // that is switched off and one on the root folder. arg() replaces %1 with the temporary
        // folder and leaves %U as it is, since it fills numbered markers only.
        f.write(QStringLiteral("[global]\n"
                               "   workgroup = STUDIO\n"
                               "   path = /nulle/part\n"
                               "; [Commentee]\n"
                               "[Sons]\n"
                               "   comment = Sons du studio\n"
                               "   path = %1/sons\n"
                               "[Son]\n"
                               "   path = %1/son/\n"
                               "[printers]\n"
                               "   path = /var/spool/samba\n"
                               "   printable = yes\n"
                               "[homes]\n"
                               "   browseable = no\n"
                               "[perso]\n"
                               "   path = /home/%U\n"
                               "[Ferme]\n"
                               "   path = %1/ferme\n"
                               "   available = no\n"
                               "[Racine]\n"
                               "   path = /\n")
                    .arg(d)
                    .toUtf8());
        f.close();
        SetSambaConfigPath(f.fileName());
    }
    void TearDown() override
    {
        // The path is a process-wide setting and points to a file that disappears with the
        // temporary folder.
        SetSambaConfigPath(QString());
        Lib_Systeme_Programs::TearDown();
    }
};

}  // namespace

// Four shares remain: Sons, Son, printers and Racine, in the order of the file. [global] and
// [homes] are no shares of a fixed folder, the commented name is skipped, "perso" has no single
// folder because of %U, and "Ferme" is not available.
TEST_F(Lib_Systeme_Shares, ListePartagesReseau_ReadsTheSambaShareTable)
{
    std::vector<TypePartage> partages;
    ASSERT_EQ(ListePartagesReseau(partages), 4);
    EXPECT_EQ(partages[0].Nom, QStringLiteral("Sons"));
    EXPECT_EQ(partages[0].Remarque, QStringLiteral("Sons du studio"));
    EXPECT_EQ(partages[0].CheminLocal, chemin(QStringLiteral("sons")));
    EXPECT_EQ(partages[0].Type, 0);
    EXPECT_EQ(partages[1].Nom, QStringLiteral("Son"));
    EXPECT_EQ(partages[2].Nom, QStringLiteral("printers"));
    // The printable share is listed with type 1, while a folder share has type 0.
    EXPECT_EQ(partages[2].Type, 1);
    EXPECT_EQ(partages[3].Nom, QStringLiteral("Racine"));
    // Another computer's shares cannot be read from here.
    EXPECT_EQ(PartageVersDossierLocal(partages, QStringLiteral("AUTRE-POSTE-INCONNU")), 0);
}

// The server and share are replaced by the share's folder, and the rest follows with "/" in place
// of "\": "\\STUDIO1\Sons\Jingles\" becomes "sons/Jingles/" in the temporary folder. The call also
// makes that folder, which did not exist, and writes the steps to the log.
TEST_F(Lib_Systeme_Shares, ChangeUNCFolder2LocalFolder_TurnsAShareOfThisComputerIntoItsFolder)
{
    const QString unc = QStringLiteral("\\\\STUDIO1\\Sons\\Jingles\\");
    const QString local = chemin(QStringLiteral("sons/Jingles/"));
    EXPECT_EQ(ChangeUNCFolder2LocalFolder(0, unc, QStringLiteral("STUDIO1")), local);
    EXPECT_TRUE(QDir(local).exists());
    EXPECT_EQ(compteTraces(QStringLiteral("Shared Paths List |UNC Path to Change: ") + unc), 1);
    EXPECT_EQ(compteTraces(QStringLiteral("00: UNC: Local Path found: ") + chemin(QStringLiteral("sons"))),
              1);
    EXPECT_EQ(
        compteTraces(QStringLiteral("00: UNC: Path change from: ") + unc + QStringLiteral(" to: ") + local),
        1);
}

// Each row gives a path and its expected result. A path that cannot be changed comes back exactly
// as given: another computer, a printer, a share with %U, a share that is switched off, or a share
// name with nothing after it.
TEST_F(Lib_Systeme_Shares, ChangeUNCFolder2LocalFolder_Cases)
{
    const QString d = dossier_.path();
    struct Case {
        QString chemin;
        QString resultat;
    };
    // The share "Racine" leads to "/", so what follows the share name must be the whole temporary
    // path, written with "\". It then has to come back as that path plus "/r/", without a doubled
    // slash at its start.
    QString sousRacine = d;
    sousRacine.replace(u'/', u'\\');
    const Case cases[] = {
        {QStringLiteral("\\\\studio1\\sons\\Pubs"), chemin(QStringLiteral("sons/Pubs"))},  // case ignored
        {QStringLiteral("//STUDIO1/Sons/Pubs/"), chemin(QStringLiteral("sons/Pubs/"))},    // "/" form
        {QStringLiteral("\\\\STUDIO1\\Son\\Bruits\\"), chemin(QStringLiteral("son/Bruits/"))},  // not "Sons"
        {QStringLiteral("\\\\STUDIO1\\Racine") + sousRacine + QStringLiteral("\\r\\"),
         d + QStringLiteral("/r/")},
        {QStringLiteral("\\\\AUTRE\\Sons\\Pubs\\"), QStringLiteral("\\\\AUTRE\\Sons\\Pubs\\")},
        {QStringLiteral("\\\\STUDIO1\\printers\\x\\"), QStringLiteral("\\\\STUDIO1\\printers\\x\\")},
        {QStringLiteral("\\\\STUDIO1\\perso\\x\\"), QStringLiteral("\\\\STUDIO1\\perso\\x\\")},
        {QStringLiteral("\\\\STUDIO1\\Ferme\\x\\"), QStringLiteral("\\\\STUDIO1\\Ferme\\x\\")},
        {QStringLiteral("\\\\STUDIO1\\Sons"), QStringLiteral("\\\\STUDIO1\\Sons")},  // the share without "\"
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChangeUNCFolder2LocalFolder(0, c.chemin, QStringLiteral("STUDIO1")), c.resultat)
            << c.chemin.toStdString();
    // The marker %U must not be taken for a folder name and created literally.
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/home/%U")));
}

// A missing configuration is a normal state: the path comes back unchanged and the log stays
// empty, without even the heading line that starts the list of shares.
TEST_F(Lib_Systeme_Shares, ChangeUNCFolder2LocalFolder_WithoutSambaPathsStayAndNothingIsTraced)
{
    SetSambaConfigPath(chemin(QStringLiteral("absent.conf")));
    const QString unc = QStringLiteral("\\\\STUDIO1\\Sons\\Jingles\\");
    EXPECT_EQ(ChangeUNCFolder2LocalFolder(0, unc, QStringLiteral("STUDIO1")), unc);
    EXPECT_TRUE(traces().isEmpty());
}

#include "Lib_Systeme_Programs_test.moc"
