// GPIO inputs on the cart wall (start, stop and arming per column, toggle and continuous modes)
// and the bridge datagrams received by a UDP listener on 127.0.0.2.
#include <QNetworkDatagram>
#include <QUdpSocket>

#include "GpioFixture.h"

// Column A: start input 0, arm-previous 4, arm-next 8 (the defaults).
TEST_F(GpioTest, StartInput_ToggleAndContinuousModes)
{
    ASSERT_TRUE(chargerMur(2, 3000));
    entree(0, 1);  // nothing armed: nothing starts
    EXPECT_EQ(statut(2), QStringLiteral("1"));
    entree(0, 0);
    mur()->Btn_No_Cart_Arm_Cart(2);
    entree(0, 1);
    EXPECT_EQ(statut(2), QStringLiteral("3"));
    entree(0, 0);
    EXPECT_EQ(statut(2), QStringLiteral("3"));
    entree(0, 1);
    avancer(300);
    EXPECT_EQ(statut(2), QStringLiteral("1"));
    EXPECT_EQ(compterTraces(QStringLiteral("|Sub: FrmSetup:ChckBoxP8R8In_Click:C>")), 1);

    setup()->CheckP8R8ModeContinu->setValue(1);
    entree(0, 0);
    entree(0, 1);
    EXPECT_EQ(statut(2), QStringLiteral("3"));
    entree(0, 0);
    avancer(300);
    EXPECT_EQ(statut(2), QStringLiteral("1"));
    EXPECT_EQ(compterTraces(QStringLiteral("|Sub: FrmSetup:ChckBoxP8R8In_Click:D>")), 1);

    // A column that is not ticked does not react.
    setup()->CheckP8R8ColActif[0]->setValue(0);
    entree(0, 1);
    EXPECT_EQ(statut(2), QStringLiteral("1"));
}

TEST_F(GpioTest, ArmingInputs_MoveWithinTheColumnWithoutWrapping)
{
    for (int c : {0, 2, 5})
        ASSERT_TRUE(chargerMur(c, 3000));
    entree(8, 1);  // nothing armed or playing: the first cart
    EXPECT_TRUE(armee(0));
    entree(8, 0);
    entree(8, 1);  // the cart below is empty: the arming stays
    EXPECT_TRUE(armee(0));
    entree(8, 0);
    mur()->Btn_No_Cart_Arm_Cart(5);
    entree(8, 1);  // row 6: no wrap, armed again
    EXPECT_TRUE(armee(5));
    entree(8, 0);

    // Nothing armed, rows 2 and 4 playing: both arming inputs arm row 3.
    ASSERT_TRUE(chargerMur(1, 3000));
    ASSERT_TRUE(chargerMur(3, 3000));
    mur()->Btn_No_Cart_Arm_Cart(5);
    mur()->SftButtonNoCartoucheRed[5]->hide();
    Frm_Main::setTag(mur()->SftButtonNoCartoucheRed[5], QString());
    demarrer(1);
    demarrer(3);
    entree(4, 1);
    EXPECT_TRUE(armee(2));
    arreter(1);
    arreter(3);
}

TEST_F(GpioTest, Bridge_SendsTheChangedOutputsAndTheWholeStateWhenSwitchedOn)
{
    QUdpSocket pont;
    ASSERT_TRUE(pont.bind(QHostAddress(QStringLiteral("127.0.0.2")), 0));
    FrmSetup* s = setup();
    s->TexteUDPAdresseP8R8->setText(QStringLiteral("127.0.0.2"));
    s->TexteUDPPortCorvaneP8R8->setText(QString::number(pont.localPort()));
    s->ChckBoxP8R8Out[1]->setValue(1);  // while the bridge is off: nothing sent
    const auto suivant = [&] {
        if (!attendreQue([&] { return pont.hasPendingDatagrams(); }))
            return QByteArray("<none>");
        return pont.receiveDatagram().data();
    };
    s->CheckUseCorvaneP8R8->setValue(1);
    EXPECT_EQ(suivant(), QByteArray("P8R8Out:A0B1C0D0E0F0G0H0I0J0K0L0M0N0O0P0"));
    s->ChckBoxP8R8Out[2]->setValue(1);
    EXPECT_EQ(suivant(), QByteArray("P8R8Out:C1"));
    s->ChckBoxP8R8Out[2]->setValue(0);
    EXPECT_EQ(suivant(), QByteArray("P8R8Out:C0"));
    s->ChckBoxP8R8Out[1]->setValue(0);
    EXPECT_EQ(suivant(), QByteArray("P8R8Out:B0"));
    laisserPasser(100);
    EXPECT_FALSE(pont.hasPendingDatagrams());
}

TEST_F(GpioTest, Bridge_AnOutputThatDidNotGoOutIsSentWithTheNextMessage)
{
    QUdpSocket pont;
    ASSERT_TRUE(pont.bind(QHostAddress(QStringLiteral("127.0.0.2")), 0));
    FrmSetup* s = setup();
    for (VbCheckBox* b : s->ChckBoxP8R8Out) {
        b->setValue(0);
        Frm_Main::setTag(b, QString());
    }
    s->TexteUDPAdresseP8R8->setText(QString());  // no bridge address: nothing leaves
    s->TexteUDPPortCorvaneP8R8->setText(QString::number(pont.localPort()));
    s->CheckUseCorvaneP8R8->setValue(1);
    s->ChckBoxP8R8Out[2]->setValue(1);
    EXPECT_EQ(Frm_Main::Tag(s->ChckBoxP8R8Out[2]), QString());

    s->TexteUDPAdresseP8R8->setText(QStringLiteral("127.0.0.2"));
    s->ChckBoxP8R8Out[5]->setValue(1);
    ASSERT_TRUE(attendreQue([&] { return pont.hasPendingDatagrams(); }));
    EXPECT_EQ(pont.receiveDatagram().data(), QByteArray("P8R8Out:C1F1"));
    EXPECT_TRUE(attendreQue([&] { return Frm_Main::Tag(s->ChckBoxP8R8Out[2]) == QStringLiteral("1"); }));
    s->ChckBoxP8R8Out[2]->setValue(0);
    ASSERT_TRUE(attendreQue([&] { return pont.hasPendingDatagrams(); }));
    EXPECT_EQ(pont.receiveDatagram().data(), QByteArray("P8R8Out:C0"));
    laisserPasser(100);
    EXPECT_FALSE(pont.hasPendingDatagrams());
    s->TexteUDPAdresseP8R8->setText(QString());
}
