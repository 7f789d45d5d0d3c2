// The bass boost dialog.
#include "editor/FrmEditorBassBoost.h"

#include <QLabel>
#include <QPushButton>

#include "common/Lib_Public.h"
#include "editor/Frm_Main_Editor.h"

FrmEditorBassBoost::FrmEditorBassBoost()
    : FenetreEditeur(QStringLiteral("FrmEditorBassBoost"), QStringLiteral("Bass Boost"))
{
    // The division turns 5145 by 2145 twips, at 15 to a pixel, into 343 by 143 pixels.
    setFixedSize(5145 / 15, 2145 / 15);
    BoutonsAbandonnerOk();
    CommandCancel->setGeometry(196, 112, 69, 25);
    CommandOK->setGeometry(268, 112, 69, 25);
    // This label stays hidden: its text is never seen, and only its x and y are read, as the
    // position given for the embedded panel.
    LabelDspUIPosition = new QLabel(QStringLiteral("Reference label for DSP's editor placement"), this);
    LabelDspUIPosition->setObjectName(QStringLiteral("LabelDspUIPosition"));
    LabelDspUIPosition->setGeometry(4, 4, 333, 101);
    LabelDspUIPosition->hide();
}

FrmEditorBassBoost::~FrmEditorBassBoost()
{
    // The panel goes back to the layer before the window goes (the editor's unload).
    if (dsp_ != 0 && Frm_Main_Editor::existe())
        Frm_Main_Editor::instance()->ActiveSoundEditor1->Effects.CustomDspEditorDisplay(dsp_, 0, nullptr, 0,
                                                                                        0);
}

void FrmEditorBassBoost::Initialiser()
{
    Lib_Public::GestionErreur err(QStringLiteral("FrmEditorBassBoost:Form_Load"));
    err.Pas(10, [&] {
        // Without an editor window dsp_ keeps its initial 0, and the destructor then has nothing
        // to hand back.
        if (!Frm_Main_Editor::existe())
            return;
        Frm_Main_Editor* e = Frm_Main_Editor::instance();
        dsp_ = e->PbLdDspBassBoostExternal;
        // A non-zero result counts as a failure to embed. Putting dsp_ back to 0 keeps the
        // destructor from withdrawing a panel that was not placed here.
        if (e->ActiveSoundEditor1->Effects.CustomDspEditorDisplay(dsp_, 1, this, LabelDspUIPosition->x(),
                                                                  LabelDspUIPosition->y()) != 0)
            dsp_ = 0;
    });
}

void FrmEditorBassBoost::CommandOK_Click()
{
    PbIUserResponse = 1;
    Cacher();
}

void FrmEditorBassBoost::CommandCancel_Click()
{
    PbIUserResponse = 2;
    Cacher();
}
