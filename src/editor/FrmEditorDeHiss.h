// The hiss removal dialog: analysis window type and size, noise gain, attack/decay time and
// frequency smoothing. Centred on the editor window; unloads on both buttons.
#pragma once

#include <cstdint>

#include "editor/DialogueEditeur.h"

class QComboBox;

class FrmEditorDeHiss : public FenetreEditeur<FrmEditorDeHiss> {
public:
    // ---- Hand-back fields ------------------------------------------------------------------------
    static inline float PbSgAttackDecayTimeInSec = 0.0f;  // typed in ms, handed back in seconds
    static inline int32_t PbLWindowSize = 0;              // samples, 0 or more
    static inline int32_t PbLNoiseGain = 0;               // dB, -100..0
    static inline int32_t PbLFrequencySmoothing = 0;      // Hz, 0 or more
    static inline int32_t PbTWindowType = 0;              // index in ComboWindowType
    static inline int32_t PbIUserResponse = 0;            // 1 OK, 2 Cancel

    QComboBox* ComboWindowType = nullptr;
    QLineEdit* TextWindowSize = nullptr;
    QLineEdit* TextNoiseGain = nullptr;
    QLineEdit* TextAttackDecayTime = nullptr;
    QLineEdit* TextFreqSmoothing = nullptr;
    QPushButton* CommandCancel = nullptr;
    QPushButton* CommandOK = nullptr;

    void CommandOK_Click();
    void CommandCancel_Click() override;

protected:
    void Initialiser() override;
    void AvantAffichage() override { PbIUserResponse = 2; }

private:
    friend class FenetreEditeur<FrmEditorDeHiss>;
    FrmEditorDeHiss();
};
