/*
 * Asks for one level (amplify) or two (fade) and for the channels concerned. The load arranges the
 * window for the mode and for the channel count of the editor's sound; "Ok" checks the levels,
 * stores them both with decimals and as whole numbers, and unloads the window. The results stay
 * readable in static fields.
 */
#include "editor/FrmEditorVolume.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "common/VbNumber.h"
#include "editor/Frm_Main_Editor.h"

FrmEditorVolume::FrmEditorVolume()
    : FenetreEditeur(QStringLiteral("FrmEditorVolume"), QStringLiteral("Paramétrage du niveau"))
{
    auto* grille = new QGridLayout(this);
    LabelInitialVolume = new QLabel(QStringLiteral("Niveau initial"), this);
    LabelInitialVolume->setObjectName(QStringLiteral("LabelInitialVolume"));
    TextInitialVolume = Texte(QStringLiteral("TextInitialVolume"), QStringLiteral("200"));
    LabelFinalVolume = new QLabel(QStringLiteral("Niveau final"), this);
    LabelFinalVolume->setObjectName(QStringLiteral("LabelFinalVolume"));
    TextFinalVolume = Texte(QStringLiteral("TextFinalVolume"), QStringLiteral("100"));
    LabelPourcentFinal = new QLabel(QStringLiteral("%"), this);
    MyFrameNiveau = new QGroupBox(QStringLiteral("Canaux"), this);
    MyFrameNiveau->setObjectName(QStringLiteral("MyFrameNiveau"));
    auto* canaux = new QHBoxLayout(MyFrameNiveau);
    OptionBoth = new QRadioButton(QStringLiteral("Stéréo"), MyFrameNiveau);
    OptionLeft = new QRadioButton(QStringLiteral("Gauche"), MyFrameNiveau);
    OptionRight = new QRadioButton(QStringLiteral("Droite"), MyFrameNiveau);
    OptionBoth->setObjectName(QStringLiteral("OptionBoth"));
    OptionLeft->setObjectName(QStringLiteral("OptionLeft"));
    OptionRight->setObjectName(QStringLiteral("OptionRight"));
    canaux->addWidget(OptionBoth);
    canaux->addWidget(OptionLeft);
    canaux->addWidget(OptionRight);
    BoutonsAbandonnerOk();
    grille->addWidget(LabelInitialVolume, 0, 0);
    grille->addWidget(TextInitialVolume, 0, 1);
    grille->addWidget(new QLabel(QStringLiteral("%"), this), 0, 2);
    grille->addWidget(LabelFinalVolume, 1, 0);
    grille->addWidget(TextFinalVolume, 1, 1);
    grille->addWidget(LabelPourcentFinal, 1, 2);
    grille->addWidget(MyFrameNiveau, 2, 0, 1, 3);
    grille->addWidget(CommandCancel, 3, 0);
    grille->addWidget(CommandOK, 3, 1, 1, 2);
    Figer();
}

void FrmEditorVolume::Initialiser()
{
    BoiteNombre(TextInitialVolume);
    BoiteNombre(TextFinalVolume);
    // The mode is read at the load only, so a change made while the window is loaded has no effect
    // on its layout.
    const bool amplifier = PbIVolumeMode == 0;
    setWindowTitle(amplifier ? QStringLiteral("Amplifier") : QStringLiteral("Fade In/Out"));
    LabelInitialVolume->setText(amplifier ? QStringLiteral("Niveau") : QStringLiteral("Niveau initial"));
    LabelFinalVolume->setVisible(!amplifier);
    TextFinalVolume->setVisible(!amplifier);
    LabelPourcentFinal->setVisible(!amplifier);
    TextInitialVolume->setText(amplifier ? QStringLiteral("150") : QStringLiteral("0"));
    if (!amplifier)
        TextFinalVolume->setText(QStringLiteral("100"));
    // Accepted levels start at 0, so -1 cannot be mistaken for one. After "Abandonner" the levels
    // still read -1.
    PbIInitialVolume = -1;
    PbIFinalVolume = -1;
    PbSgInitialVolume = -1.0f;
    PbSgFinalVolume = -1.0f;
    int32_t canaux = 0;
    // Without an editor or its sound control the count stays 0, which is treated like a mono
    // sound: the channel choice is disabled.
    if (Frm_Main_Editor::existe() && Frm_Main_Editor::instance()->ActiveSoundEditor1 != nullptr)
        canaux = Frm_Main_Editor::instance()->ActiveSoundEditor1->GetChannelCount();
    const bool stereo = canaux == 2;
    MyFrameNiveau->setEnabled(stereo);
    if (stereo) {
        OptionBoth->setChecked(true);
    } else {
        // Qt does not let the checked button of an exclusive group be unchecked by code, so
        // exclusivity is lifted while each button is cleared and then restored. With none checked,
        // "Ok" falls through to its last branch and hands back 0.
        for (QRadioButton* o : {OptionBoth, OptionLeft, OptionRight}) {
            o->setAutoExclusive(false);
            o->setChecked(false);
            o->setAutoExclusive(true);
        }
    }
}

void FrmEditorVolume::CommandOK_Click()
{
    // Both levels are read before either is handed back: a refused "Ok" leaves them at -1.
    // Levels are percentages up to the 16-bit range, with decimals.
    double initial = 0;
    if (!LireNombre(TextInitialVolume, 0, 32767, QStringLiteral("%"), initial))
        return;
    double final_ = 0;
    // The final box is read when amplifying too, although it is hidden; it then still holds the
    // 100 it was built with, which passes.
    if (!LireNombre(TextFinalVolume, 0, 32767, QStringLiteral("%"), final_))
        return;
    PbSgInitialVolume = static_cast<float>(initial);
    PbSgFinalVolume = static_cast<float>(final_);
    // A typed 12.5 stays 12.5 in the decimal fields above, while these take whole numbers. If the
    // conversion gives no value, the top of the range stands in.
    PbIInitialVolume = Vb::CInt(initial).value_or(32767);
    PbIFinalVolume = Vb::CInt(final_).value_or(32767);
    if (OptionBoth->isChecked())
        PbTAffectedChannels = 0;
    else if (OptionLeft->isChecked())
        PbTAffectedChannels = 1;
    else if (OptionRight->isChecked())
        PbTAffectedChannels = 2;
    else
        PbTAffectedChannels = 0;  // a mono sound: its one channel, as "both"
    // The answer is set last, once levels and channels are in place.
    PbIUserResponse = 1;
    Decharger();
}

void FrmEditorVolume::CommandCancel_Click()
{
    PbIUserResponse = 2;
    Decharger();
}
