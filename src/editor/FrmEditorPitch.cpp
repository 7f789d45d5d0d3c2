/*
 * Takes a pitch change through a text box and a slider joined by liaison_, then leaves it in
 * static fields. The result has to sit there because both buttons unload the window, and its
 * controls go with it.
 */
#include "editor/FrmEditorPitch.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

FrmEditorPitch::FrmEditorPitch()
    : FenetreEditeur(QStringLiteral("FrmEditorPitch"), QStringLiteral("Changer le Pitch"))
{
    auto* grille = new QGridLayout(this);
    auto* demiTons = new QLabel(QStringLiteral("Demi-Tons"), this);
    demiTons->setAlignment(Qt::AlignCenter);
    TextSemitones = Texte(QStringLiteral("TextSemitones"), QString());
    Slider1 = new QSlider(Qt::Horizontal, this);
    Slider1->setObjectName(QStringLiteral("Slider1"));
    // In hundredths of a semitone: 1250 stands for 12.5, and the tick marks are 5 semitones apart.
    Slider1->setRange(-5000, 5000);
    Slider1->setSingleStep(1);
    Slider1->setPageStep(5);
    Slider1->setTickPosition(QSlider::TicksBelow);
    Slider1->setTickInterval(500);
    Slider1->setValue(0);
    Slider1->setMinimumWidth(320);
    BoutonsAbandonnerOk();
    grille->addWidget(demiTons, 0, 1);
    grille->addWidget(TextSemitones, 1, 1);
    grille->addWidget(Slider1, 2, 0, 1, 3);
    grille->addWidget(CommandCancel, 3, 0);
    grille->addWidget(CommandOK, 3, 2);
    liaison_ = new TexteCurseur(TextSemitones, Slider1, PbSgChangeValue,
                                QStringLiteral("FrmEditorPitch:TextSemitones_Change"));
    FiltreTouches(true);
    Figer();
}

void FrmEditorPitch::Initialiser()
{
    // The constructor leaves the text empty; it is filled here, once liaison_ exists.
    TextSemitones->setText(QStringLiteral("0"));
    PbIDecimalSeparator = CodeSeparateurDecimal();
}

void FrmEditorPitch::CommandOK_Click()
{
    float valeur = 0.0f;
    // Read into a local, so a refused text never reaches the assignment below.
    if (!liaison_->Lire(valeur)) {
        Refuser(TextSemitones, kMessageNumerique());
        return;
    }
    PbSgChangeValue = valeur;
    PbIUserResponse = 1;
    Decharger();
}

void FrmEditorPitch::CommandCancel_Click()
{
    PbIUserResponse = 2;
    Decharger();
}
