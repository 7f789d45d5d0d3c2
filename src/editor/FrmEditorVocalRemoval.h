// The voice removal dialog: voice attenuation, gain and cut-off frequency on three sliders, each
// under a label that follows its value. Unloads on both buttons.
#pragma once

#include <cstdint>

#include "editor/DialogueEditeur.h"

class QLabel;
class QSlider;

class FrmEditorVocalRemoval : public FenetreEditeur<FrmEditorVocalRemoval> {
public:
    // ---- Hand-back fields ------------------------------------------------------------------------
    static inline int16_t PbIAttenuation = 0;   // %, 0..100
    static inline int16_t PbIGain = 0;          // %, 0..200
    static inline int32_t PbLCutoffFreq = 0;    // Hz, 20..1000
    static inline int32_t PbIUserResponse = 0;  // 1 OK, 2 Cancel

    QLabel* LabelVoiceAttenuation = nullptr;
    QSlider* sldAttenuation = nullptr;
    QLabel* LabelGain = nullptr;
    QSlider* sldGain = nullptr;
    QLabel* LabelCutoffFreq = nullptr;
    QSlider* sldCutoffFreq = nullptr;
    QPushButton* CommandCancel = nullptr;
    QPushButton* CommandOK = nullptr;

    void sldAttenuation_Change();
    void sldGain_Change();
    void sldCutoffFreq_Change();
    void CommandOK_Click();
    void CommandCancel_Click() override;

protected:
    void Initialiser() override;
    void AvantAffichage() override { PbIUserResponse = 2; }

private:
    friend class FenetreEditeur<FrmEditorVocalRemoval>;
    FrmEditorVocalRemoval();
};
