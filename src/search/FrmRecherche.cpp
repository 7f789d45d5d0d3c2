#include "search/FrmRecherche.h"

bool PbBFrmRechercheOuverte = false;

FrmRecherche* FrmRecherche::instance()
{
    static FrmRecherche* fenetre = new FrmRecherche();
    return fenetre;
}

FrmRecherche::FrmRecherche()
{
    setObjectName(QStringLiteral("FrmRecherche"));
    setWindowTitle(QStringLiteral("Recherche"));
    PbBFrmRechercheOuverte = true;
}

void FrmRecherche::Resize()
{
    // The window has no content to lay out yet.
}
