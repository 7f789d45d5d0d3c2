// The hand-over through real windows on the X server: a press on a row and its release, which Qt
// gives to the list, reach the control under the pointer: a cart completes the hand-over, the
// list itself cancels it, any other control leaves it armed.
#include <QApplication>
#include <QMouseEvent>
#include <QWindow>

#include "RechercheFixture.h"
#include "support/Attente.h"

class GlisserX11Test : public RechercheTest {
public:
    void SetUp() override
    {
        RechercheTest::SetUp();
        Frm_Main* m = Frm_Main::instance();
        m->move(0, 0);
        m->show();
        rech()->move(0, 0);
        rech()->resize(1158, 300);
        rech()->show();
        ajouterRangee(rech()->ListViewMainTitres[0], {{}, {}, {}, {}, QStringLiteral("00000001")});
        ASSERT_TRUE(attendre([&] {
            return m->windowHandle() && m->windowHandle()->isExposed() && rech()->windowHandle() &&
                   rech()->windowHandle()->isExposed();
        }));
    }

    void TearDown() override
    {
        rech()->hide();
        RechercheTest::TearDown();
    }

    // Press on the row, release at a point of the screen: both events go to the list's viewport,
    // as Qt delivers them.
    static void glisserVers(const QPoint& global)
    {
        ListeTitres* l = rech()->ListViewMainTitres[0];
        QWidget* vue = l->viewport();
        const QPoint depart = l->RectRangee(0).center();
        QMouseEvent appui(QEvent::MouseButtonPress, depart, vue->mapToGlobal(depart), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(vue, &appui);
        QMouseEvent relache(QEvent::MouseButtonRelease, vue->mapFromGlobal(global), global, Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(vue, &relache);
        moteur::pomper();
    }

    static QPoint centre(QWidget* w) { return w->mapToGlobal(w->rect().center()); }
};

TEST_F(GlisserX11Test, ReleaseGoesToTheControlUnderThePointer)
{
    Frm_Main* m = Frm_Main::instance();
    // A cart that the search window does not cover: a release over it completes the hand-over.
    int cible = -1;
    for (int c = 23; c >= 0 && cible < 0; --c) {
        QWidget* panneau = m->PictureCartouche[static_cast<size_t>(c)];
        for (QWidget* w = QApplication::widgetAt(centre(panneau)); w; w = w->parentWidget())
            if (w == panneau)
                cible = c;
    }
    ASSERT_GE(cible, 0);
    glisserVers(centre(m->PictureCartouche[static_cast<size_t>(cible)]));
    EXPECT_FALSE(DragDropTitre);
    EXPECT_EQ(Cartouches[static_cast<size_t>(cible)].SongId, QStringLiteral("00000001"));

    // Over the list itself: cancelled.
    glisserVers(centre(rech()->ListViewMainTitres[0]->viewport()));
    EXPECT_FALSE(DragDropTitre);
    EXPECT_NE(rech()->cursor().shape(), Qt::BitmapCursor);

    // Over a control that is no target and no cancel point: still armed, the pointer kept; a
    // later release on a cart completes it.
    glisserVers(centre(rech()->CheckPurger));
    EXPECT_TRUE(DragDropTitre);
    EXPECT_EQ(rech()->cursor().shape(), Qt::BitmapCursor);
    m->PictureCartouche_MouseUp(0, 1, 0, 0, 0);
    moteur::pomper();
    EXPECT_FALSE(DragDropTitre);
    EXPECT_EQ(Cartouches[0].SongId, QStringLiteral("00000001"));
}
