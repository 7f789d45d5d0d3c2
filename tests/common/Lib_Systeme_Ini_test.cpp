// INI reads and writes through Lib_Systeme, and the registry store.
#include "common/IniFile.h"
#include "common/Lib_Public.h"
#include "common/Lib_Systeme.h"
#include "network/Frm_MainBis.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Lib_Systeme;

namespace {

// Checks INI reading and writing through LectureIni and EcritureIni, and Reg_GetValue, which takes
// registry values from an INI file in a folder set by the test. Input files are written as raw
// bytes by ecrireFichier and read back with lire, so the expected content does not pass through
// the code under test. The INI cache, the known folders and the log outlive a test, so SetUp
// clears them. A test that sets the registry folder resets it before it ends.
class Lib_Systeme_Ini : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dossier_.isValid());
        IniFile::clearCache();
        OublierDossiersConnus();
        Frm_MainBis::instance()->ListeLogTemp.Clear();
    }

    QString chemin(const QString& nom) const { return dossier_.filePath(nom); }

    // A failed ASSERT_TRUE leaves this helper but not the test that called it, which then goes on
    // without the file.
    void ecrireFichier(const QString& nom, const QByteArray& contenu)
    {
        QFile f(chemin(nom));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(contenu);
    }

    // A file that cannot be opened gives the same empty result as an empty file, so existence has
    // to be checked separately.
    static QByteArray lire(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Looks for texte anywhere in a line, case included, and stops at the first match.
    static bool traceContient(const QString& texte)
    {
        for (const QString& ligne : Frm_MainBis::instance()->ListeLogTemp.lignes()) {
            if (ligne.contains(texte))
                return true;
        }
        return false;
    }

    QTemporaryDir dossier_;
};

}  // namespace

// The default "x" comes back when the key, the section or the whole file is missing. It differs
// from every stored value, so a default cannot be mistaken for a value that was read.
TEST_F(Lib_Systeme_Ini, LectureIni_MatchesSectionAndKeyWithoutRegardToCase)
{
    ecrireFichier(QStringLiteral("a.ini"), "[Options]\r\nVolume=80\r\nVide=\r\n");
    const QString f = chemin(QStringLiteral("a.ini"));
    EXPECT_EQ(LectureIni(f, QStringLiteral("OPTIONS"), QStringLiteral("volume"), QStringLiteral("x")),
              QStringLiteral("80"));
    // A key present with an empty value is not missing.
    EXPECT_EQ(LectureIni(f, QStringLiteral("Options"), QStringLiteral("Vide"), QStringLiteral("x")),
              QString());
    EXPECT_EQ(LectureIni(f, QStringLiteral("Options"), QStringLiteral("Absente"), QStringLiteral("x")),
              QStringLiteral("x"));
    EXPECT_EQ(LectureIni(f, QStringLiteral("Autre"), QStringLiteral("Volume"), QStringLiteral("x")),
              QStringLiteral("x"));
    EXPECT_EQ(LectureIni(chemin(QStringLiteral("absent.ini")), QStringLiteral("Options"),
                         QStringLiteral("Volume"), QStringLiteral("x")),
              QStringLiteral("x"));
}

// Tests both sides of the limit: 300 characters are cut to the first 254, while a value of exactly
// 254 stays whole.
TEST_F(Lib_Systeme_Ini, LectureIni_CutsLongValuesTo254Characters)
{
    const QByteArray longue(300, 'v');
    ecrireFichier(QStringLiteral("a.ini"),
                  "[S]\r\nCle=" + longue + "\r\nJuste=" + QByteArray(254, 'j') + "\r\n");
    const QString f = chemin(QStringLiteral("a.ini"));
    EXPECT_EQ(LectureIni(f, QStringLiteral("S"), QStringLiteral("Cle"), QString()), QString(254, u'v'));
    EXPECT_EQ(LectureIni(f, QStringLiteral("S"), QStringLiteral("Juste"), QString()).size(), 254);
}

TEST_F(Lib_Systeme_Ini, PathWithWildcardQuoteOrPipe_ReadsDefaultAndRefusesWrite)
{
    // Such names can exist here; they are refused all the same, as the program always did.
    for (const QString& nom : {QStringLiteral("a*.ini"), QStringLiteral("a?.ini"), QStringLiteral("a\".ini"),
                               QStringLiteral("a|.ini")}) {
        // The file exists and holds "lu", so getting "def" shows that the path itself is refused
        // and not that the file is missing.
        ecrireFichier(nom, "[S]\r\nCle=lu\r\n");
        const QString f = chemin(nom);
        EXPECT_EQ(LectureIni(f, QStringLiteral("S"), QStringLiteral("Cle"), QStringLiteral("def")),
                  QStringLiteral("def"))
            << nom.toStdString();
        EXPECT_FALSE(EcritureIni(f, QStringLiteral("S"), QStringLiteral("Cle"), QStringLiteral("nouveau")));
        // Compared as raw bytes, to show that the refused write left the file untouched.
        EXPECT_EQ(lire(f), QByteArray("[S]\r\nCle=lu\r\n"));
    }
}

TEST_F(Lib_Systeme_Ini, EcritureIni_BlankSectionOrKeyWritesNothing)
{
    const QString f = chemin(QStringLiteral("b.ini"));
    EXPECT_FALSE(EcritureIni(f, QStringLiteral("S"), QStringLiteral("   "), QStringLiteral("v")));
    EXPECT_FALSE(EcritureIni(f, QStringLiteral(""), QStringLiteral("Cle"), QStringLiteral("v")));
    // The refusal has to come before the file is opened for writing, which would create it empty.
    EXPECT_FALSE(QFile::exists(f));
}

TEST_F(Lib_Systeme_Ini, EcritureIni_EmptyValueKeepsTheKey)
{
    const QString f = chemin(QStringLiteral("c.ini"));
    ASSERT_TRUE(EcritureIni(f, QStringLiteral("S"), QStringLiteral("Cle"), QStringLiteral("")));
    // The default is "def", so an empty result shows that the key is there with an empty value.
    EXPECT_EQ(LectureIni(f, QStringLiteral("S"), QStringLiteral("Cle"), QStringLiteral("def")), QString());
}

TEST_F(Lib_Systeme_Ini, EcritureIni_IntoMissingFolder_CreatesEveryLevelThenWrites)
{
    const QString f = chemin(QStringLiteral("un/deux/trois/r.ini"));
    ASSERT_TRUE(EcritureIni(f, QStringLiteral("S"), QStringLiteral("Cle"), QStringLiteral("valeur")));
    EXPECT_TRUE(QDir(chemin(QStringLiteral("un/deux/trois"))).exists());
    // Section and key are asked for in another case than the one written, so matching without
    // regard to case also holds for files made by EcritureIni.
    EXPECT_EQ(LectureIni(f, QStringLiteral("s"), QStringLiteral("CLE"), QString()), QStringLiteral("valeur"));
}

// The write must succeed although the owner's write bit is missing. The bit stays set afterwards,
// and the group's read bit shows that the permissions were added to and not replaced.
TEST_F(Lib_Systeme_Ini, EcritureIni_OntoReadOnlyFile_ClearsTheFlagThenWrites)
{
    ecrireFichier(QStringLiteral("ro.ini"), "[S]\r\nCle=ancien\r\n");
    const QString f = chemin(QStringLiteral("ro.ini"));
    QFile::setPermissions(f, QFileDevice::ReadOwner | QFileDevice::ReadGroup);
    ASSERT_TRUE(EcritureIni(f, QStringLiteral("S"), QStringLiteral("Cle"), QStringLiteral("nouveau")));
    EXPECT_TRUE(QFile::permissions(f) & QFileDevice::WriteOwner);
    EXPECT_TRUE(QFile::permissions(f) & QFileDevice::ReadGroup);  // other bits kept
    EXPECT_EQ(LectureIni(f, QStringLiteral("S"), QStringLiteral("Cle"), QString()),
              QStringLiteral("nouveau"));
}

// Counterpart of the test above: the step that clears the read-only flag takes a file of size 0
// for a missing one. The flag therefore stays, the write fails and the log names File_RemoveFlag
// as the source.
TEST_F(Lib_Systeme_Ini, EcritureIni_OntoEmptyReadOnlyFile_FailsAndSaysTheFileIsMissing)
{
    ecrireFichier(QStringLiteral("vide.ini"), "");
    const QString f = chemin(QStringLiteral("vide.ini"));
    QFile::setPermissions(f, QFileDevice::ReadOwner);
    EXPECT_FALSE(EcritureIni(f, QStringLiteral("S"), QStringLiteral("Cle"), QStringLiteral("v")));
    EXPECT_TRUE(traceContient(QStringLiteral("Warning: File_RemoveFlag: File not found: ") + f));
    EXPECT_FALSE(QFile::permissions(f) & QFileDevice::WriteOwner);
    EXPECT_EQ(QFileInfo(f).size(), 0);
}

// Each row gives a root, a key path, a value name, the expected status and the expected text. A
// missing value is no error: the status is 0 and the text empty, so a caller has to look at the
// text and not just the status.
TEST_F(Lib_Systeme_Ini, Reg_GetValue_ReadsTheStore)
{
    SetDossierRegistre(dossier_.path());
    // The section name is the root and the key path joined by a backslash. "@" holds a key's
    // default value, read with an empty name. "dword:" is hexadecimal and signed on 32 bits, so
    // 00000005 gives "5" and ffffffff gives "-1". "%SystemRoot%" comes back unexpanded.
    ecrireFichier(QStringLiteral("KX7_Registry.ini"),
                  "[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\ThemeManager]\r\n"
                  "ThemeActive=1\r\n"
                  "[HKEY_LOCAL_MACHINE\\Software\\Essai]\r\n"
                  "@=par defaut\r\n"
                  "Nombre=dword:00000005\r\n"
                  "Negatif=dword:ffffffff\r\n"
                  "Chemin=%SystemRoot%\\Fonts\r\n"
                  "Binaire=hex:01,02\r\n");
    struct Case {
        int32_t racine;
        QString cle, nom;
        int32_t statut;
        QString valeur;
    };
    const QString theme = QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\ThemeManager");
    const QString essai = QStringLiteral("Software\\Essai");
    const Case cases[] = {
        {HKEY_CURRENT_USER, theme, QStringLiteral("ThemeActive"), 0, QStringLiteral("1")},
        {HKEY_CURRENT_USER, theme.toUpper(), QStringLiteral("themeactive"), 0, QStringLiteral("1")},
        {HKEY_LOCAL_MACHINE, theme, QStringLiteral("ThemeActive"), 0, QString()},  // other root
        {HKEY_CURRENT_USER, theme, QStringLiteral("Absente"), 0, QString()},
        {HKEY_CURRENT_USER, QString(), QStringLiteral("ThemeActive"), ERROR_BADKEY, QString()},
        {HKEY_LOCAL_MACHINE, essai, QString(), 0, QStringLiteral("par defaut")},
        {HKEY_LOCAL_MACHINE, essai, QStringLiteral("Nombre"), 0, QStringLiteral("5")},
        {HKEY_LOCAL_MACHINE, essai, QStringLiteral("Negatif"), 0, QStringLiteral("-1")},
        {HKEY_LOCAL_MACHINE, essai, QStringLiteral("Chemin"), 0, QStringLiteral("%SystemRoot%\\Fonts")},
        {HKEY_LOCAL_MACHINE, essai, QStringLiteral("Binaire"), 234, QString()},
        {12345, essai, QStringLiteral("Nombre"), ERROR_INVALID_HANDLE, QString()},
    };
    for (const Case& c : cases) {
        // Filled beforehand, so that a call which leaves the output alone shows up as "reste"
        // instead of passing for an empty result.
        QString valeur = QStringLiteral("reste");
        EXPECT_EQ(Reg_GetValue(c.racine, c.cle, c.nom, valeur), c.statut) << c.nom.toStdString();
        EXPECT_EQ(valeur, c.valeur) << c.nom.toStdString();
    }
    // The registry folder is a process-wide setting and would otherwise still point to this test's
    // temporary folder after its removal.
    SetDossierRegistre(QString());
}

// A store that does not exist acts like one without the value: status 0 and an empty text. Reading
// must not create the folder either.
TEST_F(Lib_Systeme_Ini, Reg_GetValue_WithoutStoreEveryValueIsMissing)
{
    SetDossierRegistre(chemin(QStringLiteral("sans")));
    QString valeur = QStringLiteral("reste");
    EXPECT_EQ(Reg_GetValue(HKEY_CURRENT_USER, QStringLiteral("Software\\X"), QStringLiteral("Y"), valeur), 0);
    EXPECT_TRUE(valeur.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(chemin(QStringLiteral("sans"))));
    SetDossierRegistre(QString());
}
