#include "common/Lib_Look.h"

int32_t PbIStyleLook = 0;

namespace Lib_Look {
QString DossierSkins() { return {}; }
QString CheminSkin() { return {}; }
void InitGeneralLook(int32_t) { PbIStyleLook = 15; }
void LookFenetre(QWidget*) {}
QString TypeControle(const QWidget*) { return {}; }
}  // namespace Lib_Look
