/*
 * Asks for the peak levels that steer a normalisation and checks them before letting the window
 * go. Both buttons merely hide the window, so its fields keep their last texts for the command to
 * read afterwards. PbIUserResponse is set to 2 before a showing and becomes 1 when all three texts
 * pass.
 */
#include "editor/FrmEditorNormalize.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

FrmEditorNormalize::FrmEditorNormalize()
    : FenetreEditeur(QStringLiteral("FrmEditorNormalize"), QStringLiteral("Normalisation"))
{
    auto* grille = new QGridLayout(this);
    TextNormalizeTarget = Texte(QStringLiteral("TextNormalizeTarget"), QStringLiteral("98"));
    TextNormalizeBelow = Texte(QStringLiteral("TextNormalizeBelow"), QStringLiteral("85"));
    TextNormalizeAbove = Texte(QStringLiteral("TextNormalizeAbove"), QStringLiteral("99"));
    CheckRemoveDC = new QCheckBox(QStringLiteral("Supprimer le DC Offset"), this);
    CheckRemoveDC->setObjectName(QStringLiteral("CheckRemoveDC"));
    grille->addWidget(new QLabel(QStringLiteral("Normaliser à"), this), 0, 0);
    grille->addWidget(TextNormalizeTarget, 0, 1);
    grille->addWidget(new QLabel(QStringLiteral("%"), this), 0, 2);
    grille->addWidget(new QLabel(QStringLiteral("Seulement si le niveau du Peak est"), this), 1, 0, 1, 3);
    grille->addWidget(new QLabel(QStringLiteral("Sous"), this), 2, 0);
    grille->addWidget(TextNormalizeBelow, 2, 1);
    grille->addWidget(new QLabel(QStringLiteral("%"), this), 2, 2);
    grille->addWidget(new QLabel(QStringLiteral("Ou au dessus"), this), 3, 0);
    grille->addWidget(TextNormalizeAbove, 3, 1);
    grille->addWidget(new QLabel(QStringLiteral("%"), this), 3, 2);
    grille->addWidget(CheckRemoveDC, 4, 0, 1, 3);
    BoutonsAbandonnerOk();
    grille->addWidget(CommandCancel, 5, 0);
    grille->addWidget(CommandOK, 5, 1, 1, 2);
    Figer();
}

void FrmEditorNormalize::CommandOK_Click()
{
    // The command reads these texts once the window is hidden: each must read as a number, and a
    // target of 0 % or less would silence the range.
    for (QLineEdit* texte : {TextNormalizeTarget, TextNormalizeBelow, TextNormalizeAbove}) {
        float valeur = 0.0f;
        // The fields are tested in the order target, below, above, and the first bad one ends the
        // handler before Cacher is reached.
        if (!LireDecimal(texte->text(), valeur)) {
            Refuser(texte, kMessageNumerique());
            return;
        }
        // The floor applies to the target alone: "0" passes in TextNormalizeBelow but is refused
        // as a target. valeur is meaningful here because LireDecimal has just succeeded.
        if (texte == TextNormalizeTarget && valeur <= 0.0f) {
            Refuser(texte, QStringLiteral("Vous devez saisir une valeur supérieure à 0"));
            return;
        }
    }
    // Set after the loop, so 1 means that the three texts were read as numbers.
    PbIUserResponse = 1;
    Cacher();
}

void FrmEditorNormalize::CommandCancel_Click()
{
    PbIUserResponse = 2;
    Cacher();
}
