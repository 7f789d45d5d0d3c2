/*
 * Collects a percentage of change, typed or set with a slider, and hands it back with the answer
 * in static fields that outlive the window. The constructor joins box and slider through a
 * TexteCurseur, the load puts the box at zero, each showing words the window for tempo or for
 * rate, and "Ok" reads the value back through the same link.
 */
#include "editor/FrmEditorTempoRate.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

FrmEditorTempoRate::FrmEditorTempoRate()
    : FenetreEditeur(QStringLiteral("FrmEditorTempoRate"), QStringLiteral("Changement de Tempo"))
{
    auto* grille = new QGridLayout(this);
    LabelMessage = new QLabel(QStringLiteral("-"), this);
    LabelMessage->setObjectName(QStringLiteral("LabelMessage"));
    LabelMessage->setAlignment(Qt::AlignCenter);
    LabelMessage->setMinimumWidth(400);
    LabelPerc = new QLabel(QStringLiteral("Pourcentage"), this);
    LabelPerc->setObjectName(QStringLiteral("LabelPerc"));
    LabelPerc->setAlignment(Qt::AlignCenter);
    TextePercentage = Texte(QStringLiteral("TextePercentage"), QString());
    TextePercentage->setAlignment(Qt::AlignCenter);
    Slider1 = new QSlider(Qt::Horizontal, this);
    Slider1->setObjectName(QStringLiteral("Slider1"));
    // The slider counts hundredths of a percent: 1250 stands for 12.5 %, a page step of 5 for 0.05
    // % and the tick interval of 500 for 5 %.
    Slider1->setRange(-10000, 10000);
    Slider1->setSingleStep(1);
    Slider1->setPageStep(5);
    Slider1->setTickPosition(QSlider::TicksBelow);
    Slider1->setTickInterval(500);
    Slider1->setValue(0);
    BoutonsAbandonnerOk();
    grille->addWidget(LabelMessage, 0, 0, 1, 3);
    grille->addWidget(LabelPerc, 1, 1);
    grille->addWidget(TextePercentage, 2, 1);
    grille->addWidget(Slider1, 3, 0, 1, 3);
    grille->addWidget(CommandCancel, 4, 0);
    grille->addWidget(CommandOK, 4, 2);
    // The link is given both controls, so it is built after them.
    liaison_ = new TexteCurseur(TextePercentage, Slider1, PbSgChangePercentage,
                                QStringLiteral("FrmEditorTempoRate:TextePercentage_Change"));
    FiltreTouches(true);
    Figer();
}

void FrmEditorTempoRate::Initialiser()
{
    TextePercentage->setText(QStringLiteral("0"));
    PbIDecimalSeparator = CodeSeparateurDecimal();
}

void FrmEditorTempoRate::AvantAffichage()
{
    // The field is static and would keep the 1 of an earlier showing; after this reset, leaving by
    // a way other than "Ok" reads as cancelled.
    PbIUserResponse = 2;
    // The mode is read at each showing: the command may load the dialog before it sets the flag.
    if (PbBIsChangingTempo) {
        setWindowTitle(QStringLiteral("Changement de Tempo"));
        LabelMessage->setText(QStringLiteral("Changement de Tempo sans affecter le Pitch"));
    } else {
        setWindowTitle(QStringLiteral("Vitesse de jeu"));
        LabelMessage->setText(
            QStringLiteral("Changement de la vitesse de jeu affectant le Tempo et le Pitch"));
    }
}

void FrmEditorTempoRate::CommandOK_Click()
{
    float valeur = 0.0f;
    if (!liaison_->Lire(valeur)) {
        Refuser(TextePercentage, kMessageNumerique());
        return;
    }
    // -100 % stops the sound and less plays it backwards: neither is a change of speed.
    if (valeur <= -100.0f) {
        // The slider's left end, -10000, is exactly -100 % and is refused here too; -99.99 %
        // passes.
        Refuser(TextePercentage, QStringLiteral("Vous devez saisir une valeur supérieure à -100"));
        return;
    }
    PbSgChangePercentage = valeur;
    PbIUserResponse = 1;
    Decharger();
}

void FrmEditorTempoRate::CommandCancel_Click()
{
    PbIUserResponse = 2;
    Decharger();
}
