#include "editor/FrmEditorSilenceRemove.h"

#include <cmath>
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
    ChiffresSeulement(TextSilenceThreshold, true);
    ChiffresSeulement(TextSilenceMinLength);
}

void FrmEditorSilenceRemove::CommandOK_Click()
{
    // The threshold is typed as its size ("50", "12.5") or left as designed ("-50"): the sign is
    // supplied. Below -96 dB the command's 16-bit amplitude rounds to 0, under which no sample
    // counts as silence, so a level beyond that is refused with the range rather than handed on
    // to remove nothing. An emptied or garbled box is refused rather than read as 0 dB, the full
    // scale under which every sample would count as silence; a typed "0" stays the operator's choice.
    double seuil = 0;
    if (!LireNombre(TextSilenceThreshold, std::numeric_limits<double>::lowest(),
                    std::numeric_limits<double>::max(), QString(), seuil))
        return;
    const std::optional<int16_t> seuilDb = Vb::CInt(-std::fabs(seuil));
    if (!seuilDb || *seuilDb < -kSeuilMinimumDb) {
        Refuser(TextSilenceThreshold, MessagePlage(-kSeuilMinimumDb, 0, QStringLiteral("dB")));
        return;
    }
    int32_t dureeMs = 0;
    if (!LireEntier(TextSilenceMinLength, 0, std::numeric_limits<int32_t>::max(), QStringLiteral("ms"),
                    dureeMs))
        return;
    PbIUserResponse = 1;
    PbISilenceThreshold = *seuilDb;
    PbLSilenceMinLengthInMs = dureeMs;
    Cacher();
}

void FrmEditorSilenceRemove::CommandCancel_Click()
{
    PbIUserResponse = 2;
    Decharger();
}
