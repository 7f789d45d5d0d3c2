// The reverb dialog: input gain, reverb mix (dB), reverb time (ms) and high-frequency time ratio,
// typed as decimals and checked against their limits at "Ok". Unloads on both buttons.
#pragma once

#include <cstdint>

#include "editor/DialogueEditeur.h"

class FrmEditorWavesReverb : public FenetreEditeur<FrmEditorWavesReverb> {
public:
    // ---- Hand-back fields (the last "Ok" attempt's values, refused or not) ------------------------
    static inline float PbSgInGain = 0.0f;           // -96 to 0 dB
    static inline float PbSgReverbMix = 0.0f;        // -96 to 0 dB
    static inline float PbSgReverbTime = 0.0f;       // 0 to 3000 ms
    static inline float PbSgHighFreqRTRatio = 0.0f;  // 0 to 1
    static inline int16_t PbIDecimalSeparator = 0;   // 44 "," or 46 "."
    static inline int32_t PbIUserResponse = 0;       // 1 OK, 2 Cancel

    QLineEdit* TextInputGain = nullptr;
    QLineEdit* TextReverbMix = nullptr;
    QLineEdit* TextReverbTime = nullptr;
    QLineEdit* TextfHighFreqRTRatio = nullptr;
    QPushButton* CommandCancel = nullptr;
    QPushButton* CommandOK = nullptr;

    void CommandOK_Click();
    void CommandCancel_Click() override;

protected:
    void Initialiser() override;
    void AvantAffichage() override { PbIUserResponse = 2; }

private:
    friend class FenetreEditeur<FrmEditorWavesReverb>;
    FrmEditorWavesReverb();
};
