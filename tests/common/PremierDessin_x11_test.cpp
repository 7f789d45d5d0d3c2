// A window's picture made ready before its first paint, on the X display: its memory is all in
// place at once, and the window is then drawn as it would be without it.
#include <sys/mman.h>
#include <unistd.h>

#include <vector>

#include <QApplication>
#include <QBackingStore>
#include <QImage>
#include <QPalette>
#include <QPixmap>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include "common/PremierDessin.h"
#include "support/Attente.h"

namespace {

// The share of the picture's memory pages that are in memory.
double partEnMemoire(QWidget& fenetre)
{
    QPaintDevice* support = fenetre.backingStore()->paintDevice();
    if (!support || support->devType() != QInternal::Image)
        return -1;
    const QImage* image = static_cast<QImage*>(support);
    const auto page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto debut = reinterpret_cast<uintptr_t>(image->constBits()) & ~(page - 1);
    const uintptr_t fin = reinterpret_cast<uintptr_t>(image->constBits()) + image->sizeInBytes();
    std::vector<unsigned char> etat((fin - debut + page - 1) / page);
    if (::mincore(reinterpret_cast<void*>(debut), fin - debut, etat.data()) != 0)
        return -1;
    size_t presentes = 0;
    for (unsigned char e : etat)
        presentes += e & 1;
    return static_cast<double>(presentes) / static_cast<double>(etat.size());
}

}  // namespace

TEST(PremierDessin, TheWholePictureIsInMemoryBeforeTheFirstPaintAndTheWindowIsDrawnAsBefore)
{
    QWidget fenetre;
    fenetre.setAutoFillBackground(true);
    QPalette palette = fenetre.palette();
    palette.setColor(QPalette::Window, QColor(200, 30, 40));
    fenetre.setPalette(palette);
    fenetre.resize(900, 600);
    fenetre.show();

    PremierDessin::preparer(&fenetre);
    ASSERT_NE(fenetre.backingStore(), nullptr);
    EXPECT_EQ(fenetre.backingStore()->size(), fenetre.size());
    EXPECT_DOUBLE_EQ(partEnMemoire(fenetre), 1.0);

    // Drawn on the display in its own colour.
    ASSERT_TRUE(attendre([&] { return fenetre.windowHandle() && fenetre.windowHandle()->isExposed(); }));
    QColor vu;
    ASSERT_TRUE(attendre([&] {
        const QImage ecran = fenetre.screen()->grabWindow(fenetre.winId(), 450, 300, 1, 1).toImage();
        vu = ecran.isNull() ? QColor() : ecran.pixelColor(0, 0);
        return vu == QColor(200, 30, 40);
    }));
    EXPECT_EQ(vu, QColor(200, 30, 40));
}

TEST(PremierDessin, AHiddenWindowOrNoneIsLeftAlone)
{
    PremierDessin::preparer(nullptr);
    QWidget cachee;
    cachee.resize(300, 200);
    PremierDessin::preparer(&cachee);
    EXPECT_TRUE(cachee.backingStore() == nullptr || cachee.backingStore()->size() != cachee.size());
}
