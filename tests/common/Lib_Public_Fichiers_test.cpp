// Folder and file names, and what the file system tells of a file.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "common/Lib_Public.h"
#include "common/Lib_Systeme.h"
#include "network/Frm_MainBis.h"

using namespace Lib_Public;

// googletest finds this overload by argument-dependent lookup, since QString lives in the global
// namespace. The quotes make leading and trailing blanks visible in a failure message.
inline void PrintTo(const QString& texte, std::ostream* os)
{
    *os << '"' << texte.toStdString() << '"';
}

// The separator is added only when the text does not already end in "/" or "\". An empty path
// stays empty, so it never turns into the root "/", while a single blank counts as a name and gets
// its "/".
TEST(Lib_Public_Chemins, CheckRep)
{
    EXPECT_EQ(CheckRep(QString()), QString());
    EXPECT_EQ(CheckRep(QStringLiteral("/data")), QStringLiteral("/data/"));
    EXPECT_EQ(CheckRep(QStringLiteral("/data/")), QStringLiteral("/data/"));
    EXPECT_EQ(CheckRep(QStringLiteral("C:\\Data\\")), QStringLiteral("C:\\Data\\"));
    EXPECT_EQ(CheckRep(QStringLiteral(" ")), QStringLiteral(" /"));
}

TEST(Lib_Public_Chemins, EclateRepFicExt_Table)
{
    struct Case {
        const char* chemin;
        const char* rep;
        const char* fic;
        const char* ext;
    };
    // The three parts joined give back the path without its outer blanks. The last dot starts the
    // extension, but only after the last separator: "a.b.mp3" gives "a.b" and ".mp3", while the
    // dot in "C:\Sons.old\jingle" belongs to the folder and the extension stays empty.
    const Case cases[] = {
        {"C:\\Sons\\jingle.mp3", "C:\\Sons\\", "jingle", ".mp3"},
        {"C:\\Sons\\jingle", "C:\\Sons\\", "jingle", ""},
        {"jingle.mp3", "", "jingle", ".mp3"},
        {"C:\\Sons\\", "C:\\Sons\\", "", ""},
        {"C:\\Sons\\a.b.mp3", "C:\\Sons\\", "a.b", ".mp3"},
        {"C:\\Sons.old\\jingle", "C:\\Sons.old\\", "jingle", ""},
        {"   ", "", "", ""},
        {"  /home/radio/Sons/Jingle.MP4 ", "/home/radio/Sons/", "Jingle", ".MP4"},
        {"/home/radio/Sons.old/jingle", "/home/radio/Sons.old/", "jingle", ""},
        {"/var/log/", "/var/log/", "", ""},
        {"/var/log/20250305.log", "/var/log/", "20250305", ".log"},
        {"x", "", "x", ""},
        {".log", "", "", ".log"},
        {"/a/.cache", "/a/", "", ".cache"},
    };
    for (const Case& c : cases) {
        // The result goes to the shared PbTRepFicExt, which the next call overwrites, so it is
        // read before the loop moves on.
        EclateRepFicExt(QString::fromUtf8(c.chemin));
        EXPECT_EQ(PbTRepFicExt.Rep, QString::fromUtf8(c.rep)) << c.chemin;
        EXPECT_EQ(PbTRepFicExt.Fic, QString::fromUtf8(c.fic)) << c.chemin;
        EXPECT_EQ(PbTRepFicExt.Ext, QString::fromUtf8(c.ext)) << c.chemin;
    }
}

TEST(Lib_Public_Chemins, NettoieNomDeDossier_Table)
{
    struct Case {
        const char* dossier;
        const char* attendu;
    };
    // Forbidden characters become blanks, then blanks and dots at the end of each folder name go:
    // "Dossier?" ends as "Dossier", but "Sous:dossier" keeps its inner blank. The colon of a drive
    // stays. A ".." level is dropped without climbing, so "x:y/../z" gives "x y/z".
    const Case cases[] = {
        // Windows-made folders: "\" separates.
        {"C:\\Mes Sons\\Jingles/", "C:\\Mes Sons\\Jingles"},
        {"D:\\Dossier?\\Sous:dossier", "D:\\Dossier\\Sous dossier"},
        {"C:\\a..\\b", "C:\\a\\b"},
        {"C:\\a   \\b", "C:\\a\\b"},
        {"C:\\a      \\b", "C:\\a\\b"},
        {"\\\\SERVEUR\\Sons:1\\x", "\\\\SERVEUR\\Sons 1\\x"},
        // Folders of this system: "/" separates and stays; "\" cannot stand in a name here.
        {"/home/radio/Mes Sons/Jingles?", "/home/radio/Mes Sons/Jingles"},
        {"/home/radio/a\\b/c", "/home/radio/a b/c"},
        {"/home/radio/x:y/../z", "/home/radio/x y/z"},
        {"/srv/Sons   /Pubs%/<new>|,", "/srv/Sons/Pubs/ new"},
        {"  /srv/a  ", "/srv/a"},
        {"//SERVEUR/Partage/../Sons/",
         "//SERVEUR/Partage/Sons/"},  // a translated network path keeps its "//"
    };
    for (const Case& c : cases)
        EXPECT_EQ(NettoieNomDeDossier(QString::fromUtf8(c.dossier)), QString::fromUtf8(c.attendu))
            << c.dossier;
}

TEST(Lib_Public_Chemins, NomFichierCorrect)
{
    EXPECT_TRUE(NomFichierCorrect(QString()));
    // "<" and ">" pass here, although NettoieNomDeDossier blanks them; the refused characters are
    // those of the loop below.
    EXPECT_TRUE(NomFichierCorrect(QStringLiteral("/a/b<c>.ini")));
    for (const char* refuse : {"a*.ini", "a?.ini", "a\"b.ini", "a|b.ini"})
        EXPECT_FALSE(NomFichierCorrect(QString::fromUtf8(refuse))) << refuse;
    EXPECT_EQ(CheckFreeFile(QStringLiteral("Lib_Test:X")), 1);
}

// Each test gets its own folder with one file of 1500 bytes, and two clocks that move separately:
// maintenant_ for the dates given to missing files, horloge_ in milliseconds for the age of a
// remembered answer.
class InformationsFichierTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dossier_.isValid());
        chemin_ = dossier_.path() + QStringLiteral("/jingle.s48");
        QFile f(chemin_);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(1500, 'x'));
        // Closing writes the buffered bytes out, so the size read from disk is the full 1500.
        f.close();
        SetMaintenant([this] { return maintenant_; });
        Lib_Systeme::SetClockSource([this] { return horloge_; });
        // The remembered answer outlives a test; without this a query could be answered from an
        // earlier one.
        OublierDateModificationFichier();
    }
    void TearDown() override
    {
        // The installed sources capture this fixture, so they must go before it is destroyed.
        SetMaintenant({});
        Lib_Systeme::SetClockSource({});
        OublierDateModificationFichier();
        Frm_MainBis::instance()->ListeLogTemp.Clear();
    }

    QTemporaryDir dossier_;
    QString chemin_;
    QDateTime maintenant_{QDate(2025, 3, 5), QTime(10, 0)};
    int64_t horloge_ = 50'000;
};

TEST_F(InformationsFichierTest, MissingFile_NotFoundWithCurrentDates)
{
    TypeInfosFichier infos;
    // Old values are put in first to show that a missing file overwrites them instead of leaving
    // them behind.
    infos.Nom = QStringLiteral("ancien");
    infos.Taille = 99;
    InformationsFichier(dossier_.path() + QStringLiteral("/absent.mp3"), infos, false, true, false);
    EXPECT_FALSE(infos.Trouve);
    EXPECT_EQ(infos.Taille, 0);
    EXPECT_TRUE(infos.Nom.isEmpty());
    EXPECT_EQ(infos.DateModification, maintenant_);
    EXPECT_EQ(infos.DateCreation, maintenant_);
    EXPECT_EQ(infos.DateAcces, maintenant_);
    EXPECT_EQ(infos.DatePriseDeVue, maintenant_);
}

TEST_F(InformationsFichierTest, Modes_FillOnlyTheirFields)
{
    const QDateTime modifiee = QFileInfo(chemin_).lastModified();

    TypeInfosFichier taille;
    // The name and, further down, the size 7 are markers: a mode must leave the fields it does not
    // fill as the caller set them.
    taille.Nom = QStringLiteral("inchangé");
    InformationsFichier(chemin_, taille, false, true, false);
    EXPECT_TRUE(taille.Trouve);
    EXPECT_EQ(taille.Taille, 1500);
    EXPECT_EQ(taille.DateModification, modifiee);
    EXPECT_EQ(taille.Nom, QStringLiteral("inchangé"));
    EXPECT_FALSE(taille.DateAcces.isValid());
    EXPECT_EQ(taille.CheminAbsolu, QFileInfo(chemin_).absoluteFilePath());
    EXPECT_EQ(taille.DossierParent, QFileInfo(chemin_).absolutePath());
    EXPECT_EQ(taille.NomDeBase, QStringLiteral("jingle"));
    // The extension comes without its dot here, unlike PbTRepFicExt.Ext, which keeps it.
    EXPECT_EQ(taille.Extension, QStringLiteral("s48"));

    TypeInfosFichier date;
    date.Taille = 7;
    InformationsFichier(chemin_, date, true, false, false);
    EXPECT_EQ(date.Taille, 7);
    EXPECT_EQ(date.DateModification, modifiee);
    EXPECT_TRUE(date.CheminAbsolu.isEmpty());

    TypeInfosFichier tout;
    InformationsFichier(chemin_, tout);
    EXPECT_EQ(tout.Nom, QStringLiteral("jingle.s48"));
    EXPECT_EQ(tout.Taille, 1500);
    EXPECT_TRUE(tout.DateAcces.isValid());
    EXPECT_FALSE(tout.Attributs.isEmpty());
}

TEST_F(InformationsFichierTest, DateModificationFichier_RemembersForFiveSecondsPerFileAndKind)
{
    const QDateTime modifiee = QFileInfo(chemin_).lastModified();
    EXPECT_EQ(DateModificationFichier(chemin_), modifiee);
    EXPECT_EQ(PbLTailleFichier, 1500);

    // The file grows, but within 5000 ms the remembered answer stands.
    auto ajouter = [&] {
        // The local QFile closes when the lambda returns, so the added bytes are on disk before
        // the next query.
        QFile f(chemin_);
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write(QByteArray(500, 'y'));
    };
    ajouter();
    horloge_ += 4999;
    DateModificationFichier(chemin_);
    EXPECT_EQ(PbLTailleFichier, 1500);
    // The age is now exactly 5000 ms, which already counts as expired: the file is read again and
    // gives 1500 + 500 = 2000.
    horloge_ += 1;
    DateModificationFichier(chemin_);
    EXPECT_EQ(PbLTailleFichier, 2000);

    // The access date is never answered from a modification-date query.
    ajouter();
    // The clock has not moved since the last read, so the size 2500 instead of 2000 shows that the
    // kind of date is compared too, not just the path and the age.
    const QDateTime acces = DateModificationFichier(chemin_, true);
    EXPECT_EQ(acces, QFileInfo(chemin_).lastRead());
    EXPECT_EQ(PbLTailleFichier, 2500);

    // An empty or missing file: size 0, and for the missing one, now.
    const QString vide = dossier_.path() + QStringLiteral("/vide.wav");
    // Opening for writing creates the file, and the temporary QFile closes it at the end of the
    // statement.
    QFile(vide).open(QIODevice::WriteOnly);
    DateModificationFichier(vide);
    EXPECT_EQ(PbLTailleFichier, 0);
    // Same kind of date and same instant as the query on vide.wav, so getting the current date
    // shows that the path is compared as well.
    EXPECT_EQ(DateModificationFichier(dossier_.path() + QStringLiteral("/absent.wav")), maintenant_);
    EXPECT_EQ(PbLTailleFichier, 0);
}
