// The length of a text that comes from outside (a stream's tags, a sound file's tags, a title of a
// bank or of the database) is bounded before anything lays it out: a label fits its text by measuring
// it again at each font size, and a text box wraps it whole, so a megabyte of title would hold the
// interface thread for seconds or minutes. No label or tag line of the program shows more than a few
// hundred characters anyway.
//
// Threads: any.
#pragma once

#include <QString>

namespace TexteBorne {

// The most characters a title, an artist or a tag line keeps for showing.
constexpr qsizetype kLongueurMax = 256;

// The text cut to at most `longueur` UTF-16 units, between two characters as the reader sees them:
// a pair of surrogates, or a letter and its accents, is never split. A shorter text is returned as
// it is.
QString couper(const QString& texte, qsizetype longueur = kLongueurMax);

}  // namespace TexteBorne
