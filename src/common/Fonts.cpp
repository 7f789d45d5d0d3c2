/*
 * Registers fallback families with Qt, which uses them only when the named font is missing; an
 * installed original still wins.
 */
#include "common/Fonts.h"

#include <QFont>

namespace Fonts {

void installSubstitutions()
{
    QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
    QFont::insertSubstitution(QStringLiteral("Arial Narrow"), QStringLiteral("Liberation Sans Narrow"));
    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"));
}

}  // namespace Fonts
