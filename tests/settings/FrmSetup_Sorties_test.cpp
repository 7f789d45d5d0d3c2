// Audio output routing: the device lists filled at start-up and the stored device found again
// (by its name when the list order changed), routing both players of a cart together, failures,
// levels, and devices with channels and a master volume.
#include "SetupFixture.h"
#include "video/Frm_MainVideo.h"

namespace {

const QStringList kDejaDemarre = {QStringLiteral("[Start]"), QStringLiteral("Largeur=1")};

}  // namespace

TEST_F(SetupTest, Outputs_DefaultsAndStoredDevicesBroughtIntoTheList)
{
    ecrireFichier(kDejaDemarre + QStringList{QStringLiteral("[Cart_B]"), QStringLiteral("Device=9"),
                                             QStringLiteral("AnalogLevel=-30"), QStringLiteral("[Cart_C]"),
                                             QStringLiteral("Device=-2"), QStringLiteral("[Cart_F]"),
                                             QStringLiteral("Device=1")});
    FrmSetup* setup = charger();
    EXPECT_EQ(setup->ComboPeripheriqueOut[4]->ListCount(), 3);
    EXPECT_EQ(setup->ComboPeripheriqueOut[0]->List(0), QStringLiteral("Carte son intégrée"));
    EXPECT_EQ(setup->ComboPeripheriqueOut[0]->List(2), QStringLiteral("[ASIO] JACK Audio (8 speakers)"));
    EXPECT_EQ(setup->ComboPeripheriqueOut[3]->ItemData(2), 2);
    EXPECT_EQ(setup->ComboPeripheriqueOut[0]->ListIndex(), 0);
    EXPECT_EQ(setup->SliderAnalogLevelOut[0]->value(), 0);
    EXPECT_EQ(setup->SliderASIOLevelOut[0]->value(), 90);
    EXPECT_EQ(setup->ComboPeripheriqueOut[1]->ListIndex(), 2);
    EXPECT_EQ(setup->SliderAnalogLevelOut[1]->value(), -30);
    EXPECT_EQ(setup->ComboPeripheriqueOut[2]->ListIndex(), 0);
    EXPECT_EQ(setup->ComboPeripheriqueOut[5]->ListIndex(), 1);
    EXPECT_EQ(SortiesCartouches[7].Device, 2);
    EXPECT_EQ(SortiesCartouches[12].Device, 0);
    EXPECT_FALSE(PbBSetupModifie);
}

TEST_F(SetupTest, Outputs_DeviceFoundByNameWhenTheListOrderChanged)
{
    ecrireFichier(kDejaDemarre + QStringList{QStringLiteral("[Cart_A]"), QStringLiteral("Device=1"),
                                             QStringLiteral("DeviceName=USB Audio CODEC"),
                                             QStringLiteral("[Cart_B]"), QStringLiteral("Device=1"),
                                             QStringLiteral("DeviceName=Casque HDMI")});
    // A device appeared in front of the stored one since the last save.
    sorties_.peripheriques.insert(sorties_.peripheriques.begin(), {QStringLiteral("HDMI 2"), 0, 2});
    FrmSetup* setup = charger();
    EXPECT_EQ(setup->ComboPeripheriqueOut[0]->Text(), QStringLiteral("USB Audio CODEC"));
    EXPECT_EQ(setup->ComboPeripheriqueOut[0]->ListIndex(), 2);
    EXPECT_EQ(compterTraces(QStringLiteral("Warning: Output device found by its name: USB Audio CODEC")), 1);
    // A name that is gone: the stored number holds.
    EXPECT_EQ(setup->ComboPeripheriqueOut[1]->ListIndex(), 1);
    EXPECT_EQ(compterTraces(QStringLiteral("Warning: Output device not found by its name: Casque HDMI")), 1);
    ASSERT_TRUE(setup->SaveSettings());
    EXPECT_EQ(cle(QStringLiteral("Cart_A"), QStringLiteral("Device")), QStringLiteral("2"));
    EXPECT_EQ(cle(QStringLiteral("Cart_A"), QStringLiteral("DeviceName")), QStringLiteral("USB Audio CODEC"));
}

TEST_F(SetupTest, Outputs_WithoutADeviceTheStoredChoicesStay)
{
    ecrireFichier(kDejaDemarre + QStringList{QStringLiteral("[Cart_A]"), QStringLiteral("Device=2"),
                                             QStringLiteral("AnalogLevel=-7"),
                                             QStringLiteral("LevelASIO=60")});
    sorties_.peripheriques.clear();
    BoxScript boites;
    FrmSetup* setup = charger();
    ASSERT_EQ(boites.requests().size(), 1u);
    EXPECT_EQ(boites.requests()[0].prompt,
              QStringLiteral("Aucune sortie audio n'a été détectée ou n'est connectée."));
    ASSERT_TRUE(setup->SaveSettings());
    EXPECT_EQ(cle(QStringLiteral("Cart_A"), QStringLiteral("Device")), QStringLiteral("2"));
    EXPECT_EQ(cle(QStringLiteral("Cart_A"), QStringLiteral("AnalogLevel")), QStringLiteral("-7"));
    EXPECT_EQ(cle(QStringLiteral("Cart_A"), QStringLiteral("LevelASIO")), QStringLiteral("60"));
}

TEST_F(SetupTest, DeviceChoice_RoutesBothPlayersOfEachCartTogether)
{
    FrmSetup* setup = charger();
    Cartouches[9].Level = -20.0f;  // B4 has a level of its own
    sorties_.routages.clear();
    sorties_.volumes.clear();
    setup->SliderAnalogLevelOut[1]->setValue(-15);
    setup->ComboPeripheriqueOut[1]->setListIndex(1);
    ASSERT_EQ(sorties_.routages.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(sorties_.routages[static_cast<size_t>(i)].index, 6 + i);
        EXPECT_EQ(sorties_.routages[static_cast<size_t>(i)].device, 1);
        EXPECT_EQ(SortiesCartouches[static_cast<size_t>(6 + i)].Device, 1);
    }
    EXPECT_EQ(sorties_.volumes.size(), 5u);  // not B4
    EXPECT_EQ(std::get<2>(sorties_.volumes[0]), 85.0f);
    EXPECT_EQ(sorties_.reglages, 6 + 6 * 4);  // at start-up for the four columns, now for column B
    EXPECT_TRUE(PbBSetupModifie);
}

TEST_F(SetupTest, DeviceChoice_FailuresKeepTheFormerDeviceAndAreToldByTheirCode)
{
    FrmSetup* setup = charger();
    sorties_.resultatRoutage = {{0, -22}, {1, -1}, {2, -131}, {3, -200}};
    BoxScript boites;
    setup->ComboPeripheriqueOut[0]->setListIndex(1);
    // One message for the cart whose device has no valid driver, nothing for the silent codes.
    ASSERT_EQ(boites.requests().size(), 1u);
    EXPECT_EQ(boites.requests()[0].prompt,
              QStringLiteral("Le périphérique choisi (USB Audio CODEC) ne possède pas de driver valide"));
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(SortiesCartouches[static_cast<size_t>(c)].Device, 0) << c;
    EXPECT_EQ(SortiesCartouches[4].Device, 1);
    EXPECT_EQ(compterTraces(QStringLiteral("Err: -200 |StreamOutputDeviceSet |Sub: FrmSetup:ComboPeripheriqueOut_Click")), 1);
    // The level and further settings of a cart whose routing failed are still applied.
    EXPECT_EQ(sorties_.reglages, 4 * 6 + 6);
}

TEST_F(SetupTest, DeviceChoice_BeforeTheLoadEndsAndForTheOtherWindows)
{
    FrmSetup* setup = charger();
    sorties_.routages.clear();
    PbBFrmSetupOuverte = false;
    setup->ComboPeripheriqueOut[2]->setListIndex(1);
    EXPECT_TRUE(sorties_.routages.empty());
    EXPECT_FALSE(PbBSetupModifie);
    PbBFrmSetupOuverte = true;

    // The video players are routed only while their window is open.
    setup->ComboPeripheriqueOut[4]->setListIndex(1);
    EXPECT_TRUE(sorties_.routages.empty());
    EXPECT_TRUE(PbBSetupModifie);
    PbBFrmMainVideoOuverte = true;
    setup->ComboPeripheriqueOut[4]->setListIndex(2);
    PbBFrmMainVideoOuverte = false;
    ASSERT_EQ(sorties_.routages.size(), 1u);
    EXPECT_EQ(sorties_.routages[0].cible, SortiesAudio::Cible::Video);
    EXPECT_EQ(sorties_.routages[0].device, 2);
}

TEST_F(SetupTest, LevelSlider_OnlyCartsWithoutTheirOwnLevel)
{
    FrmSetup* setup = charger();
    Cartouches[19].Level = -3.0f;
    sorties_.volumes.clear();
    setup->SliderAnalogLevelOut[3]->triggerAction(QAbstractSlider::SliderPageStepSub);
    EXPECT_EQ(setup->SliderAnalogLevelOut[3]->value(), -10);
    ASSERT_EQ(sorties_.volumes.size(), 5u);
    for (const auto& [cart, player, volume] : sorties_.volumes) {
        EXPECT_NE(cart, 19);
        EXPECT_EQ(player, 0);
        EXPECT_EQ(volume, 90.0f);
    }
    EXPECT_TRUE(PbBSetupModifie);
    // Outputs 4 and 5 have no player to set; the change is still an option change.
    PbBSetupModifie = false;
    sorties_.volumes.clear();
    setup->SliderAnalogLevelOut[5]->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_TRUE(sorties_.volumes.empty());
    EXPECT_TRUE(PbBSetupModifie);
    // Code that sets a slider is no user move.
    PbBSetupModifie = false;
    setup->SliderAnalogLevelOut[0]->setValue(-50);
    EXPECT_FALSE(PbBSetupModifie);
}

TEST_F(SetupTest, ChannelDevice_ListSliderAndChannelPairs)
{
    ecrireFichier(kDejaDemarre + QStringList{QStringLiteral("[Cart_C]"), QStringLiteral("Device=2"),
                                             QStringLiteral("NoChannelASIO=9"),
                                             QStringLiteral("LevelASIO=40")});
    FrmSetup* setup = charger();
    // The master volume of the device was set from the stored slider (100 - 40) and read back.
    EXPECT_FALSE(setup->ListAsioOutputChannels[2]->isHidden());
    EXPECT_FALSE(setup->SliderASIOLevelOut[2]->isHidden());
    EXPECT_TRUE(setup->ListAsioOutputChannels[0]->isHidden());
    EXPECT_EQ(setup->SliderASIOLevelOut[2]->value(), 40);
    ASSERT_EQ(setup->ListAsioOutputChannels[2]->ListCount(), 4);  // stereo: pairs of 8 channels
    EXPECT_EQ(setup->ListAsioOutputChannels[2]->item(1)->text(), QStringLiteral("out_3 + out_4"));
    EXPECT_EQ(setup->ListAsioOutputChannels[2]->ListIndex(), 3);  // 9 brought into the list

    sorties_.canaux.clear();
    setup->ListAsioOutputChannels[2]->setListIndex(1);
    ASSERT_EQ(sorties_.canaux.size(), 12u);
    EXPECT_EQ(sorties_.canaux[0], std::make_tuple(12, 0, 2));
    EXPECT_EQ(sorties_.canaux[1], std::make_tuple(12, 1, 2));
    sorties_.nbCanauxSon = 1;
    sorties_.canaux.clear();
    setup->ListAsioOutputChannels[2]->setListIndex(1);
    EXPECT_EQ(sorties_.canaux[0], std::make_tuple(12, 0, 1));

    sorties_.volumesMaitres.clear();
    setup->SliderASIOLevelOut[2]->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(setup->SliderASIOLevelOut[2]->value(), 45);
    ASSERT_EQ(sorties_.volumesMaitres.size(), 6u);
    EXPECT_EQ(std::get<2>(sorties_.volumesMaitres[0]), 55);

    // A device without channels hides them again.
    setup->ComboPeripheriqueOut[2]->setListIndex(0);
    EXPECT_TRUE(setup->ListAsioOutputChannels[2]->isHidden());
    EXPECT_TRUE(setup->SliderASIOLevelOut[2]->isHidden());
}
