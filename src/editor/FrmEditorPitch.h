// The pitch dialog: a change in semitones (-50 to 50) typed in a text box or set with a slider in
// hundredths of a semitone, the two following each other. Unloads on both buttons.
#pragma once

#include <cstdint>

#include "editor/DialogueEditeur.h"
#include "editor/TexteCurseur.h"

class QSlider;

class FrmEditorPitch : public FenetreEditeur<FrmEditorPitch> {
public:
    // ---- Hand-back fields ------------------------------------------------------------------------
    static inline float PbSgChangeValue = 0.0f;     // semitones; 0 after load
    static inline int16_t PbIDecimalSeparator = 0;  // 44 "," or 46 "."
    static inline int32_t PbIUserResponse = 0;      // 1 OK, 2 Cancel

    QLineEdit* TextSemitones = nullptr;
    QSlider* Slider1 = nullptr;
    QPushButton* CommandCancel = nullptr;
    QPushButton* CommandOK = nullptr;

    void CommandOK_Click();
    void CommandCancel_Click() override;

protected:
    void Initialiser() override;
    void AvantAffichage() override { PbIUserResponse = 2; }

private:
    friend class FenetreEditeur<FrmEditorPitch>;
    FrmEditorPitch();
    TexteCurseur* liaison_ = nullptr;
};
