// Sound files of titles, cue points, their coherence and the play duration, on the demo suite.
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "SuiteDemo.h"
#include "common/PathMap.h"
#include "database/EnregistrementsBTR.h"
#include "engine/Lib_DirectX.h"
#include "network/Frm_MainBis.h"
#include "support/BoxScript.h"

using namespace Lib_Trelvin;

namespace {

// Every test opens the demo suite afresh and starts without remembered sound durations and with an
// empty log, so probe results and trace counts do not carry over from one test to the next.
class TitresTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SuiteDemo::ouvrir();
        Lib_DirectX::OublierDureeSon();
        Frm_MainBis::instance()->ListeLogTemp.Clear();
    }
    void TearDown() override
    {
        // Path mappings are global; one test maps X: to the demo folder, and leaving that in place
        // would change how later tests resolve their paths.
        PathMap::setMappings({});
        SuiteDemo::fermer();
    }
    static QString sons(const QString& chemin) { return SuiteDemo::suite().dossierSons + chemin; }
    QStringList traces() const { return Frm_MainBis::instance()->ListeLogTemp.lignes(); }
};

// The result, the path and the duration are separate answers. PUB00001 fails but still hands out
// its path, EXT00001 succeeds with a duration of 0, and a title without a record gives neither
// path nor duration.
TEST_F(TitresTest, SoundFiles_ByKindOfTitle)
{
    struct Cas {
        const char* code;
        bool resultat;
        QString fichier;
        bool dureeDuRecord;
    };
    const std::vector<Cas> cas = {
        {"EXT00001", true, sons(QStringLiteral("Ext/EXT00001.s48")), false},
        {"PUB00001", false, sons(QStringLiteral("Pub/PUB00001.s48")), false},
        {"00000001", true, sons(QStringLiteral("Musique/00000001.wav")), true},
        {"00000003", true, sons(QStringLiteral("Musique/00000003.wav")), true},    // type W44
        {"00000010", true, sons(QStringLiteral("Musique_2/00000010.wav")), true},  // folder rank 1
        {"JIN00002", true, sons(QStringLiteral("Jingles/JIN00002.s48")), true},
        {"00009999", false, QString(), false},  // no record of file 26
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.code);
        // The starting values are ones no case expects, so a pass proves that both outputs are
        // overwritten even when the call fails.
        QString fichier = QStringLiteral("old");
        int32_t duree = -5;
        EXPECT_EQ(ChargerDonneesSonMorceau(0, 1, QString::fromLatin1(c.code), fichier, duree), c.resultat);
        EXPECT_EQ(fichier, c.fichier);
        EXPECT_EQ(duree, c.dureeDuRecord ? SuiteDemo::suite().dureeSonMs : 0);
        if (c.resultat) {
            EXPECT_TRUE(QFileInfo(fichier).isFile());
        }
    }
    // EXT titles are resolved without the database.
    HistoriqueOperationsBTR[0].fill(QString());
    QString fichier;
    int32_t duree = 0;
    ChargerDonneesSonMorceau(0, 1, QStringLiteral("EXT00002"), fichier, duree);
    EXPECT_TRUE(HistoriqueOperationsBTR[0][0].isEmpty());
    // The loop above also filled two caches that sort title codes by the extension of their sound,
    // one for wav and one for s48.
    EXPECT_TRUE(ListeSonswav.lignes().contains(QStringLiteral("00000003")));
    EXPECT_TRUE(ListeSonss48.lignes().contains(QStringLiteral("JIN00002")));
    // A title unknown to file 26 still has a place in its main folder.
    EXPECT_EQ(DetermineFichierSonServeur(QStringLiteral("00009999"), QStringLiteral("Test")),
              sons(QStringLiteral("Musique/00009999.s48")));
}

// The duration of a PRE title is measured from the sound, hence the tolerance of 60 ms. For
// PRE00099 the result is still true with a path, so true does not mean that the file exists.
TEST_F(TitresTest, PreTitles_AreMeasuredByTheProbe_AMissingFileGivesNoDuration)
{
    QString fichier;
    int32_t duree = 0;
    EXPECT_TRUE(ChargerDonneesSonMorceau(0, 1, QStringLiteral("PRE00001"), fichier, duree));
    EXPECT_EQ(fichier, sons(QStringLiteral("Pre/PRE00001.s48")));
    EXPECT_NEAR(duree, SuiteDemo::suite().dureeSonMs, 60);
    EXPECT_TRUE(ChargerDonneesSonMorceau(0, 1, QStringLiteral("PRE00099"), fichier, duree));
    EXPECT_EQ(fichier, sons(QStringLiteral("Pre/PRE00099.s48")));
    // duree still held the measured length from the call before, so 0 shows that it was reset.
    EXPECT_EQ(duree, 0);
}

// An accepted code ends up inside a path, so the refused ones cover separators, dots, an inner
// blank, a line break and lengths other than eight. Both functions must answer with an empty path,
// and the duration is set to 0 rather than left at 7.
TEST_F(TitresTest, CodesThatAreNoFileNames_NeverBecomePaths)
{
    for (const char* code :
         {"../../x", "ABC", "0000000/", "00000001x", "JIN0000.", "", "JIN 0001", "00\n00001"}) {
        SCOPED_TRACE(code);
        QString fichier;
        int32_t duree = 7;
        EXPECT_FALSE(ChargerDonneesSonMorceau(0, 1, QString::fromLatin1(code), fichier, duree));
        EXPECT_TRUE(fichier.isEmpty());
        EXPECT_EQ(duree, 0);
        EXPECT_TRUE(DetermineFichierSonServeur(QString::fromLatin1(code), QStringLiteral("Test")).isEmpty());
    }
}

TEST_F(TitresTest, TrailingBlanks_PathUsesTheTrimmedCodeCacheTheCodeAsGiven)
{
    // The two trailing blanks do not stop the title from being found, and they are absent from the
    // file name. The cache entry checked next keeps them, so it is filed under the ten-character
    // text.
    EXPECT_EQ(DetermineFichierSonServeur(QStringLiteral("00000002  "), QStringLiteral("Test")),
              sons(QStringLiteral("Musique/00000002.wav")));
    EXPECT_TRUE(ListeSonswav.lignes().contains(QStringLiteral("00000002  ")));
}

// A blank folder at some rank is replaced by that of rank 0, and the replacement is written back
// into the table. Asking for a folder that does not exist returns it and leaves a trace, but
// creates nothing on disk.
TEST_F(TitresTest, SoundFolders_AreLookedUpNeverMade_BlankRanksTakeRankZero)
{
    QTemporaryDir ailleurs;
    const QString absent = ailleurs.path() + QStringLiteral("/SONS/JIN/");
    TabDossiersSons[0][1][0] = absent;
    TabDossiersSons[0][1][4] = QString();
    EXPECT_EQ(Lib_Public::DetermineDossierSon(0, 1, 4), absent);
    EXPECT_EQ(TabDossiersSons[0][1][4], absent);
    EXPECT_EQ(Lib_Public::DetermineDossierSon(0, 1, 0), absent);
    EXPECT_FALSE(QFileInfo::exists(absent));
    // Ranks 4 and 0 were both asked for, but they lead to the same folder, and a folder already
    // reported is not traced again.
    EXPECT_EQ(traces().filter(QStringLiteral("Sound folder not found")).size(), 1);
    // The memo compares whole paths: a leading part of a folder seen is a folder of its own.
    TabDossiersSons[0][2][0] = ailleurs.path() + QStringLiteral("/SONS/");
    Lib_Public::DetermineDossierSon(0, 2, 0);
    EXPECT_EQ(traces().filter(QStringLiteral("Sound folder not found")).size(), 2);
    // With a first index of 5 the answer is empty; the folders set for index 0 are not used in its
    // place.
    EXPECT_TRUE(Lib_Public::DetermineDossierSon(5, 1, 0).isEmpty());
}

TEST_F(TitresTest, WindowsMadeSoundFolders_AreTranslatedAndFoundInTheirCase)
{
    // The stored folder uses a drive letter, backslashes and a lowercase "jingles". The path
    // handed back must have the drive mapped, forward slashes, and the spelling "Jingles" found on
    // disk.
    PathMap::setMappings({{QStringLiteral("X:"), SuiteDemo::suite().dossier}});
    TabDossiersSons[0][1][0] = QStringLiteral("X:\\SONS\\jingles\\");
    QString fichier;
    int32_t duree = 0;
    EXPECT_TRUE(ChargerDonneesSonMorceau(0, 1, QStringLiteral("JIN00003"), fichier, duree));
    EXPECT_EQ(fichier, sons(QStringLiteral("Jingles/JIN00003.s48")));
}

// Positions are written relative to d, the length of the demo sounds. An automatic fade-out falls
// 96 ms before the end for ordinary titles and 48 ms before it for PUB and EXT. Without settings
// of their own, titles get level 0, no-send -1, send 0 and pitch 1000000.
TEST_F(TitresTest, CuePoints_OfDemoTitles)
{
    struct Attendu {
        const char* code;
        int32_t fadeIn, fadeInDuree, intro, fadeOut, fadeOutDuree, startNext, loopDebut, loopFin, hookDebut,
            hookFin;
        float level;
        int16_t noSend;
        int32_t send, pitch;
    };
    const int32_t d = SuiteDemo::suite().dureeSonMs;
    const std::vector<Attendu> cas = {
        // Two fade-out records: only sequence 00 counts.
        {"00000001", 0, 0, 1000, d - 600, 400, d - 300, 0, 0, 0, 0, 0.0f, -1, 0, 1000000},
        // Automatic fade-out and start-next, a loop and a send.
        {"00000012", 100, 300, 1000, d - 96, 0, d - 96, 500, 1500, 0, 0, 0.0f, 2, 80, 1000000},
        {"00000010", 100, 300, 1000, d - 600, 400, d - 300, 0, 0, 0, 0, -12.5f, -1, 0, 1000000},
        {"00000008", 100, 300, 1000, d - 600, 400, d - 600, 0, 0, 400, 1200, 0.0f, -1, 0, 1000000},
        {"00000009", 0, 0, 1000, d - 96, 0, d - 300, 0, 0, 0, 0, 0.0f, -1, 0, 1025000},
        // Special titles: the smaller margin, and no automatic start-next for EXT.
        {"PUB00001", 0, 0, 0, d - 48, 0, d - 48, 0, 0, 0, 0, 0.0f, -1, 0, 1000000},
        {"EXT00001", 0, 0, 0, d - 48, 0, 0, 0, 0, 0, 0, 0.0f, -1, 0, 1000000},
        // Beyond the last record of the file: every default.
        {"ZZZ00001", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.0f, -1, 0, 1000000},
    };
    // BoxScript records the message boxes asked for. The check at the end demands none, so even
    // the title beyond the last record must be handled without a box.
    BoxScript boites;
    for (const Attendu& a : cas) {
        SCOPED_TRACE(a.code);
        // No case expects -1 in these variables or -9 in noSend, so an output the function failed
        // to set would show up.
        int32_t fi = -1, fid = -1, in = -1, fo = -1, fod = -1, sn = -1, ld = -1, lf = -1, hd = -1, hf = -1,
                send = -1, pitch = -1;
        float level = -1;
        int16_t noSend = -9;
        MorceauChargerPointeur(0, 1, QString::fromLatin1(a.code), d, fi, fid, in, fo, fod, sn, ld, lf, hd, hf,
                               level, noSend, send, pitch, QStringLiteral("Test"));
        EXPECT_EQ(fi, a.fadeIn);
        EXPECT_EQ(fid, a.fadeInDuree);
        EXPECT_EQ(in, a.intro);
        EXPECT_EQ(fo, a.fadeOut);
        EXPECT_EQ(fod, a.fadeOutDuree);
        EXPECT_EQ(sn, a.startNext);
        EXPECT_EQ(ld, a.loopDebut);
        EXPECT_EQ(lf, a.loopFin);
        EXPECT_EQ(hd, a.hookDebut);
        EXPECT_EQ(hf, a.hookFin);
        EXPECT_FLOAT_EQ(level, a.level);
        EXPECT_EQ(noSend, a.noSend);
        EXPECT_EQ(send, a.send);
        EXPECT_EQ(pitch, a.pitch);
    }
    EXPECT_TRUE(boites.requests().empty());
}

// These titles have settings of their own at station 1, such as a level of -12.5, a pitch of
// 1025000 and a send of 80. Getting plain defaults at station 3 therefore shows that the failed
// read left nothing behind.
TEST_F(TitresTest, CuePoints_KeepTheirDefaultsWhenTheReadFails)
{
    BoxScript boites;
    // Queues ten Ignore answers, so that the boxes raised by the failing reads are answered
    // without a user.
    for (int i = 0; i < 10; ++i)
        boites.answer(Vb::vbIgnore);
    // Each output starts away from its default (5, 3, 0 and 9 here and below), so the defaults
    // seen afterwards were written by the functions.
    int32_t v1 = 5, v2 = 5;
    Lib_Public::PtxChargerPointeur(0, 3, QStringLiteral("00000001"), 1, v1, v2, QStringLiteral("Test"));
    EXPECT_EQ(v1, 0);
    EXPECT_EQ(v2, 0);
    float level = 3;
    Lib_Public::PtxChargerPointeurLevel(0, 3, QStringLiteral("00000010"), level);
    EXPECT_EQ(level, 0.0f);
    int32_t pitch = 0;
    Lib_Public::PtxChargerPointeurPitch(0, 3, QStringLiteral("00000009"), pitch);
    EXPECT_EQ(pitch, 1000000);
    int16_t noSend = 0;
    int32_t send = 9;
    Lib_Public::PtxChargerPointeurSend(0, 3, QStringLiteral("00000012"), noSend, send);
    EXPECT_EQ(noSend, -1);
    EXPECT_EQ(send, 0);
    // Boxes must have been asked for, which proves that the reads did fail; ignoring them must not
    // set the flag that ends the application.
    EXPECT_FALSE(boites.requests().empty());
    EXPECT_FALSE(PbBQuitterApplication);
}

// In the inputs, -1 for start-next or fade-out asks for an automatic position; the att fields hold
// the values after repair. Of the seven cases, three change nothing in the log even though two of
// them, the EXT start-next and the negative fade-in, do change values.
TEST(CoherenceTest, RepairsOfFadeAndStartNextPositions)
{
    struct Cas {
        const char* nom;
        const char* code;
        int32_t duree, fi, fid, sn, fo, fod;
        int32_t attFi, attFid, attSn, attFo, attFod;
        const char* trace;  // the repair traced, or empty
    };
    // A late fade-out is pulled back so that it ends 96 ms before the end: 200000 - 500 - 96 =
    // 199404. A start-next at 180000 lies past the fade's end at 170000 + 5000, so it moves to the
    // fade's start, 170000. With a fade of 0 the same start-next is kept.
    const std::vector<Cas> cas = {
        {"PUB automatic", "PUB00001", 30000, 0, 0, -1, -1, 0, 0, 0, 29952, 29952, 0,
         "     StartNextPosition change to FadeOutPosition: -1 ms change to 29952 ms"},
        {"EXT automatic start-next", "EXT00001", 30000, 0, 0, -1, 0, 0, 0, 0, 0, 0, 0, ""},
        {"fade-out too late", "00000001", 200000, 0, 0, 0, 199950, 500, 0, 0, 0, 199404, 500,
         "     FadeOutPosition > SoundDuration - FadeOutDuration - DeltaFadeSecurite: 199950 ms > 200000 - "
         "500 - 96 ms "
         "|Changed from 199950 ms to 199404 ms"},
        {"no sound and no fade-out", "00000001", 0, 0, 100, 0, 0, 0, 0, 0, 0, 0, 0,
         "     FadeInPosition: Too close with PlayDuration |Changed from 0 ms to 0 ms"},
        {"start-next after the fade", "00000001", 200000, 0, 0, 180000, 170000, 5000, 0, 0, 170000, 170000,
         5000,
         "     StartNextPosition >= FadeOutPosition + FadeOutDuration: 180000 ms >= 170000 + 5000 ms "
         "|Changed from "
         "180000 ms to 170000 ms"},
        {"start-next with a fade of 0", "00000001", 200000, 0, 0, 180000, 170000, 0, 0, 0, 180000, 170000, 0,
         ""},
        {"negative fade-in", "00000001", 200000, -5, 300, 0, 0, 0, 0, 0, 0, 0, 0, ""},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        // The log is counted per case, so lines of the case before have to go first.
        Frm_MainBis::instance()->ListeLogTemp.Clear();
        int32_t fi = c.fi, fid = c.fid, sn = c.sn, fo = c.fo, fod = c.fod;
        Lib_Public::PtxChargerPointeurVerifierCoherence(0, QString::fromLatin1(c.code), c.duree, fi, fid, sn,
                                                        fo, fod);
        EXPECT_EQ(fi, c.attFi);
        EXPECT_EQ(fid, c.attFid);
        EXPECT_EQ(sn, c.attSn);
        EXPECT_EQ(fo, c.attFo);
        EXPECT_EQ(fod, c.attFod);
        const QStringList lignes = Frm_MainBis::instance()->ListeLogTemp.lignes();
        if (QByteArray(c.trace).isEmpty()) {
            EXPECT_TRUE(lignes.isEmpty());
        } else {
            // A repair leaves exactly one line, and ASSERT makes sure that it exists before
            // lignes[0] is read. Only the end of the line is compared; whatever stands before the
            // ten blanks is left unchecked.
            ASSERT_EQ(lignes.size(), 1);
            EXPECT_TRUE(lignes[0].endsWith(QString(10, u' ') + QStringLiteral(": ") +
                                           QString::fromLatin1(c.code) + QString::fromLatin1(c.trace)))
                << lignes[0].toStdString();
        }
    }
}

// Playing ends at the earliest of the duration, the start-next and the fade-out, where positions
// of 0 or below are ignored. The fade-in position and its duration are then taken off: 190000 -
// 1000 - 2000 = 187000. A result below zero becomes 0, as in 1000 - 800 - 500.
TEST(CoherenceTest, PlayDuration)
{
    struct Cas {
        int32_t duree, startNext, fadeOut, fadeIn, fadeInDuree, attendu;
    };
    for (const Cas& c : std::vector<Cas>{{200000, 0, 190000, 1000, 2000, 187000},
                                         {200000, 200000, 190000, 0, 0, 190000},
                                         {200000, 150000, 190000, 0, 0, 150000},
                                         {200000, -1, 250000, 0, 0, 200000},
                                         {1000, 0, 0, 800, 500, 0},
                                         {0, 0, 0, 0, 0, 0}}) {
        EXPECT_EQ(DeterminePlayDurationCheckPtx(c.duree, c.startNext, c.fadeOut, c.fadeIn, c.fadeInDuree),
                  c.attendu)
            << c.duree << " " << c.startNext << " " << c.fadeOut;
    }
}

}  // namespace
