// The real program on the Xvfb display and the JACK fixture server, the file of a playing cart made
// slow to read (every touch of it waits, as on a share that stalls) by the fault the player layer
// lets tests inject (KX7_TEST_FFMPEG_LENTEUR): the operator stops the cart, then plays it again. The
// Play sounds within 100 ms, from the start of the sound, and the sound then goes on from there
// without a frame of its start played twice or left out; a cart that starts at its intro starts
// there, never at the start of its sound; a cart that loops plays its start whole at each pass; a
// cart paused meanwhile plays on from where it stood.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>

#include "platform/player/JackReader.h"
#include "platform/player/PlayerMedia.h"
#include "support/Attente.h"
#include "support/ProgrammeReel.h"

#include "StudioLent.h"
#include "StudioReel.h"

using namespace ProgrammeReel;

namespace {

// What every touch of the slow file waits once the fault is on.
constexpr int kLenteurMs = 400;
// The sound: its first second at kDebut, the rest at kSuite; the intro lies in the rest.
constexpr float kDebut = 0.1f;
constexpr float kSuite = 0.3f;
constexpr int kIntroMs = 2000;
// The loop: from 1 ms (a loop starts beyond 0) to the end of the second second.
constexpr int kBoucleDebutMs = 1;
constexpr int kBoucleFinMs = 2000;

class ArretPuisJeu : public studio_lent::Studio {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(preparer("kx7arretjeu", 20));
        ASSERT_TRUE(studio_lent::sonConstant(son(QStringLiteral("vite.flac")), 0.1f));
        // In the long FLAC frames whose decoding outruns the slowed calls: once started, the cart
        // is heard throughout (see StudioLent.h).
        ASSERT_TRUE(player_test::makeMedia(
            son(QStringLiteral("lent_marches.flac")),
            QStringLiteral("aevalsrc=exprs='if(lt(t,1),%1,%2)|if(lt(t,1),%1,%2)':s=48000:d=60")
                .arg(kDebut)
                .arg(kSuite),
            {QStringLiteral("-c:a"), QStringLiteral("flac"), QStringLiteral("-frame_size"),
             QString::number(studio_lent::kTrameLongue), QStringLiteral("-map_metadata"),
             QStringLiteral("-1")}));
        // A1 answers the studio; B1 plays the slow sound from its start, B2 from its intro, B3 loops
        // over its first two seconds.
        QByteArray intro = bloc(7, QStringLiteral("lent_marches.flac"));
        intro.insert(intro.indexOf("07:Fin=1"),
                     "07:IntroPosition=" + QByteArray::number(kIntroMs) + "\r\n07:BtnIntro=1\r\n");
        QByteArray boucle = bloc(8, QStringLiteral("lent_marches.flac"));
        boucle.insert(boucle.indexOf("08:Fin=1"),
                      "08:LoopStartPosition=" + QByteArray::number(kBoucleDebutMs) +
                          "\r\n08:LoopEndPosition=" + QByteArray::number(kBoucleFinMs) +
                          "\r\n08:BtnLoop=1\r\n");
        ecrire(docs_ + QStringLiteral("Bank/Banque_00.txt"),
               bloc(0, QStringLiteral("vite.flac")) + bloc(6, QStringLiteral("lent_marches.flac")) + intro +
                   boucle);
        ecrire(docs_ + QStringLiteral("Settings/KX7_Trelvin/KX7_Trelvin.ini"), entreeUdp(entree_));
        ASSERT_TRUE(studio_lent::lancer(programme_, home_.path(), QStringLiteral("xcb"), lenteur_));
        ASSERT_TRUE(attendre([&] { return lecteur_.listenToPlayback(); }, 60000))
            << "the program never fed the sound card\n"
            << journal();
        ASSERT_TRUE(entendreUneFois("A1")) << "A1 never sounded\n" << journal();
        ASSERT_TRUE(attendreFinDemarrage(programme_)) << journal();
    }

    QString son(const QString& nom) const { return home_.filePath(QStringLiteral("sons/") + nom); }
    QByteArray bloc(int cart, const QString& nom) const { return studio_lent::bloc(cart, son(nom), nom); }

    // The frames of the recording from `from` on whose sample, on the first port, stands at the level.
    size_t aNiveau(size_t from, float niveau) const
    {
        size_t n = 0;
        for (size_t f = from; f < lecteur_.frames(); ++f)
            n += std::fabs(std::fabs(lecteur_.at(f, 0)) - niveau) < 0.02f ? 1 : 0;
        return n;
    }

    // The first frame from `from` on that begins 50 ms at the level (the recording's length when
    // none does): a sound that stands there, not the Stop's fade (100 ms from kSuite down) passing
    // through it.
    size_t premierTenu(size_t from, float niveau) const
    {
        const size_t tenue = jack_test::kRate / 20;
        for (size_t f = from, n = 0; f < lecteur_.frames(); ++f) {
            n = std::fabs(std::fabs(lecteur_.at(f, 0)) - niveau) < 0.02f ? n + 1 : 0;
            if (n == tenue)
                return f + 1 - tenue;
        }
        return lecteur_.frames();
    }

    // The frames at the level of the start in each pass over the start of the sound heard from
    // `from` on: the passes are told apart by the rest of the sound heard between them, and the
    // silences where the slow file holds the sound back are left aside.
    std::vector<size_t> passesDuDebut(size_t from) const
    {
        std::vector<size_t> passes;
        size_t n = 0;
        for (size_t f = from; f < lecteur_.frames(); ++f) {
            const float x = std::fabs(lecteur_.at(f, 0));
            if (std::fabs(x - kDebut) < 0.02f) {
                ++n;
            } else if (std::fabs(x - kSuite) < 0.02f && n > 0) {
                passes.push_back(n);
                n = 0;
            }
        }
        return passes;
    }
};

}  // namespace

// The cart plays (past the first second of its sound), its file turns slow, and it is stopped then
// played again after each delay: heard within 100 ms of the Play, at the level of the start of its
// sound, whose first second then sounds whole, once, also when a pause and a Play again came before
// the file was read again. The cart with an intro, stopped and played again, never sounds the start
// of its sound.
TEST_F(ArretPuisJeu, APlayAfterAStopSoundsAtOnceFromTheStartOfASlowFile)
{
    const struct {
        const char* nom;
        const char* cart;
        int apresArretMs;
        bool intro;
        bool boucle = false;
        // Paused 300 ms after the Play and played on 300 ms later, while the file is read again.
        bool pause = false;
    } cas[] = {
        {"played again during the Stop's fade", "B1", 100, false},
        {"played again 1 s after the Stop", "B1", 1000, false},
        {"played again 4 s after the Stop", "B1", 4000, false},
        {"a cart that starts at its intro", "B2", 1000, true},
        {"a cart that loops", "B3", 1000, false, true},
        {"paused and played on before its file is read again", "B1", 100, false, false, true},
    };
    const size_t seconde = jack_test::kRate;
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        // The cart plays, beyond the start of its sound, before its file turns slow.
        QFile::remove(lenteur_);
        ordre("Play", c.cart);
        laisser(1500);
        ASSERT_GT(crete(lecteur_), kEntendu) << c.cart << " never played\n" << journal();
        ralentir(kLenteurMs, "/lent_");
        laisser(500);

        ordre("Stop", c.cart);
        laisser(c.apresArretMs);
        // A loop seeks its start again at each pass, seconds on the slow file: two passes heard.
        lecteur_.start(seconde * (c.boucle ? 20 : 10));
        ASSERT_TRUE(attendre([&] { return lecteur_.started(); }, 5000));
        const size_t depart = lecteur_.frames();
        ordre("Play", c.cart);
        if (c.pause) {
            // A Play of a playing cart pauses it, the next one plays it on from where it stood. The
            // program drops a datagram that repeats the one before within 250 ms, which a busy
            // program may read so close together: the pause is written with its tags the other
            // way round.
            laisser(300);
            ordre(QByteArray("<Cart:") + c.cart + "><Do:Play>");
            laisser(300);
            ordre("Play", c.cart);
        }
        lecteur_.finish();
        if (c.intro) {
            EXPECT_LT(premierAuDessus(lecteur_, depart, kEntendu), lecteur_.frames())
                << c.cart << " never played again\n"
                << journal();
            EXPECT_EQ(aNiveau(depart, kDebut), 0u) << c.cart << " sounded the start of its sound\n"
                                                   << journal();
        } else {
            // The recording may begin in the fade of the Stop, which the Play ends.
            const size_t debut = premierTenu(depart, kDebut);
            ASSERT_LE(debut - depart, kActe) << c.cart << " sounded the start of its sound "
                                             << (debut - depart) * 1000 / seconde << " ms after its Play\n"
                                             << journal();
            // Its first second, whole and once (give or take a few periods); a loop's from its start
            // on, at the first pass and the next.
            const std::vector<size_t> passes = passesDuDebut(depart);
            const double attendu =
                static_cast<double>(seconde) * (1000 - (c.boucle ? kBoucleDebutMs : 0)) / 1000;
            ASSERT_GE(passes.size(), c.boucle ? 2u : 1u) << c.cart << " never played on\n" << journal();
            for (size_t i = 0; i < (c.boucle ? 2u : 1u); ++i)
                EXPECT_NEAR(static_cast<double>(passes[i]), attendu, seconde / 20.0)
                    << c.cart << "'s start was cut or played twice at pass " << i + 1 << "\n"
                    << journal();
        }
        ordre("Stop", c.cart);
        ASSERT_TRUE(attendreSilence(lecteur_)) << journal();
        ASSERT_EQ(programme_.state(), QProcess::Running) << journal();
    }
}
