/*
 * Collects two whole numbers and a tick box, and hands them back through static fields when "Ok"
 * finds both numbers in range. AvantAffichage sets the answer to 2 beforehand, so a window that
 * goes away without a successful "Ok" reads as cancelled. The value fields count only when
 * PbIUserResponse is 1.
 */
#include "editor/FrmEditorDeClick.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

FrmEditorDeClick::FrmEditorDeClick()
    : FenetreEditeur(QStringLiteral("FrmEditorDeClick"), QStringLiteral("Retirer les Pops et les Clicks"))
{
    auto* grille = new QGridLayout(this);
    TextSensitivity = Texte(QStringLiteral("TextSensitivity"), QStringLiteral("99"));
    TextGroupSensitivity = Texte(QStringLiteral("TextGroupSensitivity"), QStringLiteral("0"));
    CheckRecoverPitch = new QCheckBox(QStringLiteral("Restauration des pitch endommagés"), this);
    CheckRecoverPitch->setObjectName(QStringLiteral("CheckRecoverPitch"));
    CheckRecoverPitch->setChecked(true);
    BoutonsAbandonnerOk();
    grille->addWidget(new QLabel(QStringLiteral("Sensibilité"), this), 0, 0);
    grille->addWidget(TextSensitivity, 0, 1);
    grille->addWidget(
        new QLabel(QStringLiteral("Valeur de 0 à 100, 0 = non actif, 100 = sensibilité maximale"), this), 1,
        0, 1, 2);
    grille->addWidget(new QLabel(QStringLiteral("Regroupement"), this), 2, 0);
    grille->addWidget(TextGroupSensitivity, 2, 1);
    grille->addWidget(
        new QLabel(QStringLiteral("Valeur de 0 à 100, 0 = non actif, 100 = regroupement max"), this), 3, 0, 1,
        2);
    grille->addWidget(CheckRecoverPitch, 4, 0, 1, 2);
    grille->addWidget(CommandCancel, 5, 0);
    grille->addWidget(CommandOK, 5, 1);
    CentrerSurEditeur();
    Figer();
}

void FrmEditorDeClick::Initialiser()
{
    BoiteNombre(TextSensitivity);
    BoiteNombre(TextGroupSensitivity);
}

void FrmEditorDeClick::CommandOK_Click()
{
    // Each box is paired with the field it fills, and they are read in that order. The first
    // refusal returns with the dialog still open and the answer still 2; if the grouping is
    // refused, the sensitivity has already been stored.
    for (auto [texte, champ] : {std::pair{TextSensitivity, &PbLSensitivity},
                                std::pair{TextGroupSensitivity, &PbLGroupSensitivity}}) {
        if (!LireEntier(texte, 0, 100, QString(), *champ))
            return;
    }
    // Reached only once both numbers are accepted, so a refused "Ok" leaves this flag as it was.
    PbTRecoverPitch = CheckRecoverPitch->isChecked() ? 1 : 0;
    PbIUserResponse = 1;
    Decharger();
}

void FrmEditorDeClick::CommandCancel_Click()
{
    PbIUserResponse = 2;
    Decharger();
}
