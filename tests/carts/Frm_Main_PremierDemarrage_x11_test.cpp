// A new user's first start on a 1920 x 1080 X display: no settings and no saved place. The wall
// comes up whole and inside the screen, disabled toolbar buttons are drawn as disabled, and the
// about box opens centred on the wall with every line readable. The tests run in order on one
// program.
#include <functional>

#include <QAction>
#include <QApplication>
#include <QDate>
#include <QImage>
#include <QLabel>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>
#include <QToolButton>
#include <QWindow>

#include <gtest/gtest.h>

#include "carts/FrmAbout.h"
#include "carts/Frm_Main.h"
#include "engine/MoteurFixture.h"
#include "support/Attente.h"
#include "support/MaisonPrivee.h"

namespace {

// The darkest grey of a control as it is drawn: its text, for a button.
int plusSombre(QWidget* controle)
{
    const QImage image = controle->grab().toImage();
    int minimum = 255;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            minimum = std::min(minimum, qGray(image.pixel(x, y)));
    return minimum;
}

class PremierDemarrage : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        maison_ = new QTemporaryDir();
        maisonPrivee(maison_->path());
        player::NullAudio::use(moteur::peripheriquesParDefaut());
        Frm_Main::SetFinProcessus([] {});
        Frm_Main::instance()->Demarrer();
    }

    static QTemporaryDir* maison_;
};
QTemporaryDir* PremierDemarrage::maison_ = nullptr;

}  // namespace

TEST_F(PremierDemarrage, TheWholeWallIsOnTheScreenWithItsTwentyFourCarts)
{
    Frm_Main* m = Frm_Main::instance();
    ASSERT_TRUE(attendre([m] { return m->windowHandle() && m->windowHandle()->isExposed(); }));
    const QRect ecran = m->screen()->availableGeometry();
    ASSERT_EQ(ecran.size(), QSize(1920, 1080));
    EXPECT_TRUE(ecran.contains(m->frameGeometry()))
        << m->frameGeometry().width() << "x" << m->frameGeometry().height();
    // A never-saved window opens in the top-left corner.
    EXPECT_EQ(m->frameGeometry().topLeft(), ecran.topLeft());
    // Nothing of a cart is cut by its column frame or by the window's edge: every panel, which
    // holds all of its cart's controls, is wholly visible.
    for (QLabel* panneau : m->PictureCartouche) {
        EXPECT_TRUE(panneau->isVisible()) << panneau->objectName().toStdString();
        EXPECT_EQ(panneau->visibleRegion().boundingRect(), panneau->rect())
            << panneau->objectName().toStdString();
    }
}

TEST_F(PremierDemarrage, ToolbarButtonsAreDrawnGreyWhenDisabledAndBlackWhenLive)
{
    Frm_Main* m = Frm_Main::instance();
    int vus = 0;
    for (QToolButton* bouton : m->PushButtonMenu) {
        if (!bouton->isVisible())
            continue;
        ++vus;
        const bool actif = bouton->isEnabled();
        const int tel = plusSombre(bouton);
        bouton->setEnabled(!actif);
        const int autre = plusSombre(bouton);
        bouton->setEnabled(actif);
        const int vivant = actif ? tel : autre;
        const int inerte = actif ? autre : tel;
        EXPECT_LT(vivant, 60) << bouton->text().toStdString();
        EXPECT_GT(inerte, 90) << bouton->text().toStdString();
    }
    EXPECT_GE(vus, 4);
}

TEST_F(PremierDemarrage, AboutBox_CentredOnTheWallWithEveryLineWhole)
{
    Frm_Main* m = Frm_Main::instance();
    m->MnuAPropos->trigger();
    FrmAbout* apropos = FrmAbout::instance();
    ASSERT_TRUE(
        attendre([apropos] { return apropos->windowHandle() && apropos->windowHandle()->isExposed(); }));
    const QPoint ecart = apropos->frameGeometry().center() - m->frameGeometry().center();
    EXPECT_LE(ecart.manhattanLength(), 2) << ecart.x() << "," << ecart.y();
    for (QLabel* ligne : {apropos->lblTitle, apropos->lblVersion, apropos->LabelCopyRight, apropos->Label1}) {
        EXPECT_FALSE(ligne->text().isEmpty()) << ligne->objectName().toStdString();
        EXPECT_GE(ligne->width(), ligne->sizeHint().width()) << ligne->objectName().toStdString();
        EXPECT_LE(ligne->geometry().right(), apropos->rect().right()) << ligne->objectName().toStdString();
    }
    EXPECT_TRUE(apropos->LabelCopyRight->text().contains(QString::number(QDate::currentDate().year())));
    apropos->cmdOK_Click();
}
