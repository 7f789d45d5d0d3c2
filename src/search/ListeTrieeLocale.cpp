#include "search/ListeTrieeLocale.h"

#include <algorithm>

#include "common/Lib_Public.h"

QLocale LocaleDeTri()
{
    // Many machines run on the C locale, whose order is that of the code points: "Étoile" would
    // come after "Voyage". The titles are French, so French order stands in for it and accented
    // letters sort with their letter on any machine.
    const QLocale utilisateur;
    if (utilisateur.language() == QLocale::C)
        return QLocale(QLocale::French, QLocale::France);
    return utilisateur;
}

ListeTrieeLocale::ListeTrieeLocale() : collateur_(LocaleDeTri())
{
    collateur_.setCaseSensitivity(Qt::CaseInsensitive);
    // Digits are compared as characters, as a list box does.
    collateur_.setNumericMode(false);
}

void ListeTrieeLocale::AddItem(const QString& sLigne)
{
    const auto position =
        std::upper_bound(lignes_.begin(), lignes_.end(), sLigne,
                         [this](const QString& a, const QString& b) { return collateur_.compare(a, b) < 0; });
    lignes_.insert(position, sLigne);
}

int32_t TrouverLigneExacte(const ListeLignes& liste, const QString& sTexte)
{
    const QStringList& lignes = liste.lignes();
    for (qsizetype i = 0; i < lignes.size(); ++i)
        if (lignes[i].compare(sTexte, Qt::CaseInsensitive) == 0)
            return static_cast<int32_t>(i);
    return -1;
}
