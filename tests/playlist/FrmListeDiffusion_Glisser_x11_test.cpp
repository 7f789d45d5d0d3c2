// A real drag of a slot onto a cart of the wall, on the X display: the platform's drag runs its own
// loop, fed by the mouse.
#include <QTimer>
#include <QWindow>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include "ListeFixture.h"

// The press and the move on a slot's title start a real drag; released over a cart of the wall,
// the cart takes a copy of the record and the slot stays as it was.
TEST_F(ListeTest, RealDrag_FromASlotOntoACartCopiesTheSlot)
{
    Frm_Main* mur = fenetre();
    mur->move(0, 0);
    mur->show();
    FrmListeDiffusion::Afficher();
    liste()->move(1500, 0);
    remplir(0, QStringLiteral("a.wav"), 2000, QStringLiteral("Glisse"));
    ASSERT_EQ(statutLD(0), QStringLiteral("1"));
    QWidget* source = liste()->LabelCartoucheTitre[0];
    QWidget* cible = mur->PictureCartouche[4];
    ASSERT_TRUE(QTest::qWaitForWindowExposed(mur));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(liste()));

    bool lache = false;
    // Once the drag runs its own loop, the mouse goes to the cart and is released there.
    QTimer::singleShot(50, [&] {
        const QPoint centre = cible->rect().center();
        QWindow* fenetreMur = mur->windowHandle();
        const QPoint local = fenetreMur->mapFromGlobal(cible->mapToGlobal(centre));
        QTest::mouseMove(fenetreMur, local);
        QTest::mouseMove(fenetreMur, local + QPoint(1, 1));
        QTest::mouseRelease(fenetreMur, Qt::LeftButton, Qt::NoModifier, local + QPoint(1, 1));
        lache = true;
    });
    for (auto [type, x] : {std::pair{QEvent::MouseButtonPress, 5}, std::pair{QEvent::MouseMove, 40}}) {
        QMouseEvent e(type, QPointF(x, 5), source->mapToGlobal(QPointF(x, 5)), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
        QApplication::sendEvent(source, &e);
    }
    QTRY_VERIFY_WITH_TIMEOUT(lache, 5000);
    moteur::pomper();
    EXPECT_TRUE(PbSDragSource.isEmpty());
    EXPECT_EQ(moteur::statut(4), QStringLiteral("1"));
    EXPECT_EQ(Cartouches[4].SongLib, QStringLiteral("Glisse"));
    EXPECT_EQ(statutLD(0), QStringLiteral("1"));
    EXPECT_EQ(CartouchesLD[0].SongLib, QStringLiteral("Glisse"));
    mur->hide();
}
