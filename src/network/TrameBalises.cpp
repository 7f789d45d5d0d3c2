/*
 * Holds the reception state and hands each new text to the listeners of Change.
 */
#include "network/TrameBalises.h"

namespace TrameBalises {

EtatReceptionUDP& Etat()
{
    static EtatReceptionUDP etat;
    return etat;
}

SignauxRemise* Signaux()
{
    static SignauxRemise* signaux = new SignauxRemise();
    return signaux;
}

void Remettre(int Index, const QString& sTexte, const QHostAddress& origine)
{
    if (Index < 0 || Index >= static_cast<int>(kNbRemises))
        return;
    RemiseUDP& remise = Etat().Remises[static_cast<size_t>(Index)];
    // Stored before the repeat test, so a repeated text from another sender still updates the
    // origin.
    remise.origine = origine;
    if (remise.texte == sTexte)
        return;
    remise.texte = sTexte;
    emit Signaux()->Change(Index);
}

}  // namespace TrameBalises
