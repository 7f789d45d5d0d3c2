// Station validity, categories, display titles and artist names (on the demo suite).
#include <gtest/gtest.h>

#include "SuiteDemo.h"
#include "database/EnregistrementsBTR.h"
#include "network/Frm_MainBis.h"
#include "support/BoxScript.h"

using namespace Lib_Public;

namespace {

// The stations (1-based) marked valid in a 20-character validity text.
QList<int> valides(const QString& stations)
{
    // Walks the text from left to right, so the list comes out ascending and without duplicates:
    // "NON" gives {2}. The comparison is exact, so a lowercase o would not count as valid.
    QList<int> liste;
    for (int s = 0; s < stations.size(); ++s)
        if (stations[s] == u'O')
            liste << s + 1;
    return liste;
}

// The expected lists show how a five-character code spreads over 20 stations: the character at
// position p rules stations p, p+5, p+10 and p+15. In "K2NNN", K at position 1 opens 1, 6, 11 and
// 16, and 2 at position 2 opens 2 and 7. Lowercase letters and an empty code open nothing, and in
// "NONNNK" the sixth character has no effect.
TEST(StationValiditeTest, TitleCodes)
{
    struct Cas {
        const char* code;
        QList<int> stations;
    };
    for (const Cas& c :
         std::vector<Cas>{{"K2NNN", {1, 2, 6, 7, 11, 16}},
                          {"O", {1}},
                          {"ooooo", {}},
                          {"", {}},
                          {"KKKKK", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}},
                          {"L1EFG", {6, 11, 16, 7, 3, 18, 19, 5, 10, 20}},
                          {"NONNNK", {2}}}) {
        SCOPED_TRACE(c.code);
        QList<int> attendues = c.stations;
        // The cases list their stations character by character, as in "L1EFG" (6, 11, 16 for L,
        // then 7, then 3 and 18), while valides() gives ascending order. QList equality depends on
        // order, and std::unique drops only neighbouring equals, so the sort has to come first.
        std::sort(attendues.begin(), attendues.end());
        attendues.erase(std::unique(attendues.begin(), attendues.end()), attendues.end());
        EXPECT_EQ(valides(StationValidite_05_To_20(QString::fromLatin1(c.code))), attendues);
    }
    // Stations out of range answer for the nearest one.
    EXPECT_TRUE(EstCeQueLaStationEstActive(0, QStringLiteral("ONNNN")));
    EXPECT_FALSE(EstCeQueLaStationEstActive(2, QStringLiteral("ONNNN")));
    // Station 25 is answered as station 20, which belongs to position 5. E opens the first and the
    // fourth station of its position, here 5 and 20, so the answer is true; with A in that place,
    // in the next check, station 20 stays closed.
    EXPECT_TRUE(EstCeQueLaStationEstActive(25, QStringLiteral("NNNNE")));
    EXPECT_FALSE(EstCeQueLaStationEstActive(25, QStringLiteral("KKKKA")));
}

// Category codes have ten characters, and position p rules stations p and p+10. Unlike title
// codes, a blank counts as valid for the first of the two.
TEST(StationValiditeTest, CategoryCodesAndActiveFlag)
{
    EXPECT_EQ(valides(StationValidite_10_To_20(QString(10, u' '))),
              (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    // Traced by position: 2 opens 1 and 11, N opens nothing, 1 at position 3 opens only 13, O
    // opens only 4, and the six blanks open 5 to 10.
    EXPECT_EQ(valides(StationValidite_10_To_20(QStringLiteral("2N1O      "))),
              (QList<int>{1, 4, 5, 6, 7, 8, 9, 10, 11, 13}));
    // The functions checked below take no code: they read it from the shared record EnrTableCodes.
    // Clearing it first keeps content left by other tests from deciding the answers.
    EnrTableCodes.Effacer();
    EnrTableCodes.setDonnees(809, 10, QStringLiteral("N1"));
    // Stations outside 1 to 20 count as active here; they are not moved to the nearest one as with
    // title codes. If they were, station 0 would be read as station 1, which the N closes, and
    // this would be false.
    EXPECT_TRUE(EstCeQueLaStationDeLaCategorieEstActive(0));
    EXPECT_TRUE(EstCeQueLaStationDeLaCategorieEstActive(21));
    EXPECT_FALSE(EstCeQueLaStationDeLaCategorieEstActive(1));
    EXPECT_FALSE(EstCeQueLaStationDeLaCategorieEstActive(2));
    EXPECT_TRUE(EstCeQueLaStationDeLaCategorieEstActive(12));
    // Position 3 lies after the two characters written at 809 and still answers as a blank does,
    // so station 3 is open.
    EXPECT_TRUE(EstCeQueLaStationDeLaCategorieEstActive(3));
    for (const char* actif : {"O", "o", "Y", "y"}) {
        EnrTableCodes.setDonnees(622, 1, QString::fromLatin1(actif));
        EXPECT_TRUE(EstCeQueLaCategorieEstActive()) << actif;
    }
    for (const char* inactif : {"N", " ", "1"}) {
        EnrTableCodes.setDonnees(622, 1, QString::fromLatin1(inactif));
        EXPECT_FALSE(EstCeQueLaCategorieEstActive()) << inactif;
    }
}

// Kinds are found from the first three characters, with case taken into account. Codes that match
// no kind give 0, among them "jin00001", the all-digit "00000042" and the too short "LI".
TEST(StationValiditeTest, KindIndexOfTitleCodes)
{
    struct Cas {
        const char* code;
        int16_t idx;
    };
    // The two functions part ways on EXT: DetermineIdxCategorie gives 0 here, whereas
    // NatureMorceau gives 11 below. That is why EXT stands outside the shared table, whose rows
    // must hold for both.
    EXPECT_EQ(DetermineIdxCategorie(QStringLiteral("EXT00001")), 0);
    for (const Cas& c : std::vector<Cas>{{"JIN00001", 1},
                                         {"jin00001", 0},
                                         {"00000042", 0},
                                         {"SPE1", 8},
                                         {"LI", 0},
                                         {"CHR", 7},
                                         {"INF00001", 4}}) {
        EXPECT_EQ(DetermineIdxCategorie(QString::fromLatin1(c.code)), c.idx) << c.code;
        EXPECT_EQ(Lib_Trelvin::NatureMorceau(QString::fromLatin1(c.code).left(3)), c.idx) << c.code;
    }
    EXPECT_EQ(Lib_Trelvin::NatureMorceau(QStringLiteral("PRE")), 9);
    EXPECT_EQ(Lib_Trelvin::NatureMorceau(QStringLiteral("PUB")), 10);
    EXPECT_EQ(Lib_Trelvin::NatureMorceau(QStringLiteral("EXT")), 11);
}

// The version is added in brackets only when it holds something: null characters, blanks or a run
// of zeros count as none, while "2000" is shown. With a version the title loses its padding;
// without one it comes back at its full 40 characters. Flags use -1 for true and 0 for false.
TEST(TitresTest, DisplayTitle)
{
    struct Cas {
        QString titre, version;
        int16_t avecVersion, titreSeul;
        QString attendu;
    };
    const QString titre40 = QStringLiteral("TITRE").leftJustified(40);
    for (const Cas& c : std::vector<Cas>{
             {titre40, QStringLiteral("RADIO EDIT").leftJustified(20), -1, 0,
              QStringLiteral("TITRE [RADIO EDIT]")},
             {titre40, QString(20, QChar(0)), -1, 0, titre40},
             {titre40, QString(20, u' '), -1, 0, titre40},
             {titre40, QString(20, u'0'), -1, 0, titre40},
             {titre40, QStringLiteral("2000"), -1, 0, QStringLiteral("TITRE [2000]")},
             {titre40, QStringLiteral("LIVE"), 0, 0, titre40},
             {QStringLiteral("AC\\DC "), QStringLiteral("LIVE"), -1, 0, QStringLiteral("AC/DC [LIVE]")},
             {QStringLiteral("AC\\DC "), QStringLiteral("LIVE"), -1, -1, QStringLiteral("AC/DC ")},
             {titre40, QStringLiteral("V") + QChar(0) + QStringLiteral("2"), -1, 0,
              QStringLiteral("TITRE [V 2]")},
         }) {
        EXPECT_EQ(TitreDuMorceau(c.titre, c.version, c.avecVersion, c.titreSeul), c.attendu);
    }
    // Mode 4 leaves the name untouched, whereas LibArtisteAffiche turns both the hyphen and the
    // underscore into blanks.
    EXPECT_EQ(ModeAffichageTitreArtiste(4, QStringLiteral("Jean-Pierre_X")), QStringLiteral("Jean-Pierre_X"));
    EXPECT_EQ(Lib_Trelvin::LibArtisteAffiche(QStringLiteral("Jean-Pierre_X")),
              QStringLiteral("Jean Pierre X"));
}

class ArtistesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SuiteDemo::ouvrir();
        // traces() reads a log shared by the whole process, so it is emptied for counts to cover
        // the current test alone.
        Frm_MainBis::instance()->ListeLogTemp.Clear();
    }
    void TearDown() override { SuiteDemo::fermer(); }

    // Inserts an artist into file 20 of station 1 through the call entry.
    static void inserer(const QString& code, const QString& nom, const QString& nomExport)
    {
        // EnrArtiste is the shared record buffer that the insert below writes from. Without
        // clearing it, fields left by an earlier insert or read could end up in the new artist.
        EnrArtiste.Effacer();
        EnrArtiste.setCode(code);
        EnrArtiste.setNom(nom);
        EnrArtiste.setNomExport(nomExport);
        QString cle(5, u' ');
        Lib_Data_Pervasive::BTRieve(0, kBtrInsert, cle, 0, 20, 1, QStringLiteral("Test"));
        // ASSERT leaves only this helper, not the calling test, which goes on after a failed
        // insert with the failure already recorded.
        ASSERT_EQ(BtrStatus, 0);
    }
    QStringList traces() const { return Frm_MainBis::instance()->ListeLogTemp.lignes(); }
};

TEST_F(ArtistesTest, NamesOfOneOrTwoCodesFromTheDatabase)
{
    inserer(QStringLiteral("Z0001"), QStringLiteral("Simon && Garfunkel"),
            QStringLiteral("SIMON && GARFUNKEL"));
    inserer(QStringLiteral("Z0002"), QStringLiteral("Rock&&Roll"), QStringLiteral("R&&R"));
    // The demo's artist 6 is written with typographic apostrophes: it reads with plain ones.
    EXPECT_EQ(NomArtiste(0, 1, QStringLiteral("A0006"), QString()),
              QStringLiteral("L'Ensemble du Vent d'Ouest"));
    // The doubled ampersand becomes a single one only where blanks surround it, so "Rock&&Roll"
    // keeps both. Passing 0 as the fifth argument, as in the next check, turns this replacement
    // off.
    EXPECT_EQ(NomArtiste(0, 1, QStringLiteral("Z0001"), QStringLiteral("Z0002")),
              QStringLiteral("Simon & Garfunkel + Rock&&Roll"));
    EXPECT_EQ(NomArtiste(0, 1, QStringLiteral("Z0001"), QString(), 0), QStringLiteral("Simon && Garfunkel"));
    // The 0 in sixth place selects the export names; the ampersand rule applies to them in the
    // same way.
    EXPECT_EQ(NomArtiste(0, 1, QStringLiteral("Z0001"), QStringLiteral("Z0002"), -1, 0, -1),
              QStringLiteral("SIMON & GARFUNKEL + R&&R"));
    // A blank first code is skipped along with its " + " separator, so the second name stands
    // alone.
    EXPECT_EQ(NomArtiste(0, 1, QStringLiteral("     "), QStringLiteral("Z0002")),
              QStringLiteral("Rock&&Roll"));
    EXPECT_EQ(NomArtiste(0, 1, QStringLiteral("QQ999"), QString()), QStringLiteral("Artiste: QQ999"));
    // Names read straight from the database are not added to the cache, which is still empty after
    // all these calls.
    EXPECT_TRUE(Lib_Trelvin::ListeArtisteCode.lignes().isEmpty());
}

TEST_F(ArtistesTest, BulkLoad_FillsTheCacheInNameOrder_CacheOnlyReloadsOnce)
{
    // An artist without a name makes the fallback label visible in the cache, and its hyphenated
    // export name shows that hyphens become blanks there.
    inserer(QStringLiteral("AB   "), QString(), QStringLiteral("Export-AB"));
    Lib_Trelvin::InitGeneralArtistes(0, 1);
    const QStringList codes = Lib_Trelvin::ListeArtisteCode.lignes();
    for (const QString& code : SuiteDemo::suite().artistes)
        EXPECT_TRUE(codes.contains(code)) << code.toStdString();
    const QStringList noms = Lib_Trelvin::ListeArtisteLibelle.lignes();
    // The code, name and export lists are parallel: one index means the same artist in each, so
    // their sizes must agree.
    EXPECT_EQ(noms.size(), codes.size());
    // Blank names come first (their key is blanks); the others follow in name order.
    EXPECT_EQ(noms.first(), QStringLiteral("Artiste: AB   "));
    EXPECT_EQ(Lib_Trelvin::ListeArtisteLibelleExport.List(0), QStringLiteral("Export AB"));
    EXPECT_EQ(traces().filter(QStringLiteral("Init: Data: Artistes")).size(), 1);

    // Cache only: a code of the cache needs no database read; a missing code reloads once.
    Frm_MainBis::instance()->ListeLogTemp.Clear();
    // The lookup ignores case, and the cached label "Artiste: AB   " is handed out without its
    // trailing blanks.
    EXPECT_EQ(NomArtiste(0, 1, QStringLiteral("ab   "), QString(), -1, -1, 0), QStringLiteral("Artiste: AB"));
    EXPECT_EQ(NomArtiste(0, 1, QStringLiteral("ZZZZZ"), QString(), -1, -1, 0), QString());
    EXPECT_EQ(traces().filter(QStringLiteral("Re-Init Artist list")).size(), 1);
    // The log was emptied after the first bulk load, so this single line belongs to the reload set
    // off by ZZZZZ. The flag checked last must be down again once that reload is over.
    EXPECT_EQ(traces().filter(QStringLiteral("Init: Data: Artistes")).size(), 1);
    EXPECT_EQ(traces().filter(QStringLiteral("Err: Lib Artist not found |Id Artist: ZZZZZ")).size(), 2);
    EXPECT_FALSE(Lib_Trelvin::RechargementArtistesEnCours);
}

}  // namespace
