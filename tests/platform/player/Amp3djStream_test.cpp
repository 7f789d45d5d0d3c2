// The Internet-stream player against a web radio served on the loopback network: the ICY stream
// heard on the null backend with its metadata, playlists, the answers that are no stream, a
// server that never answers, and the connection let go by Stop.
#include <cmath>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include "platform/player/Amp3djStream.h"
#include "platform/player/AudioOutput.h"
#include "platform/player/ServeurRadio.h"
#include "support/Attente.h"

using player::NullAudio;
using player_test::ServeurRadio;

namespace {

// What the control raised, in order, as short texts ("Loaded 1", "Tags", ...).
class Journal {
public:
    explicit Journal(Amp3djStream& c)
    {
        QObject::connect(&c, &Amp3djStream::StreamConnecting, &contexte_,
                         [this](int16_t) { ajouter("Connecting"); });
        QObject::connect(&c, &Amp3djStream::StreamLoaded, &contexte_,
                         [this](int16_t, int32_t r) { ajouter(QStringLiteral("Loaded %1").arg(r)); });
        QObject::connect(&c, &Amp3djStream::StreamLoadedFromInetPlaylist, &contexte_,
                         [this](int16_t, int32_t r, const QString& u) {
                             ajouter(QStringLiteral("Playlist %1 %2").arg(r).arg(u));
                         });
        QObject::connect(&c, &Amp3djStream::MetaTagChanged, &contexte_, [this](int16_t) { ajouter("Tags"); });
        QObject::connect(&c, &Amp3djStream::DownloadComplete, &contexte_,
                         [this](int16_t) { ajouter("Complete"); });
        QObject::connect(&c, &Amp3djStream::SoundStopped, &contexte_,
                         [this](int16_t) { ajouter("Stopped"); });
    }
    bool attendre(const QString& e, int ms = 10000)
    {
        return ::attendre([&] { return evenements.contains(e); }, ms);
    }
    QStringList evenements;

private:
    void ajouter(const QString& e) { evenements << e; }
    // The connections end with the journal: the control outlives it and goes on raising events.
    QObject contexte_;
};

class Amp3djStreamTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dossier_ = new QTemporaryDir;
        mp3_ = dossier_->filePath(QStringLiteral("radio.mp3"));
        ASSERT_TRUE(player_test::makeRadioMp3(mp3_, 4));
    }
    static void TearDownTestSuite() { delete dossier_; }

    void SetUp() override
    {
        NullAudio::use({NullAudio::Device{}});
        Amp3djStream::SetTimeouts(5000, 5000);
        serveur_ = std::make_unique<ServeurRadio>(mp3_);
        ASSERT_TRUE(serveur_->valide());
        serveur_->setMeta("StreamTitle='Artiste Un - Titre Un';StreamUrl='';");
        ASSERT_EQ(controle_.InitDJSystem(1, 0, 0, 0, 0, 0), 1);
    }

    // Peak of the left channel over the next ms of the clock.
    float ecouter(int ms = 200)
    {
        NullAudio::advance(ms);
        return NullAudio::peak(0, 0);
    }

    static inline QTemporaryDir* dossier_ = nullptr;
    static inline QString mp3_;
    std::unique_ptr<ServeurRadio> serveur_;
    Amp3djStream controle_;
};

TEST_F(Amp3djStreamTest, IcyStream_IsHeardWithItsTitleAndHeaders)
{
    Journal j(controle_);
    controle_.StreamVolumeSet(0, 100, 0);
    EXPECT_EQ(controle_.OpenURL(0, QStringLiteral("  ") + serveur_->url(QStringLiteral("/radio")) + QStringLiteral(" ")),
              0);
    ASSERT_TRUE(j.attendre(QStringLiteral("Loaded 1")));
    EXPECT_EQ(j.evenements.first(), QStringLiteral("Connecting"));
    EXPECT_EQ(controle_.GetPlayerStatus(0), Amp3djStream::Stopped);
    EXPECT_EQ(ecouter(), 0.0f) << "nothing is heard before Play";
    controle_.PlaySound(0);
    EXPECT_EQ(controle_.GetPlayerStatus(0), Amp3djStream::Playing);
    EXPECT_TRUE(attendre([&] { return ecouter(100) > 0.05f; }));
    ASSERT_TRUE(attendre([&] {
        QCoreApplication::processEvents();
        controle_.ReadSoundInfo(0);
        return controle_.StreamTagsCount(0, Amp3djStream::IcyMetadata) == 1;
    }));
    // The tags are read from the stream as they are now; their event comes through the event loop.
    EXPECT_TRUE(j.attendre(QStringLiteral("Tags")));
    EXPECT_EQ(controle_.StreamTagGet(0, Amp3djStream::IcyMetadata, 0),
              QStringLiteral("StreamTitle='Artiste Un - Titre Un';StreamUrl='';"));
    EXPECT_TRUE(controle_.StreamTagGet(0, Amp3djStream::IcyHeaders, 0).contains(QStringLiteral("Radio Test")));

    // The volume and the pause act on what is heard.
    controle_.StreamVolumeSet(0, 0, 0);
    EXPECT_EQ(ecouter(), 0.0f);
    controle_.StreamVolumeSet(0, 100, 0);
    controle_.PauseSound(0);
    EXPECT_EQ(controle_.GetPlayerStatus(0), Amp3djStream::Paused);
    EXPECT_EQ(ecouter(), 0.0f);
    controle_.ResumeSound(0);
    EXPECT_TRUE(attendre([&] { return ecouter(100) > 0.05f; }));

    // A new title, in Windows-1252 bytes, replaces the block.
    serveur_->setMeta("StreamTitle='Caf\xe9 - No\xebl';");
    EXPECT_TRUE(attendre([&] {
        ecouter(50);
        controle_.ReadSoundInfo(0);
        return controle_.StreamTagGet(0, Amp3djStream::IcyMetadata, 0) == QStringLiteral("StreamTitle='Café - Noël';");
    }));
}

TEST_F(Amp3djStreamTest, Stop_ClosesTheConnectionAndPlayOpensItAgain)
{
    Journal j(controle_);
    controle_.OpenURL(0, serveur_->url(QStringLiteral("/radio")));
    ASSERT_TRUE(j.attendre(QStringLiteral("Loaded 1")));
    controle_.PlaySound(0);
    ASSERT_TRUE(attendre([&] { return ecouter(100) > 0.05f; }));
    EXPECT_EQ(serveur_->ouvertes(), 1);
    controle_.StopSound(0);
    EXPECT_EQ(controle_.GetPlayerStatus(0), Amp3djStream::Stopped);
    EXPECT_TRUE(j.attendre(QStringLiteral("Stopped")));
    EXPECT_TRUE(attendre([&] { return serveur_->ouvertes() == 0; })) << "nothing reads in the background";
    EXPECT_EQ(ecouter(), 0.0f);

    // Play on the stopped stream connects again and plays.
    controle_.PlaySound(0);
    EXPECT_TRUE(attendre([&] { return ecouter(100) > 0.05f; }));
    EXPECT_EQ(serveur_->connexions(), 2);
    EXPECT_EQ(controle_.GetPlayerStatus(0), Amp3djStream::Playing);
}

TEST_F(Amp3djStreamTest, EndOfStream_CompletesThenStopsOncePlayed)
{
    Journal j(controle_);
    controle_.OpenURL(0, serveur_->url(QStringLiteral("/fin")));
    ASSERT_TRUE(j.attendre(QStringLiteral("Loaded 1")));
    controle_.PlaySound(0);
    EXPECT_TRUE(attendre([&] {
        ecouter(200);
        return j.evenements.contains(QStringLiteral("Stopped"));
    }, 20000));
    EXPECT_LT(j.evenements.indexOf(QStringLiteral("Complete")), j.evenements.indexOf(QStringLiteral("Stopped")));
    EXPECT_GE(j.evenements.indexOf(QStringLiteral("Complete")), 0);
    EXPECT_EQ(controle_.GetPlayerStatus(0), Amp3djStream::Stopped);
}

// A radio recorded or relayed from pieces changes its channel count and rate on the way: the
// stream goes on through the change at the pitch of its tone, and ends as any stream does.
TEST_F(Amp3djStreamTest, JoinedStream_FollowsItsChangeOfChannelsAndRate)
{
    const QString joint = dossier_->filePath(QStringLiteral("joint.mp3"));
    ASSERT_TRUE(player_test::makeJoinedMp3(joint, {{2, 44100, 1.5}, {1, 48000, 1.5}, {2, 44100, 1.5}}));
    ServeurRadio serveur(joint);
    ASSERT_TRUE(serveur.valide());
    Journal j(controle_);
    controle_.OpenURL(0, serveur.url(QStringLiteral("/fin")));
    ASSERT_TRUE(j.attendre(QStringLiteral("Loaded 1")));
    controle_.PlaySound(0);
    std::vector<float> sortie;
    EXPECT_TRUE(attendre(
        [&] {
            ecouter(100);
            sortie.insert(sortie.end(), NullAudio::output(0).begin(), NullAudio::output(0).end());
            return j.evenements.contains(QStringLiteral("Stopped"));
        },
        20000));
    // Each piece heard at 1 kHz: the tone's frames, found by their level, in three thirds. The
    // null device's clock runs as fast as the loop drives it, far ahead of the worker reading the
    // network, so silences of any length part what is heard: the thirds are thirds of the tone's
    // frames, not of the time they spread over.
    std::vector<size_t> sonores;
    for (size_t f = 0; f < sortie.size() / 2; ++f)
        if (std::fabs(sortie[f * 2]) > 0.02f)
            sonores.push_back(f);
    ASSERT_GT(sonores.size(), 48000u * 3) << "the stream stopped at the change";
    for (size_t tiers = 0; tiers < 3; ++tiers) {
        SCOPED_TRACE(tiers);
        const size_t de = sonores[sonores.size() * tiers / 3 + 4800];
        const size_t a = sonores[sonores.size() * (tiers + 1) / 3 - 4800];
        EXPECT_NEAR(player_test::frequency(sortie, 2, 0, de, a, 48000), 1000.0, 25.0);
    }
}

// Servers that get the metadata wrong: one announces an interval of 0 (no metadata at all), the
// other a block longer than what it sends before it hangs up. Both are heard as far as their sound
// goes and end like any stream that ends; no title is made up from the cut block.
TEST_F(Amp3djStreamTest, BadMetadata_PlaysWhatCameAndEnds)
{
    for (const char* chemin : {"/metazero", "/metalongue"}) {
        SCOPED_TRACE(chemin);
        Journal j(controle_);
        controle_.OpenURL(0, serveur_->url(QString::fromLatin1(chemin)));
        ASSERT_TRUE(j.attendre(QStringLiteral("Loaded 1")));
        controle_.PlaySound(0);
        EXPECT_TRUE(attendre([&] { return ecouter(100) > 0.05f; }));
        EXPECT_TRUE(attendre([&] {
            ecouter(200);
            return j.evenements.contains(QStringLiteral("Stopped"));
        }, 20000));
        EXPECT_EQ(controle_.GetPlayerStatus(0), Amp3djStream::Stopped);
        controle_.ReadSoundInfo(0);
        for (int i = 0; i < controle_.StreamTagsCount(0, Amp3djStream::IcyMetadata); ++i)
            EXPECT_FALSE(controle_.StreamTagGet(0, Amp3djStream::IcyMetadata, i).contains(QStringLiteral("Coup")));
        EXPECT_TRUE(attendre([&] { return serveur_->ouvertes() == 0; }));
    }
}

namespace {

bool openssl(const QString& dossier, const QStringList& arguments)
{
    QProcess p;
    p.setWorkingDirectory(dossier);
    p.start(QStringLiteral("openssl"), arguments);
    return p.waitForFinished(borne(60000)) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// A test authority and a server certificate it signed for 127.0.0.1, in dossier.
bool certificats(const QString& dossier)
{
    QFile ext(dossier + QStringLiteral("/ext.cnf"));
    if (!ext.open(QIODevice::WriteOnly) ||
        ext.write("subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n") < 0)
        return false;
    ext.close();
    const auto L = [](const char* t) { return QString::fromLatin1(t); };
    return openssl(dossier, {L("req"), L("-x509"), L("-newkey"), L("rsa:2048"), L("-nodes"), L("-keyout"), L("ca.key"),
                             L("-out"), L("ca.pem"), L("-days"), L("2"), L("-subj"), L("/CN=Autorite de test"),
                             L("-addext"), L("basicConstraints=critical,CA:TRUE"), L("-addext"),
                             L("keyUsage=critical,keyCertSign")}) &&
           openssl(dossier, {L("req"), L("-newkey"), L("rsa:2048"), L("-nodes"), L("-keyout"), L("srv.key"), L("-out"),
                             L("srv.csr"), L("-subj"), L("/CN=127.0.0.1")}) &&
           openssl(dossier, {L("x509"), L("-req"), L("-in"), L("srv.csr"), L("-CA"), L("ca.pem"), L("-CAkey"),
                             L("ca.key"), L("-CAcreateserial"), L("-out"), L("srv.pem"), L("-days"), L("2"),
                             L("-extfile"), L("ext.cnf")});
}

quint16 portTcpLibre()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

}  // namespace

// An https web radio (the sound file served over TLS): heard when its certificate comes from a
// trusted authority, refused when it does not (the system's store knows nothing of the test's).
TEST_F(Amp3djStreamTest, Https_PlaysFromATrustedServerOnly)
{
    QTemporaryDir dossier;
    ASSERT_TRUE(dossier.isValid());
    ASSERT_TRUE(certificats(dossier.path())) << "openssl could not make the test certificates";
    ASSERT_TRUE(QFile::copy(mp3_, dossier.filePath(QStringLiteral("radio.mp3"))));
    QProcess serveur;
    serveur.setWorkingDirectory(dossier.path());
    const quint16 port = portTcpLibre();
    serveur.start(QStringLiteral("openssl"),
                  {QStringLiteral("s_server"), QStringLiteral("-accept"), QString::number(port), QStringLiteral("-cert"),
                   QStringLiteral("srv.pem"), QStringLiteral("-key"), QStringLiteral("srv.key"), QStringLiteral("-WWW"),
                   QStringLiteral("-quiet")});
    ASSERT_TRUE(serveur.waitForStarted(borne(10000)));
    ASSERT_TRUE(attendre([&] {
        QTcpSocket essai;
        essai.connectToHost(QHostAddress::LocalHost, port);
        return essai.waitForConnected(200);
    })) << "the TLS server does not listen";
    const QString adresse = QStringLiteral("https://127.0.0.1:%1/radio.mp3").arg(port);

    {
        Journal j(controle_);
        controle_.OpenURL(0, adresse);
        EXPECT_TRUE(j.attendre(QStringLiteral("Loaded 0"), 15000)) << "an untrusted certificate was accepted";
        EXPECT_EQ(controle_.GetPlayerStatus(0), Amp3djStream::NoStream);
    }
    Amp3djStream::SetTrustedCertificates(dossier.filePath(QStringLiteral("ca.pem")));
    {
        Journal j(controle_);
        controle_.OpenURL(0, adresse);
        EXPECT_TRUE(j.attendre(QStringLiteral("Loaded 1"), 15000));
        controle_.PlaySound(0);
        EXPECT_TRUE(attendre([&] { return ecouter(100) > 0.05f; }));
        controle_.StopSound(0);
    }
    Amp3djStream::SetTrustedCertificates(QString());
    serveur.kill();
    serveur.waitForFinished(borne(5000));
}

TEST_F(Amp3djStreamTest, Playlists_OpenTheirFirstHttpEntry)
{
    for (const char* chemin : {"/liste.m3u", "/liste.pls"}) {
        SCOPED_TRACE(chemin);
        Journal j(controle_);
        controle_.OpenURL(0, serveur_->url(QString::fromLatin1(chemin)));
        EXPECT_TRUE(j.attendre(QStringLiteral("Loaded 1")));
        EXPECT_TRUE(j.evenements.contains(QStringLiteral("Playlist 1 ") + serveur_->url(QStringLiteral("/radio"))));
        controle_.PlaySound(0);
        EXPECT_TRUE(attendre([&] { return ecouter(100) > 0.05f; }));
        controle_.StopSound(0);
    }
}

TEST_F(Amp3djStreamTest, AnswersThatAreNoStream_FailTheLoad)
{
    Amp3djStream::SetTimeouts(1500, 1500);
    struct Cas {
        QString adresse;
        const char* pourquoi;
    };
    const Cas cas[] = {
        {serveur_->url(QStringLiteral("/absent")), "404"},
        {serveur_->url(QStringLiteral("/page")), "an HTML page"},
        {serveur_->url(QStringLiteral("/boucle")), "a redirect loop"},
        {serveur_->url(QStringLiteral("/grosse.m3u")), "a playlist past 64 KB"},
        {serveur_->url(QStringLiteral("/muet")), "a server that never answers"},
        {serveur_->url(QStringLiteral("/entetes")), "headers without end"},
        {QStringLiteral("file:///etc/hostname"), "a local file"},
        {QStringLiteral("ftp://127.0.0.1/radio.mp3"), "another protocol"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.pourquoi);
        Journal j(controle_);
        controle_.OpenURL(0, c.adresse);
        EXPECT_TRUE(j.attendre(QStringLiteral("Loaded 0"), 10000));
        EXPECT_FALSE(j.evenements.contains(QStringLiteral("Loaded 1")));
        EXPECT_EQ(controle_.GetPlayerStatus(0), Amp3djStream::NoStream);
        EXPECT_EQ(ecouter(), 0.0f);
    }
    EXPECT_TRUE(attendre([&] { return serveur_->ouvertes() == 0; }));
}

// The operator stops a stream whose server sent its answer and the first bytes of the sound, then
// waits: the session ends there without opening the stream, and the next stream plays.
TEST_F(Amp3djStreamTest, StalledServer_AStopAfterTheFirstBytesEndsTheSession)
{
    Journal j(controle_);
    serveur_->setOgg({QByteArray("OggS\0\x02", 6), QByteArray()});
    controle_.OpenURL(0, serveur_->url(QStringLiteral("/chaine.ogg")));
    ASSERT_TRUE(attendre([&] { return serveur_->partiesEnvoyees() == 1; }));
    // A moment for the player to read them and wait for more.
    attendre([] { return false; }, 300);
    controle_.StopSound(0);
    EXPECT_TRUE(attendre([&] { return serveur_->ouvertes() == 0; })) << "the connection was not let go";
    EXPECT_FALSE(j.evenements.contains(QStringLiteral("Loaded 1")));

    controle_.OpenURL(0, serveur_->url(QStringLiteral("/radio")));
    EXPECT_TRUE(j.attendre(QStringLiteral("Loaded 1")));
}

TEST_F(Amp3djStreamTest, StalledServer_StopAndAnotherStreamDoNotWaitForIt)
{
    Journal j(controle_);
    controle_.OpenURL(0, serveur_->url(QStringLiteral("/muet")));
    ASSERT_TRUE(attendre([&] { return serveur_->ouvertes() == 1; }));
    controle_.StopSound(0);
    EXPECT_TRUE(attendre([&] { return serveur_->ouvertes() == 0; }));

    // Another stream while the first one hangs: only the second one answers.
    controle_.OpenURL(0, serveur_->url(QStringLiteral("/muet")));
    ASSERT_TRUE(attendre([&] { return serveur_->ouvertes() == 1; }));
    controle_.OpenURL(0, serveur_->url(QStringLiteral("/radio")));
    EXPECT_TRUE(j.attendre(QStringLiteral("Loaded 1")));
    EXPECT_FALSE(j.evenements.contains(QStringLiteral("Loaded 0")));
    EXPECT_TRUE(attendre([&] { return serveur_->ouvertes() == 1; })) << "the stalled connection was let go";
}

}  // namespace
