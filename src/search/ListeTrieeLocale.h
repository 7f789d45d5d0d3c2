// A hidden list box with sorting on: the search window stages its rows here so that they come back
// in the alphabetical order of the user's locale, letters compared without regard to case. Equal
// lines keep the order they were added in.
#pragma once

#include <cstdint>

#include <QCollator>
#include <QLocale>
#include <QStringList>

// The locale the search lists sort by: the user's, or French where the system's says nothing about
// letters (C or POSIX).
QLocale LocaleDeTri();

class ListeTrieeLocale {
public:
    ListeTrieeLocale();

    void AddItem(const QString& sLigne);
    int32_t ListCount() const { return static_cast<int32_t>(lignes_.size()); }
    // An index outside the list gives an empty text.
    QString List(int32_t index) const { return lignes_.value(index); }
    void Clear() { lignes_.clear(); }
    const QStringList& lignes() const { return lignes_; }

private:
    QCollator collateur_;
    QStringList lignes_;
};

class ListeLignes;

// The index of the first line equal to the text as a whole, letters compared without regard to
// case (the list box's exact search); -1 when none is.
int32_t TrouverLigneExacte(const ListeLignes& liste, const QString& sTexte);
