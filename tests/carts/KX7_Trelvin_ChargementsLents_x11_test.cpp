// The real program on the Xvfb display and the JACK fixture server, every call of its demuxers and
// decoders on the files of the carts that load made to take a long while by the fault the player
// layer lets tests inject (KX7_TEST_FFMPEG_LENTEUR): the interface thread never opens, walks or
// measures a file itself, so while a start loads its bank, a file dropped on a cart is measured and
// loaded, or another bank's carts load, each order of the studio network to a cart already loaded
// sounds within 100 ms of its order on the sound card. A Play ordered for a cart whose sound is still
// on its way is kept and heard once it is loaded; a Stop ordered after it wins.
//
// The timed carts' file reads at once: a cart stopped goes back to its start beside the interface
// thread within moments of its fade's end, so each is played again once the card is silent.
#include <csignal>

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>

#include "platform/player/JackReader.h"
#include "support/Attente.h"
#include "support/ProgrammeReel.h"
#include "support/Signal.h"

#include "StudioLent.h"
#include "StudioReel.h"

using namespace ProgrammeReel;

namespace {

// What every demuxer or decoder call on a slow file waits once the fault is on.
constexpr int kLenteurMs = 400;
// The part of the path of the slow files: every one but the timed carts'.
constexpr char kLents[] = "/lent_";
// The level of the cart the timed orders play; the others are told apart by theirs.
constexpr float kNiveauA = 0.1f;
constexpr float kNiveauDepose = 0.5f;
constexpr float kNiveauD5 = 0.3f;
constexpr float kNiveauD6 = 0.6f;

constexpr int kTrameCourte = 2048;

const QString kLegendeMur = QStringLiteral("^Veltaro: Trelvin");

// The carts loaded after A1 and A2 that keep a bank's load going for seconds: A4 to D4.
QList<int> remplissage()
{
    QList<int> carts;
    for (int c = 3; c < 22; ++c)
        carts << c;
    return carts;
}

class ChargementsLents : public studio_lent::Studio {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(preparer("kx7chargements"));
        ASSERT_TRUE(son(QStringLiteral("vite_a"), kNiveauA));
        ASSERT_TRUE(son(QStringLiteral("lent_remplissage"), kNiveauA, kTrameCourte));
        ASSERT_TRUE(son(QStringLiteral("lent_d5"), kNiveauD5));
        ASSERT_TRUE(son(QStringLiteral("lent_d6"), kNiveauD6));
        ASSERT_TRUE(son(QStringLiteral("lent_depose"), kNiveauDepose));
        // Bank 00, loaded by the start: A1 and A2 first, then the carts that keep the load going; A3
        // empty for the drop. Bank 01: the same, then D5 and D6, loaded last.
        QByteArray banque00 = bloc(0, QStringLiteral("vite_a")) + bloc(1, QStringLiteral("vite_a"));
        for (const int c : remplissage())
            banque00 += bloc(c, QStringLiteral("lent_remplissage"));
        ecrire(docs_ + QStringLiteral("Bank/Banque_00.txt"), banque00);
        ecrire(docs_ + QStringLiteral("Bank/Banque_01.txt"),
               banque00 + bloc(22, QStringLiteral("lent_d5")) + bloc(23, QStringLiteral("lent_d6")));
        // The dropped file is loaded as it is: neither converted nor drawn first.
        ecrire(docs_ + QStringLiteral("Settings/KX7_Trelvin/KX7_Trelvin.ini"),
               "[Cart_A]\r\nConvertirSons=0\r\nGenererGraphique=0\r\n" + entreeUdp(entree_));
        // Slow from the start on.
        ralentir(kLenteurMs, kLents);
        ASSERT_TRUE(studio_lent::lancer(programme_, home_.path(), QStringLiteral("xcb"), lenteur_));
    }

    bool son(const QString& nom, float niveau, int trame = studio_lent::kTrameLongue)
    {
        return studio_lent::sonConstant(fichier(nom), niveau, trame);
    }
    QString fichier(const QString& nom) const
    {
        return home_.filePath(QStringLiteral("sons/%1.flac").arg(nom));
    }

    QByteArray bloc(int cart, const QString& nom) const { return studio_lent::bloc(cart, fichier(nom), nom); }

    // The wall: the largest window of its caption.
    QRect mur() const { return murDe(programme_.processId(), kLegendeMur); }
};

}  // namespace

// Slow files from the start on: A1 sounds on an order of the network while the start still loads
// the carts after it, and the wall then acts each order to A1 and A2 at once. A file dropped on A3 is
// measured and loaded meanwhile, as is bank 01 after a change of bank from the network: each time A1 and A2
// are played at once throughout, a Play ordered for the cart on its way sounds once it is loaded, and one
// followed by a Stop never.
TEST_F(ChargementsLents, OrdersToLoadedCartsAreActedAtOnceWhileOthersLoad)
{
    ASSERT_TRUE(attendre([&] { return lecteur_.listenToPlayback(); }, 60000))
        << "the program never fed the sound card\n"
        << journal();

    {
        SCOPED_TRACE("the start's bank");
        ASSERT_TRUE(entendreUneFois("A1")) << "A1 never sounded\n" << journal();
        // The fillers' slowed calls keep the start's load going for many seconds after A1's: an
        // order to a loaded cart is acted then, not dropped until the whole bank is there.
        EXPECT_TRUE(montreFenetre(programme_.processId(), QStringLiteral("^Veltaro$")))
            << "A1 was heard only once the start had loaded its whole bank\n"
            << journal();
        ASSERT_TRUE(entendreUneFois("A2")) << "A2 never sounded\n" << journal();
        EXPECT_LE(pireDepart(4), kActe) << "an order was held while the start loaded its bank";
    }
    // The whole bank is there once its last cart, played meanwhile, sounds.
    ASSERT_TRUE(entendreUneFois("D4")) << journal();
    ASSERT_TRUE(attendreFinDemarrage(programme_));

    {
        SCOPED_TRACE("a drop");
        const QRect leMur = mur();
        ASSERT_FALSE(leMur.isEmpty());
        // A3: the first column, third row of the wall as it is laid out at start.
        SourceDeFichier source(fichier(QStringLiteral("lent_depose")),
                               leMur.topLeft() + QPoint(188, 168 + 156 * 2));
        ASSERT_TRUE(source.glisser()) << "the wall did not take the drop";
        EXPECT_LE(pireDepart(3), kActe) << "an order was held while the dropped file was read";
        ordre("Play", "A3");
        EXPECT_TRUE(attendre([&] { return crete(lecteur_) > kNiveauDepose - kEntendu; }, 30000))
            << "the Play of the dropped cart was lost\n"
            << journal();
        ASSERT_TRUE(arreterCart(regie_, entree_, lecteur_, "A3", kEntendu));
    }
    {
        SCOPED_TRACE("a change of bank");
        ordre("<Do:Change><Cart:A1><Bank:2>");
        // The orders that come before the change has run wait for its end; those after it are
        // acted while its carts load.
        ASSERT_TRUE(attendre([&] { return journalTient("UDP: Receipt: <Do:Change>"); }, 10000)) << journal();
        // D6 and D5 load last: D6's Play is kept, D5's is withdrawn by its Stop.
        ordre("Play", "D6");
        ordre("Play", "D5");
        ordre("Stop", "D5");
        ASSERT_TRUE(entendreUneFois("A1")) << "A1 of bank 01 never sounded\n" << journal();
        ASSERT_TRUE(entendreUneFois("A2")) << "A2 of bank 01 never sounded\n" << journal();
        EXPECT_LE(pireDepart(4), kActe) << "an order was held while bank 01 loaded";
        EXPECT_TRUE(attendre([&] { return crete(lecteur_) > kNiveauD6 - kEntendu; }, 60000))
            << "the Play of D6 was lost\n"
            << journal();
        ASSERT_TRUE(lecteur_.record(jack_test::kRate));
        EXPECT_LT(lecteur_.peak(0), kNiveauD6 + kNiveauD5 / 2) << "D5 sounded after its Stop";
        ASSERT_TRUE(arreterCart(regie_, entree_, lecteur_, "D6", kEntendu));
    }

    ASSERT_EQ(programme_.state(), QProcess::Running) << journal();
    QFile::remove(lenteur_);
    signaler(programme_.processId(), SIGTERM);
    ASSERT_TRUE(programme_.waitForFinished(borne(15000))) << "SIGTERM did not end the program";
    EXPECT_EQ(programme_.exitCode(), 0);
}
