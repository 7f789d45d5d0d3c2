// The result columns rearranged by the user's mouse on the X server: a header dragged with the
// pointer lands where it is dropped, the first column and the first place included, in every
// list; list 0's arrangement is what the window writes back at its unload.
#include <QProcess>
#include <QWindow>

#include "RechercheFixture.h"
#include "support/Attente.h"

namespace {

// Runs xdotool and handles the window's events while it moves the pointer.
void xdotool(const QStringList& arguments)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), arguments);
    ASSERT_TRUE(p.waitForStarted(borne(5000)));
    ASSERT_TRUE(attendre([&] { return p.state() == QProcess::NotRunning; }, 15000));
    // The last motion and the release are still on their way.
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Presses the header of column nColonne, moves it to the point x of the screen (on the header's
// line) and releases it there.
void glisserEntete(QHeaderView* entete, int nColonne, int x)
{
    const QPoint depart = entete->mapToGlobal(QPoint(
        entete->sectionViewportPosition(nColonne) + entete->sectionSize(nColonne) / 2, entete->height() / 2));
    auto n = [](int v) { return QString::number(v); };
    xdotool({QStringLiteral("mousemove"), n(depart.x()), n(depart.y()), QStringLiteral("mousedown"),
             QStringLiteral("1"), QStringLiteral("sleep"), QStringLiteral("0.1"), QStringLiteral("mousemove"),
             n(depart.x() + (x > depart.x() ? 20 : -20)), n(depart.y()), QStringLiteral("sleep"),
             QStringLiteral("0.1"), QStringLiteral("mousemove"), n(x), n(depart.y()), QStringLiteral("sleep"),
             QStringLiteral("0.1"), QStringLiteral("mouseup"), QStringLiteral("1")});
}

// The header texts from left to right, as the list shows them.
QStringList entetes(QHeaderView* entete)
{
    QStringList textes;
    int precedente = -1;
    for (int x = 0; x < entete->width(); x += 4) {
        const int colonne = entete->logicalIndexAt(x);
        if (colonne >= 0 && colonne != precedente)
            textes << entete->model()->headerData(colonne, Qt::Horizontal).toString();
        precedente = colonne;
    }
    return textes;
}

}  // namespace

class ColonnesX11Test : public RechercheTest {
public:
    void SetUp() override
    {
        RechercheTest::SetUp();
        rech()->move(0, 0);
        rech()->resize(1158, 300);
        rech()->show();
        ASSERT_TRUE(attendre([&] { return rech()->windowHandle() && rech()->windowHandle()->isExposed(); }));
    }

    void TearDown() override
    {
        rech()->hide();
        RechercheTest::TearDown();
    }
};

TEST_F(ColonnesX11Test, DraggedHeadersLandWhereDroppedAndList0IsWrittenBack)
{
    for (int n = 0; n < 6; ++n) {
        SCOPED_TRACE(n);
        rech()->SftTabsLV->setCurrentIndex(n);
        QHeaderView* e = rech()->ListViewMainTitres[static_cast<size_t>(n)]->header();
        ASSERT_TRUE(attendre([&] { return e->isVisible(); }));
        // "Durée", the first column, dropped on the right half of "Artiste": it takes its place.
        glisserEntete(
            e, 0, e->mapToGlobal(QPoint(e->sectionViewportPosition(2) + e->sectionSize(2) * 3 / 4, 0)).x());
        EXPECT_EQ(entetes(e), QStringList({"Titre", "Artiste", "Durée", "Catégorie/Sujet", "Id"}));
        // "Artiste" dropped on the left half of the first header: it becomes the first.
        glisserEntete(e, 2, e->mapToGlobal(QPoint(e->sectionViewportPosition(1) + 5, 0)).x());
        EXPECT_EQ(entetes(e), QStringList({"Artiste", "Titre", "Durée", "Catégorie/Sujet", "Id"}));
        if (n == 0) {
            // The other lists are arranged otherwise: only list 0 is written back.
            glisserEntete(e, 4, e->mapToGlobal(QPoint(e->sectionViewportPosition(3) + 5, 0)).x());
            EXPECT_EQ(entetes(e), QStringList({"Artiste", "Titre", "Durée", "Id", "Catégorie/Sujet"}));
        }
    }
    FrmRecherche::Decharger(1);
    EXPECT_EQ(Lib_Systeme::LectureIni(FrmSetup::FichierSettings(), QStringLiteral("Recherche"),
                                      QStringLiteral("ColPos"), QString()),
              QStringLiteral("0302010504"));
}
