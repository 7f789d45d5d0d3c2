/*
 * Builds the balance slider and copies its position into a static field at each move, so the two
 * buttons only have an answer to record before they unload the window. Cancelling does not restore
 * that field: a caller has to look at PbIUserResponse before it uses PbIBalancePercentage.
 */
#include "editor/FrmEditorBalance.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

FrmEditorBalance::FrmEditorBalance()
    : FenetreEditeur(QStringLiteral("FrmEditorBalance"), QStringLiteral("Balance DSP"))
{
    auto* grille = new QGridLayout(this);
    SliderBalance = new QSlider(Qt::Horizontal, this);
    SliderBalance->setObjectName(QStringLiteral("SliderBalance"));
    SliderBalance->setRange(-100, 100);
    SliderBalance->setSingleStep(1);
    SliderBalance->setPageStep(5);
    SliderBalance->setTickPosition(QSlider::TicksAbove);
    SliderBalance->setTickInterval(10);
    SliderBalance->setValue(0);
    SliderBalance->setMinimumWidth(260);
    auto* droite = new QLabel(QStringLiteral("Droite"), this);
    droite->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    BoutonsAbandonnerOk();
    grille->addWidget(new QLabel(QStringLiteral("Gauche"), this), 0, 0);
    grille->addWidget(droite, 0, 1);
    grille->addWidget(SliderBalance, 1, 0, 1, 2);
    grille->addWidget(CommandCancel, 2, 0);
    grille->addWidget(CommandOK, 2, 1);
    connect(SliderBalance, &QSlider::valueChanged, this, [this] { SliderBalance_Change(); });
    Figer();
}

void FrmEditorBalance::Initialiser()
{
    // The field is static and outlives the window; without this, a dialog confirmed with its
    // slider untouched would hand back the previous balance.
    PbIBalancePercentage = 0;
}

void FrmEditorBalance::SliderBalance_Change()
{
    // The slider's range of -100 to 100 makes the narrowing to 16 bits lossless.
    PbIBalancePercentage = static_cast<int16_t>(SliderBalance->value());
    BulleCurseur(SliderBalance, QString::number(SliderBalance->value()));
}

void FrmEditorBalance::CommandOK_Click()
{
    PbIUserResponse = 1;
    Decharger();
}

void FrmEditorBalance::CommandCancel_Click()
{
    PbIUserResponse = 2;
    Decharger();
}
