// MidiPorts on the test JACK server, against a JACK MIDI device of the tests: what is sent right
// after a device is opened reaches it whole and in order, one device in and out works on the one
// client of ours, and devices that come and go while one is open are seen by the polls.
#include <memory>
#include <string>

#include <jack/jack.h>

#include <gtest/gtest.h>
#include <QElapsedTimer>
#include <QSignalSpy>

#include "devices/ClientMidi.h"
#include "platform/midi/MidiPorts.h"
#include "support/Attente.h"

namespace {

int indexDe(const midi::MidiPorts& ports, int nSens, const QString& produit)
{
    for (int i = 0; i < ports.CountGet(nSens); ++i)
        if (ports.Description(nSens, i) == produit)
            return i;
    return -1;
}

}  // namespace

TEST(MidiPortsJack, MessagesSentRightAfterOpeningReachTheDeviceFirstToLastAndInputCrosses)
{
    ClientMidi lanterne("Lanterne");
    ASSERT_TRUE(lanterne.ouvert());
    midi::MidiPorts ports(QStringLiteral("KX7essai"));
    ASSERT_EQ(ports.Init(), midi::kOk);
    const int sortie = indexDe(ports, midi::kSortie, QStringLiteral("Lanterne"));
    const int entree = indexDe(ports, midi::kEntree, QStringLiteral("Lanterne"));
    ASSERT_GE(sortie, 0);
    ASSERT_GE(entree, 0);

    // Several rounds: each opens the device afresh and sends at once, before the connection the
    // open asked for is in the server's graph. A round whose messages a server xrun lost (the
    // whole burst goes out in one cycle) is run again.
    int reprises = 0;
    for (int tour = 0; tour < 5; ++tour) {
        lanterne.oublier();
        const int xruns = lanterne.xruns();
        int16_t id = 0;
        ASSERT_EQ(ports.Open(midi::kSortie, sortie, id), midi::kOk);
        QStringList attendus;
        const uint8_t debut[] = {0xB0, 0x00, 0x00, 0xB0, 0x00, 0x01};
        ASSERT_EQ(ports.Send(id, debut, sizeof debut), midi::kOk);
        attendus << QStringLiteral("b0 00 00") << QStringLiteral("b0 00 01");
        for (uint8_t note = 0; note < 16; ++note) {
            const uint8_t pad[] = {0x90, note, 0x3C};
            ASSERT_EQ(ports.Send(id, pad, sizeof pad), midi::kOk);
            attendus << QStringLiteral("90 %1 3c").arg(note, 2, 16, QLatin1Char('0'));
        }
        const bool tout = attendre([&] { return lanterne.recus().size() >= attendus.size(); });
        ports.Close(id);
        if (!tout && lanterne.xruns() != xruns && ++reprises <= 5) {
            --tour;
            continue;
        }
        EXPECT_TRUE(tout) << "round " << tour;
        EXPECT_EQ(lanterne.recus(), attendus) << "round " << tour;
    }

    // Input and output of the same device open together.
    int16_t idSortie = 0;
    int16_t idEntree = 0;
    ASSERT_EQ(ports.Open(midi::kSortie, sortie, idSortie), midi::kOk);
    ASSERT_EQ(ports.Open(midi::kEntree, entree, idEntree), midi::kOk);
    QSignalSpy recus(&ports, &midi::MidiPorts::MessageReceived);
    // The input's connection may not be in the graph yet: the device plays until it is heard.
    QElapsedTimer joue;
    ASSERT_TRUE(attendre([&] {
        if (recus.isEmpty() && (!joue.isValid() || joue.elapsed() > 100)) {
            lanterne.jouer(QByteArray::fromHex("903c7f"));
            joue.start();
        }
        return !recus.isEmpty();
    }));
    EXPECT_EQ(recus.first().at(0).value<int16_t>(), idEntree);
    EXPECT_EQ(recus.first().at(1).toByteArray(), QByteArray::fromHex("903c7f"));
    const uint8_t pad[] = {0x90, 0x10, 0x3C};
    bool recu = false;
    for (int essai = 0; essai < 5 && !recu; ++essai) {
        lanterne.oublier();
        const int xruns = lanterne.xruns();
        ASSERT_EQ(ports.Send(idSortie, pad, sizeof pad), midi::kOk);
        recu = attendre([&] { return !lanterne.recus().isEmpty(); });
        if (lanterne.xruns() == xruns)
            break;
    }
    EXPECT_TRUE(recu);
    EXPECT_EQ(lanterne.recus(), QStringList{QStringLiteral("90 10 3c")});
}

// With a device open the lists are kept between polls: a device plugged in and the open one
// unplugged must still show.
TEST(MidiPortsJack, DevicesThatComeAndGoWhileOneIsOpenAreSeen)
{
    auto lanterne = std::make_unique<ClientMidi>("Lanterne");
    ASSERT_TRUE(lanterne->ouvert());
    midi::MidiPorts ports(QStringLiteral("KX7essai"));
    ASSERT_EQ(ports.Init(), midi::kOk);
    const int sortie = indexDe(ports, midi::kSortie, QStringLiteral("Lanterne"));
    ASSERT_GE(sortie, 0);
    int16_t id = 0;
    ASSERT_EQ(ports.Open(midi::kSortie, sortie, id), midi::kOk);
    QSignalSpy changes(&ports, &midi::MidiPorts::ConfigChanged);
    QSignalSpy partis(&ports, &midi::MidiPorts::OpenRemoved);
    // A few polls with nothing new: no change is reported.
    QElapsedTimer calme;
    calme.start();
    attendre([&] { return calme.elapsed() > 2500; }, 4000);
    EXPECT_TRUE(changes.isEmpty());

    ClientMidi lampe("Lampe");
    ASSERT_TRUE(lampe.ouvert());
    EXPECT_TRUE(attendre([&] { return indexDe(ports, midi::kEntree, QStringLiteral("Lampe")) >= 0; }));
    EXPECT_FALSE(changes.isEmpty());

    lanterne.reset();
    ASSERT_TRUE(attendre([&] { return !partis.isEmpty(); }));
    EXPECT_EQ(partis.first().at(0).toInt(), midi::kSortie);
    EXPECT_EQ(partis.first().at(2).toString(), QStringLiteral("Lanterne"));
    EXPECT_LT(indexDe(ports, midi::kSortie, QStringLiteral("Lanterne")), 0);
    ports.Close(id);
}

// The lists are read before any device opens (the MIDI start): the device opened then has its port
// on a client under the program's own name, the one a studio's routing patches by name, never
// under a duplicate's ("-01") beside an empty client of that name.
TEST(MidiPortsJack, ADeviceOpenedAfterTheListsHasItsPortOnTheProgramsOwnName)
{
    ClientMidi lanterne("Lanterne");
    ASSERT_TRUE(lanterne.ouvert());
    auto ports = std::make_unique<midi::MidiPorts>(QStringLiteral("KX7nom"));
    ASSERT_EQ(ports->Init(), midi::kOk);
    const int sortie = indexDe(*ports, midi::kSortie, QStringLiteral("Lanterne"));
    ASSERT_GE(sortie, 0);
    int16_t id = 0;
    ASSERT_EQ(ports->Open(midi::kSortie, sortie, id), midi::kOk);
    jack_client_t* temoin = jack_client_open("kx7temoin", JackNoStartServer, nullptr);
    ASSERT_NE(temoin, nullptr);
    const char** connectes = nullptr;
    // The connection asked for by the open is in the graph a cycle later.
    attendre([&] {
        const jack_port_t* entree = jack_port_by_name(temoin, "Lanterne:in");
        return entree && (connectes = jack_port_get_all_connections(temoin, entree)) != nullptr;
    });
    const std::string source = connectes ? connectes[0] : "";
    if (connectes)
        jack_free(connectes);
    char* double_ = jack_get_uuid_for_client_name(temoin, "KX7nom-01");
    const bool doublon = double_ != nullptr;
    if (double_)
        jack_free(double_);
    // The test's client closes once ours are gone: the JACK library cancels a closing client's
    // thread wherever it stands, and one cancelled while it took in another client's departure
    // leaves a lock of the process held.
    ports.reset();
    jack_client_close(temoin);

    EXPECT_EQ(source.rfind("KX7nom:", 0), 0U) << "the device's port is " << source;
    EXPECT_FALSE(doublon) << "a client KX7nom-01 runs beside KX7nom";
}
