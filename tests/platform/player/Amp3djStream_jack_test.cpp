// A web radio served on the loopback network, heard on the JACK fixture server: the stream's
// sound leaves the program on the device's ports while it plays, and silence once stopped. When
// the server comes back at another rate, the stream goes on from where it was, on the same
// connection, in tune from the first cycle of the client opened again.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <string>
#include <vector>

#include <jack/jack.h>

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "platform/player/Amp3djStream.h"
#include "platform/player/AudioEngine.h"
#include "platform/player/AudioOutput.h"
#include "platform/player/CarteSonJack.h"
#include "platform/player/JackClient.h"
#include "platform/player/JackReader.h"
#include "platform/player/ServeurFixture.h"
#include "platform/player/ServeurRadio.h"
#include "support/Attente.h"

using jack_test::JackReader;
using jack_test::kRate;
using jack_test::waitFor;
using player::JackClient;

namespace {

// What the program's client sends to the sound card's first playback port, from the first cycle of
// each client opened again: a part of the program's own client, joined after the device's, so it
// runs after it in the same cycle and reads what the device wrote. A reader of the test's own
// would be connected only once the client runs, after its first cycles.
struct EcouteDuClient {
    static constexpr size_t kTrames = 96000;
    player::JackClient::Participant part;
    std::atomic<jack_port_t*> port{nullptr};
    std::vector<float> trames = std::vector<float>(kTrames);
    std::atomic<size_t> ecrites{0};
    int taux = 0;

    EcouteDuClient()
    {
        part.user = this;
        part.process = [](jack_nframes_t n, void* moi) {
            auto* e = static_cast<EcouteDuClient*>(moi);
            jack_port_t* port = e->port.load();
            const size_t deja = e->ecrites.load(std::memory_order_relaxed);
            if (!port || deja >= kTrames)
                return;
            const auto* tampon = static_cast<const float*>(jack_port_get_buffer(port, n));
            const size_t k = std::min<size_t>(n, kTrames - deja);
            std::copy(tampon, tampon + k, e->trames.begin() + static_cast<std::ptrdiff_t>(deja));
            e->ecrites.store(deja + k, std::memory_order_release);
        };
        // The client opened again does not run yet: the recording starts with its first cycle.
        part.reopened = [](jack_client_t* client, void* moi) {
            static_cast<EcouteDuClient*>(moi)->suivre(client);
        };
    }
    void suivre(jack_client_t* client)
    {
        port = nullptr;
        ecrites = 0;
        taux = static_cast<int>(jack_get_sample_rate(client));
        port =
            jack_port_by_name(client, (std::string(jack_get_client_name(client)) + ":system_out_1").c_str());
    }
};

// The lengths, in frames, of the whole cycles of a tone between its rising zero crossings.
std::vector<double> cycles(const std::vector<float>& x, size_t n)
{
    std::vector<double> passages;
    for (size_t i = 1; i < n; ++i)
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
            passages.push_back(static_cast<double>(i - 1) + x[i - 1] / (x[i - 1] - x[i]));
    std::vector<double> longueurs;
    for (size_t i = 1; i < passages.size(); ++i)
        longueurs.push_back(passages[i] - passages[i - 1]);
    return longueurs;
}

// The longest run of frames without sound.
size_t plusLongSilence(const std::vector<float>& x, size_t n)
{
    size_t plus = 0;
    size_t courant = 0;
    for (size_t i = 0; i < n; ++i) {
        courant = std::fabs(x[i]) < 0.005f ? courant + 1 : 0;
        plus = std::max(plus, courant);
    }
    return plus;
}

}  // namespace

TEST(Amp3djStreamJack, IcyStream_HeardOnThePortsUntilStopped)
{
    QTemporaryDir dir;
    const QString mp3 = dir.filePath(QStringLiteral("radio.mp3"));
    ASSERT_TRUE(player_test::makeRadioMp3(mp3, 4));
    player_test::ServeurRadio serveur(mp3);
    ASSERT_TRUE(serveur.valide());
    serveur.setMeta("StreamTitle='Artiste - Titre';");

    JackReader reader;
    ASSERT_TRUE(reader.open("kx7radio", 2)) << "the JACK fixture server is not reachable";
    const int device = jack_test::carteSon();
    ASSERT_TRUE(jack_test::ecouterCarteSon(reader, device)) << "nothing reaches the sound card";

    {
        Amp3djStream control;
        ASSERT_EQ(control.InitDJSystem(1, 0, device, 0, 0, 0), 1);
        bool charge = false;
        bool titre = false;
        QObject::connect(&control, &Amp3djStream::StreamLoaded, [&](int16_t, int32_t r) {
            charge = r == 1;
            control.PlaySound(0);
        });
        QObject::connect(&control, &Amp3djStream::MetaTagChanged, [&](int16_t) {
            control.ReadSoundInfo(0);
            titre = control.StreamTagGet(0, Amp3djStream::IcyMetadata, 0) ==
                    QStringLiteral("StreamTitle='Artiste - Titre';");
        });
        control.OpenURL(0, serveur.url(QStringLiteral("/radio")));
        ASSERT_TRUE(waitFor([&] { return charge; }, 10000));
        EXPECT_TRUE(waitFor(
            [&] {
                reader.record(2400);
                return reader.peak(0) > 0.05f && reader.peak(1) > 0.05f;
            },
            10000))
            << "the stream did not reach the ports";
        EXPECT_TRUE(waitFor([&] { return titre; }, 10000));

        control.StopSound(0);
        ASSERT_TRUE(reader.record(kRate / 10));
        EXPECT_EQ(reader.peak(0), 0.0f);
        EXPECT_TRUE(waitFor([&] { return serveur.ouvertes() == 0; }));
    }
    player::useBackend(player::Backend::Null);
}

TEST(Amp3djStreamJack, ServerBackAtAnotherRate_TheStreamGoesOnInTuneFromTheFirstCycle)
{
    ASSERT_FALSE(qEnvironmentVariable("KX7_JACK_FIXTURE_SCRIPT").isEmpty()) << "run through CTest";
    QTemporaryDir dir;
    const QString mp3 = dir.filePath(QStringLiteral("radio.mp3"));
    // Long enough that no pass of the sound joins the next one during the test.
    ASSERT_TRUE(player_test::makeRadioMp3(mp3, 40));
    player_test::ServeurRadio radio(mp3);
    ASSERT_TRUE(radio.valide());
    const int device = jack_test::carteSon();
    ASSERT_GE(device, 0) << "no sound card among the output devices";

    EcouteDuClient ecoute;
    {
        Amp3djStream control;
        ASSERT_EQ(control.InitDJSystem(1, 0, device, 0, 0, 0), 1);
        bool charge = false;
        QObject::connect(&control, &Amp3djStream::StreamLoaded, [&](int16_t, int32_t r) {
            charge = r == 1;
            control.PlaySound(0);
        });
        control.OpenURL(0, radio.url(QStringLiteral("/radio")));
        ASSERT_TRUE(attendre([&] { return charge; }, 10000)) << "the stream never loaded";
        ASSERT_TRUE(JackClient::join(&ecoute.part));
        ecoute.suivre(JackClient::current());
        ASSERT_NE(ecoute.port.load(), nullptr) << "no port of the program to the sound card";
        ASSERT_TRUE(attendre([&] { return ecoute.ecrites.load() >= 4800; }, 10000));
        ASSERT_GT(*std::max_element(ecoute.trames.begin(), ecoute.trames.begin() + 4800), 0.05f)
            << "the stream is not heard";

        jack_test::ServeurFixture serveur;
        for (const int taux : {44100, 48000, 44100}) {
            SCOPED_TRACE("server back at " + std::to_string(taux) + " Hz");
            const unsigned long avant = JackClient::reopenings();
            ASSERT_TRUE(serveur.arreter());
            ASSERT_TRUE(attendre([] { return JackClient::serverGone(); }, 10000)) << "the loss was not seen";
            ASSERT_TRUE(serveur.demarrer(taux));
            // Half a second from the first cycle of the client opened again.
            const size_t n = static_cast<size_t>(taux) / 2;
            ASSERT_TRUE(attendre(
                [&] { return JackClient::reopenings() > avant && ecoute.ecrites.load() >= n; }, 20000))
                << "the program's client never ran again";
            ASSERT_EQ(ecoute.taux, taux);
            const float debut = *std::max_element(ecoute.trames.begin(), ecoute.trames.begin() + 256);
            EXPECT_GT(debut, 0.05f) << "the first cycle back carries no sound of the stream";
            EXPECT_LT(plusLongSilence(ecoute.trames, n), static_cast<size_t>(taux / 500))
                << "the stream fell silent after the return";
            const double attendu = taux / 440.0;
            const std::vector<double> longueurs = cycles(ecoute.trames, n);
            EXPECT_GT(longueurs.size(), 200U);
            size_t faux = 0;
            double pire = attendu;
            for (const double l : longueurs)
                if (std::fabs(l - attendu) > attendu * 0.02) {
                    ++faux;
                    if (std::fabs(l - attendu) > std::fabs(pire - attendu))
                        pire = l;
                }
            EXPECT_EQ(faux, 0U) << "cycles of the 440 Hz tone out of tune after the return, the worst at "
                                << taux / pire << " Hz";
        }
        // The broadcast went on on its first connection, where it was.
        EXPECT_EQ(radio.connexions(), 1);
        JackClient::leave(&ecoute.part);
    }
    player::useBackend(player::Backend::Null);
}
