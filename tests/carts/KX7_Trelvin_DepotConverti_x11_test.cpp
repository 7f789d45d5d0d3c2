// The real program on the Xvfb display and the JACK fixture server: a file dropped on a cart of a
// column that converts its files, or draws their waveform, while the converter and every call of
// FFmpeg on that file take a long while (a stand-in converter first on the PATH, the fault the
// player layer lets tests inject: KX7_TEST_FFMPEG_LENTEUR). The interface thread never waits on the
// converter, its output, the waveform's decode or the cover's tags: each order of the studio network
// to another cart sounds within 100 ms of its order on the sound card throughout, the dropped cart
// ends loaded with the file the column makes, and a Play ordered for it meanwhile is heard once it
// is loaded.
#include <csignal>

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUdpSocket>

#include "platform/player/JackReader.h"
#include "platform/player/PlayerMedia.h"
#include "support/Attente.h"
#include "support/ProgrammeReel.h"
#include "support/Signal.h"

#include "StudioReel.h"

using namespace ProgrammeReel;

namespace {

constexpr int kPorts = 2;
// An order is acted within this.
constexpr size_t kActe = jack_test::kRate / 10;
constexpr float kNiveauA = 0.1f;
constexpr float kNiveauDepose = 0.5f;
constexpr float kEntendu = 0.05f;

const QString kLegendeMur = QStringLiteral("^Veltaro: Trelvin");

// One way the first column takes a dropped file, and what its cart then holds.
struct Colonne {
    const char* nom;
    // The column's settings.
    QByteArray reglages;
    // What each FFmpeg call on a file whose path holds the second line waits, in ms.
    QByteArray lenteur;
    // The sound the cart plays is the converter's output, with an energy file; else the dropped
    // file itself, with a waveform picture.
    bool converti;
};

// Where the column converts, every call on the dropped file and on the converter's output (named
// after it) is slow; where it draws, every call on the dropped file, which its waveform decodes.
const Colonne kColonnes[] = {
    {"conversion", "ConvertirSons=1\r\nGenererGraphique=1\r\n", "300\ndepose", true},
    {"waveform", "ConvertirSons=0\r\nGenererGraphique=1\r\n", "300\n/lent/", false},
};

class DepotConverti : public testing::TestWithParam<Colonne> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home_.isValid());
        ASSERT_TRUE(lecteur_.open("kx7converti", kPorts, 8)) << "the JACK fixture server is not reachable";
        ASSERT_TRUE(regie_.bind(kRegie, 0));
        entree_ = portLibre();
        ASSERT_TRUE(QDir().mkpath(home_.filePath(QStringLiteral("sons"))));
        ASSERT_TRUE(QDir().mkpath(home_.filePath(QStringLiteral("lent"))));
        ASSERT_TRUE(son(fichier(QStringLiteral("a")), kNiveauA, 60));
        ASSERT_TRUE(faireDepose());
        ecrire(docs_ + QStringLiteral("Bank/Banque_00.txt"),
               bloc(0, fichier(QStringLiteral("a"))) + bloc(1, fichier(QStringLiteral("a"))));
        ecrire(docs_ + QStringLiteral("Settings/KX7_Trelvin/KX7_Trelvin.ini"),
               "[Cart_A]\r\n" + GetParam().reglages + entreeUdp(entree_));
        ASSERT_TRUE(convertisseurRetenu());

        QProcessEnvironment env = environnement(home_.path(), QStringLiteral("xcb"));
        env.remove(QStringLiteral("KX7_AUDIO"));
        env.insert(QStringLiteral("KX7_TEST_FFMPEG_LENTEUR"), lenteur_);
        env.insert(QStringLiteral("PATH"),
                   home_.filePath(QStringLiteral("bin")) + u':' + env.value(QStringLiteral("PATH")));
        programme_.setProcessEnvironment(env);
        programme_.setProcessChannelMode(QProcess::ForwardedChannels);
        programme_.start(chemin(), {});
        ASSERT_TRUE(programme_.waitForStarted(borne(10000)));
    }

    void TearDown() override
    {
        QFile(libere_).open(QIODevice::WriteOnly);
        if (programme_.state() != QProcess::NotRunning) {
            programme_.kill();
            programme_.waitForFinished(borne(5000));
        }
    }

    // A sound of a constant level in FLAC with frames of 1.4 s: read at once, its frames decode
    // faster than they play even while each call is slowed.
    static bool son(const QString& chemin, float niveau, int secondes, const QStringList& autres = {})
    {
        return player_test::makeMedia(
            chemin, QStringLiteral("aevalsrc=exprs='%1|%1':s=48000:d=%2").arg(niveau).arg(secondes),
            QStringList{QStringLiteral("-c:a"), QStringLiteral("flac"), QStringLiteral("-frame_size"),
                        QStringLiteral("65535")} +
                autres);
    }

    // The dropped file, tagged: its cover is looked for in its tags.
    bool faireDepose() const
    {
        return son(depose_, kNiveauDepose, 20,
                   {QStringLiteral("-metadata"), QStringLiteral("title=Déposé"), QStringLiteral("-metadata"),
                    QStringLiteral("artist=Studio")});
    }

    QString fichier(const QString& nom) const
    {
        return home_.filePath(QStringLiteral("sons/%1.flac").arg(nom));
    }

    static QByteArray bloc(int cart, const QString& chemin)
    {
        const QByteArray n = QByteArray::number(cart).rightJustified(2, '0') + ":";
        return n + "File.Sound=" + chemin.toUtf8() + "\r\n" + n + "SoundDuration=60000\r\n" + n +
               "PlayDuration=60000\r\n" + n + "Fin=1\r\n";
    }

    // The program's converter: the real ffmpeg behind a stand-in that, for the dropped file, says
    // it started and then waits for the test's word (at most a minute).
    bool convertisseurRetenu()
    {
        const QString vrai = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
        if (vrai.isEmpty() || !QDir().mkpath(home_.filePath(QStringLiteral("bin"))))
            return false;
        const QString script = home_.filePath(QStringLiteral("bin/ffmpeg"));
        ecrire(script,
               QStringLiteral("#!/bin/sh\n"
                              "case \"$*\" in *depose*)\n"
                              "  : > '%1'\n"
                              "  i=0\n"
                              "  while [ ! -e '%2' ] && [ $i -lt 600 ]; do sleep 0.1; i=$((i+1)); done ;;\n"
                              "esac\n"
                              "exec '%3' \"$@\"\n")
                   .arg(demarre_, libere_, vrai)
                   .toUtf8());
        return QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    void ordre(const char* faire, const char* cart)
    {
        regie_.writeDatagram(QByteArray("<Do:") + faire + "><Cart:" + cart + ">", kProgramme, entree_);
    }

    bool entendreUneFois(const char* cart)
    {
        return ::entendreUneFois(regie_, entree_, lecteur_, cart, kEntendu);
    }

    // A1 or A2 played and stopped, both orders timed on the card: the longer of the delays between
    // the Play and its sound and between the Stop and the start of its fade, in frames (the
    // recording's length when one was never acted). `depose` tells whether the dropped cart was
    // heard in the recording.
    size_t depart(const char* cart, bool& depose)
    {
        lecteur_.start(jack_test::kRate * 8 / 10);
        if (!attendre([&] { return lecteur_.started(); }, 5000))
            return lecteur_.frames();
        const size_t debut = lecteur_.frames();
        ordre("Play", cart);
        laisser(300);
        const size_t arret = lecteur_.frames();
        ordre("Stop", cart);
        lecteur_.finish();
        depose = lecteur_.peak(0, debut) > kNiveauDepose - kEntendu;
        // The dropped cart's sound covers the probe's own.
        if (depose)
            return 0;
        size_t fondu = arret;
        while (fondu < lecteur_.frames() && std::fabs(lecteur_.at(fondu, 0)) > kNiveauA * 0.8f)
            ++fondu;
        return std::max(premierAuDessus(lecteur_, debut, kEntendu) - debut, fondu - arret);
    }

    // The wall: the largest window of its caption.
    QRect mur() const { return murDe(programme_.processId(), kLegendeMur); }

    QString ligneBanque(const QByteArray& cle) const
    {
        QFile f(docs_ + QStringLiteral("Bank/Banque_00.txt"));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        for (const QByteArray& ligne : f.readAll().split('\n'))
            if (ligne.startsWith(cle + '='))
                return QString::fromUtf8(ligne.mid(cle.size() + 1)).trimmed();
        return {};
    }

    std::string journal() const
    {
        QFile f(journalDuJour(docs_));
        return f.open(QIODevice::ReadOnly) ? f.readAll().right(4000).toStdString() : std::string();
    }

    QTemporaryDir home_;
    const QString docs_ = documents(home_.path());
    const QString depose_ = home_.filePath(QStringLiteral("lent/depose.flac"));
    const QString lenteur_ = home_.filePath(QStringLiteral("lenteur"));
    const QString demarre_ = home_.filePath(QStringLiteral("convertisseur-demarre"));
    const QString libere_ = home_.filePath(QStringLiteral("convertisseur-libere"));
    jack_test::JackReader lecteur_;
    QUdpSocket regie_;
    quint16 entree_ = 0;
    QProcess programme_;
};

}  // namespace

// A3 takes the dropped file while A1 and A2 are played in turn: each is heard at once throughout,
// while the converter runs (held until a few orders have been timed) and while its output, the
// waveform and the cover are made; the Play of A3 ordered meanwhile sounds once it is loaded, and the
// bank keeps what the column made of the file.
TEST_P(DepotConverti, OrdersToOtherCartsAreActedAtOnceWhileTheDroppedFileIsMade)
{
    const Colonne& colonne = GetParam();
    ASSERT_TRUE(attendre([&] { return lecteur_.listenToPlayback(); }, 60000))
        << "the program never fed the sound card\n"
        << journal();
    ASSERT_TRUE(entendreUneFois("A1")) << "A1 never sounded\n" << journal();
    ASSERT_TRUE(entendreUneFois("A2")) << "A2 never sounded\n" << journal();
    ASSERT_TRUE(attendreFinDemarrage(programme_));
    ecrire(lenteur_, colonne.lenteur);

    const QRect leMur = mur();
    ASSERT_FALSE(leMur.isEmpty());
    // A3: the first column, third row of the wall as it is laid out at start.
    SourceDeFichier source(depose_, leMur.topLeft() + QPoint(188, 168 + 156 * 2));
    ASSERT_TRUE(source.glisser()) << "the wall did not take the drop";

    size_t pire = 0;
    bool depose = false;
    int pendantConversion = 0;
    QElapsedTimer duree;
    duree.start();
    for (int i = 0; !depose && duree.elapsed() < 180000; ++i) {
        // On its way: kept until it is loaded.
        if (i == 1)
            ordre("Play", "A3");
        // The converter is let go once a few orders were timed while it ran.
        if (QFile::exists(demarre_) && ++pendantConversion == 3)
            QFile(libere_).open(QIODevice::WriteOnly);
        pire = std::max(pire, depart(i % 2 == 0 ? "A1" : "A2", depose));
        laisser(300);
    }
    if (colonne.converti) {
        EXPECT_GE(pendantConversion, 3) << "the converter never ran";
    }
    EXPECT_LE(pire, kActe) << "an order was held while the dropped file was made";
    ASSERT_TRUE(depose) << "the Play of the dropped cart was lost\n" << journal();
    ASSERT_TRUE(arreterCart(regie_, entree_, lecteur_, "A3", kEntendu));

    QFile::remove(lenteur_);
    signaler(programme_.processId(), SIGTERM);
    ASSERT_TRUE(programme_.waitForFinished(borne(15000))) << "SIGTERM did not end the program";
    EXPECT_EQ(programme_.exitCode(), 0);

    // What the bank keeps of A3.
    const QString sonA3 = ligneBanque("02:File.Sound");
    if (colonne.converti) {
        EXPECT_TRUE(sonA3.endsWith(QStringLiteral(".mp2")) && QFileInfo(sonA3).size() > 0)
            << sonA3.toStdString();
        EXPECT_TRUE(ligneBanque("02:File.Spectre").endsWith(QStringLiteral(".gpx")));
    } else {
        EXPECT_EQ(sonA3, depose_);
        const QString forme = ligneBanque("02:File.SpectreBMP");
        EXPECT_TRUE(forme.endsWith(QStringLiteral(".bmp")) && QFileInfo(forme).size() > 0)
            << forme.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Colonnes,
                         DepotConverti,
                         testing::ValuesIn(kColonnes),
                         [](const testing::TestParamInfo<Colonne>& info) {
                             return std::string(info.param.nom);
                         });
