#include "editor/FrmEditorSilence.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "common/VbNumber.h"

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
    ChiffresSeulement(TextSilenceLength);
    PbLSilenceLengthInMs = -1;
}

void FrmEditorSilence::CommandOK_Click()
{
    const std::optional<int32_t> duree = Vb::CLng(TextSilenceLength->text());
    if (!duree) {
        Refuser(TextSilenceLength, kMessageNumerique());
        return;
    }
    // A negative length (pasted) would read as an answer other than "cancelled".
    if (*duree < 0) {
        Refuser(TextSilenceLength, QStringLiteral("Vous devez saisir une valeur positive"));
        return;
    }
    PbLSilenceLengthInMs = *duree;
    Decharger();
}

void FrmEditorSilence::CommandCancel_Click()
{
    PbLSilenceLengthInMs = -1;
    Decharger();
}
