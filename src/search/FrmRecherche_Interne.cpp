/*
 * Gives the search code its common tools: the table of kinds with its lookup by title code, the
 * slot colours, the wait pointer and the music log's refusal box. Colours are read from the
 * current settings at each call, so a change shows at the next one. The one state kept here is
 * g_sablier, which ties SablierOn to SablierOff.
 */
#include "search/FrmRecherche_Interne.h"

#include <QApplication>

#include "carts/MurCartouches.h"
#include "common/VbMsgBox.h"
#include "common/WinColor.h"
#include "settings/Reglages.h"

namespace RechercheInterne {

const Genre kGenres[9] = {
    {"Mus", "Musique", 2, ""},     {"Jin", "Jingle", 7, "JIN"},      {"Lin", "Liner", 7, "LIN"},
    {"Rub", "Rubrique", 3, "RUB"}, {"Inf", "Information", 4, "INF"}, {"Emi", "Emission", 5, "EMI"},
    {"Ann", "Annonce", 6, "ANN"},  {"Chr", "Chronique", 3, "CHR"},   {"Spe", "Speak", 7, "SPE"}};

const QString kMessageConducteur =
    QStringLiteral("Vous ne pouvez pas sélectionner des titres quand vous êtes sur l'onglet conducteur.");

namespace {
bool g_sablier = false;
}

int GenreCodeTitre(const QString& sCode)
{
    const QString prefixe = sCode.left(3);
    // Compared as text: "01200345" gives "012" and so kind 0, "JIN00012" gives 1. The loop starts
    // at 1 because kind 0 has an empty prefix.
    if (prefixe.size() == 3 && prefixe >= QStringLiteral("000") && prefixe <= QStringLiteral("999"))
        return 0;
    for (int k = 1; k < 9; ++k)
        if (prefixe == QLatin1String(kGenres[k].prefixe))
            return k;
    return -1;
}

QColor CouleurFond(int nSlot)
{
    return WinColor::toQColor(Reglages::Courants().couleurs[static_cast<size_t>(nSlot)].fond);
}

QColor CouleurTexte(int nSlot)
{
    return WinColor::toQColor(Reglages::Courants().couleurs[static_cast<size_t>(nSlot)].texte);
}

void SablierOn()
{
    // Qt stacks override cursors. The flag keeps one entry at most, so repeated calls need a
    // single SablierOff, and a SablierOff too many does nothing.
    if (!g_sablier)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    g_sablier = true;
}

void SablierOff()
{
    if (g_sablier)
        QApplication::restoreOverrideCursor();
    g_sablier = false;
}

QString TitreBoites()
{
    return MurCartouches::instance()->Caption();
}

void MessageOngletConducteur()
{
    Vb::MsgBox(kMessageConducteur, Vb::vbExclamation + Vb::vbOKOnly + Vb::vbMsgBoxSetForeground,
               TitreBoites());
}

}  // namespace RechercheInterne
