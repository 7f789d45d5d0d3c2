#include "common/PremierDessin.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

#include <QBackingStore>
#include <QImage>
#include <QWidget>

namespace PremierDessin {

namespace {
// Linux 5.14 and later; older systems refuse it and the pages come one by one as before.
#ifdef MADV_POPULATE_WRITE
constexpr int kRemplirEnEcriture = MADV_POPULATE_WRITE;
#else
constexpr int kRemplirEnEcriture = 23;
#endif
}  // namespace

void preparer(QWidget* fenetre)
{
    if (!fenetre || !fenetre->isWindow() || !fenetre->isVisible())
        return;
    QBackingStore* picture = fenetre->backingStore();
    if (!picture)
        return;
    // The size the first paint would give it: that paint then finds it made.
    if (picture->size() != fenetre->size())
        picture->resize(fenetre->size());
    QPaintDevice* support = picture->paintDevice();
    if (!support || support->devType() != QInternal::Image)
        return;
    QImage* image = static_cast<QImage*>(support);
    if (image->isNull() || image->sizeInBytes() <= 0)
        return;
    const auto page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto debut = reinterpret_cast<uintptr_t>(image->constBits());
    const uintptr_t premiere = debut & ~(page - 1);
    const uintptr_t fin = debut + static_cast<uintptr_t>(image->sizeInBytes());
    ::madvise(reinterpret_cast<void*>(premiere), fin - premiere, kRemplirEnEcriture);
}

}  // namespace PremierDessin
