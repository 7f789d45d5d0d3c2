// Real drags on the X display: a slot onto a cart of the wall, and slots onto slots with the
// pointer of the display moved by XTest (xdotool); the platform's drag runs its own loop, fed by the
// mouse.
#include <QProcess>
#include <QTimer>
#include <QWindow>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include "ListeFixture.h"
#include "support/Attente.h"

namespace {

// Runs xdotool with the events of the test program handled meanwhile (a drag it starts runs in this
// program); true when it ended well.
bool xdotool(const QStringList& arguments)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), arguments);
    return attendre([&] { return p.state() == QProcess::NotRunning; }, 20000) &&
           p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

QStringList aller(QPoint p)
{
    return {QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y()),
            QStringLiteral("sleep"), QStringLiteral("0.2")};
}

}  // namespace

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

// The origin of a slot drag is the slot where the button went down, even when the pointer is over
// another slot by the time the drag starts: a press near the lower edge of A4 dragged down over A5
// onto A6 swaps A4 and A6; one fast move from A1 onto A3 swaps A1 and A3. A2 and A5 stay.
TEST_F(ListeTest, RealDrag_TheOriginIsTheSlotWhereThePressBegan)
{
    FrmListeDiffusion::Afficher();
    liste()->move(0, 0);
    for (int k = 0; k < 6; ++k)
        remplir(k, QStringLiteral("s%1.wav").arg(k), 2000, QStringLiteral("A%1").arg(k + 1));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(liste()));
    const auto ecran = [](int k, QPoint p) { return liste()->PictureCartouche[n(k)]->mapToGlobal(p); };
    const auto centre = [&](int k) { return ecran(k, liste()->PictureCartouche[n(k)]->rect().center()); };
    const auto titres = [] {
        QStringList t;
        for (size_t k = 0; k < 6; ++k)
            t << CartouchesLD[k].SongLib;
        return t.join(u' ');
    };

    // A4 pressed 3 pixels above its lower edge, the pointer moved down over A5, then onto A6.
    const QWidget* a4 = liste()->PictureCartouche[3];
    const QPoint bord = ecran(3, QPoint(a4->width() / 2, a4->height() - 3));
    ASSERT_TRUE(xdotool(aller(bord) + QStringList{QStringLiteral("mousedown"), QStringLiteral("1")} +
                        aller(bord + QPoint(0, 14)) + aller(centre(4)) + aller(centre(5)) +
                        QStringList{QStringLiteral("mouseup"), QStringLiteral("1")}));
    ASSERT_TRUE(attendre([&] { return titres() != QStringLiteral("A1 A2 A3 A4 A5 A6"); }));
    moteur::pomper();
    EXPECT_EQ(titres(), QStringLiteral("A1 A2 A3 A6 A5 A4"));
    EXPECT_TRUE(PbSDragSource.isEmpty());

    // From the middle of A1, one move to the middle of A3, released there.
    ASSERT_TRUE(xdotool(aller(centre(0)) + QStringList{QStringLiteral("mousedown"), QStringLiteral("1")} +
                        aller(centre(2)) + QStringList{QStringLiteral("mouseup"), QStringLiteral("1")}));
    ASSERT_TRUE(attendre([&] { return titres() != QStringLiteral("A1 A2 A3 A6 A5 A4"); }));
    moteur::pomper();
    EXPECT_EQ(titres(), QStringLiteral("A3 A2 A1 A6 A5 A4"));
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(statutLD(k), QStringLiteral("1")) << k;
    EXPECT_TRUE(PbSDragSource.isEmpty());
}
