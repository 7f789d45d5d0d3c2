// The bass boost dialog: the bass boost module's own panel embedded at LabelDspUIPosition, "Ok"
// (1) and "Abandonner" (2, also Esc and a close by the window manager). Both answers only hide the
// window: it stays loaded with the panel inside until the editor unloads it, and it hands the
// panel back to the sound-editor layer before it goes.
#pragma once

#include <cstdint>

#include "editor/DialogueEditeur.h"

class QLabel;
class ActiveSoundEditor;

class FrmEditorBassBoost : public FenetreEditeur<FrmEditorBassBoost> {
public:
    static inline int32_t PbIUserResponse = 0;  // 1 OK, 2 cancel

    QPushButton* CommandCancel = nullptr;
    QPushButton* CommandOK = nullptr;
    QLabel* LabelDspUIPosition = nullptr;

    void CommandOK_Click();
    void CommandCancel_Click() override;

protected:
    void Initialiser() override;
    void AvantAffichage() override { PbIUserResponse = 2; }

private:
    friend class FenetreEditeur<FrmEditorBassBoost>;
    FrmEditorBassBoost();
    ~FrmEditorBassBoost() override;
    int32_t dsp_ = 0;  // the module whose panel is embedded
};
