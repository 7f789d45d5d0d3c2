// The program's JACK client when the fixture server is killed under it. The JACK library closes a
// client by cancelling its threads; when the server goes, the client's notification thread writes
// the failure (strerror, gettext: the C library's locale lock held for reading) while the client
// is being closed. A client whose activation fails then (its server just went) is closed with its
// notification thread held in the middle of the library's message, as a loaded machine may hold
// it: the thread finishes the message, never cancelled inside it.
#include <atomic>
#include <chrono>
#include <thread>

#include <jack/jack.h>

#include <gtest/gtest.h>

#include "platform/player/JackClient.h"
#include "platform/player/ServeurFixture.h"
#include "support/Attente.h"

using player::JackClient;

namespace {

// The library's messages written on its own threads: each is held up to a second and a half (or
// until the test lets it go) without a blocking call, as a thread the scheduler set aside is, and
// counted when it begins and when it ends. A message whose thread is cancelled in it never ends.
struct Messages {
    static inline std::atomic<int> commences{0};
    static inline std::atomic<int> finis{0};
    static inline std::atomic<bool> lache{false};
    static inline std::thread::id test;

    static void ecrire(const char*)
    {
        if (std::this_thread::get_id() == test)
            return;
        commences.fetch_add(1);
        const auto limite = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
        while (!lache.load() && std::chrono::steady_clock::now() < limite)
            std::this_thread::yield();
        finis.fetch_add(1);
    }
};

class JackClientPerte : public testing::Test {
protected:
    void SetUp() override
    {
        Messages::test = std::this_thread::get_id();
        Messages::commences = 0;
        Messages::finis = 0;
        Messages::lache = false;
        jack_set_error_function(&Messages::ecrire);
    }
    void TearDown() override
    {
        Messages::lache = true;
        // Every message begun is let end before the library's function is put back.
        attendre([] { return Messages::finis.load() >= Messages::commences.load(); }, 5000);
        jack_set_error_function(nullptr);
    }
    jack_test::ServeurFixture serveur_;
};

}  // namespace

TEST_F(JackClientPerte, ActivationFailsAsTheServerGoes_TheNotificationThreadFinishesItsMessage)
{
    ASSERT_FALSE(qEnvironmentVariable("KX7_JACK_FIXTURE_SCRIPT").isEmpty()) << "run through CTest";
    jack_client_t* prepare = JackClient::openOwn("kx7verrou");
    ASSERT_NE(prepare, nullptr) << "the fixture server did not answer";
    ASSERT_TRUE(serveur_.tuer()) << "the server outlived its kill";
    // The client's notification thread met the server's end and is in the middle of its message.
    ASSERT_TRUE(attendre([] { return Messages::commences.load() >= 1; }, 10000))
        << "the library never wrote the server's end";

    // Taken now, the client does not run (its server is gone) and is closed.
    EXPECT_EQ(JackClient::take("kx7verrou", prepare), nullptr);
    const int commences = Messages::commences.load();
    // Let go, every message begun before the take ends.
    Messages::lache = true;
    EXPECT_TRUE(attendre([&] { return Messages::finis.load() >= commences; }, 5000))
        << Messages::finis.load() << " of " << commences << " messages ended: a thread was cancelled in one";

    // Once the server is back, a client opens there again.
    ASSERT_TRUE(serveur_.demarrer());
    jack_client_t* nouveau = nullptr;
    EXPECT_TRUE(attendre([&] { return (nouveau = JackClient::openOwn("kx7verrou")) != nullptr; }, 10000));
    if (nouveau)
        jack_client_close(nouveau);
}

namespace {

// Whether a client of that name is on the server.
bool present(jack_client_t* temoin, const char* nom)
{
    char* uuid = jack_get_uuid_for_client_name(temoin, nom);
    if (uuid)
        jack_free(uuid);
    return uuid != nullptr;
}

}  // namespace

// A client prepared for the outputs (the engine's thread, once a server answers) and a take by
// another part of the program (MIDI, on the interface thread) before the prepared client is handed
// over: one client, under the program's name, whatever the order; never a second one the server
// renames "<name>-01" and onto which the program's ports would go.
TEST(JackClientUnique, APrepareAndATakeMeetingMakeOneClientUnderTheProgramsName)
{
    ASSERT_FALSE(qEnvironmentVariable("KX7_JACK_FIXTURE_SCRIPT").isEmpty()) << "run through CTest";
    jack_test::ServeurFixture serveur;
    jack_client_t* temoin = JackClient::openOwn("kx7temoin");
    ASSERT_NE(temoin, nullptr) << "the fixture server did not answer";
    // The name the program asks for, as a first take that found no server leaves it.
    ASSERT_NE(JackClient::take("kx7unique"), nullptr);
    JackClient::release();

    // Prepared, then taken by another part before the handover.
    jack_client_t* prepare = JackClient::prepare();
    ASSERT_NE(prepare, nullptr);
    EXPECT_EQ(JackClient::take("kx7unique"), prepare);
    EXPECT_EQ(JackClient::name(), "kx7unique");
    // The handover finds it taken: the same client, never closed under its users.
    EXPECT_EQ(JackClient::take("kx7unique", prepare), prepare);
    JackClient::discard(prepare);
    EXPECT_EQ(JackClient::current(), prepare);
    // Nothing more to prepare while it runs.
    EXPECT_EQ(JackClient::prepare(), nullptr);
    EXPECT_FALSE(present(temoin, "kx7unique-01"));
    JackClient::release();
    JackClient::release();
    EXPECT_EQ(JackClient::current(), nullptr);

    // The same meeting at any moment: the prepare on a thread of its own, the take beside it.
    for (int tour = 0; tour < 20; ++tour) {
        std::atomic<jack_client_t*> prepare2{nullptr};
        std::thread engine([&] { prepare2 = JackClient::prepare(); });
        jack_client_t* pris = JackClient::take("kx7unique");
        engine.join();
        ASSERT_NE(pris, nullptr);
        EXPECT_EQ(JackClient::name(), "kx7unique") << "round " << tour;
        if (jack_client_t* p = prepare2.load())
            EXPECT_EQ(JackClient::take("kx7unique", p), pris) << "round " << tour;
        else
            EXPECT_EQ(JackClient::take("kx7unique"), pris) << "round " << tour;
        EXPECT_FALSE(present(temoin, "kx7unique-01")) << "round " << tour;
        JackClient::release();
        JackClient::release();
    }
    jack_client_close(temoin);
}
