// The options window's device controls around its own life: the console link it connects at load
// from the stored settings outlives its unload, which runs no socket handler on the window being
// destroyed, so the cart wall's lamps-off step at the end of the run still reaches the console.
#include "ConsoleFactice.h"
#include "settings/SetupFixture.h"

TEST_F(SetupTest, ConsoleLink_ConnectedAtLoadAndKeptForTheWallAfterTheUnload)
{
    ConsoleFactice console;
    ecrireFichier({QStringLiteral("[Start]"), QStringLiteral("Largeur=1"),
                   QStringLiteral("[RAMICartridgeII]"), QStringLiteral("Actif=1"),
                   QStringLiteral("IpAddress=127.0.0.2"), QStringLiteral("IpPort=%1").arg(console.port())});
    charger();
    ASSERT_TRUE(console.attendreOctets(96));
    ASSERT_TRUE(attendreQue([] { return ConnexionRAMI; }));
    console.recu.clear();
    EtatLampesRAMI[0][0] = true;
    FrmSetup::Unload();
    laisserPasser(100);
    EXPECT_EQ(compterTraces(QStringLiteral("RAMI: CART: Connection Closed")), 0);
    EXPECT_FALSE(FrmSetup::Charge());
    PbBQuitterApplication = true;
    Lib_RAMI::Change_Button(1, 1);
    Lib_RAMI::Data_Sended(1, 1, QStringLiteral("Frm_Main:Form_Unload"));
    EXPECT_TRUE(console.attendreOctets(3));
    EXPECT_EQ(console.recu.toHex(' '), QByteArray("81 10 21"));
    EXPECT_FALSE(FrmSetup::Charge());
    PbBQuitterApplication = false;
    Lib_RAMI::SocketTCP()->abort();
    ConnexionRAMI = false;
}
