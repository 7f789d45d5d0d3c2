/*
 * Asks for the length of a silence and hands it back in a static field, which is still readable
 * once the window is unloaded.
 */
#include "editor/FrmEditorSilence.h"

#include <limits>

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

FrmEditorSilence::FrmEditorSilence()
    : FenetreEditeur(QStringLiteral("FrmEditorSilence"), QStringLiteral("Durée du silence"))
{
    auto* grille = new QGridLayout(this);
    TextSilenceLength = Texte(QStringLiteral("TextSilenceLength"), QStringLiteral("1000"));
    BoutonsAbandonnerOk();
    grille->addWidget(new QLabel(QStringLiteral("Durée du sielence"), this), 0, 0);
    grille->addWidget(TextSilenceLength, 0, 1);
    grille->addWidget(new QLabel(QStringLiteral("ms"), this), 0, 2);
    grille->addWidget(CommandCancel, 1, 0);
    grille->addWidget(CommandOK, 1, 1, 1, 2);
    Figer();
}

void FrmEditorSilence::Initialiser()
{
    BoiteNombre(TextSilenceLength);
    // Zero is a valid length, so "no answer" needs a value outside the accepted range.
    PbLSilenceLengthInMs = -1;
}

void FrmEditorSilence::CommandOK_Click()
{
    // A negative length (pasted) would read as an answer other than "cancelled".
    int32_t duree = 0;
    // A refused entry returns before the field is written: the window stays loaded for another try
    // and the field keeps -1.
    if (!LireEntier(TextSilenceLength, 0, std::numeric_limits<int32_t>::max(), QStringLiteral("ms"), duree))
        return;
    PbLSilenceLengthInMs = duree;
    Decharger();
}

void FrmEditorSilence::CommandCancel_Click()
{
    PbLSilenceLengthInMs = -1;
    Decharger();
}
