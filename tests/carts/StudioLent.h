// Shared by the real-program tests that slow the program's files down: sounds of a constant level
// told apart on the sound card by their level, the bank lines that put them on carts, the program
// started with its files slowed, and the studio around it that times its orders on the card (the
// pause and the first frame heard are StudioReel.h's).
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUdpSocket>

#include "platform/player/JackReader.h"
#include "platform/player/PlayerMedia.h"
#include "support/Attente.h"
#include "support/LigneUdp.h"
#include "support/ProgrammeReel.h"

#include "StudioReel.h"

namespace studio_lent {

// The FLAC frame that decodes faster than it plays even while each call is slowed (1.4 s): a cart
// once started is heard throughout. Short frames make an opening (which decodes the first 170 ms)
// slower.
constexpr int kTrameLongue = 65535;

// A sound of a constant level, 60 s, in FLAC in frames of `trame`, without tags.
inline bool sonConstant(const QString& fichier, float niveau, int trame = kTrameLongue)
{
    return player_test::makeMedia(
        fichier, QStringLiteral("aevalsrc=exprs='%1|%1':s=48000:d=60").arg(niveau),
        {QStringLiteral("-c:a"), QStringLiteral("flac"), QStringLiteral("-frame_size"),
         QString::number(trame), QStringLiteral("-map_metadata"), QStringLiteral("-1"),
         QStringLiteral("-fflags"), QStringLiteral("+bitexact"), QStringLiteral("-flags:a"),
         QStringLiteral("+bitexact")});
}

// The bank lines of cart number `cart` (0 for A1) that hold the 60 s sound of the file, titled.
inline QByteArray bloc(int cart, const QString& fichier, const QString& titre)
{
    const QByteArray n = QByteArray::number(cart).rightJustified(2, '0') + ":";
    return n + "File.Sound=" + fichier.toUtf8() + "\r\n" + n + "SongLib=" + titre.toUtf8() + "\r\n" + n +
           "SoundDuration=60000\r\n" + n + "PlayDuration=60000\r\n" + n + "Fin=1\r\n";
}

// Starts the program of the private home on the Qt platform given ("xcb", "offscreen"), its sound
// through its own output (PortAudio on the JACK server), its demuxer and decoder calls slowed as the
// file `lenteur` says while it exists (KX7_TEST_FFMPEG_LENTEUR); false when it did not start.
inline bool lancer(QProcess& programme,
                   const QString& maison,
                   const QString& plateforme,
                   const QString& lenteur)
{
    QProcessEnvironment env = ProgrammeReel::environnement(maison, plateforme);
    env.remove(QStringLiteral("KX7_AUDIO"));
    env.insert(QStringLiteral("KX7_TEST_FFMPEG_LENTEUR"), lenteur);
    programme.setProcessEnvironment(env);
    programme.setProcessChannelMode(QProcess::ForwardedChannels);
    programme.start(ProgrammeReel::chemin(), {});
    return programme.waitForStarted(borne(10000));
}

// The studio around the program of a private home: the control room that orders it on the network
// and the sound card it plays on, heard by a reader of two ports, where the orders to its carts are
// timed. The program is the test's to start; it is killed at the end if it still runs.
class Studio : public testing::Test {
protected:
    // An order is acted within this.
    static constexpr size_t kActe = jack_test::kRate / 10;
    // The card carries a sound above this while a timed cart plays.
    static constexpr float kEntendu = 0.05f;
    // Below this the card is silent.
    static constexpr float kSilence = 0.001f;

    // The home and its folder of sounds, the card's reader under that JACK client's name (room for
    // `secondes` of recording), the control room's socket and the port of the program's input line.
    void preparer(const char* client, int secondes = 8)
    {
        ASSERT_TRUE(home_.isValid());
        ASSERT_TRUE(lecteur_.open(client, 2, secondes)) << "the JACK fixture server is not reachable";
        ASSERT_TRUE(regie_.bind(kRegie, 0));
        entree_ = portLibre();
        ASSERT_TRUE(QDir().mkpath(home_.filePath(QStringLiteral("sons"))));
    }

    // Every call on a file whose path holds `partie` waits ms from now on, while the file `lenteur_`
    // stands.
    void ralentir(int ms, const char* partie)
    {
        ProgrammeReel::ecrire(lenteur_, QByteArray::number(ms) + "\n" + partie + "\n");
    }

    void TearDown() override
    {
        if (programme_.state() != QProcess::NotRunning) {
            programme_.kill();
            programme_.waitForFinished(borne(5000));
        }
    }

    void ordre(const QByteArray& texte) { regie_.writeDatagram(texte, kProgramme, entree_); }
    void ordre(const char* faire, const char* cart)
    {
        ordre(QByteArray("<Do:") + faire + "><Cart:" + cart + ">");
    }

    // Plays the cart until it is heard (a Play kept while its sound is on its way sounds once it is
    // loaded), then stops it.
    bool entendreUneFois(const char* cart)
    {
        return ::entendreUneFois(regie_, entree_, lecteur_, cart, kEntendu);
    }

    // A1 and A2 played and stopped in turn, `fois` Plays in all, each timed on the card: the longest
    // delay between a Play and its sound, in frames (the recording's length when one was never
    // heard). Each Play comes once the card has fallen below `calme` (silent, or only carts that
    // play below the level heard): the Stop before it has faded out.
    size_t pireDepart(int fois, float calme = kSilence)
    {
        size_t pire = 0;
        for (int i = 0; i < fois; ++i) {
            const char* cart = i % 2 == 0 ? "A1" : "A2";
            if (!attendre([&] { return crete(lecteur_) < calme; }, 10000))
                return lecteur_.frames();
            lecteur_.start(jack_test::kRate * 6 / 10);
            if (!attendre([&] { return lecteur_.started(); }, 5000))
                return lecteur_.frames();
            const size_t depart = lecteur_.frames();
            ordre("Play", cart);
            laisser(300);
            ordre("Stop", cart);
            lecteur_.finish();
            pire = std::max(pire, premierAuDessus(lecteur_, depart, kEntendu) - depart);
        }
        return pire;
    }

    // True when the day's log holds the text.
    bool journalTient(const char* texte) const { return ProgrammeReel::lireJournal(docs_).contains(texte); }

    // The end of the day's log, for a failure's message.
    std::string journal() const { return ProgrammeReel::lireJournal(docs_).right(12000).toStdString(); }

    QTemporaryDir home_;
    const QString docs_ = ProgrammeReel::documents(home_.path());
    const QString lenteur_ = home_.filePath(QStringLiteral("lenteur"));
    jack_test::JackReader lecteur_;
    QUdpSocket regie_;
    quint16 entree_ = 0;
    QProcess programme_;
};

}  // namespace studio_lent
