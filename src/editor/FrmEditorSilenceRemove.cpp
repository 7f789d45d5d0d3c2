#include "editor/FrmEditorSilenceRemove.h"

#include <limits>

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "common/VbNumber.h"

FrmEditorSilenceRemove::FrmEditorSilenceRemove()
    : FenetreEditeur(QStringLiteral("FrmEditorSilenceRemove"), QStringLiteral("Retirer les silences"))
{
    auto* grille = new QGridLayout(this);
    TextSilenceThreshold = Texte(QStringLiteral("TextSilenceThreshold"), QStringLiteral("-50"));
    TextSilenceMinLength = Texte(QStringLiteral("TextSilenceMinLength"), QStringLiteral("500"));
    grille->addWidget(new QLabel(QStringLiteral("Seuil de déclenchement"), this), 0, 0);
    grille->addWidget(TextSilenceThreshold, 0, 1);
    grille->addWidget(new QLabel(QStringLiteral("dB"), this), 0, 2);
    grille->addWidget(new QLabel(QStringLiteral("Durée minimum"), this), 1, 0);
    grille->addWidget(TextSilenceMinLength, 1, 1);
    grille->addWidget(new QLabel(QStringLiteral("ms"), this), 1, 2);
    auto* portions = new QHBoxLayout();
    const QString libelles[3] = {QStringLiteral("Début"), QStringLiteral("Milieu"), QStringLiteral("Fin")};
    for (int i = 0; i < 3; ++i) {
        auto* c = new QCheckBox(libelles[i], this);
        c->setObjectName(QStringLiteral("CheckPortion_%1").arg(i));
        c->setChecked(i != 1);
        CheckPortion[static_cast<size_t>(i)] = c;
        portions->addWidget(c);
    }
    grille->addLayout(portions, 2, 0, 1, 3);
    BoutonsAbandonnerOk();
    grille->addWidget(CommandCancel, 3, 0);
    grille->addWidget(CommandOK, 3, 1, 1, 2);
    Figer();
}

void FrmEditorSilenceRemove::Initialiser()
{
    BoiteNombre(TextSilenceThreshold, true);
    BoiteNombre(TextSilenceMinLength);
}

void FrmEditorSilenceRemove::CommandOK_Click()
{
    // The threshold is a level at or below full scale, typed with its sign as the box shows it
    // ("-50"); a positive one is refused with the range rather than taken for its opposite. An
    // emptied or garbled box is refused rather than read as 0 dB, the full scale under which every
    // sample would count as silence; a typed "0" stays the operator's choice.
    double seuil = 0;
    if (!LireNombre(TextSilenceThreshold, -kSeuilMinimumDb, 0, QStringLiteral("dB"), seuil))
        return;
    int32_t dureeMs = 0;
    if (!LireEntier(TextSilenceMinLength, 0, std::numeric_limits<int32_t>::max(), QStringLiteral("ms"),
                    dureeMs))
        return;
    PbIUserResponse = 1;
    PbSgSilenceThreshold = static_cast<float>(seuil);
    PbISilenceThreshold = Vb::CInt(seuil).value_or(0);
    PbLSilenceMinLengthInMs = dureeMs;
    Cacher();
}

void FrmEditorSilenceRemove::CommandCancel_Click()
{
    PbIUserResponse = 2;
    Decharger();
}
