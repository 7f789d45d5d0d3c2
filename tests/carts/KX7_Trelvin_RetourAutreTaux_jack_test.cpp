// The real program on the JACK fixture server, the server stopped and started again at another rate
// while the files of some carts are slow to read (the fault the player layer lets tests inject,
// KX7_TEST_FFMPEG_LENTEUR, on the calls for those files): every player is made again at the new rate
// beside the interface thread, so the wall acts each order at once meanwhile.
//
// - Back at 44.1 kHz: A1, whose file reads at once, sounds within 100 ms of each order; a Play of B1,
//   whose player is still being made again, is kept and heard once it is ready; C1 played and stopped
//   meanwhile is never heard. B1's Stop loads its slow file again (at the new rate), and A1 ordered
//   then sounds within 100 ms.
// - Back at 48 kHz while bank 01 loads (its slow files opened ahead at 44.1 kHz): A1, loaded first,
//   sounds within 100 ms of each order while the carts after it take their files opened ahead.
//
// Each cart has a column of its own: a start stops the carts of its column. A1's file reads at once:
// once it has sounded at the server's new rate, and after each Stop once the card is silent, it
// stands at its start, ready.
#include <csignal>
#include <memory>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUdpSocket>

#include "platform/player/JackReader.h"
#include "platform/player/ServeurFixture.h"
#include "support/Attente.h"
#include "support/ProgrammeReel.h"
#include "support/Signal.h"

#include "StudioLent.h"
#include "StudioReel.h"

using namespace ProgrammeReel;

namespace {

// What every demuxer or decoder call and read on a slow file waits once the fault is on.
constexpr int kLenteurMs = 800;
// The part of the path of the slow files.
constexpr char kLents[] = "/lent_";
constexpr int kPorts = 2;
// Each cart's level, told apart on the card.
constexpr float kNiveauA1 = 0.1f;
constexpr float kNiveauB1 = 0.3f;
constexpr float kNiveauC1 = 0.6f;
constexpr float kEntendu = 0.05f;

class RetourAutreTaux : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home_.isValid());
        ASSERT_TRUE(ouvrirLecteur()) << "the JACK fixture server is not reachable";
        ASSERT_TRUE(regie_.bind(kRegie, 0));
        entree_ = portLibre();
        ASSERT_TRUE(QDir().mkpath(home_.filePath(QStringLiteral("sons"))));
        ASSERT_TRUE(son(QStringLiteral("vite_a1"), kNiveauA1));
        ASSERT_TRUE(son(QStringLiteral("lent_b1"), kNiveauB1));
        ASSERT_TRUE(son(QStringLiteral("lent_c1"), kNiveauC1));
        // Bank 00: A1, B1 and C1. Bank 01: A1 first, whose file reads at once, then B1 to B6, whose
        // files are slow.
        QByteArray banque01 = bloc(0, QStringLiteral("vite_a1"));
        for (int c = 6; c < 12; ++c)
            banque01 += bloc(c, QStringLiteral("lent_b1"));
        ecrire(docs_ + QStringLiteral("Bank/Banque_00.txt"), bloc(0, QStringLiteral("vite_a1")) +
                                                                 bloc(6, QStringLiteral("lent_b1")) +
                                                                 bloc(12, QStringLiteral("lent_c1")));
        ecrire(docs_ + QStringLiteral("Bank/Banque_01.txt"), banque01);
        ecrire(docs_ + QStringLiteral("Settings/KX7_Trelvin/KX7_Trelvin.ini"), entreeUdp(entree_));
        ASSERT_TRUE(studio_lent::lancer(programme_, home_.path(), QStringLiteral("offscreen"), lenteur_));
    }

    void TearDown() override
    {
        if (programme_.state() != QProcess::NotRunning) {
            programme_.kill();
            programme_.waitForFinished(borne(5000));
        }
    }

    // The test's reader on the server as it runs now (a server just started may answer its first
    // clients late on a loaded machine).
    bool ouvrirLecteur()
    {
        lecteur_ = std::make_unique<jack_test::JackReader>();
        return attendre([&] { return lecteur_->open("kx7taux", kPorts, 8); }, 10000);
    }

    bool son(const QString& nom, float niveau) { return studio_lent::sonConstant(fichier(nom), niveau); }
    QString fichier(const QString& nom) const
    {
        return home_.filePath(QStringLiteral("sons/%1.flac").arg(nom));
    }

    QByteArray bloc(int cart, const QString& nom) const { return studio_lent::bloc(cart, fichier(nom), nom); }

    void ordre(const QByteArray& texte) { regie_.writeDatagram(texte, kProgramme, entree_); }
    void ordre(const char* faire, const char* cart)
    {
        ordre(QByteArray("<Do:") + faire + "><Cart:" + cart + ">");
    }

    // Plays the cart until it is heard above the level, then stops it.
    bool entendreUneFois(const char* cart, float niveau)
    {
        return redire([&] { ordre("Play", cart); }, [&] { return crete(*lecteur_) > niveau; }, 60000) &&
               arreterCart(regie_, entree_, *lecteur_, cart, kEntendu);
    }

    // A1, made again at the server's rate beside the interface thread (in moments: its file reads
    // at once), heard once and stopped; false when it was not heard within seconds (an interface
    // thread held that long is a fault the timed orders that follow would no longer see).
    bool a1Pret()
    {
        return jouerCart(regie_, entree_, *lecteur_, "A1", kEntendu, 5000) &&
               arreterCart(regie_, entree_, *lecteur_, "A1", kEntendu);
    }

    // A1 played and stopped `fois` times, each Play timed on the card: the longest delay between a
    // Play and its sound, in milliseconds (the recording's length when one was never heard). Each
    // Play comes once the card is silent (the Stop before it, or another cart's, has faded out).
    double pireDepartA1(int fois)
    {
        const size_t taux = static_cast<size_t>(lecteur_->rate());
        size_t pire = 0;
        for (int i = 0; i < fois; ++i) {
            if (!attendreSilence(*lecteur_))
                return 1e9;
            lecteur_->start(taux * 6 / 10);
            if (!attendre([&] { return lecteur_->started(); }, 5000))
                return 1e9;
            const size_t depart = lecteur_->frames();
            ordre("Play", "A1");
            laisser(300);
            ordre("Stop", "A1");
            lecteur_->finish();
            pire = std::max(pire, premierAuDessus(*lecteur_, depart, kEntendu) - depart);
        }
        return static_cast<double>(pire) * 1000.0 / static_cast<double>(taux);
    }

    // The server stopped, its loss seen by the program.
    bool arreterServeur()
    {
        lecteur_.reset();  // the test's own client goes with the server
        if (!serveur_.arreter())
            return false;
        return attendre(
            [&] { return journal().find("Err: JACK: The audio server went away") != std::string::npos; },
            10000);
    }

    // The server started at rate, the program's outputs back on the card.
    bool demarrerServeur(int rate)
    {
        return serveur_.demarrer(rate) && ouvrirLecteur() && lecteur_->rate() == rate &&
               attendre([&] { return lecteur_->listenToPlayback(); }, 15000);
    }

    // The fault on: every demuxer call and read on the slow files takes kLenteurMs from now on.
    void ralentir() { ecrire(lenteur_, QByteArray::number(kLenteurMs) + "\n" + kLents + "\n"); }

    std::string journal() const
    {
        QFile f(journalDuJour(docs_));
        return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
    }
    std::string finDuJournal() const
    {
        const std::string tout = journal();
        return tout.size() > 4000 ? tout.substr(tout.size() - 4000) : tout;
    }

    QTemporaryDir home_;
    const QString docs_ = documents(home_.path());
    const QString lenteur_ = home_.filePath(QStringLiteral("lenteur"));
    std::unique_ptr<jack_test::JackReader> lecteur_;
    jack_test::ServeurFixture serveur_;
    QUdpSocket regie_;
    quint16 entree_ = 0;
    QProcess programme_;
};

}  // namespace

TEST_F(RetourAutreTaux, OrdersAreActedAtOnceWhilePlayersAreMadeAgainAtTheServersNewRate)
{
    ASSERT_FALSE(qEnvironmentVariable("KX7_JACK_FIXTURE_SCRIPT").isEmpty()) << "run through CTest";
    ASSERT_TRUE(attendre([&] { return lecteur_->listenToPlayback(); }, 60000))
        << "the program never fed the sound card\n"
        << finDuJournal();
    ASSERT_TRUE(entendreUneFois("A1", kEntendu)) << "A1 never sounded\n" << finDuJournal();
    ASSERT_TRUE(entendreUneFois("B1", kNiveauB1 - kEntendu)) << "B1 never sounded\n" << finDuJournal();
    ASSERT_TRUE(entendreUneFois("C1", kNiveauC1 - kEntendu)) << "C1 never sounded\n" << finDuJournal();
    ralentir();

    {
        SCOPED_TRACE("back at 44.1 kHz");
        ASSERT_TRUE(arreterServeur()) << finDuJournal();
        ASSERT_TRUE(demarrerServeur(44100)) << "the program's outputs never came back\n" << finDuJournal();
        // A1 is made again at the new rate in moments, B1 and C1 take seconds.
        ASSERT_TRUE(a1Pret()) << "A1 never sounded at the new rate\n" << finDuJournal();
        ordre("Play", "C1");
        ordre("Stop", "C1");
        ordre("Play", "B1");
        EXPECT_LE(pireDepartA1(2), 100.0) << "an order was held while the players followed the new rate";
        EXPECT_TRUE(attendre([&] { return crete(*lecteur_) > kNiveauB1 - kEntendu; }, 30000))
            << "the Play of B1 was lost\n"
            << finDuJournal();
        ASSERT_TRUE(lecteur_->record(static_cast<size_t>(lecteur_->rate())));
        EXPECT_LT(lecteur_->peak(0), kNiveauC1 - kEntendu) << "C1 sounded after its Stop";
        // B1's Stop loads its file again.
        ordre("Stop", "B1");
        EXPECT_LE(pireDepartA1(1), 100.0) << "an order was held while B1 loaded its file again";
        EXPECT_TRUE(entendreUneFois("B1", kNiveauB1 - kEntendu)) << "B1 never sounded again\n"
                                                                 << finDuJournal();
    }
    {
        SCOPED_TRACE("back at 48 kHz while bank 01 loads");
        ASSERT_TRUE(arreterServeur()) << finDuJournal();
        ordre("<Do:Change><Cart:A1><Bank:2>");
        // The bank's files are opened ahead at 44.1 kHz: the change runs before the server is back.
        ASSERT_TRUE(
            attendre([&] { return journal().find("UDP: Receipt: <Do:Change>") != std::string::npos; }, 10000))
            << finDuJournal();
        ASSERT_TRUE(demarrerServeur(jack_test::kRate)) << "the program's outputs never came back\n"
                                                       << finDuJournal();
        ASSERT_TRUE(a1Pret()) << "A1 of bank 01 never sounded\n" << finDuJournal();
        EXPECT_LE(pireDepartA1(5), 100.0) << "an order was held while bank 01 took its files opened ahead";
        EXPECT_TRUE(entendreUneFois("B6", kNiveauB1 - kEntendu)) << "B6 of bank 01 never sounded\n"
                                                                 << finDuJournal();
    }

    ASSERT_EQ(programme_.state(), QProcess::Running) << finDuJournal();
    QFile::remove(lenteur_);
    signaler(programme_.processId(), SIGTERM);
    ASSERT_TRUE(programme_.waitForFinished(borne(15000))) << "SIGTERM did not end the program";
    EXPECT_EQ(programme_.exitCode(), 0);
}
