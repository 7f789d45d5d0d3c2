// The cart level window: a click on the Level toggle opens it over the cart's waveform with the
// cart's level (one window at a time), the slider writes the cart's Level and the player's volume
// at once, a bad cart number changes nothing, releasing the toggle closes it, and the follow timer
// keeps it beside the main window.
#include <QCoreApplication>
#include <QEvent>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "carts/FrmCartoucheLevel.h"
#include "carts/PictureBox.h"
#include "common/WinColor.h"
#include "settings/SetupFixture.h"
#include "settings/VbControls.h"

namespace {

class LevelTest : public SetupTest {
protected:
    void SetUp() override
    {
        SetupTest::SetUp();
        charger();
        // The outputs' initialisation set every player's volume: only what follows counts.
        sorties_.volumes.clear();
        principale_ = Frm_Main::instance();
        principale_->move(100, 80);
    }
    void TearDown() override
    {
        for (QToolButton* b : principale_->SftButtonLevel)
            b->setChecked(false);
        FrmCartoucheLevel::Unload();
        SetupTest::TearDown();
    }

    // The user clicks the Level button of cart k (enabled, as on a loaded cart): it goes down and
    // opens the window, or comes up and closes it.
    void basculer(int k)
    {
        QToolButton* b = principale_->SftButtonLevel[static_cast<size_t>(k)];
        b->setEnabled(true);
        const bool avant = b->isChecked();
        QTest::mouseClick(b, Qt::LeftButton);
        ASSERT_NE(b->isChecked(), avant);
    }

    Frm_Main* principale_ = nullptr;
};

}  // namespace

TEST_F(LevelTest, Open_OverTheCartsWaveformWithItsLevelRounded)
{
    struct Case {
        int cart;
        float level;
        int slider;
    };
    const Case cas[] = {
        {2, -37.6f, -38}, {7, 0.0f, 0}, {23, -36.5f, -36}, {0, -37.5f, -38}, {12, -100.0f, -100}};
    for (const Case& c : cas) {
        Cartouches[static_cast<size_t>(c.cart)].Level = c.level;
        basculer(c.cart);
        ASSERT_TRUE(FrmCartoucheLevel::Charge());
        FrmCartoucheLevel* f = FrmCartoucheLevel::instance();
        EXPECT_TRUE(PbBFrmCartoucheLevelOuverte);
        EXPECT_FALSE(f->isHidden());
        EXPECT_EQ(f->parentWidget(), principale_);
        EXPECT_EQ(f->windowTitle(), QStringLiteral("Level"));
        EXPECT_EQ(f->size(), QSize(Twips::toPixels(3495), Twips::toPixels(495)));
        EXPECT_EQ(f->SliderAnalogLevelOut->minimum(), -100);
        EXPECT_EQ(f->SliderAnalogLevelOut->maximum(), 0);
        EXPECT_EQ(f->SliderAnalogLevelOut->pageStep(), 10);
        EXPECT_EQ(f->LabelNoCart->Caption(), QString::number(c.cart));
        EXPECT_EQ(f->SliderAnalogLevelOut->value(), c.slider) << c.level;
        EXPECT_EQ(f->pos(),
                  principale_->PictureBMPCartouche[static_cast<size_t>(c.cart)]->mapToGlobal(QPoint(0, 0)));
        // Opening the window does not touch the player.
        EXPECT_TRUE(sorties_.volumes.empty());
    }
}

TEST_F(LevelTest, AnotherCartsButton_MovesTheWindowToThatCart)
{
    Cartouches[2].Level = -20;
    Cartouches[7].Level = -55;
    basculer(2);
    PbBDeplacementInit = false;
    basculer(7);
    for (size_t j = 0; j < 24; ++j)
        EXPECT_EQ(principale_->SftButtonLevel[j]->isChecked(), j == 7) << j;
    FrmCartoucheLevel* f = FrmCartoucheLevel::instance();
    EXPECT_EQ(f->LabelNoCart->Caption(), QStringLiteral("7"));
    EXPECT_EQ(f->SliderAnalogLevelOut->value(), -55);
    EXPECT_EQ(f->pos(), principale_->PictureBMPCartouche[7]->mapToGlobal(QPoint(0, 0)));
    // The window was loaded afresh: the follow timer records the main window's place anew.
    EXPECT_TRUE(PbBDeplacementInit);
    EXPECT_EQ(Cartouches[2].Level, -20);
}

TEST_F(LevelTest, Slider_WritesTheLevelAndTheVolumeAtOnce_ReleaseCloses)
{
    Cartouches[5].Level = -40;
    basculer(5);
    VbSlider* slider = FrmCartoucheLevel::instance()->SliderAnalogLevelOut;
    slider->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(Cartouches[5].Level, -30);
    ASSERT_EQ(sorties_.volumes.size(), 1u);
    EXPECT_EQ(sorties_.volumes[0], std::make_tuple(5, 0, 70.0f));
    // Dragged to 0: full volume at once (the record then has no level of its own).
    slider->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(Cartouches[5].Level, 0);
    EXPECT_EQ(sorties_.volumes.back(), std::make_tuple(5, 0, 100.0f));
    slider->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(Cartouches[5].Level, -1);
    // A value set from code is no move of the user.
    slider->setValue(-90);
    EXPECT_EQ(Cartouches[5].Level, -1);

    basculer(5);
    EXPECT_FALSE(FrmCartoucheLevel::Charge());
    EXPECT_FALSE(PbBFrmCartoucheLevelOuverte);
    EXPECT_FALSE(FrmCartoucheLevel::TimerDeplacement()->isActive());
    EXPECT_EQ(Cartouches[5].Level, -1);
}

TEST_F(LevelTest, Slider_ACartOutsideTheWallChangesNothing)
{
    basculer(3);
    FrmCartoucheLevel* f = FrmCartoucheLevel::instance();
    for (const QString& texte : {QStringLiteral("24"), QStringLiteral("-1"), QStringLiteral("99999")}) {
        f->LabelNoCart->setCaption(texte);
        PbLErrNumber = 0;
        f->SliderAnalogLevelOut->triggerAction(QAbstractSlider::SliderPageStepSub);
        EXPECT_NE(PbLErrNumber, 0) << texte.toStdString();
    }
    for (const TypeCartouche& c : Cartouches)
        EXPECT_EQ(c.Level, 0);
    EXPECT_TRUE(sorties_.volumes.empty());
}

TEST_F(LevelTest, FollowTimer_KeepsTheWindowBesideTheMainWindow)
{
    basculer(9);
    FrmCartoucheLevel* f = FrmCartoucheLevel::instance();
    QTimer* minuterie = FrmCartoucheLevel::TimerDeplacement();
    EXPECT_TRUE(minuterie->isActive());
    EXPECT_EQ(minuterie->interval(), 50);
    const QPoint ouverte = f->pos();

    // A move between the opening and the first tick is not followed: that tick only records.
    principale_->move(principale_->x() + 40, principale_->y());
    FrmCartoucheLevel::TimerDeplacement_Timer();
    EXPECT_FALSE(PbBDeplacementInit);
    EXPECT_EQ(f->pos(), ouverte);

    // 300 twips right and 150 down: the window follows by as much at the next tick.
    principale_->move(principale_->x() + 20, principale_->y() + 10);
    FrmCartoucheLevel::TimerDeplacement_Timer();
    EXPECT_EQ(f->pos(), ouverte + QPoint(20, 10));
    // No move, no change.
    FrmCartoucheLevel::TimerDeplacement_Timer();
    EXPECT_EQ(f->pos(), ouverte + QPoint(20, 10));
    // During the shutdown the timer does nothing.
    PbBQuitterApplication = true;
    principale_->move(principale_->x() - 20, principale_->y());
    FrmCartoucheLevel::TimerDeplacement_Timer();
    EXPECT_EQ(f->pos(), ouverte + QPoint(20, 10));
    PbBQuitterApplication = false;
}

TEST_F(LevelTest, Close_UnloadsTheWindow)
{
    basculer(4);
    FrmCartoucheLevel::instance()->close();
    // The window goes when its deferred deletion runs.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(FrmCartoucheLevel::Charge());
    EXPECT_FALSE(PbBFrmCartoucheLevelOuverte);
    EXPECT_FALSE(FrmCartoucheLevel::TimerDeplacement()->isActive());
}
