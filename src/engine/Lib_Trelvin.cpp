/*
 * Divides a cart index by 6 for its column and builds the label from it: 13 gives column 2, row 2,
 * so "C2".
 */
#include "engine/Lib_Trelvin.h"

namespace Lib_Trelvin {

int16_t DetermineNoCol(int16_t nCartouche)
{
    if (nCartouche < 0 || nCartouche > 23)
        return 0;
    return static_cast<int16_t>(nCartouche / 6);
}

QString LibNoCart(int16_t nCartouche)
{
    const int16_t colonne = DetermineNoCol(nCartouche);
    const int ligne = (nCartouche < 0 || nCartouche > 23) ? 0 : nCartouche - 6 * colonne + 1;
    return QChar(u'A' + colonne) + QString::number(ligne);
}

}  // namespace Lib_Trelvin
