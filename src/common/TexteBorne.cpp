#include "common/TexteBorne.h"

#include <algorithm>

#include <QTextBoundaryFinder>

namespace TexteBorne {

QString couper(const QString& texte, qsizetype longueur)
{
    if (texte.size() <= longueur)
        return texte;
    if (longueur <= 0)
        return QString();
    // The boundary at the cut depends only on the characters around it: the finder reads a little
    // beyond it, never the whole text.
    const qsizetype fenetre = std::min(texte.size(), longueur + 64);
    QTextBoundaryFinder limites(QTextBoundaryFinder::Grapheme, texte.constData(), fenetre);
    limites.setPosition(longueur);
    qsizetype fin = longueur;
    if (!limites.isAtBoundary())
        fin = std::max<qsizetype>(0, limites.toPreviousBoundary());
    return texte.left(fin);
}

}  // namespace TexteBorne
