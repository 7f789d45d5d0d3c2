// A web radio served on the loopback network, heard on the JACK fixture server: the stream's
// sound leaves the program on the device's ports while it plays, and silence once stopped.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "platform/player/Amp3djStream.h"
#include "platform/player/AudioOutput.h"
#include "platform/player/AudioEngine.h"
#include "platform/player/CarteSonJack.h"
#include "platform/player/JackReader.h"
#include "platform/player/ServeurRadio.h"

using jack_test::JackReader;
using jack_test::kRate;
using jack_test::waitFor;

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
            titre = control.StreamTagGet(0, Amp3djStream::IcyMetadata, 0) == QStringLiteral("StreamTitle='Artiste - Titre';");
        });
        control.OpenURL(0, serveur.url(QStringLiteral("/radio")));
        ASSERT_TRUE(waitFor([&] { return charge; }, 10000));
        EXPECT_TRUE(waitFor([&] {
            reader.record(2400);
            return reader.peak(0) > 0.05f && reader.peak(1) > 0.05f;
        }, 10000)) << "the stream did not reach the ports";
        EXPECT_TRUE(waitFor([&] { return titre; }, 10000));

        control.StopSound(0);
        ASSERT_TRUE(reader.record(kRate / 10));
        EXPECT_EQ(reader.peak(0), 0.0f);
        EXPECT_TRUE(waitFor([&] { return serveur.ouvertes() == 0; }));
    }
    player::useBackend(player::Backend::Null);
}
