// The real program while the JACK fixture server is stopped and started again under it, as a
// studio's audio server is restarted: the loss is traced as an incident and the playing cart
// stops; a cart fired while the server is gone fails as a device without a driver does, with no
// "playing" trace; once the server is back the program opens its client again with its ports
// connected to the sound card, and the next cart fired is heard at its level.
#include <QProcess>

#include <gtest/gtest.h>

#include "platform/player/ProgrammeSurJack.h"

using jack_test::JackReader;
using jack_test::ProgrammeSurJack;

namespace {

// The fixture's server, stopped and started again through the fixture's own script; a server
// stopped by the test is always started again, so that the tests after it find it.
class ServeurFixture {
public:
    ~ServeurFixture()
    {
        if (arrete_)
            demarrer();
    }
    bool arreter()
    {
        arrete_ = true;
        return script(QStringLiteral("stop"));
    }
    bool demarrer()
    {
        const bool ok = script(QStringLiteral("start"));
        arrete_ = !ok;
        return ok;
    }

private:
    static bool script(const QString& action)
    {
        const QString chemin = qEnvironmentVariable("KX7_JACK_FIXTURE_SCRIPT");
        if (chemin.isEmpty())
            return false;
        return QProcess::execute(chemin, {action, qEnvironmentVariable("JACK_DEFAULT_SERVER"),
                                          qEnvironmentVariable("KX7_JACK_FIXTURE_STATE")}) == 0;
    }
    bool arrete_ = false;
};

qsizetype ligne(const QStringList& lignes, const QString& texte)
{
    for (qsizetype i = 0; i < lignes.size(); ++i)
        if (lignes[i].contains(texte))
            return i;
    return -1;
}

}  // namespace

using JackClientProgramme = ProgrammeSurJack;

TEST_F(JackClientProgramme, ServerRestart_LossTracedCartsRefusedThenClientBackAndHeard)
{
    ASSERT_FALSE(qEnvironmentVariable("KX7_JACK_FIXTURE_SCRIPT").isEmpty()) << "run through CTest";
    ASSERT_TRUE(attendre([&] { return ecouter(); }, 30000)) << "the program never fed the sound card";
    ASSERT_TRUE(jouer("A1")) << "A1 was never heard\n" << texteJournal();

    ServeurFixture serveur;
    lecteur_.reset();  // the test's own client goes with the server
    ASSERT_TRUE(serveur.arreter());
    const QString perte = QStringLiteral("Err: JACK: The audio server went away");
    const bool tracee = attendre([&] { return ligne(journal(), perte) >= 0; }, 10000);
    // A2 fired while the server is gone: refused as by a device without a driver, an incident
    // written at once.
    const QString refus = QStringLiteral("doesn't have a valid driver |PlaySound");
    const bool refuse = tracee && attendre(
                                      [&] {
                                          ordre("<Do:Play><Cart:A2>");
                                          return attendre([&] { return ligne(journal(), refus) >= 0; }, 1000);
                                      },
                                      10000);
    const QStringList pendant = journal();

    ASSERT_TRUE(serveur.demarrer());
    lecteur_ = std::make_unique<JackReader>();
    ASSERT_TRUE(lecteur_->open("kx7ecoute", 2)) << "the JACK fixture server did not come back";
    // Within a few seconds the program's outputs are on the sound card again.
    const bool reconnecte = attendre([&] { return ecouter(); }, 15000);
    bool entenduApres = false;
    float gauche = 0;
    if (reconnecte) {
        entenduApres = jouer("A2", 10000);
        if (entenduApres && lecteur_->record(jack_test::kRate / 4))
            gauche = lecteur_->peak(0);
    }
    const bool fini = finir();
    const std::string log = texteJournal();

    ASSERT_TRUE(tracee) << "the loss of the server was not traced\n" << log;
    EXPECT_TRUE(refuse) << "A2 was not refused while the server was gone\n" << log;
    EXPECT_LT(ligne(pendant, QStringLiteral("SoundPlaying: A2")), 0) << "A2 said to play with no server\n"
                                                                     << log;
    EXPECT_GE(ligne(pendant, QStringLiteral("SoundStopped: A1")), 0) << "A1 still said to play\n" << log;
    ASSERT_TRUE(reconnecte) << "the program's outputs never came back to the sound card\n" << log;
    EXPECT_GE(ligne(journal(), QStringLiteral("JACK: The audio server is back")), 0) << log;
    EXPECT_TRUE(entenduApres) << "A2 was not heard once the server was back\n" << log;
    EXPECT_NEAR(gauche, kNiveau, 1e-3);
    EXPECT_TRUE(fini) << "SIGTERM did not end the program";
}
