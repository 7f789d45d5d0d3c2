// The real program on the Xvfb display and the JACK fixture server keeps taking the studio's orders whatever
// comes in from outside: a web radio whose stream names its title in a megabyte, a bank whose cart titles are
// a megabyte long, and MP3 files whose ID3 tag holds tens of thousands of frames. Meanwhile an order to play
// a cart sent on the UDP line is heard on the sound card within the usual delay, and SIGTERM then ends the
// program in order, the bank saved.
#include <csignal>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QList>
#include <QProcess>
#include <QTemporaryDir>
#include <QUdpSocket>

#include "platform/player/AudioOutput.h"
#include "platform/player/CarteSonJack.h"
#include "platform/player/JackReader.h"
#include "platform/player/PlayerMedia.h"
#include "platform/player/ServeurRadio.h"
#include "support/Attente.h"
#include "support/ProgrammeReel.h"
#include "support/Signal.h"

#include "StudioReel.h"

using namespace ProgrammeReel;

namespace {

// The level of the cart the orders play, above that of the web radio's tone (ffmpeg's sine, 1/8):
// the cart is told from the radio by its level; below the last threshold the card is silent.
constexpr float kNiveauCart = 0.5f;
constexpr float kSeuilCart = 0.35f;
constexpr float kSeuilEntendu = 0.05f;

// From the order to its sound on the card: what a cart takes on a loaded machine, with room to
// spare. The faults this file shows hold the orders for minutes, or for many seconds.
constexpr int kDelaiOrdreMs = 8000;

// A text of about a megabyte, words without end.
QByteArray megaoctet()
{
    QByteArray t;
    while (t.size() < 1024 * 1024)
        t += "Un titre sans fin ";
    return t;
}

// A cart of a bank file.
QByteArray cart(int numero, const QString& son, const QByteArray& titre, int dureeMs)
{
    const QByteArray n = QByteArray::number(numero).rightJustified(2, '0');
    return n + ":File.Sound=" + son.toUtf8() + "\r\n" + n + ":SongLib=" + titre + "\r\n" + n +
           ":SoundDuration=" + QByteArray::number(dureeMs) + "\r\n" + n +
           ":PlayDuration=" + QByteArray::number(dureeMs) + "\r\n" + n + ":Fin=1\r\n";
}

ino_t inode(const QString& fichier)
{
    struct stat s {};
    return ::stat(QFile::encodeName(fichier).constData(), &s) == 0 ? s.st_ino : 0;
}

class EntreesDuDehors : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home_.isValid());
        ASSERT_TRUE(lecteur_.open("kx7dehors", 1)) << "the JACK fixture server is not reachable";
        carte_ = jack_test::carteSon();
        player::useBackend(player::Backend::Null);
        ASSERT_GE(carte_, 0) << "no sound card among the output devices";
        niveau_ = home_.filePath(QStringLiteral("sons/niveau.wav"));
        ASSERT_TRUE(QDir().mkpath(home_.filePath(QStringLiteral("sons"))));
        ASSERT_TRUE(player_test::makeLevel(niveau_, kNiveauCart, 60));
        ASSERT_TRUE(regie_.bind(kRegie, 0));
        entree_ = portLibre();
    }

    void TearDown() override
    {
        if (programme_.state() != QProcess::NotRunning) {
            programme_.kill();
            programme_.waitForFinished(borne(5000));
        }
    }

    // Starts the program with columns A and B and the web radio on the sound card, the UDP line and the
    // sections given; false when it never fed the card.
    bool demarrer(const QByteArray& sections)
    {
        ecrire(docs_ + QStringLiteral("Settings/KX7_Trelvin/KX7_Trelvin.ini"),
               "[Cart_A]\r\nDevice=" + QByteArray::number(carte_) + "\r\n[Cart_B]\r\nDevice=" +
                   QByteArray::number(carte_) + "\r\n[Cart_F]\r\nDevice=" + QByteArray::number(carte_) +
                   "\r\n" + entreeUdp(entree_) + sections);
        lancerSurJack(programme_, home_.path());
        return programme_.waitForStarted(borne(10000)) &&
               attendre([&] { return lecteur_.listenToPlayback(); }, 30000);
    }

    void ordre(const QByteArray& texte) { regie_.writeDatagram(texte, kProgramme, entree_); }

    // The loudest sample of a short recording of the card.
    float crete()
    {
        if (lecteur_.record(jack_test::kRate / 20))
            return lecteur_.peak(0);
        ++enregistrementsManques_;
        return 0.0f;
    }
    // What the reader heard, for a failure: a reader whose cycles stopped hears nothing whatever
    // the program plays, and one patched to ports that went away records silence.
    std::string ecoute() const
    {
        std::string sources;
        if (const char** liste = lecteur_.connections(0)) {
            for (int i = 0; liste[i]; ++i)
                sources += std::string(" ") + liste[i];
            jack_free(liste);
        }
        return "recordings that got no frames: " + std::to_string(enregistrementsManques_) +
               "; the reader's first input takes:" + (sources.empty() ? std::string(" nothing") : sources) +
               "\n";
    }

    // Orders the cart to play, the order given again each second until the cart is heard (an order
    // that comes while the cart is still loading is dropped); false when it was not heard within ms.
    bool jouer(const QByteArray& nom, int ms)
    {
        return redire([&] { ordre("<Do:Play><Cart:" + nom + ">"); }, [&] { return crete() > kSeuilCart; },
                      ms);
    }

    std::string journal() const
    {
        QFile f(journalDuJour(docs_));
        return f.open(QIODevice::ReadOnly) ? f.readAll().right(4000).toStdString() : std::string();
    }

    // SIGTERM ends the program in order, and the quit writes the bank file anew.
    void terminer(const QString& banque)
    {
        const QString fichier = docs_ + QStringLiteral("Bank/") + banque;
        const ino_t avant = inode(fichier);
        signaler(programme_.processId(), SIGTERM);
        ASSERT_TRUE(programme_.waitForFinished(borne(15000))) << "SIGTERM did not end the program";
        EXPECT_EQ(programme_.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(programme_.exitCode(), 0);
        EXPECT_NE(inode(fichier), avant) << "the bank was not saved at the quit";
        QFile f(fichier);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_TRUE(f.readAll().contains(":File.Sound=" + niveau_.toUtf8()));
    }

    QTemporaryDir home_;
    const QString docs_ = documents(home_.path());
    jack_test::JackReader lecteur_;
    int carte_ = -1;
    int enregistrementsManques_ = 0;
    QString niveau_;
    QUdpSocket regie_;
    quint16 entree_ = 0;
    QProcess programme_;
};

// A chained Ogg web radio whose parts each name what they play in a TITLE comment of a megabyte:
// once the radio is heard (the first part's title comes with its sound), an order plays a cart at
// once, while the next parts bring their titles, and SIGTERM then ends the program.
TEST_F(EntreesDuDehors, AWebRadioTitleOfAMegabyteHoldsNoOrder)
{
    const QString meta = home_.filePath(QStringLiteral("titre.txt"));
    ecrire(meta, ";FFMETADATA1\nARTIST=Artiste\nTITLE=" + megaoctet() + "\n");
    QList<QByteArray> parties;
    for (int i = 0; i < 6; ++i) {
        const QString ogg = home_.filePath(QStringLiteral("partie%1.ogg").arg(i));
        ASSERT_TRUE(player_test::makeMedia(
            ogg, QStringLiteral("sine=frequency=440:sample_rate=48000:duration=3"),
            {QStringLiteral("-i"), meta, QStringLiteral("-map_metadata"), QStringLiteral("1"),
             QStringLiteral("-ac"), QStringLiteral("2"), QStringLiteral("-c:a"), QStringLiteral("libvorbis"),
             QStringLiteral("-serial_offset"), QString::number(i + 7)}));
        QFile f(ogg);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        parties << f.readAll();
        ASSERT_GT(parties.back().size(), 1024 * 1024);
    }
    // The server needs a sound file of its own for its other paths.
    const QString mp3 = home_.filePath(QStringLiteral("radio.mp3"));
    ASSERT_TRUE(player_test::makeRadioMp3(mp3, 2));
    player_test::ServeurRadio serveur(mp3);
    ASSERT_TRUE(serveur.valide());
    serveur.setOgg(parties);
    for (int i = 1; i < parties.size(); ++i)
        serveur.libererPartie();

    ecrire(docs_ + QStringLiteral("Bank/Banque_00.txt"), cart(0, niveau_, "Niveau", 60000));
    ASSERT_TRUE(demarrer("[FrmWebRadios]\r\nStatus=1\r\n[Stream_1]\r\nTitre=Radio\r\nAdresse=" +
                         serveur.url(QStringLiteral("/chaine.ogg")).toLatin1() + "\r\nLevel=0\r\n"))
        << "the program never fed the sound card\n"
        << journal();

    // The radio, ordered until its server sees the program, then heard.
    ASSERT_TRUE(attendre(
        [&] {
            ordre("<Do:Play><Cart:Web><Flux:1>");
            return attendre([&] { return serveur.connexions() > 0; }, 1000);
        },
        30000))
        << "the stream was never opened\n"
        << journal();
    ASSERT_TRUE(attendre([&] { return crete() > kSeuilEntendu; }, 30000)) << "the radio was never heard";

    EXPECT_TRUE(jouer("A1", kDelaiOrdreMs)) << "the cart's order was held\n" << ecoute() << journal();
    terminer(QStringLiteral("Banque_00.txt"));
}

// A bank whose carts hold titles of a megabyte, or MP3 files whose ID3 tag holds 20,000 frames: the
// order to change to it, then an order to play its last cart, heard within the usual delay.
TEST_F(EntreesDuDehors, ABankOfHugeTitlesOrTagsHoldsNoOrder)
{
    const QString base = home_.filePath(QStringLiteral("sons/base.mp3"));
    ASSERT_TRUE(player_test::makeSine(base, 3,
                                      {QStringLiteral("-c:a"), QStringLiteral("libmp3lame"),
                                       QStringLiteral("-id3v2_version"), QStringLiteral("0")}));
    QFile fb(base);
    ASSERT_TRUE(fb.open(QIODevice::ReadOnly));
    const QByteArray mp3 = fb.readAll();
    const QString etiquete = home_.filePath(QStringLiteral("sons/etiquete.mp3"));
    ecrire(etiquete, player_test::id3Tag(20000) + mp3);

    const struct Cas {
        const char* nom;
        QString son;       // of the carts before the last
        QByteArray titre;  // of the carts before the last
    } cas[] = {
        {"titles of a megabyte", base, megaoctet()},
        {"ID3 tags of 20,000 frames", etiquete, "Etiquete"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        // The program starts on a first bank that holds the cart to play on A1; the second one
        // holds the outside input on eleven carts, then the cart to play on B6.
        QByteArray banque;
        for (int i = 0; i < 11; ++i)
            banque += cart(i, c.son, c.titre, 3000);
        banque += cart(11, niveau_, "Niveau", 60000);
        ecrire(docs_ + QStringLiteral("Bank/Banque_00.txt"), cart(0, niveau_, "Niveau", 60000));
        ecrire(docs_ + QStringLiteral("Bank/Banque_01.txt"), banque);
        ASSERT_TRUE(demarrer({})) << "the program never fed the sound card\n" << journal();
        // The wall takes orders; its cart is stopped again before the change.
        ASSERT_TRUE(jouer("A1", 30000)) << "the first bank's cart never played\n" << ecoute() << journal();
        ordre("<Do:Stop><Cart:A1>");
        ASSERT_TRUE(attendre([&] { return crete() < kSeuilEntendu; }, 10000)) << "the cart did not stop";

        ordre("<Do:Change><Bank:2><Cart:A1>");
        EXPECT_TRUE(jouer("B6", kDelaiOrdreMs)) << "the cart's order was held\n" << ecoute() << journal();
        terminer(QStringLiteral("Banque_01.txt"));
        if (HasFatalFailure())
            return;
        programme_.close();
    }
}

}  // namespace
