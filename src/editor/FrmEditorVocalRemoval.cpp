/*
 * Lets the operator set three values with sliders and copies them to static fields on "Ok". Each
 * slider's change handler rewrites the label above it, and the load runs the same handlers once so
 * that labels and sliders agree from the start. Nothing is typed, so the slider ranges do the
 * checking.
 */
#include "editor/FrmEditorVocalRemoval.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

namespace {

// Builds one slider in the unit the operator reads, so no value is scaled later. The range is set
// before the value because a QSlider starts at 0 to 99 and clamps: a cut-off of 200 set first
// would become 99. The tick interval only affects the drawing, not the values that can be reached.
QSlider* Curseur(QWidget* parent, const QString& nom, int minimum, int maximum, int valeur, int graduation)
{
    auto* s = new QSlider(Qt::Horizontal, parent);
    s->setObjectName(nom);
    s->setRange(minimum, maximum);
    s->setSingleStep(1);
    s->setPageStep(1);
    s->setTickPosition(QSlider::TicksBothSides);
    s->setTickInterval(graduation);
    s->setValue(valeur);
    s->setMinimumWidth(300);
    return s;
}

}  // namespace

FrmEditorVocalRemoval::FrmEditorVocalRemoval()
    : FenetreEditeur(QStringLiteral("FrmEditorVocalRemoval"), QStringLiteral("Supprimer la voix"))
{
    auto* grille = new QGridLayout(this);
    LabelVoiceAttenuation = new QLabel(QStringLiteral("Atténuation de la voix: 100%"), this);
    LabelVoiceAttenuation->setObjectName(QStringLiteral("LabelVoiceAttenuation"));
    LabelGain = new QLabel(QStringLiteral("Gain: 100%"), this);
    LabelGain->setObjectName(QStringLiteral("LabelGain"));
    LabelCutoffFreq = new QLabel(QStringLiteral("Fréquence de Cutoff: 200 Hz"), this);
    LabelCutoffFreq->setObjectName(QStringLiteral("LabelCutoffFreq"));
    sldAttenuation = Curseur(this, QStringLiteral("sldAttenuation"), 0, 100, 100, 5);
    sldGain = Curseur(this, QStringLiteral("sldGain"), 0, 200, 100, 10);
    sldCutoffFreq = Curseur(this, QStringLiteral("sldCutoffFreq"), 20, 1000, 200, 50);
    BoutonsAbandonnerOk();
    grille->addWidget(LabelVoiceAttenuation, 0, 0, 1, 2);
    grille->addWidget(sldAttenuation, 1, 0, 1, 2);
    grille->addWidget(LabelGain, 2, 0, 1, 2);
    grille->addWidget(sldGain, 3, 0, 1, 2);
    grille->addWidget(LabelCutoffFreq, 4, 0, 1, 2);
    grille->addWidget(sldCutoffFreq, 5, 0, 1, 2);
    grille->addWidget(CommandCancel, 6, 0);
    grille->addWidget(CommandOK, 6, 1);
    // valueChanged follows the thumb while it is dragged (tracking), so the labels follow it too.
    connect(sldAttenuation, &QSlider::valueChanged, this, [this] { sldAttenuation_Change(); });
    // The start values were set before these connections, so building the window runs none of the
    // handlers.
    connect(sldGain, &QSlider::valueChanged, this, [this] { sldGain_Change(); });
    connect(sldCutoffFreq, &QSlider::valueChanged, this, [this] { sldCutoffFreq_Change(); });
    Figer();
}

void FrmEditorVocalRemoval::Initialiser()
{
    // Called directly, as no valueChanged comes for the start values. The handlers read the slider
    // instead of taking the signal's argument, which makes this possible.
    sldAttenuation_Change();
    sldGain_Change();
    sldCutoffFreq_Change();
}

void FrmEditorVocalRemoval::sldAttenuation_Change()
{
    LabelVoiceAttenuation->setText(QStringLiteral("Atténuation de la voix: ") +
                                   QString::number(sldAttenuation->value()) + QStringLiteral("%"));
}

void FrmEditorVocalRemoval::sldGain_Change()
{
    LabelGain->setText(QStringLiteral("Gain: ") + QString::number(sldGain->value()) + QStringLiteral("%"));
}

void FrmEditorVocalRemoval::sldCutoffFreq_Change()
{
    LabelCutoffFreq->setText(QStringLiteral("Fréquence de Cutoff: ") +
                             QString::number(sldCutoffFreq->value()) + QStringLiteral(" Hz"));
}

void FrmEditorVocalRemoval::CommandOK_Click()
{
    // The ranges end at 100 and 200, so the narrowing to 16 bits loses nothing.
    PbIAttenuation = static_cast<int16_t>(sldAttenuation->value());
    PbIGain = static_cast<int16_t>(sldGain->value());
    PbLCutoffFreq = sldCutoffFreq->value();
    PbIUserResponse = 1;
    Decharger();
}

void FrmEditorVocalRemoval::CommandCancel_Click()
{
    // The three value fields keep what an earlier "Ok" left in them; the answer has to be read
    // first.
    PbIUserResponse = 2;
    Decharger();
}
