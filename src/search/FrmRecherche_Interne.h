// What the search window's files share among themselves (not used outside src/search).
#pragma once

#include <cstdint>

#include <QColor>
#include <QString>

class QWidget;

namespace RechercheInterne {

// The nine kinds: code ("Mus" ...), caption, icon, and code prefix of titles and categories.
struct Genre {
    const char* code;
    const char* libelle;
    int icone;
    const char* prefixe;  // "" for Musique ("000" to "999")
};
extern const Genre kGenres[9];
// The kind index 0..8 of a title code from its first three characters, -1 when it has none.
int GenreCodeTitre(const QString& sCode);

// Colours of a slot of the colour table, background and text.
QColor CouleurFond(int nSlot);
QColor CouleurTexte(int nSlot);

// The hourglass over the program, without handling events (a scan returns to the event loop
// between its chunks instead).
void SablierOn();
void SablierOff();

// The message "Vous ne pouvez pas sélectionner des titres quand vous êtes sur l'onglet conducteur."
void MessageOngletConducteur();
// The caption of the cart wall, the title of the search window's boxes.
QString TitreBoites();

// The music log's refusal text.
extern const QString kMessageConducteur;

}  // namespace RechercheInterne
