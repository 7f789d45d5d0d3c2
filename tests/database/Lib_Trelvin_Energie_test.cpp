// Energy files: their format, when they are rebuilt, where they may lie, the cache; the envelope
// drawn on a picture and the cue-point lines of a cart.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "SuiteDemo.h"
#include "carts/Lib_Trelvin_Affichage.h"
#include "carts/LigneControle.h"
#include "carts/PictureBox.h"
#include "carts/TypeCartouche.h"
#include "common/WinColor.h"
#include "network/Frm_MainBis.h"

using namespace Lib_Trelvin;

namespace {

// Each test gets its own temporary folder, and the library's folder variables are pointed at it.
// They are globals, so SetUp resets every one of them and the caches; otherwise a folder left by
// another test could make a path acceptable that should be refused.
class EnergieTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dossier_.isValid());
        // The trailing slash is part of the value, because file names are appended to racine_
        // directly.
        racine_ = dossier_.path() + QStringLiteral("/");
        DossierData = racine_;
        DossierConvert.clear();
        DossierLocal.clear();
        DossierShared.clear();
        TabDossiersSons = TypeTabDossiersSons();
        SetDossierEnergie(QString());
        OublierCaches();
        Frm_MainBis::instance()->ListeLogTemp.Clear();
    }
    void TearDown() override
    {
        // The temporary folder disappears with the fixture, so the global must stop naming it, and
        // the cached points of its files are dropped too.
        DossierData.clear();
        OublierCaches();
    }

    // A sound file of nBlocs blocks of 768 bytes (plus nReste bytes), each block ending with the
    // given five bytes.
    QString son(const QString& nom, int nBlocs, const QByteArray& fin, int nReste = 0)
    {
        QByteArray bloc(768, '\x11');
        // Overwrites bytes 763 to 767, the last five of the block. The block keeps its 768 bytes
        // only if fin holds exactly five bytes; another length would shift all the following
        // blocks.
        bloc.replace(763, 5, fin);
        QByteArray contenu;
        for (int i = 0; i < nBlocs; ++i)
            contenu += bloc;
        contenu += QByteArray(nReste, '\x22');
        const QString chemin = racine_ + nom;
        QFile f(chemin);
        // EXPECT is used because ASSERT needs a function returning void. Opening with WriteOnly
        // truncates, so calling son() again with the same name replaces the sound.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(contenu);
        return chemin;
    }
    QByteArray lire(const QString& chemin)
    {
        QFile f(chemin);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }

    QTemporaryDir dossier_;
    QString racine_;
};

// The file is made of 4096-byte records, each with a 30-byte header and room for 4000 points. The
// 9000 blocks give 9000 points, hence three records holding 4000, 4000 and 1000.
TEST_F(EnergieTest, Format_RecordsOf4000PointsEachWithTheCountAndTheDuration)
{
    const QString s = son(QStringLiteral("long.s48"), 9000, QByteArray::fromHex("FFFF00FFFF"));
    const QString e = racine_ + QStringLiteral("long.gpx");
    int32_t n = 0;
    std::vector<uint8_t> points;
    // Starts as true so that the check below proves EnergieLit really reported success.
    bool echec = true;
    EnergieLit(n, s, e, 216000, points, echec);
    EXPECT_FALSE(echec);
    EXPECT_EQ(n, 9000);
    // Points are numbered from 1 and slot 0 holds 0, so 9000 points need 9001 entries. ASSERT
    // stops here on a wrong size, before the fixed indexes are read.
    ASSERT_EQ(points.size(), 9001u);
    EXPECT_EQ(points[0], 0);
    EXPECT_EQ(points[1], 100);
    EXPECT_EQ(points[9000], 100);
    const QByteArray fichier = lire(e);
    ASSERT_EQ(fichier.size(), 3 * 4096);
    for (int r = 0; r < 3; ++r) {
        SCOPED_TRACE(r);
        const QByteArray rec = fichier.mid(r * 4096, 4096);
        // The header is three decimal fields of ten digits padded with zeros: the duration in
        // milliseconds, the points of the whole file, and the points of this record. The first two
        // are repeated in every record.
        EXPECT_EQ(rec.left(10), QByteArray("0000216000"));
        EXPECT_EQ(rec.mid(10, 10), QByteArray("0000009000"));
        EXPECT_EQ(rec.mid(20, 10), r < 2 ? QByteArray("0000004000") : QByteArray("0000001000"));
        EXPECT_EQ(rec.at(30), char(100));
    }
    // The third record has 1000 points after its header; the 3000 places left are filled with
    // blanks, not zeros.
    EXPECT_EQ(fichier.mid(2 * 4096 + 30 + 1000, 3000), QByteArray(3000, ' '));
    // Nothing but the energy file was written, and the sound is as it was.
    EXPECT_EQ(QDir(racine_).entryList(QDir::Files).size(), 2);
    EXPECT_EQ(QFileInfo(s).size(), 768 * 9000);
}

// Every full block gives one point, taken from its last five bytes. Full values in both outer
// pairs give 100; 8000 in the first pair and zeros in the last give 25. A remainder is rounded to
// the nearest block: 400 bytes over ten blocks make 10.52, so 11 points, and 300 bytes make 10.39,
// so 10.
TEST_F(EnergieTest, Points_FromTheLevelsAtTheEndOfEachBlock)
{
    struct Cas {
        const char* fin;
        int blocs, reste;
        int32_t points;
        uint8_t valeur;  // as handed out (0 becomes 1)
    };
    for (const Cas& c : std::vector<Cas>{{"8000000000", 4, 0, 4, 25},
                                         {"FFFF00FFFF", 10, 400, 11, 100},  // 10.52 blocks round up
                                         {"FFFF00FFFF", 10, 300, 10, 100},
                                         {"0000000000", 3, 0, 3, 1}}) {
        SCOPED_TRACE(c.fin);
        // All cases use the same file name and the same duration. Without clearing the caches and
        // removing t.gpx below, the second case would be served the points of the first.
        OublierCaches();
        const QString s = son(QStringLiteral("t.wav"), c.blocs, QByteArray::fromHex(c.fin), c.reste);
        QFile::remove(racine_ + QStringLiteral("t.gpx"));
        int32_t n = 0;
        std::vector<uint8_t> points;
        bool echec = true;
        EnergieLit(n, s, racine_ + QStringLiteral("t.gpx"), 5000, points, echec);
        EXPECT_FALSE(echec);
        EXPECT_EQ(n, c.points);
        EXPECT_EQ(points[1], c.valeur);
    }
}

// The duration stored in the energy file is what decides on a rebuild, not the content of the
// sound. Against the stored 180000, asking for 180040 is 40 ms off and keeps the file; 180049 is
// 49 ms off and rebuilds it, which also replaces the cached points.
TEST_F(EnergieTest, Rebuild_WhenTheDurationDiffersByMoreThan48Ms_CacheRefreshed)
{
    const QString s = son(QStringLiteral("a.s48"), 10, QByteArray::fromHex("FFFF00FFFF"));
    const QString e = racine_ + QStringLiteral("a.gpx");
    int32_t n = 0;
    std::vector<uint8_t> points;
    bool echec = false;
    EnergieLit(n, s, e, 180000, points, echec);
    EXPECT_EQ(points[1], 100);
    // The sound changes; within 48 ms the file is only read (and the cached points served).
    son(QStringLiteral("a.s48"), 10, QByteArray::fromHex("8000000000"));
    EnergieLit(n, s, e, 180040, points, echec);
    EXPECT_EQ(lire(e).left(10), QByteArray("0000180000"));
    EXPECT_EQ(points[1], 100);
    EnergieLit(n, s, e, 180049, points, echec);
    EXPECT_EQ(lire(e).left(10), QByteArray("0000180049"));
    EXPECT_EQ(points[1], 25);
}

TEST_F(EnergieTest, EnergyFilesOnlyInsideTheEnergyFolders_SoundNeverCreated)
{
    QTemporaryDir ailleurs;
    const QString s = son(QStringLiteral("b.wav"), 4, QByteArray::fromHex("FFFF00FFFF"));
    // The four refused paths are a folder outside the known ones, a wrong extension inside a known
    // one, a way out through "..", and an empty path. The sound itself exists, so the failure
    // comes from the energy path.
    for (const QString& e : {ailleurs.path() + QStringLiteral("/b.gpx"), racine_ + QStringLiteral("b.txt"),
                             racine_ + QStringLiteral("../b.gpx"), QString()}) {
        SCOPED_TRACE(e.toStdString());
        int32_t n = 0;
        std::vector<uint8_t> points;
        bool echec = false;
        EnergieLit(n, s, e, 5000, points, echec);
        EXPECT_TRUE(echec);
    }
    EXPECT_TRUE(QDir(ailleurs.path()).entryList(QDir::Files).isEmpty());
    // One error line naming the sound is expected for each of the four refusals.
    EXPECT_EQ(Frm_MainBis::instance()->ListeLogTemp.lignes().filter(QStringLiteral("Err: Path: ") + s).size(),
              4);

    // A sound folder is an energy folder; a missing sound fails and is not made.
    QTemporaryDir sons;
    // Registering the second folder as a sound folder makes it acceptable for energy files, so
    // what is left to fail in the next call is the missing sound.
    TabDossiersSons[0][1][0] = sons.path() + QStringLiteral("/");
    const QString absent = sons.path() + QStringLiteral("/JIN00001.s48");
    int32_t n = 0;
    std::vector<uint8_t> points;
    bool echec = false;
    EnergieLit(n, absent, sons.path() + QStringLiteral("/JIN00001.gpx"), 5000, points, echec);
    EXPECT_TRUE(echec);
    EXPECT_FALSE(QFileInfo::exists(absent));
    EXPECT_FALSE(QFileInfo::exists(sons.path() + QStringLiteral("/JIN00001.gpx")));
    // A missing energy folder is not made either.
    EnergieLit(n, s, racine_ + QStringLiteral("nouveau/b.gpx"), 5000, points, echec);
    EXPECT_TRUE(echec);
    EXPECT_FALSE(QFileInfo::exists(racine_ + QStringLiteral("nouveau")));
}

TEST_F(EnergieTest, Envelope_DrawsOneBarPerColumn)
{
    PictureBox picture;
    picture.resize(200, 100);
    picture.setBackColor(0xFFFFFF);
    // Slot 0 plus 100 points, all at the lowest value handed out, so that the peak of 50 at index
    // 2 stands out from its neighbours.
    std::vector<uint8_t> points(101, 1);
    points[0] = 0;
    points[2] = 50;
    float p = 0;
    const int32_t rouge = 0x0000FF;
    EnergieAffiche(picture, 100, p, 0, points, rouge);
    // p receives the pixels per point: a width of 200 over 100 points gives 2.
    EXPECT_FLOAT_EQ(p, 2.0f);
    // Column 1 shows index 0 (value 0): a dot on the middle line only.
    EXPECT_EQ(picture.Point(1, 50), rouge);
    EXPECT_EQ(picture.Point(1, 49), 0xFFFFFF);
    // A picture of 1500 twips has the gain 1.15: point 50 is 58 pixels high. Column 4 shows
    // index 2 (4 / 2), averaged with the two columns before (indexes 1 and 2, as 3 / 2 rounds
    // to even): (1 + 58 + 58) / 3 = 39.
    EXPECT_EQ(picture.Point(4, 50 - 39), rouge);
    EXPECT_EQ(picture.Point(4, 50 + 39), rouge);
    EXPECT_EQ(picture.Point(4, 50 - 40), 0xFFFFFF);
    // Nothing drawn for no points.
    PictureBox vide;
    vide.resize(50, 50);
    EnergieAffiche(vide, 0, p, 0, points, rouge);
    EXPECT_EQ(vide.Point(1, 25), -1);
}

// With 200 pixels for 10000 ms, one pixel is 50 ms. The fade-in from 1000 to 1500 ms thus runs
// from x 20 to 30, and the fade-out from 8000 to 9000 ms from 160 to 180. Fades are slanted lines;
// the intro and the start-next are upright ones.
TEST_F(EnergieTest, CuePointLines_OfACart)
{
    PictureBox picture;
    picture.resize(200, 60);
    // Cartouches is shared by the whole program, so the slot is reset here and again at the end of
    // the test.
    TypeCartouche& cart = Cartouches[3];
    cart = TypeCartouche();
    cart.SoundDuration = 10000;
    cart.FadeInPosition = 1000;
    cart.FadeInDuration = 500;
    cart.IntroPosition = 2000;
    cart.FadeOutPosition = 8000;
    cart.FadeOutDuration = 1000;
    cart.StartNextPosition = 9000;
    PointeurAffiche(picture, 3);
    Frm_Main* wall = Frm_Main::instance();
    struct Cas {
        LigneControle* ligne;
        int32_t x1, x2;
    };
    // The fade-in line has its top at the end of the fade (30) and its bottom at the start (20),
    // so it rises to the right; the fade-out line falls to the right.
    for (const Cas& c : std::vector<Cas>{{wall->LineStartPosBMP[3], 30, 20},
                                         {wall->LineIntroBMP[3], 40, 40},
                                         {wall->LineEndPosBMP[3], 160, 180},
                                         {wall->LineStartNextBMP[3], 180, 180}}) {
        ASSERT_NE(c.ligne, nullptr);
        // The picture is never shown, so isVisible() would be false for each line. isVisibleTo()
        // tells whether a line would appear if its picture did.
        EXPECT_TRUE(c.ligne->isVisibleTo(&picture));
        EXPECT_EQ(c.ligne->X1, c.x1);
        EXPECT_EQ(c.ligne->X2, c.x2);
        EXPECT_EQ(c.ligne->Y1, 0);
        EXPECT_EQ(c.ligne->Y2, 60);
    }
    EXPECT_EQ(wall->LineIntroBMP[3]->BorderColor, 0x00FF00);
    EXPECT_EQ(wall->LineStartNextBMP[3]->BorderColor, 0xFF80FF);

    // Merged fade-out and start-next: both at the merged point; a fade-in at 0 stays hidden.
    cart.FadeInPosition = 0;
    // The separate positions 8000 and 9000 are still set, yet the merged one wins: 7000 ms is x
    // 140, and the fade-out duration of 1000 ms carries the line's end to 160.
    cart.FadeOutAndStartNextPosition = 7000;
    PointeurAffiche(picture, 3);
    EXPECT_FALSE(wall->LineStartPosBMP[3]->isVisibleTo(&picture));
    EXPECT_EQ(wall->LineEndPosBMP[3]->X1, 140);
    EXPECT_EQ(wall->LineEndPosBMP[3]->X2, 160);
    EXPECT_EQ(wall->LineStartNextBMP[3]->X1, 140);

    // No sound: every line hidden.
    cart.SoundDuration = 0;
    // The cue points are still in the cart; a duration of 0 alone hides the lines, as no scale can
    // be worked out from it.
    PointeurAffiche(picture, 3);
    for (LigneControle* l :
         {wall->LineStartPosBMP[3], wall->LineIntroBMP[3], wall->LineEndPosBMP[3], wall->LineStartNextBMP[3]})
        EXPECT_FALSE(l->isVisibleTo(&picture));
    cart = TypeCartouche();
}

}  // namespace
