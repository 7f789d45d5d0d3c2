// The options window's device controls around its own life: the console link it connects at load
// from the stored settings, and its unload while linked, which runs no socket handler on the
// window being destroyed.
#include "ConsoleFactice.h"
#include "settings/SetupFixture.h"

TEST_F(SetupTest, ConsoleLink_ConnectedAtLoadAndClosedQuietlyByTheUnload)
{
    ConsoleFactice console;
    ecrireFichier({QStringLiteral("[Start]"), QStringLiteral("Largeur=1"),
                   QStringLiteral("[RAMICartridgeII]"), QStringLiteral("Actif=1"),
                   QStringLiteral("IpAddress=127.0.0.2"), QStringLiteral("IpPort=%1").arg(console.port())});
    charger();
    ASSERT_TRUE(console.attendreOctets(96));
    ASSERT_TRUE(attendreQue([] { return ConnexionRAMI; }));
    FrmSetup::Unload();
    EXPECT_FALSE(ConnexionRAMI);
    laisserPasser(100);
    EXPECT_EQ(compterTraces(QStringLiteral("RAMI: CART: Connection Closed")), 0);
    EXPECT_FALSE(FrmSetup::Charge());
}
