// The cart record's rules: the merge of a database title's fade-out and start-next points, the
// play duration that follows, the points that follow a sound's true length, and which records
// count as database titles and as holding a sound.
#include <gtest/gtest.h>

#include "carts/TypeCartouche.h"

namespace {

struct CasFusion {
    const char* nom;
    int32_t duree;
    int32_t fadeInPos, fadeInDuree, fadeOut, startNext;
    // Expected.
    int32_t fadeOutAttendu, startNextAttendu, combine, fadeOutSauve, startNextSauve, playDuration;
};

const CasFusion kCas[] = {
    // No end point: start-next 100 ms before the end; 59 900 is far from 0, nothing merges.
    {"sans points", 60000, 200, 300, 0, 0, 0, 59900, 0, 0, 0, 59400},
    {"fusion a 100 ms", 60000, 200, 300, 30000, 30100, 0, 0, 30000, 30000, 30100, 29500},
    {"128 ms ne fusionne pas", 60000, 0, 0, 30000, 30128, 30000, 30128, 0, 0, 0, 30128},
    {"127 ms avant fusionne", 60000, 0, 0, 30000, 29873, 0, 0, 30000, 30000, 29873, 30000},
    // 150 ms: start-next 50 merges with the absent fade-out into a combined point of 0.
    {"son de 150 ms", 150, 0, 20, 0, 0, 0, 0, 0, 0, 50, 130},
    // 80 ms: start-next raised from -20 to 0: no point at all.
    {"son de 80 ms", 80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 80},
    {"start-next 90 sans fade-out", 60000, 0, 0, 0, 90, 0, 0, 0, 0, 90, 60000},
    {"fade-in retire", 25000, 500, 1500, 0, 20000, 0, 20000, 0, 0, 0, 18000},
    // A fade-in longer than the part played never gives a negative duration.
    {"fade-in trop long", 10000, 9000, 5000, 0, 0, 0, 9900, 0, 0, 0, 0},
};

}  // namespace

TEST(TypeCartouche, CuePointMerge_FollowsTheTableOfCases)
{
    for (const CasFusion& k : kCas) {
        SCOPED_TRACE(k.nom);
        TypeCartouche c;
        // Left over from an earlier title: the merge sets every field it owns.
        c.FadeOutAndStartNextPosition = 777;
        c.FadeOutPositionSaved = 777;
        c.StartNextPositionSaved = 777;
        c.SoundDuration = k.duree;
        TypePointeursMorceau p;
        p.FadeInPosition = k.fadeInPos;
        p.FadeInDuration = k.fadeInDuree;
        p.FadeOutPosition = k.fadeOut;
        p.StartNextPosition = k.startNext;
        FusionPointeurs(c, p);
        EXPECT_EQ(c.FadeOutPosition, k.fadeOutAttendu);
        EXPECT_EQ(c.StartNextPosition, k.startNextAttendu);
        EXPECT_EQ(c.FadeOutAndStartNextPosition, k.combine);
        EXPECT_EQ(c.FadeOutPositionSaved, k.fadeOutSauve);
        EXPECT_EQ(c.StartNextPositionSaved, k.startNextSauve);
        EXPECT_EQ(c.PlayDuration, k.playDuration);
    }
}

TEST(TypeCartouche, CuePointMerge_CopiesTheOtherPointsAndTheLevel)
{
    TypeCartouche c;
    c.SoundDuration = 200000;
    TypePointeursMorceau p;
    p.FadeInPosition = 1;
    p.FadeInDuration = 2;
    p.IntroPosition = 3;
    p.FadeOutPosition = 150000;
    p.FadeOutDuration = 4;
    p.StartNextPosition = 160000;
    p.LoopStartPosition = 5;
    p.LoopEndPosition = 6;
    p.HookStartPosition = 7;
    p.HookEndPosition = 8;
    p.Level = -2.5f;
    FusionPointeurs(c, p);
    EXPECT_EQ(c.FadeInPosition, 1);
    EXPECT_EQ(c.FadeInDuration, 2);
    EXPECT_EQ(c.IntroPosition, 3);
    EXPECT_EQ(c.FadeOutPosition, 150000);
    EXPECT_EQ(c.FadeOutDuration, 4);
    EXPECT_EQ(c.StartNextPosition, 160000);
    EXPECT_EQ(c.LoopStartPosition, 5);
    EXPECT_EQ(c.LoopEndPosition, 6);
    EXPECT_EQ(c.HookStartPosition, 7);
    EXPECT_EQ(c.HookEndPosition, 8);
    EXPECT_EQ(c.Level, -2.5f);
    EXPECT_EQ(c.PlayDuration, 160000 - 3);
}

// A sound found longer or shorter than its file announced while it played: the duration and the
// start-next point that only stood for its end follow the true end; the operator's points stay.
TEST(TypeCartouche, TrueLength_MovesOnlyThePointsThatStoodForTheEnd)
{
    struct Cas {
        const char* nom;
        int32_t fadeOut, startNext;  // the title's points, merged at 3000 ms
        int32_t vraie;               // the true length found
        bool change;
        int32_t startNextAttendu, fadeOutAttendu, playDuration;
    };
    const Cas cas[] = {
        {"sans points, plus long", 0, 0, 4502, true, 4402, 0, 4402},
        {"sans points, plus court", 0, 0, 2000, true, 1900, 0, 1900},
        {"start-next de l'operateur", 0, 2000, 4502, true, 2000, 0, 2000},
        {"start-next a 2900 apres un fade-out", 2500, 2900, 4502, true, 2900, 2500, 2900},
        {"meme longueur", 0, 0, 3000, false, 2900, 0, 2900},
        {"aucune longueur", 0, 0, 0, false, 2900, 0, 2900},
    };
    for (const Cas& k : cas) {
        SCOPED_TRACE(k.nom);
        TypeCartouche c;
        c.SoundDuration = 3000;
        TypePointeursMorceau p;
        p.FadeOutPosition = k.fadeOut;
        p.StartNextPosition = k.startNext;
        FusionPointeurs(c, p);
        EXPECT_EQ(DureeSonReelle(c, k.vraie), k.change);
        EXPECT_EQ(c.SoundDuration, k.change ? k.vraie : 3000);
        EXPECT_EQ(c.StartNextPosition, k.startNextAttendu);
        EXPECT_EQ(c.FadeOutPosition, k.fadeOutAttendu);
        EXPECT_EQ(c.PlayDuration, k.playDuration);
    }
}

TEST(TypeCartouche, KindOfRecord_BlankSongIdIsAFileCart)
{
    TypeCartouche c;
    EXPECT_FALSE(EstMorceauBase(c));
    EXPECT_FALSE(ContientUnSon(c));
    c.File.Sound = QStringLiteral("   ");
    EXPECT_FALSE(ContientUnSon(c));
    c.File.Sound = QStringLiteral("/sons/a.mp3");
    EXPECT_TRUE(ContientUnSon(c));
    EXPECT_FALSE(EstMorceauBase(c));
    TypeCartouche d;
    d.SongId = QStringLiteral("JIN00012");
    EXPECT_TRUE(EstMorceauBase(d));
    EXPECT_TRUE(ContientUnSon(d));
    EXPECT_EQ(TexteLargeurFixe(QStringLiteral("AB"), 8), QStringLiteral("AB      "));
    EXPECT_EQ(TexteLargeurFixe(QStringLiteral("ABCDEFGHIJ"), 8), QStringLiteral("ABCDEFGH"));
}
