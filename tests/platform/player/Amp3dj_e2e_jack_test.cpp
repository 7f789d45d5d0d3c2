// The real program with a fresh settings file (no ASIO level of its own) on the JACK fixture
// server: a cart fired by the studio's UDP order reaches the sound card at the sound's own level.
#include <gtest/gtest.h>

#include "platform/player/ProgrammeSurJack.h"

using jack_test::ProgrammeSurJack;

using Amp3djProgramme = ProgrammeSurJack;

TEST_F(Amp3djProgramme, FreshSettings_ACartReachesTheSoundCardAtItsOwnLevel)
{
    ASSERT_TRUE(attendre([&] { return ecouter(); }, 30000)) << "the program never fed the sound card";
    const bool joue = jouer("A1");
    float gauche = 0, droite = 0;
    if (joue) {
        // A steady sound: every frame of a recording stands at its level.
        ASSERT_TRUE(lecteur_->record(jack_test::kRate / 4));
        gauche = lecteur_->peak(0);
        droite = lecteur_->peak(1);
    }
    ASSERT_TRUE(finir()) << "SIGTERM did not end the program";
    ASSERT_TRUE(joue) << "A1 was never heard\n" << texteJournal();
    EXPECT_NEAR(gauche, kNiveau, 1e-3);
    EXPECT_NEAR(droite, kNiveau, 1e-3);
}
